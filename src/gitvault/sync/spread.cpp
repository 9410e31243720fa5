#include "gitvault/sync/spread.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/thread/thread.h"

namespace tovrik::gitvault::sync {

void Spread(size_t n, size_t tasks, const std::function<void(size_t)>& fn) {
  std::atomic<size_t> next{0};
  const auto take = [&] {
    for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < n;) fn(i);
  };
  std::vector<platform::Thread> helpers;
  const size_t wanted = std::min(tasks, n) > 1 ? std::min(tasks, n) - 1 : 0;
  helpers.reserve(wanted);
  for (size_t t = 0; t < wanted; ++t) {
    try {
      helpers.emplace_back(take);
    } catch (const std::system_error&) {
      break;  // the tasks started, and the caller, do the rest
    }
  }
  take();
  for (platform::Thread& h : helpers) h.join();
}

size_t FreeTasks(size_t entries, size_t parts) {
  constexpr size_t kEntriesForTasks = 4096, kMostTasks = 4;
  if (entries < kEntriesForTasks) return 1;
  const size_t processors = std::max<size_t>(std::thread::hardware_concurrency(), 1);
  return std::max<size_t>(std::min({parts, processors, kMostTasks}), 1);
}

}  // namespace tovrik::gitvault::sync
