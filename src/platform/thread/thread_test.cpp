#include "platform/thread/thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <system_error>
#include <vector>

namespace tovrik::platform {
namespace {

// Fills `depth` frames of a few KiB each, so that a thread uses a good part of its stack.
size_t Deep(int depth) {
  volatile char frame[4096];
  std::memset(const_cast<char*>(frame), depth & 0xff, sizeof frame);
  return depth == 0 ? frame[7] : frame[depth % sizeof frame] + Deep(depth - 1);
}

TEST(Thread, RunsItsCallableWithItsArgumentsAndJoins) {
  auto owned = std::make_unique<int>(5);  // a move-only argument, taken by the thread as std::thread takes it
  int seen = 0;
  Thread t([&seen](std::unique_ptr<int> p, int add) { seen = *p + add; }, std::move(owned), 2);
  EXPECT_TRUE(t.joinable());
  t.join();
  EXPECT_FALSE(t.joinable());
  EXPECT_EQ(seen, 7);

  Thread moved;
  EXPECT_FALSE(moved.joinable());
  moved = Thread([&seen] { seen = 1; });
  Thread other(std::move(moved));
  EXPECT_FALSE(moved.joinable());
  other.join();
  EXPECT_EQ(seen, 1);
}

TEST(Thread, JoiningWhatIsNotJoinableIsAnError) {
  Thread none;
  EXPECT_THROW(none.join(), std::system_error);
  Thread t([] {});
  t.join();
  EXPECT_THROW(t.join(), std::system_error);
}

// Round after round of threads that each use a deep stack, on stacks kept from the rounds before: the threads
// running together each have a stack of their own.
TEST(Thread, ThreadsRunningTogetherHaveStacksOfTheirOwnRoundAfterRound) {
  for (int round = 0; round < 20; ++round) {
    constexpr int kThreads = 12;
    std::vector<Thread> threads;
    std::vector<uintptr_t> at(kThreads);
    std::atomic<int> started{0};
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i] {
        int local = 0;
        at[i] = reinterpret_cast<uintptr_t>(&local);
        started.fetch_add(1);
        while (started.load() < kThreads) {
        }
        EXPECT_GT(Deep(200), 0u);  // about 800 KiB of frames
      });
    }
    for (Thread& t : threads) t.join();
    // Each stack had room for the frames of its thread alone.
    std::sort(at.begin(), at.end());
    for (size_t i = 1; i < at.size(); ++i) EXPECT_GE(at[i] - at[i - 1], uintptr_t{1} << 20);
  }
}

// The stacks kept after their threads end are as many as the bound allows, and none once they are given back.
TEST(Thread, KeptStacksFollowTheirBoundAndGoBack) {
  const size_t previous = SetKeptStacks(3);
  {
    std::vector<Thread> threads;
    for (int i = 0; i < 6; ++i) threads.emplace_back([] { EXPECT_GT(Deep(20), 0u); });
    for (Thread& t : threads) t.join();
  }
  EXPECT_EQ(KeptStacks(), 3u);
  SetKeptStacks(1);
  EXPECT_EQ(KeptStacks(), 1u);
  ReleaseKeptStacks();
  EXPECT_EQ(KeptStacks(), 0u);
  Thread again([] {});  // a stack is mapped anew
  again.join();
  EXPECT_EQ(KeptStacks(), 1u);
  SetKeptStacks(previous);
}

// A pinned thread, and a thread it starts, run on the processors it was pinned to; the set comes back after.
TEST(ProcessorPin, KeepsTheThreadAndItsNewThreadsToTheProcessorsAsked) {
  const int available = AvailableProcessors();
  EXPECT_GE(available, 1);
  {
    ProcessorPin pin(1);
    ASSERT_TRUE(pin.ok());
    EXPECT_EQ(pin.count(), 1);
    EXPECT_EQ(AvailableProcessors(), 1);
    int seen = 0;
    Thread t([&seen] { seen = AvailableProcessors(); });
    t.join();
    EXPECT_EQ(seen, 1);
  }
  EXPECT_EQ(AvailableProcessors(), available);
  ProcessorPin wide(available + 1);  // more than there are: nothing changes
  EXPECT_TRUE(wide.ok());
  EXPECT_EQ(wide.count(), available);
}

}  // namespace
}  // namespace tovrik::platform
