/*
 * Exercises per-file analysis with hand-built jobs and in-memory sources, then compares the
 * returned result and error with expected values. Most cases give the job its own read function,
 * so no file system is involved; the fan-out and selected-file cases use a memory file system
 * whose log of opened files shows how often content was fetched. Small detectors, collectors and
 * section readers stand in for the configurable parts and record what analysis passed to them. The
 * language tables are initialised before anything is classified, once for the fixture's suite and
 * inside each plain test. Expectations on read counts matter as much as those on results, because
 * analysis is meant to refuse, skip or reuse reads.
 */
#include "scanner/analyze.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/path.h"
#include "base/strings.h"
#include "platform/mem_fs.h"
#include "scanner/bounded_read.h"
#include "scanner/language_trace.h"
#include "scanner/scan_test_util.h"
#include "vexalang/lookups.h"

namespace tovrik::scanner {
namespace {

// Googletest builds a new fixture object for each test, so options and the read count start fresh
// per test, but they carry over between several Analyze calls inside one test.
class AnalyzeTest : public ::testing::Test {
 protected:
  // Runs once before the suite's first test. Tests declared with plain TEST do not get this and
  // call InitLanguages themselves.
  static void SetUpTestSuite() { testing::InitLanguages(); }

  // Analyses `content` as the file at `path` through a job read function.
  Analysis Analyze(const std::string& path, const std::string& content, overrides attrs = {}) {
    job j;
    j.path = path;
    j.size = static_cast<int64_t>(content.size());
    j.attrs = std::move(attrs);
    // Imitates a bounded read: it returns at most n bytes but reports the full size, so a cut-off
    // file can be told from a short one. A negative n is raised to 0, since casting it to size_t
    // would ask for a huge length.
    j.read = [this, content](int64_t n) -> base::Result<ReadResult> {
      ++reads;
      return ReadResult{content.substr(0, static_cast<size_t>(std::max<int64_t>(n, 0))),
                        static_cast<int64_t>(content.size())};
    };
    // The root is null because the job carries its own read, and the head readers keep their
    // default of none. The env points at the fixture's options, so a test changes them before
    // calling Analyze.
    AnalysisEnv env{nullptr, &options, readers};
    return analyzeFileBase(base::Context(), env, j);
  }

