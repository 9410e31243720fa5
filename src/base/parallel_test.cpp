#include "base/parallel.h"

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"

namespace tovrik::base {
namespace {

TEST(ParallelFor, EveryIndexOnce) {
  for (size_t workers : {0u, 1u, 3u, 8u, 64u}) {
    for (size_t n : {0u, 1u, 5u, 1000u}) {
      std::vector<std::atomic<int>> seen(n);
      EXPECT_FALSE(ParallelFor(n, workers, [&](size_t i) { ++seen[i]; }));
      for (size_t i = 0; i < n; ++i) EXPECT_EQ(seen[i], 1) << "workers " << workers << " index " << i;
    }
  }
}

TEST(ParallelFor, OneWorkerRunsInOrderOnTheCaller) {
  std::vector<size_t> order;
  EXPECT_FALSE(ParallelFor(6, 1, [&](size_t i) { order.push_back(i); }));
  EXPECT_EQ(order, (std::vector<size_t>{0, 1, 2, 3, 4, 5}));
}

TEST(ParallelFor, AnEscapedExceptionBecomesTheError) {
  for (size_t workers : {1u, 4u}) {
    std::atomic<int> ran{0};
    Error err = ParallelFor(100, workers, [&](size_t i) {
      ++ran;
      if (i == 3) throw std::runtime_error("index three");
    });
    ASSERT_TRUE(err);
    EXPECT_NE(err.message().find("index three"), std::string::npos) << err.message();
    if (workers == 1) {
      EXPECT_EQ(ran, 4);  // the indexes after the failure are skipped
    }
  }
}

// Whatever the threads, the error is that of the lowest index that failed, as a loop in order would meet it.
TEST(ParallelFor, TheErrorIsTheLowestFailingIndexes) {
  for (size_t workers : {1u, 2u, 8u, 16u}) {
    for (int round = 0; round < 20; ++round) {
      Error err = ParallelFor(64, workers, [&](size_t i) {
        if (i % 5 == 2) throw std::runtime_error("index " + std::to_string(i) + ".");
      });
      ASSERT_TRUE(err);
      EXPECT_NE(err.message().find("index 2."), std::string::npos) << err.message();
    }
  }
}

}  // namespace
}  // namespace tovrik::base
