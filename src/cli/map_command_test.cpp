#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "base/test_source.h"
#include "cli/cli.h"
#include "mapdoc/mapdoc.h"
#include "testsupport/test_support.h"

namespace tovrik::cli {
namespace {

struct MapRun {
  base::Error err;
  std::string out, err_text;
};

MapRun Map(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  std::vector<std::string> line = {"map"};
  line.insert(line.end(), args.begin(), args.end());
  MapRun r;
  r.err = ExecuteAs(base::Context::Background(), "tovrik", line, out, err);
  r.out = out.str();
  r.err_text = err.str();
  return r;
}

// The checks that come before anything is read: each fails on a path that does not exist, with its own message
// rather than the scan's.
TEST(MapCommand, FlagChecksComeFirstAndInOrder) {
  const std::string missing = "/nonexistent/tovrik-map-flags";
  struct Case {
    std::vector<std::string> args;
    std::string want;
  };
  const Case cases[] = {
      {{"--strategies", "--breakdown"}, "--breakdown applies to language output, not map"},
      {{"--strategies", "--json", "--summary"}, "--strategies applies to language output, not map"},
      {{"--json", "--summary", "--budget-files", "0"}, "--json and --summary select different map output formats"},
      {{"--budget-files", "0"}, "--budget-files must be positive"},
      {{"--budget-files", "5", "--tree-size", "5"},
       "--budget-files and --tree-size set the same inventory limit; choose one"},
      {{"--workers", "-1"}, "--max-file-bytes and --workers must be nonnegative"},
      {{"--source", "dir"}, "--source must be auto, git, or directory"},
      {{"--source", "gti"}, "--source must be auto, git, or directory; did you mean git?"},
      {{"--on-error", "contine"}, "--on-error must be fail or continue; did you mean continue?"},
      {{"--source", "directory", "--rev", "main"}, "--rev and --tree require a Git source"},
      {{"--tree", ""}, "--tree requires a full Git tree object ID"},
      {{"--forest", "--rev", "main"}, "--forest requires --source auto or --source directory"},
      {{"--set", "nonsense"}, ""},  // a settings error, whatever its text
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back(missing);
    const MapRun r = Map(args);
    ASSERT_TRUE(r.err) << c.want;
    if (!c.want.empty()) {
      EXPECT_EQ(r.err.message(), c.want);
    }
    EXPECT_EQ(r.err.message().find("nonexistent"), std::string::npos) << r.err.message();
    EXPECT_EQ(r.out, "");
  }
}

TEST(MapCommand, PathMustBeADirectory) {
  testsupport::TempDir dir("tovrik-map-file");
  dir.Write("file.txt", "x\n");
  const MapRun file = Map({dir.path() + "/file.txt"});
  ASSERT_TRUE(file.err);
  EXPECT_EQ(file.err.message(), "map requires a directory");
  // A missing path named after a profiler fails in the scan with the usage hint.
  const MapRun missing = Map({"declarations"});
  ASSERT_TRUE(missing.err);
  EXPECT_NE(missing.err.message().find("if you intended"), std::string::npos) << missing.err.message();
}

// The steps after the scan, in order: the scan's warnings are shown whatever comes next, the binding value and
// the attachments are checked only once the scan is done, and the run statistics are written only for a map
// that was made.
TEST(MapCommand, StepsAfterTheScan) {
  testsupport::TempDir dir("tovrik-map-steps");
  dir.Write("src/big.py", std::string(200, 'x') + "\n");
  dir.Write("lint.sarif",
            R"({"version":"2.1.0","runs":[{"tool":{"driver":{"name":"semgrep","version":"1.0"}},"results":[]}]})");
  struct Case {
    std::vector<std::string> args;
    std::string err;  // "" for success; else the error's text, or its start when it ends in "*"
  };
  const Case cases[] = {
      {{"--attach-binding", "verified"}, "--attach-binding supports only caller-asserted"},
      {{"--attach", "sarif"},
       "--attach requires KIND=PATH; supported kinds: syft-json, sarif, noir-json, bifrost-code-query-json"},
      {{"--attach", "sarif=" + dir.path() + "/none.sarif"}, "attach sarif: *"},
      {{"--attach", "sarif=" + dir.path() + "/lint.sarif", "--attach-binding", "caller-asserted"}, ""},
      {{}, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string stats = dir.path() + "/stats" + std::to_string(++n) + ".json";
    std::vector<std::string> args = {"--json", "--source",     "directory", "--max-file-bytes",
                                     "100",    "--stats-json", stats};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(dir.path() + "/src");
    const MapRun r = Map(args);
    const std::string label = c.args.empty() ? "plain" : c.args[0] + " " + c.args[1];
    EXPECT_EQ(r.err_text, "warning: big.py: file exceeds 100 byte limit (file_too_large)\n") << label;
    const bool written = std::filesystem::exists(stats);
    if (c.err.empty()) {
      ASSERT_FALSE(r.err) << label << ": " << r.err.message();
      EXPECT_TRUE(mapdoc::UnmarshalStrict(r.out).ok()) << label;
      EXPECT_TRUE(written) << label;
      continue;
    }
    ASSERT_TRUE(r.err) << label;
    if (c.err.back() == '*') {
      EXPECT_EQ(r.err.message().rfind(c.err.substr(0, c.err.size() - 1), 0), 0u) << r.err.message();
    } else {
      EXPECT_EQ(r.err.message(), c.err);
    }
    EXPECT_EQ(r.out, "") << label;
    EXPECT_FALSE(written) << label;
  }
}

// Every fixture map reads back strictly and writes again byte for byte.
TEST(MapCommand, MapsReadBackUnchanged) {
  testsupport::TempDir dir("tovrik-map-fixtures");
  const std::string script = tovrik::testing::SourceDir() + "/tests/e2e/map/fixtures.sh";
  ASSERT_EQ(testsupport::RunCommand(testsupport::ShellQuote(script) + " " + testsupport::ShellQuote(dir.path()) +
                                    " >/dev/null 2>&1")
                .status,
            0);
  for (const char* name : {"polyglot", "cargo", "dotnet", "odd", "maven", "zig", "aspire", "procfile"}) {
    for (const char* source : {"git", "directory"}) {
      const MapRun r = Map({"--json", "--source", source, dir.path() + "/" + name});
      ASSERT_FALSE(r.err) << name << ": " << r.err.message();
      auto doc = mapdoc::UnmarshalStrict(r.out);
      ASSERT_TRUE(doc.ok()) << name << ": " << doc.error().message();
      auto again = mapdoc::Marshal(*doc);
      ASSERT_TRUE(again.ok());
      EXPECT_EQ(*again, r.out) << name << " " << source;
    }
  }
}

}  // namespace
}  // namespace tovrik::cli
