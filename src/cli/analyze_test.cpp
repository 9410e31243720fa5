/*
 * Runs whole commands in this process against scratch directories and compares what they write and
 * the error they return; the last two tests call the flag-to-scan-options functions directly. Each
 * command test lays out its files with Scratch, passes the paths to Exec, and checks the parts of
 * the Outcome. The Scratch object must outlive the Exec calls, since its destructor deletes the
 * tree. Some expectations are exact bytes, others only a prefix or a fragment, so that the rest of
 * the output may change freely.
 */
#include "cli/analyze.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/analyze_options.h"
#include "cli/cli.h"
#include "cli/entry.h"
#include "cli/tree.h"
#include "vexalang/strategies.h"

namespace tovrik::cli {
namespace {

namespace fs = std::filesystem;

// A scratch directory removed at the end of the test.
class Scratch {
 public:
  Scratch() {
    // mkdtemp replaces the trailing XXXXXX in place, so the template has to be a writable string,
    // and root_ is taken from it only after the call.
    std::string tmpl = (fs::temp_directory_path() / "tovrik-analyze-XXXXXX").string();
    char* made = mkdtemp(tmpl.data());
    // A fatal ASSERT cannot be used in a constructor, so a failure is recorded and the constructor
    // runs on.
    EXPECT_NE(made, nullptr);
    root_ = tmpl;
  }
  ~Scratch() {
    // The error_code overload reports a failed removal here instead of throwing out of the
    // destructor; the result is ignored.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  std::string Write(const std::string& rel, const std::string& content) const {
    fs::path p = root_ / rel;
    // Creates the parent directories first, so `rel` may be nested, as in "repo/app/app.csproj".
    fs::create_directories(p.parent_path());
    // Binary mode keeps newlines as single bytes, which the tests with exact sizes rely on. The
    // temporary stream is closed at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
  }
  std::string Dir(const std::string& rel) const {
    // An existing directory is no error, so a test may ask for the same one twice.
    fs::create_directories(root_ / rel);
    return (root_ / rel).string();
  }
  std::string path() const { return root_.string(); }