  Options options;
  const SectionReaders* readers = &DefaultSectionReaders();
  // Counts calls to the read function over the whole test, not per Analyze call.
  int reads = 0;
};

// An override with languageSet true and an empty name is different from having no override: the
// Language("") row expects main.py to end with no language, while the same file without attributes
// counts as Python.
overrides Language(std::string name) {
  overrides o;
  o.languageSet = true;
  o.language = std::move(name);
  return o;
}

// Checks the counted language and the strategy text separately: a file can keep the strategy
// "Extension" although its language is empty because it does not count.
TEST_F(AnalyzeTest, LanguageAndOverrideTexts) {
  struct Case {
    const char* path;
    std::string content;
    overrides attrs;
    const char* language;  // the counted language ("" when the file does not count)
    const char* strategy;
    bool skipped;
  };
  // Pairs with the pointer text below, so that a .py file holding a Git LFS pointer keeps its
  // strategy but is not counted as Python.
  overrides lfs;
  lfs.lfsTracked = true;
  overrides generated_but_detectable;
  // Sets both flags to pin down their order: the row expects an empty language, so detectable does
  // not bring a generated file back into the count.
  generated_but_detectable.generated = true;
  generated_but_detectable.detectable = true;
  overrides not_detectable;
  not_detectable.detectable = false;
  // An explicit false differs from an unset attribute. docs/guide.py is uncounted by its path
  // alone, and with this override it counts as Python.
  overrides docs_false;
  docs_false.documentation = false;
  const std::string pointer =
      "version https://git-lfs.github.com/spec/v1\noid sha256:" + std::string(64, 'a') + "\nsize 12\n";
  // A language override also changes whether content matters: an empty file and a binary blob get
  // no language by themselves, yet both count as Python once it is set, and the blob is then no
  // longer skipped. The binary strings pass an explicit length because their first byte is NUL,
  // which would end a plain C string at once.
  const Case cases[] = {
      {"main.py", "print(1)\n", {}, "Python", "Extension", false},
      {"empty.py", "", {}, "", "", false},
      {"empty.py", "", Language("Python"), "Python", "Unknown (overridden by .gitattributes)", false},
      {"blob.bin", std::string("\x00\x01", 2), {}, "", "", true},
      {"blob.bin", std::string("\x00\x01", 2), Language("Python"), "Python", "Unknown (overridden by .gitattributes)",
       false},
      {"main.py", "print(1)\n", Language("Python"), "Python", "Extension (confirmed by .gitattributes)", false},
      {"main.py", "print(1)\n", Language("Ruby"), "Ruby", "Extension (overridden by .gitattributes)", false},
      {"main.py", "print(1)\n", Language(""), "", "Extension (overridden by .gitattributes)", false},
      {"main.py", "print(1)\n", generated_but_detectable, "", "Extension", false},
      {"main.py", "print(1)\n", not_detectable, "", "Extension", false},
      {"data.json", "{}\n", {}, "", "Heuristics", false},
      {"pointer.py", pointer, lfs, "", "Extension", false},
      {"docs/guide.py", "print(1)\n", {}, "", "Extension", false},
      {"docs/guide.py", "print(1)\n", docs_false, "Python", "Extension", false},
      {"app.tsx", "export const x = 1;\n", {}, "TypeScript", "Heuristics", false},
  };
  for (const Case& c : cases) {
    Analysis a = Analyze(c.path, c.content, c.attrs);
    // An unexpected error ends the whole test here, while a mismatch in the checks below is
    // reported and the remaining rows still run.
    ASSERT_FALSE(a.err) << c.path << ": " << a.err.message();
    EXPECT_EQ(a.res.language, c.language) << c.path << " / " << c.strategy;
    EXPECT_EQ(a.res.strategy, c.strategy) << c.path << " " << a.res.language;
    EXPECT_EQ(a.res.skipped, c.skipped) << c.path;
  }
}

// The limit is inclusive: with MaxFileBytes 10, a file of 10 bytes is read and one of 11 is
// refused with a warning. The refusal relies on the size the job states, so it comes before
// content is fetched.
TEST_F(AnalyzeTest, SizeChecksBeforeAndAfterTheRead) {
  options.MaxFileBytes = 10;
  Analysis equal = Analyze("a.py", std::string(10, '#'));
  EXPECT_FALSE(equal.res.skipped);
  EXPECT_EQ(reads, 1);
  Analysis over = Analyze("a.py", std::string(11, '#'));
  EXPECT_TRUE(over.res.skipped);
  EXPECT_EQ(reads, 1);  // refused before any read
  ASSERT_EQ(over.res.warnings.size(), 1u);
  EXPECT_EQ(over.res.warnings[0].message, "file exceeds 10 byte limit");
}

TEST_F(AnalyzeTest, ReadLimits) {
  struct Case {
    int64_t max_file_bytes;
    bool detector;
    int64_t want;
  };
  // Reports nothing and succeeds. Its mere presence in the options is what raises the read limit.
  class Nothing : public profile::Detector {
   public:
    base::Error Detect(const base::Context&, const profile::File&, std::vector<profile::Finding>&) override {
      return base::Error();
    }
    std::string Name() const override { return "nothing"; }
  };
  // The expected value is the smaller of the file limit and the content or detector limit, with 0
  // meaning no file limit. So 1000 with a detector gives 1000 rather than 1048576, and 200000
  // without one gives 131072.
  const Case cases[] = {{0, false, 131072}, {0, true, 1048576}, {1000, true, 1000}, {200000, false, 131072}};
  for (const Case& c : cases) {
    // Drops the detector left by the previous row. Without this reset the last row would still
    // have one and would ask for 200000 bytes instead of 131072.
    options = Options{};
    options.MaxFileBytes = c.max_file_bytes;
    if (c.detector) options.Detectors = {std::make_shared<Nothing>()};
    // Starts at a value that no row expects, so a read that does not happen fails the comparison.
    int64_t asked = -1;
    job j;
    j.path = "a.py";
    // Keeps the stated size under the 1000 byte limit of the third row, so the file is not refused
    // before the read.
    j.size = 1;
    j.read = [&asked](int64_t n) -> base::Result<ReadResult> {
      asked = n;
      return ReadResult{"x", 1};
    };
    AnalysisEnv env{nullptr, &options, readers};
    (void)analyzeFileBase(base::Context(), env, j);
    EXPECT_EQ(asked, c.want) << c.max_file_bytes << " " << c.detector;
  }
}

// A source that holds its content in memory: analysis looks at it in place and never asks the copying read.
class HeldContent final : public ContentViews {
 public:
  explicit HeldContent(std::string content) : content_(std::make_shared<const std::string>(std::move(content))) {}
  base::Result<ContentView> view(int64_t limit) const override {
    ++views;
    // Clamps the limit to between 0 and the content's size: for 3000 bytes, a limit of 131072
    // takes 3000 and a negative limit takes 0.
    const size_t take = static_cast<size_t>(std::clamp<int64_t>(limit, 0, static_cast<int64_t>(content_->size())));
    // The slice points into the shared string, so it is handed over together with the pointer that
    // owns that string. The last value is the full size, even when the slice is shorter.
    return ContentView{content_, std::string_view(*content_).substr(0, take), static_cast<int64_t>(content_->size())};
  }
  // Mutable because view is const but still has to count its calls.
  mutable int views = 0;

