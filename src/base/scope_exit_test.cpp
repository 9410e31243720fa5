/*
 * Checks that a ScopeExit guard runs its callable on a normal end, an early return and an
 * exception, and that it owns the callable it runs.
 */
#include "base/scope_exit.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace tovrik::base {
namespace {

TEST(ScopeExitTest, RunsOnEveryWayOutInReverseOrder) {
  std::string order;
  auto body = [&order](int how) {
    ScopeExit first([&order] { order += "1"; });
    ScopeExit second([&order] { order += "2"; });
    if (how == 1) return 1;
    if (how == 2) throw std::runtime_error("out");
    order += "b";
    return 0;
  };
  struct Case {
    int how;
    std::string want;
  };
  for (const Case& c : {Case{0, "b21"}, Case{1, "21"}, Case{2, "21"}}) {
    order.clear();
    try {
      // Locals are destroyed in reverse order of declaration, and unwinding finishes before the
      // handler is entered, so the throwing case already reads "21" there.
      body(c.how);
    } catch (const std::runtime_error&) {
      EXPECT_EQ(c.how, 2);
    }
    EXPECT_EQ(order, c.want) << c.how;
  }
}

// A stored std::function is a copy: emptying the original later does not touch what runs.
TEST(ScopeExitTest, KeepsItsOwnCopyOfTheCallable) {
  int runs = 0;
  std::function<void()> fn = [&runs] { ++runs; };
  {
    ScopeExit release(fn);
    fn = nullptr;
  }
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace tovrik::base
