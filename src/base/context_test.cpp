/*
 * Checks contexts through their public interface: cancellation and its cause, deadlines,
 * callbacks, waiting and values. Each test builds its own tree from the background context, so no
 * test cancels another's contexts. Waits of 1 ms are meant to run out, while those of 10 s are
 * only upper bounds that a cancellation or deadline cuts short.
 */
#include "base/context.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace tovrik::base {
namespace {

using namespace std::chrono_literals;

TEST(Context, BackgroundNeverEnds) {
  Context bg = Context::Background();
  // The background holds no cancel state, so this returns at once, WaitFor below just sleeps out
  // its timeout, and OnCancel drops its callback.
  bg.Cancel();
  EXPECT_FALSE(bg.Done());
  EXPECT_TRUE(bg.Err().ok());
  EXPECT_TRUE(bg.Cause().ok());
  EXPECT_FALSE(bg.Deadline().has_value());
  EXPECT_FALSE(bg.WaitFor(1ms));
  int calls = 0;
  CancelRegistration reg = bg.OnCancel([&] { ++calls; });
  EXPECT_EQ(calls, 0);
}

TEST(Context, CancelSetsErrAndCauseOnce) {
  static const Error kInterrupted = NewSentinel("interrupted");
  Context ctx = Context::WithCancel(Context::Background());
  EXPECT_FALSE(ctx.Done());
  EXPECT_TRUE(ctx.Err().ok());
  ctx.Cancel(kInterrupted);
  ctx.Cancel(NewError("later"));  // the first cancellation wins
  EXPECT_TRUE(ctx.Done());
  EXPECT_EQ(ctx.Err().message(), "context canceled");
  EXPECT_TRUE(Is(ctx.Err(), kErrCanceled));
  EXPECT_TRUE(Is(ctx.Cause(), kInterrupted));

  Context plain = Context::WithCancel(Context::Background());
  plain.Cancel();
  EXPECT_TRUE(Is(plain.Cause(), kErrCanceled));
}

TEST(Context, CancellationFlowsDownOnly) {
  static const Error kStop = NewSentinel("stop");
  Context root = Context::WithCancel(Context::Background());
  Context child = Context::WithCancel(root);
  // The hour never runs out here; it shows that a context with its own deadline still takes its
  // parent's error, kErrCanceled.
  Context grandchild = Context::WithTimeout(child, 1h);
  Context sibling = Context::WithCancel(root);

  sibling.Cancel();
  EXPECT_TRUE(sibling.Done());
  EXPECT_FALSE(root.Done());
  EXPECT_FALSE(child.Done());

  root.Cancel(kStop);
  // No wait is needed: stop callbacks run on the cancelling thread, from root to child to
  // grandchild, before Cancel returns.
  for (const Context* c : {&root, &child, &grandchild}) {
    EXPECT_TRUE(c->Done());
    EXPECT_TRUE(Is(c->Err(), kErrCanceled));
    EXPECT_TRUE(Is(c->Cause(), kStop));
  }
  Context late = Context::WithCancel(root);  // derived from an ended context: ended at once
  EXPECT_TRUE(late.Done());
  EXPECT_TRUE(Is(late.Cause(), kStop));
}

TEST(Context, DeadlinesEndContexts) {
  // A deadline already past cancels inside WithDeadline, without the timer, so Done() is true
  // although it never reads the clock.
  Context past = Context::WithDeadline(Context::Background(), Context::Clock::now() - 1s);
  EXPECT_TRUE(past.Done());
  EXPECT_EQ(past.Err().message(), "context deadline exceeded");
  EXPECT_TRUE(Is(past.Cause(), kErrDeadlineExceeded));

  Context soon = Context::WithTimeout(Context::Background(), 20ms);
  Context derived = Context::WithCancel(soon);
  EXPECT_TRUE(soon.WaitFor(10s));
  EXPECT_TRUE(Is(soon.Err(), kErrDeadlineExceeded));
  EXPECT_TRUE(derived.WaitFor(10s));  // the timer ended it through its parent
  EXPECT_TRUE(Is(derived.Err(), kErrDeadlineExceeded));

  // A later deadline under an earlier one keeps the earlier one.
  Context outer = Context::WithTimeout(Context::Background(), 1h);
  // The inherited deadline (1 h) is not after the requested one (2 h), so WithDeadline returns
  // early and keeps it.
  Context inner = Context::WithTimeout(outer, 2h);
  EXPECT_EQ(inner.Deadline(), outer.Deadline());
  Context tighter = Context::WithTimeout(outer, 1min);
  EXPECT_LT(*tighter.Deadline(), *outer.Deadline());
  // Cancelling before the deadline reports cancellation, not the deadline.
  tighter.Cancel();
  EXPECT_TRUE(Is(tighter.Err(), kErrCanceled));
  EXPECT_FALSE(outer.Done());
}

TEST(Context, OnCancelRunsOnceAndUnregisters) {
  Context ctx = Context::WithCancel(Context::Background());
  std::atomic<int> kept{0}, dropped{0};
  CancelRegistration a = ctx.OnCancel([&] { ++kept; });
  {
    // Leaving this scope destroys the registration and removes its callback before the
    // cancellation; `a` lives on, so its callback runs.
    CancelRegistration b = ctx.OnCancel([&] { ++dropped; });
  }
  ctx.Cancel();
  ctx.Cancel();
  EXPECT_EQ(kept.load(), 1);
  EXPECT_EQ(dropped.load(), 0);
  int immediate = 0;
  CancelRegistration c = ctx.OnCancel([&] { ++immediate; });  // already cancelled: runs now
  EXPECT_EQ(immediate, 1);
}

TEST(Context, WaitForWakesOnCancelFromAnotherThread) {
  Context ctx = Context::WithCancel(Context::Background());
  EXPECT_FALSE(ctx.WaitFor(1ms));
  // The lambda's copy shares state with `ctx`, so cancelling it wakes the waiter. Should the
  // cancellation come first, WaitFor sees the stop and returns without blocking.
  std::thread t([ctx] {
    std::this_thread::sleep_for(10ms);
    ctx.Cancel();
  });
  EXPECT_TRUE(ctx.WaitFor(10s));
  t.join();
}

TEST(Context, ConcurrentCancelsAgreeOnOneCause) {
  Context ctx = Context::WithCancel(Context::Background());
  std::vector<Context> children;
  for (int i = 0; i < 16; ++i) children.push_back(Context::WithCancel(ctx));
  std::vector<std::thread> threads;
  // Which thread wins is left open, so the checks ask only for one of the eight causes and the
  // same one everywhere.
  for (int i = 0; i < 8; ++i) threads.emplace_back([ctx, i] { ctx.Cancel(NewError("cause " + std::to_string(i))); });
  for (auto& t : threads) t.join();
  std::string cause = ctx.Cause().message();
  EXPECT_EQ(cause.rfind("cause ", 0), 0u);
  // After the joins the winning Cancel has returned, and with it the callbacks that pass its cause
  // to the children.
  for (const auto& c : children) EXPECT_EQ(c.Cause().message(), cause);
}

TEST(Context, ValuesFollowTheChain) {
  // Lookup compares the addresses of the keys, not their names, so both must outlive the contexts
  // that use them.
  static const ContextKey<std::string> kName("command name");
  static const ContextKey<int> kDepth("depth");
  Context base = Context::WithValue(Context::Background(), kName, std::string("tovk"));
  base.Cancel();  // a value context over the background cannot be cancelled
  EXPECT_FALSE(base.Done());
  Context run = Context::WithCancel(base);
  // Each value goes in front of the parent's list and lookup takes the first match: `deeper` finds
  // "inner" before "tovk", while `run` still starts at the older entry and sees neither addition.
  Context deeper = Context::WithValue(Context::WithValue(run, kDepth, 1), kName, std::string("inner"));
  ASSERT_NE(run.Value(kName), nullptr);
  EXPECT_EQ(*run.Value(kName), "tovk");
  EXPECT_EQ(*deeper.Value(kName), "inner");
  EXPECT_EQ(*deeper.Value(kDepth), 1);
  EXPECT_EQ(run.Value(kDepth), nullptr);
  run.Cancel();
  EXPECT_TRUE(deeper.Done());  // values share their parent's cancellation
}

}  // namespace
}  // namespace tovrik::base