 private:
  std::shared_ptr<const std::string> content_;
};

// A collector that takes the first 1024 bytes of every file analysis reads, and keeps them as its note.
struct HeadTaker final : Accumulator {
  struct Note final : HeadNote {
    Note(std::string d, int64_t s) : data(std::move(d)), size(s) {}
    std::string data;
    int64_t size;
  };
  base::Error Add(result&) override { return base::Error(); }
  base::Error Finish(const FinishContext&) override { return base::Error(); }
  // Asks for bytes only from files that analysis reads anyway, so it causes no read of its own and
  // a vendored file yields no note.
  HeadDemand headDemand() const override {
    HeadDemand d;
    d.bytes = 1024;
    d.whenRead = true;
    return d;
  }
  // Copies the bytes into the note, which therefore does not depend on the buffer the head was
  // taken from.
  std::unique_ptr<HeadNote> inspectHead(const FileHead& h) const override {
    return std::make_unique<Note>(std::string(h.data), h.size);
  }
};

// A job whose source holds its content is analysed through the view, never through the copying read, and a
// collector that takes the first bytes of every read file gets them from that one read; a vendored file is not
// read at all.
TEST_F(AnalyzeTest, ContentSeenThroughTheViewOrTheRead) {
  struct Case {
    std::string path;
    size_t length;
    bool view;
    bool vendored;
  };
  // The lengths lie on both sides of the collector's 1024 bytes, plus zero, and the vendored rows
  // cover a job with a view and one without.
  const Case cases[] = {
      {"src/a.py", 10, true, false},
      {"a.py", 3000, true, false},
      {"b.py", 3000, false, false},
      {"empty.py", 0, true, false},
      {"node_modules/x/index.js", 2000, true, true},
      {"node_modules/x/small.js", 7, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string content;
    // Cycles through the lowercase letters, so index 25 is 'z' and 26 is 'a' again. The content is
    // plain text, and a prefix taken from the wrong offset would usually differ.
    for (size_t i = 0; i < c.length; ++i) content.push_back(static_cast<char>('a' + i % 26));
    job j;
    j.path = c.path;
    j.size = static_cast<int64_t>(content.size());
    int copies = 0;
    // Set for the rows with a view too, so that a count of 0 there shows the view was preferred
    // rather than the copying read being absent.
    j.read = [&copies, content](int64_t n) -> base::Result<ReadResult> {
      ++copies;
      return ReadResult{content.substr(0, static_cast<size_t>(std::max<int64_t>(n, 0))),
                        static_cast<int64_t>(content.size())};
    };
    auto held = std::make_shared<HeldContent>(content);
    if (c.view) j.readView = held;
    // Its address is the key under which the note is looked up below, so it must be the same
    // object that was listed in the head readers.
    HeadTaker taker;
    const HeadReaders heads{{&taker, taker.headDemand()}};
    AnalysisEnv env{nullptr, &options, readers, &heads};
    Analysis a = analyzeFileBase(base::Context(), env, j);
    ASSERT_FALSE(a.err);
    EXPECT_EQ(a.res.skipped, c.vendored);
    // One look has to serve both the analysis and the collector: a second view for the head bytes
    // would make this 2.
    EXPECT_EQ(held->views, c.view && !c.vendored ? 1 : 0);
    EXPECT_EQ(copies, c.view || c.vendored ? 0 : 1);
    // The cast holds because the note is requested for this collector, whose inspectHead creates a
    // Note.
    const auto* note = static_cast<const HeadTaker::Note*>(a.res.headOf(&taker));
    ASSERT_EQ(note != nullptr, !c.vendored);
    if (note) {
      // For content shorter than 1024 bytes substr returns the whole string, so the 10 byte file
      // is expected back in full.
      EXPECT_EQ(note->data, content.substr(0, 1024));
      EXPECT_EQ(note->size, static_cast<int64_t>(content.size()));
      // An empty file gets no language, as the table of the first test shows, so it is left out of
      // this check.
      if (c.length > 0) {
        EXPECT_EQ(a.res.language, "Python");
      }
    }
  }
}

// Notes the files it is shown, then adds two findings and fails. This lets the tests check that
// findings made before a detector's error are kept and that the error becomes a warning.
class Recorder : public profile::Detector {
 public:
  base::Error Detect(const base::Context&, const profile::File& f, std::vector<profile::Finding>& out) override {
    seen.emplace_back(f.Path);
    included.push_back(f.Included);
    // The last field holds a different detector name here and an empty one in the next finding.
    // Both must come back as "recorder", so analysis fills in the name from Name().
    out.push_back({"framework", "one", ".", {std::string(f.Path)}, "ignored"});
    out.push_back({"framework", "two", ".", {std::string(f.Path)}, ""});
    return base::NewError("half done");
  }
  std::string Name() const override { return "recorder"; }
  std::vector<std::string> seen;
  std::vector<bool> included;
};

// Four files share one recorder, and only the top-level hook may reach it. The other three are
// vendored by their owner's directory, by their own path, or by an explicit attribute, which wins
// even on a hook path.
TEST_F(AnalyzeTest, VendoredFilesAndCIHooks) {
  auto rec = std::make_shared<Recorder>();
  options.Detectors = {rec};
  Analysis hook = Analyze("vendor/.github/workflows/ci.yml", "on: push\n");
  EXPECT_TRUE(hook.res.skipped);  // vendor/ itself is vendored, so the hook's owner is too
  Analysis top = Analyze(".github/workflows/ci.yml", "on: push\n");
  EXPECT_FALSE(top.res.skipped);
  Analysis lib = Analyze("node_modules/x/index.js", "module.exports = 1;\n");
  EXPECT_TRUE(lib.res.skipped);
  overrides vendored;
  vendored.vendored = true;
  Analysis forced = Analyze(".github/workflows/ci.yml", "on: push\n", vendored);
  EXPECT_TRUE(forced.res.skipped);
  EXPECT_EQ(rec->seen, (std::vector<std::string>{".github/workflows/ci.yml"}));

  ASSERT_EQ(top.res.findings.size(), 2u);
  EXPECT_EQ(top.res.findings[0].detector, "recorder");
  EXPECT_EQ(top.res.findings[1].detector, "recorder");
  ASSERT_EQ(top.res.warnings.size(), 1u);
  // The warning text is the detector's name, a colon and the error's message.
  EXPECT_EQ(top.res.warnings[0],
            (profile::Warning{".github/workflows/ci.yml", "detector_error", "recorder: half done"}));
}

// A hook file that the path rules call vendored is still read and shown to detectors, but it is
// marked as not included and adds no language.
TEST_F(AnalyzeTest, VendoredCIHookGetsFindingsButNoLanguage) {
  auto rec = std::make_shared<Recorder>();
  options.Detectors = {rec};
  // Vendored by the path rules alone (the answer comes with the job), on a CI hook path.
  job j;
  j.path = ".github/workflows/build.yml";
  j.size = 9;
  // Gives the path rules' answer in advance, unlike the vendored attribute in the previous test,
  // which does cause a skip.
  j.vendorPath = true;
  j.read = [](int64_t) -> base::Result<ReadResult> { return ReadResult{"on: push\n", 9}; };
  AnalysisEnv env{nullptr, &options, readers};
  Analysis a = analyzeFileBase(base::Context(), env, j);
  EXPECT_FALSE(a.res.skipped);
  EXPECT_EQ(a.res.findings.size(), 2u);
  EXPECT_EQ(a.res.language, "");
  EXPECT_EQ(rec->included, (std::vector<bool>{false}));
}

// Line metrics and detection are decided separately: under the "text" scope a vendored file is
// counted although its result is skipped and no detector sees it.
TEST_F(AnalyzeTest, TextScopeCountsVendoredFilesWithoutDetectors) {
  auto rec = std::make_shared<Recorder>();
  options.Detectors = {rec};
  options.Metrics = MetricsOptions{"text", 16777216, true};
  Analysis a = Analyze("vendor/lib/x.py", "x = 1\n");
  EXPECT_TRUE(a.res.skipped);
  ASSERT_TRUE(a.res.metrics.has_value());
  EXPECT_EQ(a.res.metrics->status, "counted");
  EXPECT_TRUE(a.res.findings.empty());
  EXPECT_TRUE(rec->seen.empty());

  // Changing only the scope turns the same file from counted into skipped with the reason
  // "outside_scope".
  options.Metrics = MetricsOptions{"source", 16777216, true};
  Analysis src = Analyze("vendor/lib/x.py", "x = 1\n");
  EXPECT_EQ(src.res.metrics->status, "skipped");
  EXPECT_EQ(src.res.metrics->reason, "outside_scope");
  // The explicit length of 1 keeps the NUL byte; without it the string would be empty and the file
  // would not be binary.
  Analysis bin = Analyze("b.bin", std::string("\x00", 1));
  EXPECT_EQ(bin.res.metrics->reason, "binary");
}

// Requests projects and metrics so that the result has fields to keep: despite the failed read it
// holds the path, the inventory entry and a metrics record.
TEST_F(AnalyzeTest, ReadFailureKeepsTheResultAndMarksTheError) {
  options.Sections.Add(SectionId::kProjects);
  options.Metrics = MetricsOptions{"source", 16777216, false};
  job j;
  j.path = "a.py";
  j.size = 5;
  j.read = [](int64_t) -> base::Result<ReadResult> { return base::NewError("read Git blob a.py: gone"); };
  AnalysisEnv env{nullptr, &options, readers};
  Analysis a = analyzeFileBase(base::Context(), env, j);
  ASSERT_TRUE(a.err);
  EXPECT_EQ(a.err.message(), "read Git blob a.py: gone");
  EXPECT_EQ(a.res.path, "a.py");
  EXPECT_TRUE(a.res.inventoried);
  // Comes from the job's stated size, as no content arrived to measure.
  EXPECT_EQ(a.res.inventorySize, 5);
  EXPECT_EQ(a.res.metrics->reason, "outside_scope");

  // Repeats the run with a cancellation coming out of the read itself. The error must still be
  // recognisable as cancellation and not be taken for a file failure.
  j.read = [](int64_t) -> base::Result<ReadResult> { return base::kErrCanceled; };
  Analysis c = analyzeFileBase(base::Context(), env, j);
  EXPECT_TRUE(base::Is(c.err, base::kErrCanceled));
}

// The match is case-sensitive and needs the file directly inside .github/workflows, so ci.YML and
// workflows/sub/ci.yml are refused. A hook below a vendored directory is refused as well.
TEST(CIHookTest, Paths) {
  testing::InitLanguages();
  const std::pair<const char*, bool> cases[] = {
      {".github/workflows/ci.yml", true},
      {".github/workflows/ci.yaml", true},
      {"Jenkinsfile", true},
      {"sub/.github/workflows/x.yml", true},
      {"vendor/x/.github/workflows/ci.yml", false},
      {".github/workflows/ci.YML", false},
      {".github/workflows/sub/ci.yml", false},
      {"workflows/ci.yml", false},
      {"jenkinsfile", false},
  };
  for (const auto& [path, want] : cases) EXPECT_EQ(isCIHookPath(path), want) << path;
}

// The hook rule judged in full for every path, without the early exit on the file name: a Jenkinsfile outside
// vendored code, or a YAML file straight in .github/workflows below some directory outside vendored code.
bool fullCIHookPath(std::string_view path) {
  const std::string_view name = base::path::Base(path);
  // Asks about an invented source file in the same directory, so the answer depends on where the
  // Jenkinsfile lies and not on its own name.
  if (name == "Jenkinsfile") return !vexalang::IsVendor(base::path::Join({base::path::Dir(path), "probe.go"}));
  const std::string dir = base::path::Dir(path);
  if (base::path::Base(dir) != "workflows") return false;
  const std::string github = base::path::Dir(dir);
  // The comparisons with "." reject paths that run out of parent directories before both names are
  // found.
  if (base::path::Base(github) != ".github" || github == "." || dir == ".") return false;
  const std::string_view ext = base::path::Ext(name);
  if (ext != ".yml" && ext != ".yaml") return false;
  // The owner is the directory above .github. For vendor/x/.github/workflows/ci.yml the question
  // is about vendor/x/probe.go, which is vendored, so the file is no hook. Leaving .github out of
  // the probe keeps rules about that directory from deciding.
  return !vexalang::IsVendor(base::path::Join({base::path::Dir(github), "probe.go"}));
}

// Compares isCIHookPath with the slower rule above on many odd paths. A shortcut that looks at the
// raw file name could differ on trailing slashes, doubled slashes or dot segments, so those are
// well represented.
TEST(CIHookTest, EarlyExitAgreesWithFullRule) {
  testing::InitLanguages();
  std::vector<std::string> paths = {"",
                                    ".",
                                    "/",
                                    "./x",
                                    "a//b",
                                    ".yml",
                                    "x.yml",
                                    "Jenkinsfile/",
                                    "/Jenkinsfile",
                                    "./Jenkinsfile",
                                    ".github/workflows",
                                    ".github/workflows/",
                                    ".github/workflows/.yml",
                                    ".github/workflows/x.yml",
                                    "x/.github/workflows/y.yaml",
                                    "./.github/workflows/ci.yml",
                                    ".github//workflows//ci.yml",
                                    ".github/workflows/./ci.yml",
                                    ".github/workflows/ci.yml/",
                                    "a/../.github/workflows/ci.yml",
                                    ".github/x/../workflows/ci.yml",
                                    "../.github/workflows/ci.yml",
                                    "/.github/workflows/ci.yml",
                                    "vendor/.github/workflows/ci.yml",
                                    "node_modules/x/.github/workflows/ci.yaml"};
  // Every directory part before every name, so that each kind of name meets clean, unclean and vendored places.
  const char* const dirs[] = {"",
                              "./",
                              "a//",
                              "/",
                              "vendor/",
                              "node_modules/pkg/",
                              "third_party/x/",
                              "src/vendor/",
                              ".github/workflows/",
                              ".github/workflows//",
                              "./.github/./workflows/",
                              "vendor/.github/workflows/",
                              "a/.github/workflows/",
                              "a/b/../.github/workflows/",
                              ".github/workflows/sub/",
                              "workflows/",
                              "x.github/workflows/",
                              ".github/workflows/../"};
  // Mixes real hook names with near misses: other letter case, an extra suffix, a trailing slash
  // and the dot names.
  const char* const names[] = {"Jenkinsfile", "jenkinsfile", "Jenkinsfile.yml", "ci.yml",  "ci.yaml",      "ci.YML",
                               "ci.yml.bak",  ".yaml",       "ci.json",         "main.go", "Jenkinsfile/", "ci.yml/",
                               ".",           ".."};
  for (const char* dir : dirs) {
    // Adds 18 directories times 14 names, which is 252 paths on top of the 25 written out above.
    for (const char* name : names) paths.push_back(std::string(dir) + name);
  }
  size_t hooks = 0;
  for (const std::string& path : paths) {
    EXPECT_EQ(isCIHookPath(path), fullCIHookPath(path)) << path;
    // Adds 1 for each path the full rule accepts. Without this count, two functions that both
    // refused everything would pass as agreeing.
    hooks += fullCIHookPath(path);
  }
  EXPECT_GT(hooks, 10u);  // the table reaches both answers
}

class ManifestReaders : public SectionReaders {
 public:
  // Names the project manifests: exactly package.json at the root, or a path ending in .csproj.
  // This is what makes package.json a "configuration" in the role table.
  bool Reads(profile::SectionId id, std::string_view path) const override {
    return id == profile::SectionId::kProjects && (path == "package.json" || base::HasSuffix(path, ".csproj"));
  }
};

// The later rows fix the order when several roles fit: vendored comes before generated, generated
// before documentation, and a manifest before documentation. The contest.java row records that a
// name merely ending in "test" also gets the test role.
TEST(ContentRoleTest, Roles) {
  testing::InitLanguages();
  ManifestReaders r;
  struct Case {
    const char* path;
    const char* language;
    bool vendored, generated, documentation;
    const char* role;
  };
  const Case cases[] = {
      {"src/app/main.py", "Python", false, false, false, "source"},
      {"src/test/app_test.py", "Python", false, false, false, "test"},
      {"FooTests.cs", "C#", false, false, false, "test"},
      {"contest.java", "Java", false, false, false, "test"},
      {"package.json", "JSON", false, false, false, "configuration"},
      {"notes.txt", "Text", false, false, false, "documentation"},
      {"data.csv", "CSV", false, false, false, "data"},
      {"x", "", false, false, false, "unknown"},
      {"x.py", "Python", true, true, false, "vendored"},
      {"x.py", "Python", false, true, true, "generated"},
      {"package.json", "JSON", false, false, true, "configuration"},
      {"x.py", "Python", false, false, true, "documentation"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(contentRole(r, c.path, c.language, c.vendored, c.generated, c.documentation), c.role) << c.path;
  }
}

}  // namespace
}  // namespace tovrik::scanner

namespace tovrik::scanner {
namespace {

// Accepts package.json in any directory and logs what it is asked to parse, so the test can tell
// which manifests got that far and with how many bytes.
class ProjectReaders : public SectionReaders {
 public:
  bool Reads(profile::SectionId id, std::string_view path) const override {
    return id == profile::SectionId::kProjects && base::HasSuffix(path, "package.json");
  }
  std::shared_ptr<const projects::Document> ParseProject(std::string_view path,
                                                         std::string_view content) const override {
    // Logs entries such as "package.json:14", the path and the length of the content received.
    // Returning null means no document is produced.
    parsed.push_back(std::string(path) + ":" + std::to_string(content.size()));
    return nullptr;
  }
  mutable std::vector<std::string> parsed;
};

TEST(FanOutTest, OneReadServesAnalysisAndTheProjectParse) {
  testing::InitLanguages();
  auto fs = std::make_shared<platform::MemFileSystem>();
  fs->AddFile("package.json", "{\"name\": \"x\"}\n");
  fs->AddFile("vendor/package.json", "{}\n");
  // One byte over the 1000 byte limit set below, so it has to end in a diagnostic without being
  // opened.
  fs->AddFile("big/package.json", std::string(1001, ' '));
  ProjectReaders readers;
  Options o;
  o.Sections.Add(SectionId::kProjects);
  o.MaxFileBytes = 1000;
  AnalysisEnv env{fs, &o, &readers};
  auto analyze = [&](const std::string& path) {
    job j;
    j.path = path;
    // The size comes from the file's metadata, which does not add an entry to the list of opened
    // files checked at the end.
    j.size = fs->Lstat(path)->size;
    return analyzeFile(base::Context(), env, j);
  };
  Analysis top = analyze("package.json");
  ASSERT_FALSE(top.err) << top.err.message();
  EXPECT_EQ(top.res.role, "configuration");
  EXPECT_EQ(top.res.inventorySize, 14);
  Analysis vendored = analyze("vendor/package.json");
  ASSERT_FALSE(vendored.err);
  // Skipped for languages, yet its manifest is still parsed, as the expected parse list below
  // shows.
  EXPECT_TRUE(vendored.res.skipped);
  EXPECT_EQ(vendored.res.role, "vendored");
  Analysis big = analyze("big/package.json");
  ASSERT_FALSE(big.err);
  ASSERT_EQ(big.res.projectDiagnostics.size(), 1u);
  EXPECT_EQ(big.res.projectDiagnostics[0].code, "manifest_too_large");

  EXPECT_EQ(readers.parsed, (std::vector<std::string>{"package.json:14", "vendor/package.json:3"}));
  // One open per parsed file: the project parse reused the analysis read; the oversized one was never opened.
  EXPECT_EQ(fs->Opened(), (std::vector<std::string>{"package.json", "vendor/package.json"}));
}

// Declares package.json a declarations manifest.
class DeclarationReaders : public SectionReaders {
 public:
  // Matches by base name for the declarations section alone, so main.py is not a candidate in the
  // cases below.
  bool Reads(profile::SectionId id, std::string_view path) const override {
    return id == profile::SectionId::kDeclarations && base::path::Base(path) == "package.json";
  }
};

TEST(SelectedFileTest, FourCases) {
  testing::InitLanguages();
  auto fs = std::make_shared<platform::MemFileSystem>();
  fs->AddFile("main.py", "print(1)\n");
  fs->AddFile("package.json", "{}\n");
  DeclarationReaders readers;
  // The scan engine only asks whether a focus request is present.
  static const char kFocusTag = 0;
  // Uses the aliasing constructor with an empty owner: the pointer is non-null but owns nothing,
  // so nothing is deleted. It addresses a single static char rather than a real request and must
  // not be dereferenced.
  const std::shared_ptr<const focus::Request> focus(std::shared_ptr<void>(),
                                                    reinterpret_cast<const focus::Request*>(&kFocusTag));
  struct Case {
    const char* name;
    // Null marks a focus case. These are plain function pointers, which lambdas with captures
    // cannot convert to, so a lambda here could not reach the local focus pointer.
    void (*set)(Options&);
    const char* path;
    bool skipped;
    const char* language;
    bool trace;
    bool selected_job;
    bool declaration;  // a declarations candidate
    bool reads;        // content was read during the walk
  };
  // The rows differ mainly in when content is read. The focus and availability-only forms keep the
  // job and read nothing during the walk, while "with availability" does the full analysis and
  // keeps the job as well.
  const Case cases[] = {
      {"explained file", [](Options& o) { o.ExplainPath = "main.py"; }, "main.py", true, "", true, false, false, true},
      {"other file of an explanation", [](Options& o) { o.ExplainPath = "main.py"; }, "package.json", true, "", false,
       false, false, false},
      {"focus manifest", nullptr, "package.json", true, "", false, true, true, false},
      {"focus other file", nullptr, "main.py", true, "", false, true, false, false},
      {"plain", [](Options&) {}, "main.py", false, "Python", false, false, false, true},
      {"with availability", [](Options& o) { o.Sections.Add(SectionId::kAvailability); }, "main.py", false, "Python",
       false, true, false, true},
      {"availability only",
       [](Options& o) {
         o.Sections.Add(SectionId::kAvailability);
         o.Exclusive = Only::kAvailability;
       },
       "main.py", true, "", false, true, false, false},
  };
  for (const Case& c : cases) {
    Options o;
    if (c.set != nullptr) {
      c.set(o);
    } else {
      o.Focus = focus;
    }
    // Forgets the opens of earlier rows, so the read check below covers this row alone.
    fs->ClearEvents();
    AnalysisEnv env{fs, &o, &readers};
    job j;
    j.path = c.path;
    j.size = fs->Lstat(c.path)->size;
    // The job is taken by value, so this call works on a copy and j can be used again for the
    // cancelled run.
    Analysis a = analyzeSelectedFile(base::Context(), env, j);
    ASSERT_FALSE(a.err) << c.name << ": " << a.err.message();
    EXPECT_EQ(a.res.path, c.path) << c.name;
    EXPECT_EQ(a.res.skipped, c.skipped) << c.name;
    EXPECT_EQ(a.res.language, c.language) << c.name;
    EXPECT_EQ(a.res.languageTrace != nullptr, c.trace) << c.name;
    EXPECT_EQ(a.res.selectedJob.has_value(), c.selected_job) << c.name;
    if (a.res.selectedJob) {
      EXPECT_EQ(a.res.selectedJob->path, c.path) << c.name;
    }
    EXPECT_EQ(a.res.declarationFile.has_value(), c.declaration) << c.name;
    // Being selected follows from the focus request, not from the file: main.py is selected too,
    // although it is no declarations candidate.
    EXPECT_EQ(a.res.declarationSelected, o.Focus != nullptr) << c.name;
    EXPECT_EQ(!fs->Opened().empty(), c.reads) << c.name;
    if (c.trace) {
      EXPECT_EQ(a.res.languageTrace->Path, c.path);
      EXPECT_EQ(a.res.languageTrace->Decision.Status, "included") << c.name;
      EXPECT_EQ(o.languageTrace, nullptr) << "the run's options stay without a trace";
    }
    // A done context ends every case before any work.
    base::Context done = base::Context::WithCancel(base::Context());
    done.Cancel();
    Analysis cancelled = analyzeSelectedFile(done, env, j);
    EXPECT_TRUE(base::Is(cancelled.err, base::kErrCanceled)) << c.name;
    // An empty path shows that cancellation returns before the result is filled, unlike a read
    // failure, which names its file.
    EXPECT_EQ(cancelled.res.path, "") << c.name;
  }
}

TEST(SelectedFileTest, ExplainedFileKeepsItsWarningsAndError) {
  testing::InitLanguages();
  auto fs = std::make_shared<platform::MemFileSystem>();
  fs->AddFile("big.py", std::string(50, '#'));
  Options o;
  o.ExplainPath = "big.py";
  o.MaxFileBytes = 10;
  AnalysisEnv env{fs, &o, &DefaultSectionReaders()};
  job j;
  j.path = "big.py";
  j.size = 50;
  Analysis a = analyzeSelectedFile(base::Context(), env, j);
  ASSERT_FALSE(a.err);
  ASSERT_EQ(a.res.warnings.size(), 1u);
  EXPECT_EQ(a.res.warnings[0].code, "file_too_large");
  ASSERT_NE(a.res.languageTrace, nullptr);
  EXPECT_EQ(a.res.languageTrace->Decision.Reason, "file_too_large");
  EXPECT_TRUE(a.res.skipped);

  // A read failure comes back with the reduced result, which still carries the trace.
  fs->Remove("big.py");
  // Lifts the limit so that analysis gets as far as the read. With 10 still in force the stated
  // size of 50 would be refused first, and the missing file would go unnoticed. The env points at
  // o, so the change reaches the next call.
  o.MaxFileBytes = 0;
  Analysis failed = analyzeSelectedFile(base::Context(), env, j);
  ASSERT_TRUE(failed.err);
  // A missing file has to count as recoverable, which sets it apart from a cancellation.
  EXPECT_TRUE(isRecoverableFileError(failed.err));
  ASSERT_NE(failed.res.languageTrace, nullptr);
  EXPECT_EQ(failed.res.languageTrace->Decision.Reason, "read_error");
  EXPECT_EQ(failed.res.path, "big.py");
}

}  // namespace
}  // namespace tovrik::scanner
