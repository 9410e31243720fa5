#include "testsupport/test_tools.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "testsupport/test_support.h"

namespace tovrik::testsupport {
namespace {

// Sets an environment variable for the life of the object, then puts back what was there.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value == nullptr) {
      ::unsetenv(name);
    } else {
      ::setenv(name, value, 1);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// The look-up in each environment: a tool that is there is there everywhere; a missing one skips outside CI,
// fails under CI=true naming the tool, and skips in CI when the table lists it (with its reason).
TEST(CheckTool, MissingToolsSkipOutsideCIAndFailInCIUnlessListed) {
  TempDir source("tovrik-tools");
  source.Write("tests/skippable_tools.txt",
               "# comment\nunobtainable\tnot packaged for Debian 12 and only on PyPI\nbare\n");
  ScopedEnv src("TOVRIK_SOURCE_DIR", source.path().c_str());
  struct Case {
    const char* ci;  // the value of CI, or null when unset
    std::string tool, probe;
    bool present, skip;
    std::vector<std::string> message;  // what the message holds
  };
  const std::vector<Case> cases = {
      {"true", "sh", "command -v sh", true, false, {}},
      {nullptr, "sh", "command -v sh", true, false, {}},
      {nullptr, "absent", "exit 3", false, true, {"oracle tool missing: absent", "`exit 3` failed", "deps.sh"}},
      {"false", "absent", "exit 3", false, true, {"oracle tool missing: absent"}},
      {"true", "absent", "exit 3", false, false, {"oracle tool missing: absent", "under CI=true", "skippable_tools"}},
      {"1", "absent", "command -v tovrik-no-such-tool", false, false, {"command -v tovrik-no-such-tool"}},
      {"true", "unobtainable", "exit 1", false, true, {"cannot be had", "only on PyPI"}},
      {"true", "bare", "exit 1", false, true, {"oracle tool missing: bare"}},
      {"true", "# comment", "exit 1", false, false, {"under CI=true"}},
  };
  for (const Case& c : cases) {
    ScopedEnv ci("CI", c.ci);
    const ToolCheck got = CheckTool(c.tool, c.probe);
    const std::string where = c.tool + " with CI=" + (c.ci ? c.ci : "(unset)");
    EXPECT_EQ(got.present, c.present) << where;
    EXPECT_EQ(got.skip, c.skip) << where;
    for (const std::string& part : c.message)
      EXPECT_NE(got.message.find(part), std::string::npos) << where << ": " << got.message;
  }
}

// The probe's output stays out of the test's output, and a probe of several commands is taken whole.
TEST(CheckTool, ProbeIsOneQuietCommand) {
  ScopedEnv ci("CI", "true");
  EXPECT_TRUE(CheckTool("sh", "echo noise; echo more >&2; true").present);
  EXPECT_FALSE(CheckTool("sh", "true; false").present);
  EXPECT_TRUE(CheckTool("sh", "false || true").present);
}

void RequireAbsent() { TOVRIK_REQUIRE_TOOL("absent", "exit 1"); }
bool HaveAbsent() { return HaveTool("absent", "exit 1"); }

// Under CI=true a missing tool fails the test: fatally for the macro, which ends the test there, and as a
// failure that lets the test go on for HaveTool; a tool that is there passes both.
TEST(CheckTool, MissingInCIFailsTheTest) {
  ScopedEnv ci("CI", "true");
  EXPECT_FATAL_FAILURE(RequireAbsent(), "oracle tool missing: absent (`exit 1` failed) under CI=true");
  EXPECT_NONFATAL_FAILURE(HaveAbsent(), "oracle tool missing: absent");
  TOVRIK_REQUIRE_TOOL("sh", "command -v sh");
  EXPECT_TRUE(HaveTool("sh", "command -v sh"));
}

// Outside CI HaveTool answers false without failing (the test goes on without the comparison).
TEST(CheckTool, MissingOutsideCIIsNoFailure) {
  ScopedEnv ci("CI", nullptr);
  EXPECT_FALSE(HaveTool("absent", "exit 1"));
}

}  // namespace
}  // namespace tovrik::testsupport
