#include "gitvault/sync/spin_mutex.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace tovrik::gitvault::sync {
namespace {

// Many tasks entering short and longer critical sections (the longer ones make the others sleep) lose no update
// and never overlap.
TEST(SpinMutexTest, ExcludesAndLosesNoUpdate) {
  SpinMutex mu;
  long counter = 0;
  int inside = 0;
  bool overlapped = false;
  std::vector<std::thread> tasks;
  for (int t = 0; t < 8; ++t) {
    tasks.emplace_back([&, t] {
      for (int i = 0; i < 20000; ++i) {
        std::lock_guard lock(mu);
        if (++inside != 1) overlapped = true;
        ++counter;
        if (i % 1000 == t) std::this_thread::yield();  // a holder that leaves the processor
        --inside;
      }
    });
  }
  for (auto& t : tasks) t.join();
  EXPECT_EQ(counter, 8 * 20000);
  EXPECT_FALSE(overlapped);
  EXPECT_TRUE(mu.try_lock());
  EXPECT_FALSE(mu.try_lock());
  mu.unlock();
}

}  // namespace
}  // namespace tovrik::gitvault::sync
