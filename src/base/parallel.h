// Runs independent pieces of work on a few threads of their own.
#pragma once

#include <cstddef>
#include <functional>

#include "base/error.h"

namespace tovrik::base {

// Calls fn(i) once for every i in [0, n), on at most `workers` threads (the calling thread is one of them);
// indexes are handed out in increasing order, so with workers <= 1 the calls run in order on the caller.
// fn must be safe to call concurrently for different indexes. An exception fn lets out becomes the returned
// error (the first one seen; the indexes not yet started are then skipped). A thread that cannot be started
// leaves its share to the others.
Error ParallelFor(size_t n, size_t workers, const std::function<void(size_t)>& fn);

}  // namespace tovrik::base
