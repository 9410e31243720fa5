// Differential test against go/parser: the oracle program tests/goparse_oracle (built here with `go build`) and
// our parser dump the committed fixtures of tests/goparse_oracle/fixtures in one text form (tool/dump.h). Both
// must agree on parse success; where a file parses, on the package, imports, functions and selectors on imports
// with their spans. Error wording and positions are compared by the unit tests, not here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "goparse/goparse.h"
#include "goparse/tool/dump.h"
#include "testsupport/test_support.h"
#include "testsupport/test_tools.h"

namespace tovrik::goparse {
namespace {

using testsupport::RunCommand;
using testsupport::ShellQuote;

// The dump blocks of one run ("== FILE" lines start a block), with error lines cut to "error".
std::map<std::string, std::string> Blocks(const std::string& text) {
  std::map<std::string, std::string> out;
  std::istringstream in(text);
  std::string cur;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("== ", 0) == 0) {
      cur = line.substr(3);
      out[cur];
      continue;
    }
    if (line.rfind("error", 0) == 0) line = "error";
    out[cur] += line + "\n";
  }
  return out;
}

TEST(GoParserOracle, FixturesAgreeWithGoParser) {
  TOVRIK_REQUIRE_TOOL("go", "command -v go");
  testsupport::TempDir tmp("goparse-oracle");
  const std::string oracle_src = tovrik::testing::SourceDir() + "/tests/goparse_oracle";
  const std::string env = "export GOTOOLCHAIN=local GOPROXY=off GOFLAGS= GOWORK= HOME=" + ShellQuote(tmp.path()) +
                          " GOPATH=" + ShellQuote(tmp / "gopath") + " GOCACHE=" + ShellQuote(tmp / "cache") + "; ";
  testsupport::CommandResult built =
      RunCommand(env + "cd " + ShellQuote(oracle_src) + " && go build -o " + ShellQuote(tmp / "oracle") + " . 2>&1");
  ASSERT_EQ(built.status, 0) << built.out;

  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(oracle_src + "/fixtures")) {
    files.push_back(e.path().string());
  }
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 20u);
  std::string args;
  std::string ours;
  for (const std::string& f : files) {
    args += " " + ShellQuote(f);
    ours += "== " + f + "\n" + Dump(Parse(testsupport::ReadFile(f)));
  }
  testsupport::CommandResult theirs = RunCommand(ShellQuote(tmp / "oracle") + args);
  ASSERT_EQ(theirs.status, 0) << theirs.out;

  std::map<std::string, std::string> a = Blocks(ours), b = Blocks(theirs.out);
  ASSERT_EQ(a.size(), files.size());
  int parsed = 0, refused = 0;
  for (const std::string& f : files) {
    EXPECT_EQ(a[f], b[f]) << f;
    (a[f] == "error\n" ? refused : parsed)++;
  }
  // The fixtures cover both sides.
  EXPECT_GE(parsed, 5);
  EXPECT_GE(refused, 15);
}

}  // namespace
}  // namespace tovrik::goparse
