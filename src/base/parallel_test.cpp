#include "base/parallel.h"

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "gtest/gtest.h"

namespace tovrik::base {
namespace {

// What a Teardown holds is freed on another thread, and by the time the Teardown goes, or is given another,
// or is joined.
TEST(Teardown, FreesOnAThreadOfItsOwnAndIsDoneWhenJoined) {
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> freed{0};
  std::atomic<int> on_caller{0};
  struct Noted {
    Noted(std::atomic<int>& f, std::atomic<int>& c, std::thread::id id) : freed(f), on_caller(c), caller(id) {}
    ~Noted() {
      if (std::this_thread::get_id() == caller) ++on_caller;
      ++freed;
    }
    std::atomic<int>& freed;
    std::atomic<int>& on_caller;
    std::thread::id caller;
  };
  auto made = [&] { return std::make_unique<Noted>(freed, on_caller, caller); };
  {
    Teardown t(made());
    t = Teardown(made());
    EXPECT_GE(freed, 1);  // the first, joined as the second took its place
    t.Join();
    EXPECT_EQ(freed, 2);
    t = Teardown(made());
  }
  EXPECT_EQ(freed, 3);
  EXPECT_EQ(on_caller, 0);
}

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

}  // namespace
}  // namespace tovrik::base
