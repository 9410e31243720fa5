// Work split over a few short-lived tasks, for a large one-off job such as freeing a cache of many entries.
#pragma once

#include <cstddef>
#include <functional>

namespace tovrik::gitvault::sync {

// Calls fn(0) .. fn(n - 1), each once, spread over at most `tasks` tasks of which the calling one is one, and
// returns when every call has returned. Each task takes the next index not taken yet. A task that cannot be
// started leaves its share to the others; `tasks` of 0 or 1 runs everything on the caller. `fn` must not throw.
void Spread(size_t n, size_t tasks, const std::function<void(size_t)>& fn);

// How many tasks free a cache of `entries` entries kept in `parts` parts that can be freed apart: one for a
// small cache (starting a task costs more than it saves), else a few, no more than the parts or the processors.
// Each entry is a few nodes scattered over memory, so a large cache's freeing is mostly waiting for memory, which
// several processors do at once.
size_t FreeTasks(size_t entries, size_t parts);

}  // namespace tovrik::gitvault::sync
