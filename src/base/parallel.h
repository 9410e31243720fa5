// Runs independent pieces of work on the run's task group (base/task_group.h).
#pragma once

#include <cstddef>
#include <functional>

#include "base/error.h"

namespace tovrik::base {

// Calls fn(i) once for every i in [0, n), on at most `workers` threads of the run's task group (the calling thread
// is one of them; the others are those spare when it starts, maybe none); indexes are handed out in increasing
// order, so with workers <= 1 the calls run in order on the caller. fn must be safe to call concurrently for
// different indexes. An exception fn lets out becomes the returned error: that of the lowest index that let one
// out (the indexes after it not yet started are then skipped), the one a loop in order would meet first.
Error ParallelFor(size_t n, size_t workers, const std::function<void(size_t)>& fn);

}  // namespace tovrik::base
