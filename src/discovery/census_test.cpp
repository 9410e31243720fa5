/*
 * Checks the census at three levels: single paths through ClassifyCandidate, whole reports from a
 * Collector fed by hand, and complete scans of temporary trees. The collector tests add plain file
 * records, call Finish and compare groups, samples, status or the exact JSON and text. The scan
 * tests route the engine to NewCensus and look for fragments in the resulting JSON. The fixture
 * loads the language tables first, because classification depends on them.
 */
#include "discovery/census.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/context.h"
#include "discovery/text.h"
#include "json/value.h"
#include "json/writer.h"
#include "scanner/scan.h"
#include "scanner/scan_test_util.h"
#include "testsupport/test_support.h"

namespace tovrik::discovery {
namespace {

class DiscoveryTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite; the language rules need these tables for names
  // the fixed tables do not settle.
  static void SetUpTestSuite() { scanner::testing::InitLanguages(); }
};

std::string Json(const profile::SectionPtr& s) {
  // A writer error comes back as text, so a comparison fails with its message in view.
  json::Writer w(json::Style::kCompact);
  s->WriteJson(w);
  auto text = w.Text();
  return text.ok() ? *text : "error: " + text.error().message();
}

// The first line a shell command prints in `dir`.
std::string RunOut(const std::string& dir, const std::string& command) {
  // Only the directory is quoted; the command goes to the shell as written. Output without a
  // newline is returned whole, because find then gives npos.
  const std::string out = testsupport::RunCommand("cd " + testsupport::ShellQuote(dir) + " && " + command).out;
  return out.substr(0, out.find('\n'));
}

// Attributes and path answers stay unset, so the census falls back on its own path rules unless a
// test fills them in.
File Plain(std::string path, int64_t size = 1) {
  File f;
  f.Path = std::move(path);
  f.Size = size;
  return f;
}

// Runs one path per rule of ClassifyName, including pairs where the rules compete: "Cargo.toml"
// against "cargo.toml" for exact case, and "makefile.a" against the static library extension.
TEST_F(DiscoveryTest, Classification) {
  struct Case {
    std::string path;
    std::string category;
    std::string basis;
    std::string format;  // empty: no candidate
  };
  const std::vector<Case> cases = {
      {"Cargo.toml", "manifest", "filename", "cargo"},
      {"svc/cargo.toml", "data_candidate", "vexa_extension", ""},
      {"a/Directory.Build.props", "shared_configuration", "filename", "msbuild"},
      {"DIRECTORY.BUILD.PROPS", "shared_configuration", "filename", "msbuild"},
      {"src/App.CSPROJ", "manifest", "extension", "dotnet"},
      {"All.sln", "shared_configuration", "extension", "dotnet_solution"},
      {"x.SLNX", "shared_configuration", "extension", "dotnet_solution"},
      {"web/package-lock.json", "manifest", "filename", "npm_lock"},
      {".npmrc", "shared_configuration", "filename", "npm"},
      {"lib/libssl.so.1.1", "artifact", "filename", "shared_library"},
      {"libfoo.so", "artifact", "extension", "shared_library"},
      {"dist/app.tar.gz", "artifact", "extension", "gzip_archive"},
      {"bin/Tool.EXE", "artifact", "extension", "executable"},
      {"makefile.a", "source_candidate", "filename", ""},
      {"main.go", "source_candidate", "vexa_extension", ""},
      {"Makefile", "source_candidate", "vexa_filename", ""},
      {"docs/guide.rst", "documentation_candidate", "vexa_extension", ""},
      {"README.md", "unclassified", "ambiguous_name", ""},  // Markdown (prose) or GCC Machine Description
      {"notes.zzzunknown", "unclassified", "no_name_match", ""},
      {"LICENSE-none", "unclassified", "no_name_match", ""},
  };
  for (const Case& c : cases) {
    const Classification got = ClassifyCandidate(c.path);
    EXPECT_EQ(got.category, c.category) << c.path;
    EXPECT_EQ(got.basis, c.basis) << c.path;
    // No format in the table means the path must not be a candidate, and the remaining checks
    // would have nothing to read.
    if (c.format.empty()) {
      EXPECT_FALSE(got.candidate.has_value()) << c.path;
      continue;
    }
    // ASSERT rather than EXPECT, because the lines below dereference the candidate.
    ASSERT_TRUE(got.candidate.has_value()) << c.path;
    EXPECT_EQ(got.candidate->path, c.path);
    EXPECT_EQ(got.candidate->kind, c.category);
    EXPECT_EQ(got.candidate->format, c.format) << c.path;
    EXPECT_EQ(got.candidate->basis, c.basis);
    // The size is not part of a path; Collector::Add fills it in.
    EXPECT_EQ(got.candidate->bytes, 0);
  }
  EXPECT_EQ(ClassifyCandidate("a/b/pom.xml").candidate->root, "a/b");
  EXPECT_EQ(ClassifyCandidate("pom.xml").candidate->root, ".");
  // Names that only look like versioned shared libraries.
  for (const char* path : {".so.1", "libfoo.so.1a", "libfoo.so.", "libfoo.so.1..2"}) {
    const Classification got = ClassifyCandidate(path);
    EXPECT_NE(got.category, "artifact") << path;
    EXPECT_FALSE(got.candidate.has_value()) << path;
  }
}

TEST_F(DiscoveryTest, RolesFromAttributesAndPaths) {
  auto c = New("directory", "", 100000);
  File vendored_false = Plain("vendor/lib.js", 10);
  // An explicit false has to silence the path rule that "vendor/" would trigger, so these 10 bytes
  // appear in no vendored group.
  vendored_false.Vendored = false;
  File vendored_absent = Plain("vendor/other.js", 20);
  File vendored_attr = Plain("src/gen.js", 30);
  // One file in two roles: its 30 bytes count as vendored and as generated. The false
  // Documentation adds nothing.
  vendored_attr.Vendored = true;
  vendored_attr.Generated = true;
  vendored_attr.Documentation = false;
  File vendor_path_given = Plain("src/own.js", 40);
  // The supplied path answer replaces the rule, so a file outside "vendor/" counts under the path
  // basis.
  vendor_path_given.VendorPath = true;
  File docs = Plain("docs/intro.txt", 50);
  File doc_attr = Plain("NOTES", 60);
  doc_attr.Documentation = true;
  for (const File& f : {vendored_false, vendored_absent, vendored_attr, vendor_path_given, docs, doc_attr,
                        Plain("src/test/FooTest.java", 1), Plain("tests/a.py", 1), Plain("test_x.py", 1),
                        Plain("x_test.py", 1), Plain("pkg/a_test.go", 1), Plain("web/__tests__/a.js", 1)}) {
    c->Add(f);
  }
  // The pointer stays valid after the temporary section is gone, because the collector `c` holds
  // the same report.
  auto* r = static_cast<Report*>(c->Finish().get());
  std::vector<std::string> roles;
  for (const Group& g : r->roles) {
    roles.push_back(g.name + "/" + g.basis + "=" + std::to_string(g.files) + ":" + std::to_string(g.bytes));
  }
  // The groups come sorted by name, then basis. Vendored by path is 20 + 40 = 60 bytes. Five of
  // the six one-byte files are test candidates; "x_test.py" is not, since Python names need the
  // "test_" prefix.
  EXPECT_EQ(roles, (std::vector<std::string>{"documentation/gitattributes=1:60", "documentation/vexa_path=1:50",
                                             "generated/gitattributes=1:30", "test_candidate/path_name=5:5",
                                             "vendored/gitattributes=1:30", "vendored/vexa_path=2:60"}));
  EXPECT_EQ(r->inventory.files, 12);
  // 10 + 20 + 30 + 40 + 50 + 60 for the first six files, plus 6 for the one-byte files.
  EXPECT_EQ(r->inventory.bytes, 216);
  EXPECT_EQ(r->status, "complete");
}

TEST_F(DiscoveryTest, TestPathsUnderUnicodeCase) {
  // Lower-casing is by rune: "\u0130" (capital I with dot) lowers to "i" and the Kelvin sign to "k", neither of
  // which is in a test name, and no other rune lowers into ASCII.
  struct Case {
    std::string path;
    bool test;
  };
  const Case cases[] = {
      {"SRC/TEST/a.c", true},
      {"Tests/a.c", true},
      {"a/__TESTS__/b.js", true},
      {"__tests__", false},
      {"a/test", false},
      {"Pkg/A_TEST.GO", true},
      {"Pkg/other.go", false},  // the directory of a test name alone is no test directory
      {"src/FooTests.CS", true},
      {"Test_A.PY", true},
      {"test_a.pyc", false},
      {"\xc3\x89tude/test/x", true},    // a non-ASCII directory before the test element
      {"t\xc3\x89st/x", false},         // "É" is no "e"
      {"\xc4\xb0test/x", false},        // "İtest" lowers to "itest"
      {"a/\xe2\x84\xaatest/x", false},  // "Ktest" with the Kelvin sign
      {"a/\xff/test/\xfe", true},       // invalid bytes stay as they are
      {"a/spec.cs", true},
      {"a/SPEC.CS", true},
  };
  for (const Case& k : cases) {
    // A new collector per path, so no answer can come from a remembered directory or name.
    auto c = New("directory", "", 100000);
    c->Add(Plain(k.path));
    auto* r = static_cast<Report*>(c->Finish().get());
    const bool test =
        std::any_of(r->roles.begin(), r->roles.end(), [](const Group& g) { return g.name == "test_candidate"; });
    EXPECT_EQ(test, k.test) << k.path;
  }
  // All of them in one census, in both orders and each twice in a row: a path's answer never comes from the path
  // before it unless they share their directory.
  int64_t want = 0;
  // A test path is added twice in each of the two orders, hence 4. Ten of the cases are test
  // paths, which makes 40.
  for (const Case& k : cases) want += k.test ? 4 : 0;
  auto c = New("directory", "", 100000);
  for (const bool reversed : {false, true}) {
    for (size_t i = 0; i < std::size(cases); ++i) {
      const Case& k = cases[reversed ? std::size(cases) - 1 - i : i];
      // The second add of a pair finds its directory and name already remembered, the next pair
      // usually replaces the directory.
      c->Add(Plain(k.path));
      c->Add(Plain(k.path));
    }
  }
  auto* r = static_cast<Report*>(c->Finish().get());
  auto test = std::find_if(r->roles.begin(), r->roles.end(), [](const Group& g) { return g.name == "test_candidate"; });
  // Stops here if the group is missing, since the next line reads through the iterator.
  ASSERT_NE(test, r->roles.end());
  EXPECT_EQ(test->files, want);
}

// The census classifies a base name once and reuses it for every later path of that name, up to a bound on the
// names it remembers; its category counts must be those of classifying every path on its own, on either side of
// that bound, for names whose lower-casing is ASCII or needs full case mapping.
TEST_F(DiscoveryTest, CategoriesAgreeWithEachPathClassifiedAlone) {
  const std::vector<std::string> names = {"package.json",
                                          "README.md",
                                          "Main.JAVA",
                                          "lib.so.1.2",
                                          "Makefile.dll",
                                          "DIRECTORY.BUILD.PROPS",
                                          "App.csproj",
                                          "\xc3\x89TUDE.MD",
                                          "\xe2\x84\xaa"
                                          "ELVIN.C",
                                          "x.unknownext",
                                          "build.gradle.kts",
                                          "a.tar.gz",
                                          "Dockerfile"};
  std::vector<File> files;
  // These 20000 distinct names come first and fill the memo at 16384. The other 3616, and the
  // names listed above, are then classified anew each time they occur.
  for (int i = 0; i < 20000; ++i) files.push_back(Plain("gen/n" + std::to_string(i) + ".py", 3));  // past the bound
  // Names recur in several directories and again under "test/", so one name is counted from
  // different paths. The sizes 3, 2 and 1 tell the sources apart in the byte sums.
  for (int round = 0; round < 3; ++round) {
    for (const std::string& n : names) {
      files.push_back(Plain("d" + std::to_string(round) + "/" + n, 2));
      files.push_back(Plain("test/" + n, 1));
    }
  }
  std::map<std::pair<std::string, std::string>, int64_t> want;
  int64_t tests = 0;
  for (const File& f : files) {
    // ClassifyCandidate keeps nothing between calls, which makes these sums an independent
    // reference for the collector's remembered answers.
    const Classification c = ClassifyCandidate(f.Path);
    want[{std::string(c.category), std::string(c.basis)}] += f.Size;
    // None of the base names is a test name by itself, so the directory alone decides: 13 names in
    // 3 rounds give 39.
    if (f.Path.rfind("test/", 0) == 0) ++tests;
  }
  auto c = New("directory", "", 100000);
  for (const File& f : files) c->Add(f);
  auto* r = static_cast<Report*>(c->Finish().get());
  std::map<std::pair<std::string, std::string>, int64_t> got;
  for (const Group& g : r->categories) got[{g.name, g.basis}] += g.bytes;
  // Comparing whole maps also catches a group that exists on one side only.
  EXPECT_EQ(got, want);
  auto test = std::find_if(r->roles.begin(), r->roles.end(), [](const Group& g) { return g.name == "test_candidate"; });
  ASSERT_NE(test, r->roles.end());
  EXPECT_EQ(test->files, tests);
}

TEST_F(DiscoveryTest, SampleKeepsSmallestPathsWhateverTheOrder) {
  std::vector<File> files;
  for (int i = 0; i < 300; ++i) {
    char dir[16];
    // Zero padding makes the lexical order of the paths equal to the numeric one, so the 256
    // smallest are p000 to p255.
    std::snprintf(dir, sizeof dir, "p%03d", i);
    files.push_back(Plain(std::string(dir) + "/package.json", 2));
  }
  files.push_back(Plain("z.dll", 5));
  std::string first;
  // A fixed seed keeps the shuffled orders the same from run to run.
  std::mt19937 rng(7);
  for (int round = 0; round < 3; ++round) {
    auto c = New("directory", "", 100000);
    for (const File& f : files) c->Add(f);
    const std::string json = Json(c->Finish());
    // A second Finish on the same collector; the size check below would see doubled lists if it
    // appended instead of rebuilding.
    auto* r = static_cast<Report*>(c->Finish().get());
    EXPECT_EQ(r->status, "partial");
    // 300 manifests less the 256 kept. The single artifact has a limit of its own and loses
    // nothing.
    EXPECT_EQ(r->omitted_candidates, (std::map<std::string, int64_t>{{"manifest", 44}}));
    ASSERT_EQ(r->candidates.size(), 257u);
    EXPECT_EQ(r->candidates[0].path, "p000/package.json");
    EXPECT_EQ(r->candidates[255].path, "p255/package.json");
    EXPECT_EQ(r->candidates[256].path, "z.dll");
    std::vector<std::string> counts;
    // These counts cover all candidates, including the ones the sample left out.
    for (const Group& g : r->candidate_counts) counts.push_back(g.name + "/" + g.basis + "=" + std::to_string(g.files));
    EXPECT_EQ(counts, (std::vector<std::string>{"artifact/extension=1", "manifest/filename=300"}));
    if (round == 0) {
      first = json;
    } else {
      // The report has to be identical to the byte, whatever order the files arrived in.
      EXPECT_EQ(json, first);
    }
    // The first round uses the sorted list; the shuffle prepares the next one.
    std::shuffle(files.begin(), files.end(), rng);
  }
}

TEST_F(DiscoveryTest, OmissionsAndStatus) {
  auto c = New("git", "0123456789abcdef0123456789abcdef01234567", 50);
  // Omitting leaves the status at "complete"; only the counter moves.
  c->Omit("non_regular_file");
  c->Omit("non_regular_file");
  // The report is shared, so the calls below show through `r` without another Finish.
  auto* r = static_cast<Report*>(c->Finish().get());
  EXPECT_EQ(r->status, "complete");
  c->Partial("unsupported_gitattributes");
  c->Partial("unsupported_gitattributes");
  c->Partial("unsupported_gitattributes");
  EXPECT_EQ(r->status, "partial");
  EXPECT_EQ(r->omissions, (std::map<std::string, int64_t>{{"non_regular_file", 2}, {"unsupported_gitattributes", 3}}));
  c->Skip("tree_size_limit");
  // Finish must not replace "skipped" by another status.
  c->Finish();
  EXPECT_EQ(r->status, "skipped");
  c->Partial("file_read_error");
  EXPECT_EQ(r->status, "skipped");  // nothing was counted: it stays skipped
  EXPECT_EQ(r->source.consistency, "selected_git_tree");
  EXPECT_EQ(r->scope.max_tree_size, 50);
}

TEST_F(DiscoveryTest, EmptyCensusJson) {
  auto c = New("directory", "", 100000);
  // The zero id is dropped, so the source has no commit member below; the empty tree is left out
  // as well, while empty lists and maps are still written.
  c->SetCommit("0000000000000000000000000000000000000000");
  EXPECT_EQ(Json(c->Finish()),
            "{\"linguist_data_commit\":\"e0c78d62c42abae6122235d8e68a7aa43eef89da\",\"status\":\"complete\","
            "\"engine\":\"tovrik-metadata\",\"rule_version\":\"1.0.0\",\"source\":{\"mode\":\"directory\","
            "\"consistency\":\"live_directory_metadata\"},\"scope\":{\"population\":"
            "\"regular_files_including_vendor_and_data\",\"content_inspection\":\"none\",\"attributes\":"
            "\"existing_scanner_attribute_policy\",\"archive_expansion\":false,\"max_tree_size\":100000,"
            "\"evidence_limit_per_kind\":256},\"inventory\":{\"files\":0,\"bytes\":0},\"categories\":[],\"roles\":[],"
            "\"candidate_counts\":[],\"candidates\":[],\"omitted_candidates\":{},\"omissions\":{},"
            "\"classification_bytes_read\":0}");
  auto git = New("git", "ab", 1);
  // Given in capitals to show that the id is stored in lower case.
  git->SetCommit("ABCDEF0000000000000000000000000000000001");
  const std::string text = Json(git->Finish());
  EXPECT_NE(text.find("\"source\":{\"mode\":\"git\",\"tree\":\"ab\",\"commit\":"
                      "\"abcdef0000000000000000000000000000000001\",\"consistency\":\"selected_git_tree\"}"),
            std::string::npos);
}

TEST_F(DiscoveryTest, TextForm) {
  auto c = New("directory", "", 100000);
  c->Add(Plain("b/pom.xml", 7));
  c->Add(Plain("a \"q\"/Cargo.lock", 3));
  c->Add(Plain("main.go", 11));
  // Added before "file_read_error" but printed after it, because omissions are listed in the order
  // of their names.
  c->Omit("non_regular_file");
  c->Partial("file_read_error");
  std::ostringstream out;
  // False stands for success here: the result is an error that converts to true when set.
  ASSERT_FALSE(writeDiscovery(out, static_cast<Report*>(c->Finish().get())));
  // The total is 7 + 3 + 11 = 21 bytes. Candidates follow path order, so "a ..." comes before
  // "b/pom.xml" although it was added later, and the quotes inside the path are escaped.
  EXPECT_EQ(out.str(),
            "Metadata discovery; source: directory; status: partial\n"
            "3 regular files, 21 bytes; content inspection: none\n"
            "manifest: 2 files, 10 bytes (filename)\n"
            "source_candidate: 1 files, 11 bytes (vexa_extension)\n"
            "manifest: \"a \\\"q\\\"/Cargo.lock\" (cargo_lock; filename)\n"
            "manifest: \"b/pom.xml\" (maven; filename)\n"
            "Omitted inputs: 1 (file_read_error)\n"
            "Omitted inputs: 1 (non_regular_file)\n");
  // A missing report is no error and prints nothing.
  std::ostringstream none;
  EXPECT_FALSE(writeDiscovery(none, nullptr));
  EXPECT_EQ(none.str(), "");
  std::ostringstream broken;
  // With the stream already failed, writing has to come back as an error instead of being lost
  // silently.
  broken.setstate(std::ios::badbit);
  EXPECT_TRUE(writeDiscovery(broken, static_cast<Report*>(c->Finish().get())));
}

// ---- through the scan engine ----

class Readers : public scanner::SectionReaders {
 public:
  base::Result<std::unique_ptr<scanner::Accumulator>> NewCollector(profile::SectionId id,
                                                                   const scanner::CollectorSetup& s) const override {
    // Sections other than discovery get a null accumulator.
    if (id == profile::SectionId::kDiscovery) return NewCensus(s);
    return std::unique_ptr<scanner::Accumulator>();
  }
};

// Scans `root` for the discovery section alone and returns its JSON, or the error of the scan.
base::Result<std::string> ScanDiscovery(const std::string& root, int workers, std::string source = "directory") {
  scanner::Options o;
  o.Sections.Add(profile::SectionId::kDiscovery);
  o.Exclusive = scanner::Only::kDiscovery;
  o.Workers = workers;
  o.Source = std::move(source);
  TOVRIK_ASSIGN_OR_RETURN(profile::Report report, scanner::Scan(base::Context::Background(), root, o, Readers()));
  if (!report.discovery) return base::NewError("no discovery section");
  return Json(report.discovery);
}

TEST_F(DiscoveryTest, ScanOfFixtureTree) {
  scanner::testing::TempDir dir;
  // More manifests than one kind may keep: 300 - 256 = 44 omitted, which is also what makes the
  // status partial.
  for (int i = 0; i < 300; ++i) dir.Write("svc" + std::to_string(i) + "/go.mod", "module x\n");
  dir.Write("vendor/lib/a.js", "x");
  dir.Write("build/out.jar", "PK");
  dir.Write("docs/readme.rst", "doc");
  // Marks "x.gen" as generated through an attribute; its one byte is the group checked below.
  dir.Write(".gitattributes", "*.gen linguist-generated\n");
  dir.Write("x.gen", "1");
  // The link is not a regular file, so it is counted as an omission and not in the inventory.
  dir.Symlink("x.gen", "link");
  auto one = ScanDiscovery(dir.path(), 1);
  ASSERT_TRUE(one.ok()) << one.error().message();
  auto many = ScanDiscovery(dir.path(), 16);
  ASSERT_TRUE(many.ok()) << many.error().message();
  // The number of workers must not show in the report: sample, counts and order have to match
  // exactly.
  EXPECT_EQ(*one, *many);
  auto doc = json::Decode(*one);
  ASSERT_TRUE(doc.ok()) << doc.error().message();
  EXPECT_NE(one->find("\"omitted_candidates\":{\"manifest\":44}"), std::string::npos) << *one;
  EXPECT_NE(one->find("\"status\":\"partial\""), std::string::npos);
  EXPECT_NE(one->find("{\"name\":\"generated\",\"basis\":\"gitattributes\",\"files\":1,\"bytes\":1}"),
            std::string::npos)
      << *one;
  EXPECT_NE(one->find("{\"name\":\"vendored\",\"basis\":\"vexa_path\""), std::string::npos);
  EXPECT_NE(one->find("{\"path\":\"build/out.jar\",\"root\":\"build\",\"kind\":\"artifact\",\"format\":"
                      "\"java_archive\",\"basis\":\"extension\",\"bytes\":2}"),
            std::string::npos);
  EXPECT_NE(one->find("\"omissions\":{\"non_regular_file\":1}"), std::string::npos) << *one;
}

TEST_F(DiscoveryTest, ScanOfGitRepositoryRecordsTreeAndCommit) {
  scanner::testing::TempDir dir;
  dir.Write("package.json", "{}");
  dir.Write("src/app.py", "print(1)\n");
  // Name and email are passed on the command line because a commit needs an identity and the
  // machine may have none configured.
  ASSERT_EQ(scanner::testing::Sh(dir.path(),
                                 "git init -q . && git add -A && git -c user.name=t -c user.email=t@t "
                                 "commit -q -m init"),
            0);
  // The expected ids come straight from git, since the commit id changes with the time of the
  // commit.
  const std::string tree = RunOut(dir.path(), "git rev-parse HEAD^{tree}");
  const std::string commit = RunOut(dir.path(), "git rev-parse HEAD");
  auto got = ScanDiscovery(dir.path(), 2, "git");
  ASSERT_TRUE(got.ok()) << got.error().message();
  EXPECT_NE(got->find("\"source\":{\"mode\":\"git\",\"tree\":\"" + tree + "\",\"commit\":\"" + commit +
                      "\",\"consistency\":\"selected_git_tree\"}"),
            std::string::npos)
      << *got;
  EXPECT_NE(got->find("\"inventory\":{\"files\":2,\"bytes\":11}"), std::string::npos) << *got;
}

}  // namespace
}  // namespace tovrik::discovery
