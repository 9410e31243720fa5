#include "gitvault/sync/spread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace tovrik::gitvault::sync {
namespace {

// Every part is freed exactly once, and by the time FreeApart returns.
TEST(SpreadTest, EachPartOnce) {
  for (size_t entries : {size_t{10}, size_t{100000}}) {
    for (size_t parts : {size_t{0}, size_t{1}, size_t{3}, size_t{256}}) {
      auto seen = std::make_unique<std::atomic<int>[]>(parts + 1);
      FreeApart(entries, parts, [&](size_t i) { seen[i].fetch_add(1); });
      for (size_t i = 0; i < parts; ++i) EXPECT_EQ(seen[i].load(), 1) << i;
    }
  }
}

// A small cache is freed on the caller; a large one on a few tasks, no more than the parts or the group's size.
TEST(SpreadTest, FreeTasksFollowTheCacheAndTheGroup) {
  EXPECT_EQ(FreeTasks(100, 64, 16), 1u);
  EXPECT_EQ(FreeTasks(100000, 64, 16), 4u);
  EXPECT_EQ(FreeTasks(100000, 64, 2), 2u);
  EXPECT_EQ(FreeTasks(100000, 1, 16), 1u);
  EXPECT_EQ(FreeTasks(100000, 64, 1), 1u);
}

}  // namespace
}  // namespace tovrik::gitvault::sync
