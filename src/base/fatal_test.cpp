#include "base/fatal.h"

#include <gtest/gtest.h>

#include "base/regex.h"

namespace tovrik::base {
namespace {

// The stop writes exactly the message and a newline, and the process ends with status 2; a pattern's stop quotes
// the pattern as MustCompile does.
TEST(FatalDeathTest, WritesTheMessageAndEndsWithStatusTwo) {
  EXPECT_EXIT(Fatal("hash algorithm not registered: 7"), testing::ExitedWithCode(2),
              "^hash algorithm not registered: 7\n$");
  EXPECT_EXIT(Fatal(""), testing::ExitedWithCode(2), "^\n$");
  EXPECT_EXIT(FatalPattern("a(", "missing ): a("), testing::ExitedWithCode(2),
              "^panic: regexp: Compile\\(`a\\(`\\): missing \\): a\\(\n$");
}

}  // namespace
}  // namespace tovrik::base
