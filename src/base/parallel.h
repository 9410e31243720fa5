// Runs independent pieces of work on a few threads of their own.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <system_error>

#include "base/error.h"
#include "platform/thread/thread.h"

namespace tovrik::base {

// Calls fn(i) once for every i in [0, n), on at most `workers` threads (the calling thread is one of them);
// indexes are handed out in increasing order, so with workers <= 1 the calls run in order on the caller.
// fn must be safe to call concurrently for different indexes. An exception fn lets out becomes the returned
// error (the first one seen; the indexes not yet started are then skipped). A thread that cannot be started
// leaves its share to the others.
Error ParallelFor(size_t n, size_t workers, const std::function<void(size_t)>& fn);

// Takes what it is given apart on a thread of its own, beside the caller's work (a large structure of many small
// allocations frees for milliseconds); the thread is joined when the Teardown goes or is assigned anew. When no
// thread can be started, it is taken apart at once on the caller.
class Teardown {
 public:
  Teardown() = default;
  template <typename T>
  explicit Teardown(std::unique_ptr<T> held) {
    try {
      thread_ = platform::Thread([held = std::move(held)]() mutable { held.reset(); });
    } catch (const std::system_error&) {
      // The thread's copy of `held` went with the failed start: it is freed already.
    }
  }
  Teardown(Teardown&&) = default;
  Teardown& operator=(Teardown&& other) {
    Join();
    thread_ = std::move(other.thread_);
    return *this;
  }
  ~Teardown() { Join(); }

  // Returns once the structure is freed.
  void Join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  platform::Thread thread_;
};

}  // namespace tovrik::base
