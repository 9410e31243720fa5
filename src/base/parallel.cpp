#include "base/parallel.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace tovrik::base {

Error ParallelFor(size_t n, size_t workers, const std::function<void(size_t)>& fn) {
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  std::mutex mu;
  Error first;
  auto task = [&] {
    Error err = CatchAll([&] {
      for (size_t i; !failed.load(std::memory_order_relaxed) && (i = next.fetch_add(1)) < n;) fn(i);
      return Error();
    });
    if (!err) return;
    failed = true;
    std::lock_guard<std::mutex> lock(mu);
    if (!first) first = err;
  };
  const size_t tasks = std::min(std::max<size_t>(workers, 1), std::max<size_t>(n, 1));
  std::vector<platform::Thread> threads;
  for (size_t t = 1; t < tasks; ++t) {
    try {
      threads.emplace_back(task);
    } catch (...) {
      break;  // fewer threads: the others, the caller among them, take the rest
    }
  }
  task();
  for (platform::Thread& th : threads) th.join();
  return first;
}

}  // namespace tovrik::base
