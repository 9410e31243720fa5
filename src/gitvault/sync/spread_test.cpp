#include "gitvault/sync/spread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace tovrik::gitvault::sync {
namespace {

// Every index is handed out exactly once, whatever the number of tasks against the number of items, and the
// calls are done when Spread returns; with one task (or none) every call runs on the caller.
TEST(SpreadTest, EachIndexOnce) {
  struct Case {
    size_t n, tasks;
  } cases[] = {{0, 4}, {1, 4}, {3, 8}, {1000, 4}, {1000, 1}, {50, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + " items, " + std::to_string(c.tasks) + " tasks");
    auto seen = std::make_unique<std::atomic<int>[]>(c.n + 1);
    std::mutex mu;
    std::set<std::thread::id> ran_on;
    Spread(c.n, c.tasks, [&](size_t i) {
      seen[i].fetch_add(1);
      std::lock_guard lock(mu);
      ran_on.insert(std::this_thread::get_id());
    });
    for (size_t i = 0; i < c.n; ++i) EXPECT_EQ(seen[i].load(), 1) << i;
    EXPECT_LE(ran_on.size(), std::max<size_t>(c.tasks, 1));
    if (c.tasks <= 1 && c.n > 0) {
      EXPECT_EQ(ran_on.size(), 1u);
      EXPECT_TRUE(ran_on.count(std::this_thread::get_id()));
    }
  }
}

}  // namespace
}  // namespace tovrik::gitvault::sync