 private:
  fs::path root_;
};

// What one command wrote to its two streams, and the message of the error it returned. An empty
// `error` stands for success.
struct Outcome {
  std::string out, err, error;
};

// The error is kept apart from `err`, so a test can tell a returned failure from a warning written
// to the stream.
Outcome Exec(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  base::Error e = ExecuteAs(base::Context::Background(), "tovrik", args, out, err);
  return {out.str(), err.str(), e ? e.message() : ""};
}

// Many rows hold two or more faults at once and expect the message of the check that comes first,
// which pins the order of the checks and not just their wording.
TEST(AnalyzeRoad, ChecksInOrder) {
  Scratch s;
  const std::string dir = s.Dir("d");
  // A regular file for the checks that depend on whether the path is a directory.
  const std::string file = s.Write("f.txt", "x\n");
  struct Case {
    std::vector<std::string> args;
    std::string want;
  };
  // For example, `all` with --syft-root, an empty --rules-file and a bad --source reports
  // --syft-root; without --syft-root the rules error comes up, so packages are checked before
  // rules and rules before the source. Range rows take the values just outside the limits: 0 and
  // 268435457 for a range of 1 to 268435456.
  const Case cases[] = {
      {{"--workers", "-1", dir}, "--workers must be zero or greater"},
      {{"--workers", "-1", "--max-file-bytes", "-1", dir}, "--workers must be zero or greater"},
      {{"--max-file-bytes", "-1", dir}, "--max-file-bytes must be zero or greater"},
      {{"analyze", "packages", dir}, "packages analysis requires --syft-report"},
      {{"analyze", "all", "--syft-root", "/", "--rules-file=", "--source", "x", dir},
       "--syft-root requires a nonempty --syft-report"},
      {{"analyze", "assessment", "--syft-report=", dir}, "--syft-report requires a nonempty --syft-report"},
      {{"analyze", "rules", dir}, "rules analysis requires a nonempty --rules-file"},
      {{"analyze", "all", "--rules-file=", "--source", "x", dir}, "rules analysis requires a nonempty --rules-file"},
      {{"analyze", "all", "--files", dir}, "--files requires --metrics"},
      {{"analyze", "all", "--metrics-max-file-bytes", "5", "--files", dir}, "--files requires --metrics"},
      {{"analyze", "focus", "--metrics-scope", "text", dir}, "--metrics-scope requires --metrics"},
      {{"analyze", "metrics", "--metrics-scope", "txt", dir},
       "--metrics-scope must be source or text; did you mean text?"},
      {{"analyze", "metrics", "--metrics-max-file-bytes", "0", dir},
       "--metrics-max-file-bytes must be between 1 and 268435456"},
      {{"analyze", "metrics", "--metrics-max-file-bytes", "268435457", dir},
       "--metrics-max-file-bytes must be between 1 and 268435456"},
      {{"analyze", "all", "--hotspots", dir}, "--hotspots requires --structure"},
      {{"analyze", "all", "--structural-timeout", "1s", dir}, "--structural-timeout requires --structure"},
      {{"analyze", "structure", dir},
       "structure requires --structural-worker /path/to/tovrik-structural-worker; select a trusted matching worker "
       "explicitly"},
      {{"analyze", "structure", "--structural-max-file-bytes", "8388609", dir},
       "--structural-max-file-bytes must be between 1 and 8388608"},
      {{"analyze", "structure", "--structural-timeout", "0s", dir}, "--structural-timeout must be positive"},
      {{"--source", "gti", "--on-error", "x", dir}, "--source must be auto, git, or directory; did you mean git?"},
      {{"--tree=", "--on-error", "x", dir}, "--tree requires a full Git tree object ID"},
      {{"--on-error", "stop", dir}, "--on-error must be fail or continue"},
      {{"--tree", "abc", file}, "--tree requires a directory path"},
      {{"analyze", "discovery", file}, "discovery analysis requires a directory"},
      {{"analyze", "metrics", file}, "metrics analysis requires a directory"},
      {{"--source", "directory", "--rev", "v1", file}, "--rev requires a Git content source"},
      {{"--source", "directory", "--rev", "v1", dir}, "--rev requires a Git content source"},
      {{"analyze", "focus", dir}, "focus requires exactly one of --project or --affected-by"},
      {{"analyze", "focus", "--project", "a", "--affected-by", "b", dir},
       "focus requires exactly one of --project or --affected-by"},
      {{"analyze", "focus", "--affected-by", "b", "--metrics", dir},
       "--affected-by cannot be combined with --related-project or --metrics"},
      {{"analyze", "focus", "--project", "a", "--strategies", "-b", dir},
       "--breakdown is not supported by focus; use --metrics --files for file counts"},
  };
  for (const Case& c : cases) {
    Outcome o = Exec(c.args);
    EXPECT_EQ(o.error, c.want) << testing::PrintToString(c.args);
    // A refused command must leave standard output empty, so a caller never reads partial results.
    EXPECT_EQ(o.out, "") << testing::PrintToString(c.args);
  }
}

TEST(AnalyzeRoad, LanguageStatisticsOfADirectory) {
  Scratch s;
  const std::string dir = s.Dir("repo");
  // Builds a file of exactly 2048 bytes. The line has 9 bytes, so the loop stops at 228 * 9 =
  // 2052; cutting to 2047 and adding a newline gives 2048 with the last line still terminated.
  std::string py;
  while (py.size() < 2048) py += "print(1)\n";
  py.resize(2048 - 1);
  py += "\n";
  s.Write("repo/a.py", py);
  // The first run leaves the source at its default and the next one forces the directory source;
  // both must count the same 2048 bytes.
  EXPECT_EQ(Exec({"--json", dir}).out, "{\"Python\":{\"size\":2048,\"percentage\":\"100.00\"}}\n");
  EXPECT_EQ(Exec({"--source", "directory", dir}).out, "100.00% 2048       Python\n");
  EXPECT_EQ(Exec({"analyze", "languages", "-b", "-s", dir}).out,
            "100.00% 2048       Python\n\nPython:\n  a.py [Extension]\n\n");
  // With no files the JSON form is still a valid document, while the text form below prints
  // nothing.
  EXPECT_EQ(Exec({"--json", s.Dir("empty")}).out, "{}\n");
  Outcome none = Exec({s.Dir("empty")});
  // Joining the three strings checks them all at once: no output, no error, and no warning that
  // the directory has no Git commit.
  EXPECT_EQ(none.out + none.err + none.error, "");
}

TEST(AnalyzeRoad, SingleFileInspection) {
  vexalang::Initialize();  // the process entry builds the tables; this test runs the command tree directly
  Scratch s;
  // Five lines, two of them blank, which gives the 3 sloc expected in both output forms.
  const std::string file = s.Write("plain/app.py", "def f():\n    return 1\n\n\nprint(f())\n");
  // The result is keyed by the path as it was passed in, not by the bare file name.
  EXPECT_EQ(Exec({"--json", file}).out,
            "{\"" + file +
                "\":{\"lines\":5,\"sloc\":3,\"type\":\"Text\",\"mime_type\":\"application/x-python\","
                "\"language\":\"Python\",\"large\":false,\"generated\":false,\"vendored\":false}}\n");
  // -s adds the strategy line to the text form.
  EXPECT_EQ(Exec({"-s", "--source", "directory", file}).out,
            file +
                ": 5 lines (3 sloc)\n  type:      Text\n  mime type: application/x-python\n  language:  Python\n"
                "  strategy:  Extension\n");
  // The file has 35 bytes, above the limit of 10. For a single file this is an error rather than a
  // warning, and the message holds only the base name.
  Outcome big = Exec({"--max-file-bytes", "10", file});
  EXPECT_EQ(big.error, "file app.py exceeds 10 byte limit");
  EXPECT_EQ(big.out, "");
}

TEST(AnalyzeRoad, TreeSizeBelowOneActsAsOne) {
  Scratch s;
  const std::string dir = s.Dir("repo");
  // One entry is enough to reach a limit of 1 and stays under a limit of 2.
  s.Write("repo/a.py", "print(1)\n");
  const std::string warning = "warning: .: directory has at least 1 entries; analysis omitted (tree_size_limit)\n";
  // 0 and -5 are raised to 1 by ScanOptionsFor, so all three values must give the same warning.
  // The omitted analysis is not an error: the command succeeds with an empty JSON object.
  for (std::string size : {"0", "-5", "1"}) {
    Outcome o = Exec({"--json", "--tree-size", size, dir});
    EXPECT_EQ(o.error, "") << size;
    EXPECT_EQ(o.out, "{}\n") << size;
    EXPECT_EQ(o.err, warning) << size;
  }
  // One entry under a limit of 2 is analyzed without a warning, which shows that the warning above
  // comes from the limit.
  EXPECT_EQ(Exec({"--json", "-t", "2", dir}).err, "");
}

TEST(AnalyzeRoad, MetricsProfilerWritesTheIndentedReport) {
  Scratch s;
  const std::string dir = s.Dir("repo");
  s.Write("repo/a.py", "# c\nprint(1)\n");
  // 268435456 is the largest size the flag accepts; ChecksInOrder has the refusal of one more.
  Outcome o =
      Exec({"analyze", "metrics", "--json", "--metrics-max-file-bytes", "268435456", "--source", "directory", dir});
  ASSERT_EQ(o.error, "");
  // rfind with position 0 can match only at the start, so this is a prefix test. It recurs
  // throughout the file.
  EXPECT_EQ(o.out.rfind("{\n  \"schema_version\": \"1.1.0\",\n", 0), 0u) << o.out;
  EXPECT_EQ(o.out.back(), '\n');
  Outcome text = Exec({"analyze", "metrics", "--source", "directory", dir});
  ASSERT_EQ(text.error, "");
  EXPECT_NE(text.out.find("Python"), std::string::npos) << text.out;
}

TEST(AnalyzeRoad, EnvironmentsProfiler) {
  Scratch s;
  const std::string dir = s.Dir("repo");
  // The SDK version is declared at the root and the project lies in app/, so the SDK line expected
  // below also shows that the root file applies to a project beneath it.
  s.Write("repo/global.json", "{\"sdk\": {\"version\": \"8.0.100\"}}");
  s.Write("repo/app/app.csproj", "<Project Sdk=\"Microsoft.NET.Sdk\"></Project>");
  s.Write("repo/web/.nvmrc", "20\n");
  Outcome json = Exec({"analyze", "environments", "--json", "--source", "directory", dir});
  ASSERT_EQ(json.error, "");
  EXPECT_NE(json.out.find("\"schema_version\": \"1.7.0\""), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\n  \"environments\": {"), std::string::npos) << json.out;
  Outcome text = Exec({"analyze", "environments", "--source", "directory", dir});
  ASSERT_EQ(text.error, "");
  EXPECT_EQ(text.out.rfind("Declared environments: complete\nProject contexts: 1; retained requirements: 1\n", 0), 0u)
      << text.out;
  // The roll-forward "patch" appears although global.json sets only a version.
  EXPECT_NE(text.out.find("SDK context \"app/app.csproj\": global.json \"global.json\", version \"8.0.100\", "
                          "roll-forward \"patch\" (declared)\n"),
            std::string::npos)
      << text.out;
  // The fragment ends inside the parentheses, so what follows the scope is left open.
  EXPECT_NE(text.out.find("Toolchain \"web/.nvmrc\": node/nvmrc [\"20\"] (declared; scope \"web\"; "),
            std::string::npos)
      << text.out;
  Outcome all = Exec({"analyze", "all", "--environments", "--source", "directory", dir});
  ASSERT_EQ(all.error, "");
  // Under `all` the same text follows a heading, set off by a blank line from the section before
  // it.
  EXPECT_NE(all.out.find("\n\nEnvironments:\nDeclared environments: complete\n"), std::string::npos) << all.out;
}

// The assessment profiler: its text form alone, and its section added to the JSON of `all` and not to its text.
TEST(AnalyzeRoad, AssessmentProfiler) {
  Scratch s;
  // The text is exactly 30 bytes, with no final newline, and the measurement line expected below
  // reports that number.
  s.Write("repo/package.json", R"({"name":"r","version":"1.0.0"})");
  const std::string dir = s.path() + "/repo";
  Outcome o = Exec({"analyze", "assessment", "--source", "directory", dir});
  ASSERT_EQ(o.error, "");
  EXPECT_EQ(o.out.rfind("Repository measurements; source: directory\n", 0), 0u) << o.out;
  EXPECT_NE(o.out.find("  package.json [npm manifest]: 1 files; 30 logical bytes\n"), std::string::npos) << o.out;
  // `all` computes the section for its JSON form only: its text has the sections the assessment implies (the
  // discovery first) and no measurements.
  Outcome all = Exec({"analyze", "all", "--assessment", "--source", "directory", dir});
  ASSERT_EQ(all.error, "");
  EXPECT_EQ(all.out.rfind("Metadata discovery; source: directory", 0), 0u) << all.out;
  EXPECT_NE(all.out.find("\nLanguages:\n"), std::string::npos) << all.out;
  EXPECT_EQ(all.out.find("Repository measurements"), std::string::npos) << all.out;
  // The same selection as the text run above, now with --json, where the section must appear.
  Outcome json = Exec({"analyze", "all", "--assessment", "--json", "--source", "directory", dir});
  ASSERT_EQ(json.error, "");
  EXPECT_NE(json.out.find("\n  \"assessment\": {\n"), std::string::npos) << json.out;
}

// The lockfiles profiler: its section as indented JSON at schema 1.8.0, and as text; `all` adds it on request.
TEST(AnalyzeRoad, LockfilesProfiler) {
  Scratch s;
  // The one dependency is repeated with the same range in the root entry of the lockfile. That
  // gives the "match" status and, in the text form, "1 compared".
  s.Write("repo/package.json", R"({"name":"r","version":"1.0.0","dependencies":{"a":"^1.0.0"}})");
  s.Write("repo/package-lock.json",
          R"({"lockfileVersion":3,"packages":{"":{"name":"r","dependencies":{"a":"^1.0.0"}}}})");
  const std::string dir = s.path() + "/repo";
  Outcome o = Exec({"--json", "analyze", "lockfiles", "--source", "directory", dir});
  ASSERT_EQ(o.error, "");
  EXPECT_EQ(o.out.rfind("{\n  \"lockfiles\": {\n", 0), 0u) << o.out;
  // In this report the section precedes the schema version, so the version is searched for rather
  // than expected at the start.
  EXPECT_NE(o.out.find("\n  \"schema_version\": \"1.8.0\",\n"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("\"status\": \"match\""), std::string::npos) << o.out;
  Outcome text = Exec({"analyze", "lockfiles", "--npm-workspace-locks", "--source", "directory", dir});
  ASSERT_EQ(text.error, "");
  // The whole text is compared here, so any change to its wording or line order fails the test.
  EXPECT_EQ(text.out,
            "Lockfile observations: complete\n"
            "Checks compare named declarations; resolved graphs and restore success are not verified.\n"
            "\"package.json\": npm, lockfile \"package-lock.json\" (observed)\n"
            "  npm-direct-declaration-table-match: match (1 compared)\n");
  // Either flag alone must bring the section into `all`; --npm-workspace-locks needs no
  // --lockfiles beside it.
  for (std::string flag : {"--lockfiles", "--npm-workspace-locks"}) {
    Outcome all = Exec({"--json", "analyze", "all", flag, "--source", "directory", dir});
    ASSERT_EQ(all.error, "") << flag;
    EXPECT_NE(all.out.find("\"lockfiles\": {"), std::string::npos) << flag;
  }
}

// Focus runs: its section as JSON (with the declarations prepass) and as text; a project it cannot select is the
// planner's error.
TEST(AnalyzeRoad, FocusProfiler) {
  Scratch s;
  const std::string dir = s.Dir("repo");
  // The project file and the source file beside it make up the "Population: 2 files" of the text
  // form.
  s.Write("repo/app/app.csproj", "<Project Sdk=\"Microsoft.NET.Sdk\" />\n");
  s.Write("repo/app/a.cs", "class A {}\n");
  Outcome json = Exec({"analyze", "focus", "--project", "app/app.csproj", "--json", "--source", "directory", dir});
  ASSERT_EQ(json.error, "");
  EXPECT_NE(json.out.find("\"schema_version\": \"1.6.0\""), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\n  \"focus\": {"), std::string::npos) << json.out;
  // Without --metrics the focus section comes alone; the text run below adds the flag and must
  // show primary metrics.
  EXPECT_EQ(json.out.find("\n  \"focused_metrics\": {"), std::string::npos) << json.out;
  Outcome text = Exec({"analyze", "focus", "--project", "app/app.csproj", "--metrics", "--source", "directory", dir});
  ASSERT_EQ(text.error, "");
  EXPECT_EQ(text.out.rfind("Focus: project (complete)\nScope: ", 0), 0u) << text.out;
  EXPECT_NE(text.out.find("Primary: \"app/app.csproj\"\nPopulation: 2 files, "), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("\nPrimary metrics:\nucx "), std::string::npos) << text.out;
  // No x.csproj exists in the tree. The flag checks accept the name, so the failure comes later,
  // from the planning step, whose prefix is in the message.
  Outcome missing = Exec({"analyze", "focus", "--project", "x.csproj", "--source", "directory", dir});
  EXPECT_EQ(missing.error, "plan focus: project \"x.csproj\" was not retained from the selected declarations");
}

// The sections each profiler's JSON report holds, and its schema version: a census appears only when its
// profiler (or the flag of `all`) selects it.
TEST(AnalyzeRoad, CensusAndFindingProfilers) {
  Scratch s;
  const std::string dir = s.Dir("repo");
  // package.json yields both the npm ecosystem and the React framework, and the Dockerfile yields
  // the docker layout.
  s.Write("repo/package.json", "{\"dependencies\": {\"react\": \"18\"}}");
  s.Write("repo/Dockerfile", "FROM scratch\n");
  // Just the four bytes of a ZIP local file header, so the file can be recognized by its name and
  // by its signature but holds no archive.
  s.Write("repo/lib/app.jar", "PK\x03\x04");
  struct Case {
    std::vector<std::string> args;
    std::string schema;
    // The initializer belongs to `availability` alone, which lets rows that do not expect that
    // section leave it out.
    bool discovery, formats, availability = false;
  };
  // With several sections the version is the highest any of them needs: --formats with --discovery
  // gives 1.5.0, not 1.3.0. Plain `all` selects no census and stays at 1.0.0.
  const Case cases[] = {
      {{"analyze", "discovery"}, "1.3.0", true, false},
      {{"analyze", "formats"}, "1.5.0", false, true},
      {{"analyze", "all"}, "1.0.0", false, false},
      {{"analyze", "all", "--discovery"}, "1.3.0", true, false},
      {{"analyze", "all", "--formats", "--discovery"}, "1.5.0", true, true},
      {{"analyze", "availability"}, "1.6.0", false, false, true},
      {{"analyze", "all", "--availability", "--formats"}, "1.6.0", false, true, true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--json", "--source", "directory", dir});
    Outcome o = Exec(args);
    ASSERT_EQ(o.error, "") << testing::PrintToString(c.args);
    EXPECT_NE(o.out.find("\"schema_version\": \"" + c.schema + "\""), std::string::npos) << o.out;
    // Comparing the search result with the expected flag also catches a section that appears
    // unasked. The newline and two spaces tie the match to a key at the top level of the indented
    // document.
    EXPECT_EQ(o.out.find("\n  \"discovery\": {") != std::string::npos, c.discovery) << o.out;
    EXPECT_EQ(o.out.find("\n  \"formats\": {") != std::string::npos, c.formats) << o.out;
    EXPECT_EQ(o.out.find("\n  \"availability\": {") != std::string::npos, c.availability) << o.out;
  }
  Outcome all = Exec({"analyze", "all", "--source", "directory", dir});
  ASSERT_EQ(all.error, "");
  // A finding is its name, a tab and the directory it was found in, here the root. `all` groups
  // them under headings, while the single profilers below print the bare list.
  EXPECT_NE(all.out.find("\nEcosystems:\nnpm\t.\n\nFrameworks:\nReact\t.\n\nLayouts:\ndocker\t.\nproject-root\t.\n"),
            std::string::npos)
      << all.out;
  EXPECT_EQ(Exec({"analyze", "frameworks", "--source", "directory", dir}).out, "React\t.\n");
  EXPECT_EQ(Exec({"analyze", "ecosystems", "--source", "directory", dir}).out, "npm\t.\n");
  Outcome discovery = Exec({"analyze", "discovery", "--source", "directory", dir});
  EXPECT_NE(discovery.out.find("artifact: \"lib/app.jar\" (java_archive; extension)\n"), std::string::npos)
      << discovery.out;
  Outcome formats = Exec({"analyze", "formats", "--source", "directory", dir});
  // The formats profiler lists both kinds of evidence for the file, where discovery above names
  // only the extension. All 4 bytes were inspected.
  EXPECT_NE(formats.out.find("\"lib/app.jar\": 4 bytes; inspected 4 (complete)\n  zip: extension_hint\n"
                             "  zip: signature_match (header_magic_only)\n"),
            std::string::npos)
      << formats.out;
}

TEST(AnalyzeRoad, MissingPathIsReportedByTheScan) {
  Scratch s;
  // The path lies in the scratch directory but was never created. Only the presence of an error is
  // checked; its wording is left open.
  Outcome o = Exec({(fs::path(s.path()) / "absent").string()});
  EXPECT_NE(o.error, "");
  EXPECT_EQ(o.out, "");
}

TEST(ScanOptionsFor, FlagTable) {
  // No rules, focus, metrics, structure or inventory, so the results below depend on the options
  // and the profiler alone.
  ScanInputs none;
  Options o;
  o.workers = 3;
  o.maxFileBytes = 7;
  o.tree = "t";
  o.onError = "continue";
  // Below the minimum, so that the raise to 1 is tested.
  o.maxTreeSize = 0;
  // Set without `breakdown`: strategies are given per file, so this alone must turn on
  // IncludeFiles as well.
  o.strategies = true;
  scanner::Options got = ScanOptionsFor(o, "languages", none);
  EXPECT_EQ(got.Workers, 3);
  EXPECT_EQ(got.MaxFileBytes, 7);
  EXPECT_EQ(got.Tree, "t");
  EXPECT_EQ(got.ErrorPolicy, profile::ErrorPolicy::kContinue);
  EXPECT_EQ(got.MaxTreeSize, 1);
  EXPECT_TRUE(got.IncludeFiles);
  EXPECT_TRUE(got.IncludeStrategies);
  EXPECT_EQ(got.Sections, profile::SectionBits{});

  using S = profile::SectionId;
  using Only = scanner::Only;
  // `set` edits a default Options before the call. The lambdas capture nothing, so they convert to
  // plain function pointers.
  struct Case {
    std::string profiler;
    void (*set)(Options&);
    profile::SectionBits sections;
    Only only;
    bool npmLocks;
  };
  // `sections` is what the scan must collect, which can differ from what was asked for: "graph"
  // asks for the graph but expects projects, and "metrics" expects none.
  const Case cases[] = {
      {"discovery", [](Options&) {}, {S::kDiscovery}, Only::kDiscovery, false},
      {"rules", [](Options& x) { x.selected.Add(S::kDiscovery); }, {S::kDiscovery}, Only::kRules, false},
      {"formats", [](Options&) {}, {S::kFormats}, Only::kFormats, false},
      {"availability", [](Options&) {}, {S::kAvailability}, Only::kAvailability, false},
      {"registries", [](Options&) {}, {S::kRegistries}, Only::kRegistries, false},
      {"graph", [](Options&) {}, {S::kProjects}, Only::kNone, false},
      {"environments", [](Options&) {}, {S::kEnvironments}, Only::kDeclarations, false},
      {"lockfiles", [](Options& x) { x.npmWorkspaceLocks = true; }, {S::kLockfiles}, Only::kDeclarations, true},
      {"declarations", [](Options&) {}, {S::kDeclarations}, Only::kDeclarations, false},
      {"assessment", [](Options&) {}, {S::kAssessment}, Only::kNone, false},
      {"metrics", [](Options& x) { x.metricsFiles = true; }, {}, Only::kNone, false},
      {"all", [](Options&) {}, {}, Only::kNone, false},
      {"all",
       [](Options& x) {
         // Eight sections go in and eight come out, but not the same eight: kGraph is dropped and
         // kProjects takes its place, since the graph is built from the projects after the scan.
         x.selected = {S::kAssessment, S::kLockfiles,  S::kEnvironments, S::kAvailability,
                       S::kFormats,    S::kRegistries, S::kDeclarations, S::kGraph};
         x.npmWorkspaceLocks = true;
       },
       {S::kAssessment, S::kLockfiles, S::kEnvironments, S::kAvailability, S::kFormats, S::kRegistries, S::kProjects,
        S::kDeclarations},
       Only::kNone,
       true},
      {"projects", [](Options&) {}, {S::kProjects}, Only::kNone, false},
  };
  for (const Case& c : cases) {
    // Fresh options for each row, so that one row's edits cannot reach the next.
    Options opts;
    c.set(opts);
    const scanner::Options x = ScanOptionsFor(opts, c.profiler, none);
    // Compares the whole set, so an extra section fails as well as a missing one.
    EXPECT_EQ(x.Sections, c.sections) << c.profiler;
    EXPECT_EQ(x.Exclusive, c.only) << c.profiler;
    EXPECT_EQ(x.NPMWorkspaceLocks, c.npmLocks) << c.profiler;
  }
  Options files;
  files.metricsFiles = true;
  // Copied from `metricsFiles` whatever the profiler, so it holds even for one that does not ask
  // for structure.
  EXPECT_TRUE(ScanOptionsFor(files, "metrics", none).StructureFiles);
  ScanInputs inventory;
  // The flag alone adds the projects section; the inventory pointer stays empty here. Without the
  // flag, "packages" collects no section from the scan.
  inventory.packageInventory = true;
  EXPECT_EQ(ScanOptionsFor(Options(), "packages", inventory).Sections, profile::SectionBits{S::kProjects});
  EXPECT_EQ(ScanOptionsFor(Options(), "packages", none).Sections, profile::SectionBits{});
}

TEST(MetricsAndStructureRequests, ByProfilerAndFlag) {
  // `on` requests both through different members: metrics is a plain bool, structure an entry in
  // the selected set.
  Options off, on;
  on.metrics = true;
  on.selected.Add(profile::SectionId::kStructure);
  EXPECT_TRUE(MetricsRequested(off, "metrics"));
  EXPECT_FALSE(MetricsRequested(off, "all"));
  EXPECT_TRUE(MetricsRequested(on, "all"));
  EXPECT_TRUE(MetricsRequested(on, "focus"));
  // A profiler that does not offer a flag must ignore it even when the shared options carry it:
  // "languages" ignores metrics, and "focus" ignores structure below.
  EXPECT_FALSE(MetricsRequested(on, "languages"));
  EXPECT_TRUE(StructureRequested(off, "structure"));
  EXPECT_TRUE(StructureRequested(on, "all"));
  EXPECT_FALSE(StructureRequested(on, "focus"));
}

}  // namespace
}  // namespace tovrik::cli
