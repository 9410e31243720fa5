#include "cli/input_file.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "base/context.h"
#include "cli/cli.h"
#include "cli/profilers.h"
#include "testsupport/test_support.h"

namespace tovrik::cli {
namespace {

// The standard output of one command line, or "" when it failed.
std::string Output(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  base::Error e = ExecuteAs(base::Context::Background(), "tovrik", args, out, err);
  return e ? std::string() : out.str();
}

// Only a regular file named as itself is read: a trailing slash names a directory, even on a file or on a link
// that the system would follow through the slash.
TEST(OpenInputFile, OnlyARegularFileNamedAsItself) {
  testsupport::TempDir dir{"input-file"};
  dir.Write("report.json", "{}");
  dir.Mkdir("folder");
  dir.Symlink(dir / "report.json", "link.json");
  dir.Symlink(dir / "folder", "folder-link");
  struct Case {
    std::string name, error;  // "" when it opens
  } cases[] = {
      {"report.json", ""},
      {"report.json/", "report must be a regular file"},
      {"report.json//", "report must be a regular file"},
      {"folder", "report must be a regular file"},
      {"folder/", "report must be a regular file"},
      {"link.json", "report must be a regular file"},
      {"link.json/", "report must be a regular file"},
      {"folder-link/", "report must be a regular file"},
      {"missing.json", "lstat " + (dir / "missing.json") + ": no such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto file = openInputFile(dir / c.name, "report");
    if (c.error.empty()) {
      EXPECT_TRUE(file.ok()) << file.error().message();
    } else {
      ASSERT_FALSE(file.ok());
      EXPECT_EQ(file.error().message(), c.error);
    }
  }
}

// A read that the system fails keeps its cause in the message of every command that reads a named file:
// /proc/self/mem is a regular file whose first page is never mapped, so reading it fails with EIO.
TEST(OpenInputFile, EveryCommandKeepsTheCauseOfAReadError) {
  testsupport::TempDir dir{"input-file-read"};
  dir.Write("repo/a.py", "print(1)\n");
  const std::string repo = dir / "repo";
  dir.Write("map.json", Output({"map", "--json", repo}));
  const std::string mem = "/proc/self/mem";
  const std::string cause = "read mem: Input/output error";
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"compare", mem, mem}, "read base report: " + cause},
      {{"map", "compare", mem, mem}, "read base map: " + cause},
      {{"plan", mem, "--module", "declarations"}, "saved report: " + cause},
      {{"analyze", "explain", "--report", mem, "--file", "a.py"}, "saved report: " + cause},
      {{"analyze", "packages", "--syft-report", mem, repo}, "import --syft-report: " + cause},
      {{"analyze", "rules", "--rules-file", mem, repo}, "read --rules-file: " + cause},
      {{"map", "locate", dir / "map.json", mem}, cause},
      {{"map", "--attach", "sarif=" + mem, repo}, "attach sarif: " + cause},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    std::ostringstream out, err;
    base::Error e = ExecuteAs(base::Context::Background(), "tovrik", c.args, out, err);
    ASSERT_TRUE(e);
    EXPECT_EQ(e.message(), c.error);
  }
}

TEST(IsProfileDocument, EveryDocumentTheProgramWrites) {
  testsupport::TempDir dir("tovrik-input");
  dir.Write("app/main.py", "import flask\nprint('hi')\n");
  dir.Write("app/requirements.txt", "flask==3.0.0\n");
  dir.Write("web/package.json", "{\"name\":\"web\",\"version\":\"1.0.0\",\"dependencies\":{\"react\":\"18.0.0\"}}\n");
  dir.Write("README.md", "# readme\n");

  // Every profiler that runs without inputs of its own writes a saved profile report, except the three whose JSON
  // keeps the legacy Linguist-style form (a language table, a list of names).
  const std::set<std::string_view> legacy = {"languages", "frameworks", "ecosystems"};
  int reports = 0;
  for (const Profiler& p : Profilers()) {
    const std::string doc = Output({"analyze", std::string(p.name), "--json", dir.path()});
    if (doc.empty()) continue;
    EXPECT_EQ(isProfileDocument(doc), !legacy.contains(p.name)) << p.name;
    ++reports;
  }
  EXPECT_GE(reports, 14);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"analyze", "all", "--metrics", "--declarations", "--json", dir.path()},
        std::vector<std::string>{"analyze", "discovery", "--breakdown", "--json", dir.path()}}) {
    const std::string doc = Output(args);
    ASSERT_FALSE(doc.empty()) << args[1];
    EXPECT_TRUE(isProfileDocument(doc)) << args[1];
  }
  // The other documents are not profile reports.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--json", dir.path()}, std::vector<std::string>{"--json", "--breakdown", dir.path()},
        std::vector<std::string>{"--json", dir / "app/main.py"},
        std::vector<std::string>{"map", "settings", "--json"}}) {
    const std::string doc = Output(args);
    ASSERT_FALSE(doc.empty()) << args[1];
    EXPECT_FALSE(isProfileDocument(doc)) << args[1];
  }
}

TEST(IsProfileDocument, ForgedNearMisses) {
  struct Case {
    std::string doc;
    bool want;
  };
  const Case cases[] = {
      {R"({"schema_version":"1.0.0","root":"/checkout"})", true},
      {R"({"SCHEMA_VERSION":"1.0.0","Root":"."})", true},           // names match regardless of case
      {"{\"schema_version\":\"1\",\"root\":\"\xff\"}", true},       // invalid UTF-8 reads as U+FFFD
      {R"({"kind":"map","schema_version":"1","root":"."})", true},  // the kind is the caller's test
      {R"({"root":".","schema_version":"1","root":null})", true},   // null leaves the earlier value
      {R"( {"extra":[1,{"a":null}],"schema_version":"1","root":"."} )", true},
      {R"({"schema_version":"1.0.0","root":""})", false},
      {R"({"schema_version":"","root":"."})", false},
      {R"({"schema_version":"1.0.0"})", false},
      {R"({"root":"."})", false},
      {R"({"root":".","schema_version":"1","root":""})", false},  // the later value wins
      {R"({"schema_version":1,"root":"."})", false},              // not a text
      {R"({"schema_version":"1","root":["."]})", false},
      {R"({"schema_version":"1","root":{"path":"."}})", false},
      {R"({"nested":{"schema_version":"1","root":"."}})", false},
      {R"([{"schema_version":"1","root":"."}])", false},
      {R"({"schema_version":"1","root":"."} {})", false},  // trailing value
      {R"({"schema_version":"1","root":".")", false},      // cut short
      {R"({"schema_version":"1","root":".",})", false},    // not JSON
      {"null", false},
      {"", false},
      {"\"schema_version\"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isProfileDocument(c.doc), c.want) << c.doc;
}

}  // namespace
}  // namespace tovrik::cli
