// Differential tests of the Go and Python source readers: the oracle programs of tests/intent_sources_oracle
// (go/parser, built here with `go build`; python3's ast) and our readers print the committed fixtures in one text
// form (tool/source_dump.h), and every file's observations must agree line for line, both with line directives
// in play (our lines stay the file's own, as the oracle's unadjusted positions are) and for files that do not
// parse (which both sides report as an omission).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "intentmap/go_source.h"
#include "intentmap/observer.h"
#include "intentmap/tool/source_dump.h"
#include "testsupport/test_support.h"
#include "testsupport/test_tools.h"

namespace tovrik::intentmap {
namespace {

using testsupport::RunCommand;
using testsupport::ShellQuote;

const std::string kOracleDir = "/tests/intent_sources_oracle";

// The fixture files under `root` ending with `suffix`, relative to it and sorted.
std::vector<std::string> Fixtures(const std::string& root, const std::string& suffix) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    const std::string rel = std::filesystem::relative(e.path(), root).generic_string();
    if (e.is_regular_file() && rel.ends_with(suffix)) out.push_back(rel);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string Lines(const std::vector<std::string>& files) {
  std::string out;
  for (const std::string& f : files) out += f + "\n";
  return out;
}

TEST(SourceObservationsOracle, GoFixturesAgreeWithGoParser) {
  TOVRIK_REQUIRE_TOOL("go", "command -v go");
  testsupport::TempDir tmp("intent-go-oracle");
  const std::string src = tovrik::testing::SourceDir() + kOracleDir;
  const std::string env = "export GOTOOLCHAIN=local GOPROXY=off GOFLAGS= GOWORK= HOME=" + ShellQuote(tmp.path()) +
                          " GOPATH=" + ShellQuote(tmp / "gopath") + " GOCACHE=" + ShellQuote(tmp / "cache") + "; ";
  testsupport::CommandResult built =
      RunCommand(env + "cd " + ShellQuote(src) + " && go build -o " + ShellQuote(tmp / "oracle") + " . 2>&1");
  ASSERT_EQ(built.status, 0) << built.out;

  const std::string root = src + "/fixtures/go";
  const std::vector<std::string> files = Fixtures(root, ".go");
  ASSERT_GE(files.size(), 10u);
  testsupport::WriteFile(tmp / "list", Lines(files));
  testsupport::CommandResult theirs =
      RunCommand("cd " + ShellQuote(root) + " && " + ShellQuote(tmp / "oracle") + " < " + ShellQuote(tmp / "list"));
  ASSERT_EQ(theirs.status, 0) << theirs.out;
  const auto want = SplitBlocks(ExpandCapabilities(theirs.out, "go-import"));
  ASSERT_EQ(want.size(), files.size());

  int refused = 0, binaries = 0, uses = 0, imports = 0;
  for (const std::string& f : files) {
    const std::string ours = DumpSource(GoSourceReader(), false, f, testsupport::ReadFile(root + "/" + f));
    const auto got = SplitBlocks(ours);
    EXPECT_EQ(got.at(f), want.at(f)) << f;
    const std::string& block = want.at(f);
    if (block.find("omission go_parse_error") != std::string::npos) refused++;
    if (block.find("interface\t") != std::string::npos) binaries++;
    for (size_t at = block.find("\tcode_syntax\t"); at != std::string::npos;
         at = block.find("\tcode_syntax\t", at + 1)) {
      const size_t bol = block.rfind('\n', at) + 1;
      if (block.compare(bol, 11, "capability\t") == 0) uses++;
      if (block.compare(bol, 7, "import\t") == 0) imports++;
    }
  }
  // The fixtures cover both sides of each rule.
  EXPECT_EQ(refused, 2);
  EXPECT_GE(binaries, 2);
  EXPECT_GE(uses, 4);
  EXPECT_GE(imports, 25);
}

TEST(SourceObservationsOracle, PythonFixturesAgreeWithAst) {
  TOVRIK_REQUIRE_TOOL("python3", "python3 -c 'import ast'");
  testsupport::TempDir tmp("intent-py-oracle");
  const std::string src = tovrik::testing::SourceDir() + kOracleDir;
  const std::string root = src + "/fixtures/py";
  const std::vector<std::string> files = Fixtures(root, ".py");
  ASSERT_GE(files.size(), 5u);
  testsupport::WriteFile(tmp / "list", Lines(files));
  testsupport::CommandResult theirs =
      RunCommand("cd " + ShellQuote(root) + " && python3 " + ShellQuote(src + "/python_oracle.py") + " < " +
                 ShellQuote(tmp / "list"));
  ASSERT_EQ(theirs.status, 0) << theirs.out;
  const auto want = SplitBlocks(ExpandCapabilities(theirs.out, "python-import"));
  ASSERT_EQ(want.size(), files.size());
  int compared = 0, modules = 0, capabilities = 0;
  for (const std::string& f : files) {
    // Python 2 files are no Python for ast; our line reader still reads them.
    if (want.at(f) == "unparsed\n") continue;
    compared++;
    const std::string ours = DumpSource(PythonSourceReader(), true, f, testsupport::ReadFile(root + "/" + f));
    EXPECT_EQ(SplitBlocks(ours).at(f), want.at(f)) << f;
    for (size_t at = want.at(f).find("module "); at != std::string::npos; at = want.at(f).find("module ", at + 1)) {
      modules++;
    }
    for (size_t at = want.at(f).find("capability\t"); at != std::string::npos;
         at = want.at(f).find("capability\t", at + 1)) {
      capabilities++;
    }
  }
  EXPECT_EQ(compared, static_cast<int>(files.size()) - 1);
  EXPECT_GE(modules, 12);
  EXPECT_GE(capabilities, 8);
}

}  // namespace
}  // namespace tovrik::intentmap
