// A cache of many entries freed part by part on the run's spare threads (base/task_group.h).
#pragma once

#include <cstddef>
#include <functional>

namespace tovrik::gitvault::sync {

// Calls free(0) .. free(parts - 1), each once, on the caller and on the threads of the run's task group that are
// spare (none for a small cache: starting a task costs more than it saves; else a few, no more than the parts or
// the group's size), and returns when every call has returned. Each entry is a few nodes scattered over memory,
// so a large cache's freeing is mostly waiting for memory, which several processors do at once. `free` must not
// throw.
void FreeApart(size_t entries, size_t parts, const std::function<void(size_t)>& free);

// How many tasks free a cache of `entries` entries kept in `parts` parts that can be freed apart, in a group of
// `size` places.
size_t FreeTasks(size_t entries, size_t parts, size_t size);

}  // namespace tovrik::gitvault::sync
