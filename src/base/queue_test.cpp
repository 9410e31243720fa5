#include "base/queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tovrik::base {
namespace {

using namespace std::chrono_literals;

TEST(BoundedQueue, FifoWithinCapacity) {
  BoundedQueue<int> q(2);
  Context ctx;
  EXPECT_TRUE(q.Push(ctx, 1).ok());
  EXPECT_TRUE(q.Push(ctx, 2).ok());
  EXPECT_FALSE(q.TryPush(3));
  EXPECT_EQ(q.size(), 2u);
  EXPECT_EQ(*q.Pop(ctx), 1);
  EXPECT_EQ(q.TryPop(), std::optional<int>(2));
  EXPECT_EQ(q.TryPop(), std::nullopt);
  BoundedQueue<std::unique_ptr<int>> moves(0);  // capacity raised to 1; move-only values work
  EXPECT_EQ(moves.capacity(), 1u);
  EXPECT_TRUE(moves.Push(ctx, std::make_unique<int>(7)).ok());
  EXPECT_EQ(**moves.Pop(ctx), 7);
}

TEST(BoundedQueue, BlockedPushResumesWhenSpaceFrees) {
  BoundedQueue<int> q(1);
  Context ctx;
  ASSERT_TRUE(q.Push(ctx, 1).ok());
  std::atomic<bool> pushed{false};
  std::thread producer([&] {
    EXPECT_TRUE(q.Push(ctx, 2).ok());
    pushed = true;
  });
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(pushed.load());
  EXPECT_EQ(*q.Pop(ctx), 1);
  producer.join();
  EXPECT_TRUE(pushed.load());
  EXPECT_EQ(*q.Pop(ctx), 2);
}

TEST(BoundedQueue, BlockedCallsWakeOnCancellation) {
  static const Error kStop = NewSentinel("stop");
  BoundedQueue<int> empty(1), full(1);
  Context ctx = Context::WithCancel(Context::Background());
  ASSERT_TRUE(full.Push(ctx, 0).ok());
  Error pop_err, push_err;
  std::thread consumer([&] { pop_err = empty.Pop(ctx).error(); });
  std::thread producer([&] { push_err = full.Push(ctx, 1); });
  std::this_thread::sleep_for(20ms);
  ctx.Cancel(kStop);
  consumer.join();
  producer.join();
  EXPECT_TRUE(Is(pop_err, kErrCanceled));
  EXPECT_TRUE(Is(push_err, kErrCanceled));
  EXPECT_TRUE(Is(ctx.Cause(), kStop));
  // A done context wins even when an item is waiting.
  EXPECT_TRUE(Is(full.Pop(ctx).error(), kErrCanceled));
  EXPECT_EQ(full.size(), 1u);
}

TEST(BoundedQueue, BlockedPopEndsAtDeadline) {
  BoundedQueue<int> q(1);
  Context ctx = Context::WithTimeout(Context::Background(), 20ms);
  auto r = q.Pop(ctx);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "context deadline exceeded");
}

TEST(BoundedQueue, CloseDrainsThenFails) {
  BoundedQueue<int> q(4);
  Context ctx;
  ASSERT_TRUE(q.Push(ctx, 1).ok());
  ASSERT_TRUE(q.Push(ctx, 2).ok());
  q.Close();
  EXPECT_TRUE(q.closed());
  EXPECT_TRUE(Is(q.Push(ctx, 3), kErrQueueClosed));
  EXPECT_FALSE(q.TryPush(3));
  EXPECT_EQ(*q.Pop(ctx), 1);
  EXPECT_EQ(*q.Pop(ctx), 2);
  EXPECT_EQ(q.Pop(ctx).error().message(), "queue closed");

  BoundedQueue<int> waiting(1);
  Error err;
  std::thread consumer([&] { err = waiting.Pop(ctx).error(); });
  std::this_thread::sleep_for(10ms);
  waiting.Close();
  consumer.join();
  EXPECT_TRUE(Is(err, kErrQueueClosed));
}

