#include "platform/signals.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

namespace tovrik::platform {
namespace {

bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 2000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return done();
}

// One watcher per process, so one test covers the whole life: the first signal calls the function, later
// ones (SIGTERM and SIGINT alike) are absorbed, before and after release.
TEST(SignalWatcher, FirstSignalCancelsLaterOnesAreAbsorbed) {
  std::atomic<int> calls{0};
  SignalWatcher watcher([&calls] { calls.fetch_add(1); });
  EXPECT_EQ(calls.load(), 0);
  ASSERT_EQ(::raise(SIGINT), 0);
  ASSERT_TRUE(WaitFor([&] { return calls.load() == 1; }));
  ASSERT_EQ(::raise(SIGTERM), 0);
  ASSERT_EQ(::raise(SIGINT), 0);
  ASSERT_TRUE(WaitFor([&] { return watcher.SignalsSeen() == 3; }));
  EXPECT_EQ(calls.load(), 1);
  watcher.Release();
  ASSERT_EQ(::raise(SIGTERM), 0);  // still alive afterwards
  EXPECT_EQ(calls.load(), 1);
}

// A broken pipe is ignored: the write fails with EPIPE and the process lives on.
TEST(SignalWatcher, BrokenPipeIsIgnored) {
  IgnoreBrokenPipe();
  struct sigaction now {};
  ASSERT_EQ(::sigaction(SIGPIPE, nullptr, &now), 0);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
  ASSERT_EQ(::raise(SIGPIPE), 0);  // still alive afterwards
}

}  // namespace
}  // namespace tovrik::platform
