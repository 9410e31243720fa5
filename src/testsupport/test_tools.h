// The oracle tools a test needs (go, cargo, ruby with Bundler, python3 and its modules, node, npm, ...): looked up
// by a probe command; when one is missing, the test skips on a developer's machine, and fails naming the tool
// under CI=true, where scripts/deps.sh has installed every tool a test uses. The only tools that may still be
// missing in CI are the ones listed, each with its reason, in tests/skippable_tools.txt (in the source tree that
// TOVRIK_SOURCE_DIR names; ctest sets it). The end-to-end tests use the same rule and table (tests/e2e/support.py).
// Tests only; header-only.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "base/test_source.h"
#include "testsupport/test_support.h"

namespace tovrik::testsupport {

// True when the environment says this is a CI run (CI=true, as CI services set it).
inline bool InCI() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && (std::string(ci) == "true" || std::string(ci) == "1");
}

// The tools a test may skip even in CI, with the reason each cannot be had: tests/skippable_tools.txt, lines of
// "tool<TAB>reason" ('#' starts a comment line).
inline std::map<std::string, std::string> SkippableTools() {
  std::map<std::string, std::string> tools;
  std::ifstream in(tovrik::testing::SourceDir() + "/tests/skippable_tools.txt");
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    tools[line.substr(0, tab)] = tab == std::string::npos ? "" : line.substr(tab + 1);
  }
  return tools;
}

// What a look-up found: the tool is there, or it is missing and the test skips (`skip`) or fails; `message`
// names the tool and how it was looked for.
struct ToolCheck {
  bool present = false;
  bool skip = false;
  std::string message;
};

// Looks up `tool` by running `probe`, a shell command that exits 0 when the tool can serve as the oracle (its
// output is dropped). The tool's name is the one tests/skippable_tools.txt would list it under.
inline ToolCheck CheckTool(const std::string& tool, const std::string& probe) {
  ToolCheck c;
  c.present = RunCommand("{ " + probe + "; } >/dev/null 2>&1").status == 0;
  if (c.present) return c;
  const std::string lookup = "oracle tool missing: " + tool + " (`" + probe + "` failed)";
  if (!InCI()) {
    c.skip = true;
    c.message = lookup + "; skipped outside CI (scripts/deps.sh installs the tests' tools)";
    return c;
  }
  const std::map<std::string, std::string> skippable = SkippableTools();
  const auto it = skippable.find(tool);
  if (it != skippable.end()) {
    c.skip = true;
    c.message = lookup + "; it cannot be had on the build machines: " + it->second;
    return c;
  }
  c.message = lookup +
              " under CI=true: scripts/deps.sh must install it, or tests/skippable_tools.txt must say "
              "why it cannot be had";
  return c;
}

// For a test that runs only part of its comparison with the tool: true when it is there; when it is missing,
// false, and under CI=true (unless listed as skippable) the test fails naming the tool.
inline bool HaveTool(const std::string& tool, const std::string& probe) {
  const ToolCheck c = CheckTool(tool, probe);
  if (!c.present && !c.skip) ADD_FAILURE() << c.message;
  return c.present;
}

// The directory whose node_modules holds the npm packages the tests use as oracles, at the versions of
// tests/npm/package-lock.json: build/npm in the source tree. Runs the npm step of scripts/deps.sh first, which
// returns at once when they are installed (and holds a lock, so tests running side by side do not race).
inline std::string NpmOracleDir() {
  const std::string source = tovrik::testing::SourceDir();
  RunCommand(ShellQuote(source + "/scripts/deps.sh") + " --npm >&2");
  return source + "/build/npm";
}

}  // namespace tovrik::testsupport

// In a test body or SetUp: goes on when the tool is there; otherwise skips the test, or fails it naming the tool
// (under CI=true, for a tool not listed as skippable).
#define TOVRIK_REQUIRE_TOOL(tool, probe)                                                                       \
  do {                                                                                                         \
    const ::tovrik::testsupport::ToolCheck tovrik_tool_check_ = ::tovrik::testsupport::CheckTool(tool, probe); \
    if (!tovrik_tool_check_.present) {                                                                         \
      if (tovrik_tool_check_.skip) GTEST_SKIP() << tovrik_tool_check_.message;                                 \
      FAIL() << tovrik_tool_check_.message;                                                                    \
    }                                                                                                          \
  } while (0)