// Marks only decide when sleepers are woken, so a thread the scheduler starts late (or a spurious wake-up) can
// still slip past one: each scenario is tried up to five times and must hold in one of them. A queue that woke
// its sleepers on every item would fail all five.
TEST(BoundedQueue, MarksHoldWakeUpsUntilReached) {
  Context ctx;
  constexpr int kAttempts = 5;
  // A pusher blocked on a full queue of 4 with mark 2 sleeps until two items are left.
  auto pusherSleeps = [&] {
    BoundedQueue<int> jobs(4, 2, 1);
    for (int i = 1; i <= 4; ++i) EXPECT_TRUE(jobs.Push(ctx, i).ok());
    std::atomic<bool> pushed{false};
    std::thread producer([&] {
      EXPECT_TRUE(jobs.Push(ctx, 5).ok());
      pushed = true;
    });
    std::this_thread::sleep_for(100ms);  // the pusher is blocked by now
    EXPECT_EQ(*jobs.Pop(ctx), 1);
    std::this_thread::sleep_for(20ms);
    const bool held = !pushed.load();
    EXPECT_EQ(*jobs.Pop(ctx), 2);
    producer.join();
    EXPECT_EQ(jobs.size(), 3u);
    return held;
  };
  // A popper blocked on an empty queue with mark 2 sleeps until two items are in, or until Close.
  auto popperSleeps = [&] {
    BoundedQueue<int> results(4, 4, 2);
    std::atomic<int> got{0};
    std::thread consumer([&] {
      for (;;) {
        auto r = results.Pop(ctx);
        if (!r.ok()) return;
        got += *r;
      }
    });
    std::this_thread::sleep_for(100ms);  // the popper is blocked by now
    EXPECT_TRUE(results.Push(ctx, 10).ok());
    std::this_thread::sleep_for(20ms);
    const bool held = got.load() == 0;
    EXPECT_TRUE(results.Push(ctx, 20).ok());
    while (got.load() != 30) std::this_thread::yield();
    EXPECT_TRUE(results.Push(ctx, 5).ok());
    results.Close();
    consumer.join();
    EXPECT_EQ(got.load(), 35);
    return held;
  };
  bool pusher_held = false, popper_held = false;
  for (int i = 0; i < kAttempts && !pusher_held; ++i) pusher_held = pusherSleeps();
  for (int i = 0; i < kAttempts && !popper_held; ++i) popper_held = popperSleeps();
  EXPECT_TRUE(pusher_held) << "a pusher was woken before the queue drained to its mark, " << kAttempts << " times";
  EXPECT_TRUE(popper_held) << "a popper was woken before the queue filled to its mark, " << kAttempts << " times";
}

TEST(BoundedQueue, ManyProducersAndConsumersLoseNothing) {
  struct Marks {
    size_t push, pop;
  };
  for (const Marks m : {Marks{8, 1}, Marks{4, 1}, Marks{8, 4}, Marks{0, 8}}) {
    SCOPED_TRACE(std::to_string(m.push) + "/" + std::to_string(m.pop));
    BoundedQueue<int> q(8, m.push, m.pop);
    Context ctx;
    constexpr int kProducers = 4, kPerProducer = 2000, kConsumers = 4;
    std::atomic<long> sum{0};
    std::atomic<int> count{0};
    std::vector<std::thread> threads;
    for (int p = 0; p < kProducers; ++p) {
      threads.emplace_back([&, p] {
        for (int i = 1; i <= kPerProducer; ++i) ASSERT_TRUE(q.Push(ctx, p * kPerProducer + i).ok());
      });
    }
    std::vector<std::thread> consumers;
    for (int c = 0; c < kConsumers; ++c) {
      consumers.emplace_back([&] {
        for (;;) {
          auto r = q.Pop(ctx);
          if (!r.ok()) return;
          sum += *r;
          ++count;
        }
      });
    }
    for (auto& t : threads) t.join();
    q.Close();
    for (auto& t : consumers) t.join();
    const long n = static_cast<long>(kProducers) * kPerProducer;
    EXPECT_EQ(count.load(), n);
    EXPECT_EQ(sum.load(), n * (n + 1) / 2);
  }
}

}  // namespace
}  // namespace tovrik::base
