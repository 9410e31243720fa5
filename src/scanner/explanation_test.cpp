/*
 * Runs scans with an explained path and checks the trace that reaches the section builder. The
 * fixture writes one small tree whose files lead the analysis to different outcomes, and
 * CapturingReaders stands in for the builder to keep the trace. Helpers flatten steps, decision
 * and extent to strings so that a whole trace can be compared at once. The tests cover analysed
 * files, read failures, placeholders, Git trees, cancellation, refusal and a run without a
 * builder; the cancellation test calls the file analysis directly instead of scanning.
 */
#include "scanner/explanation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "base/context.h"
#include "base/strings.h"
#include "platform/fs.h"
#include "scanner/scan.h"
#include "scanner/scan_test_util.h"
#include "testsupport/test_support.h"

namespace tovrik::scanner {
namespace {

using testing::Sh;
using testing::TempDir;

// A builder that keeps the trace it is given and answers with a small section (or a refusal).
class CapturingReaders : public SectionReaders {
 public:
  // Writes nothing, as the tests only ask whether the report holds a section at all.
  struct Doc : profile::Section {
    void WriteJson(json::Writer&) const override {}
  };
  // Counts and stores the trace before it may refuse, so a test can tell a refused trace from a
  // builder that was not called.
  base::Result<profile::SectionPtr> LanguageReport(const LanguageTrace& trace) const override {
    ++calls;
    last = trace;
    if (!refusal.empty()) return base::NewError(refusal);
    return profile::SectionPtr(std::make_shared<Doc>());
  }
  // Mutable because LanguageReport is const. A later call overwrites the trace, so the tests give
  // each scan a reader of its own.
  mutable LanguageTrace last;
  mutable int calls = 0;
  std::string refusal;
};

// One string per step, Rule|Provider|Outcome|Evidence, in the order of the trace, so that a
// missing, extra or swapped step fails the comparison.
std::vector<std::string> Steps(const LanguageTrace& t) {
  std::vector<std::string> out;
  for (const LanguageTraceStep& s : t.Steps) {
    out.push_back(s.Rule + "|" + s.Provider + "|" + s.Outcome + "|" + s.Evidence);
  }
  return out;
}

// Keeps the detected and the reported language apart: an excluded file such as ci.yml is detected
// as YAML but reports nothing.
std::string Decision(const LanguageTrace& t) {
  const LanguageTraceDecision& d = t.Decision;
  return d.Status + "/" + d.Reason + " detected=" + d.DetectedLanguage + " reported=" + d.ReportedLanguage +
         " strategy=" + d.Strategy;
}

// File size, bytes read and bytes classified: "11/0/0 partial" is an 11-byte file left out before
// its content was read.
std::string Extent(const LanguageTrace& t) {
  const LanguageTraceExtent& e = t.Extent;
  return std::to_string(e.FileBytes) + "/" + std::to_string(e.ReadBytes) + "/" + std::to_string(e.ClassifiedBytes) +
         (e.ContentComplete ? " complete" : " partial");
}

using testing::FailingOpens;

class ExplanationTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::InitLanguages(); }

  void SetUp() override {
    dir_.Write(".gitattributes",
               "blob.bin linguist-language=Python\n"
               "*.dat filter=lfs\n"
               "notes.txt linguist-detectable=true\n"
               "gen.py linguist-generated\n");
    dir_.Write("src/main.py", "print('hello')\n");
    dir_.Write("vendor/lib.js", "var x = 1;\n");
    dir_.Write(".github/workflows/ci.yml", "on: push\njobs: {}\n");
    // 201 bytes, which the case with a 100-byte limit rejects by size alone.
    dir_.Write("big.py", std::string(200, '#') + "\n");
    dir_.Write("locked.py", "x = 1\n");
    // The explicit length is needed: built from the literal alone, the string would end at the
    // leading NUL and be empty.
    dir_.Write("raw.bin", std::string("\x00\x01\x02", 3));
    dir_.Write("blob.bin", std::string("\x00\x01\x02\x03", 4));
    // Meets both halves of the LFS rule: *.dat sets filter=lfs and the content has pointer syntax.
    dir_.Write("model.dat", pointer_);
    dir_.Write("gen.py", "x = 2\n");
    dir_.Write("docs/guide.py", "print(1)\n");
    dir_.Write("notes.txt", "plain notes\n");
    dir_.Write("data.unknownext", "plain text\n");
    // The target is a regular file, but the link itself is not, which gives the non_regular_file
    // placeholder.
    dir_.Symlink("src/main.py", "link.py");
  }

  // A pointer of 127 bytes: 43 for the version line, 76 for the oid line and 8 for the size line.
  // The 12 is the size of the file it stands for, not its own.
  const std::string pointer_ =
      "version https://git-lfs.github.com/spec/v1\noid sha256:" + std::string(64, 'a') + "\nsize 12\n";
  TempDir dir_;
};

TEST_F(ExplanationTest, StepsAndDecisionOfTheTargetedFile) {
  const std::string gitattributes = ".gitattributes";
  struct Case {
    const char* path;
    int64_t max_file_bytes;
    std::vector<std::string> steps;
    std::string decision;
    std::string extent;
  };
  const std::string pointer_size = std::to_string(pointer_.size());
  // Several cases form contrasts. vendor/lib.js stops at the vendored rule with no bytes read,
  // while ci.yml is vendored too but goes on for CI hook evidence and still ends excluded. raw.bin
  // stops at the binary check, while blob.bin passes it because .gitattributes names its language.
  // data.unknownext is dropped for lack of a detectable type, while notes.txt, detected as Text,
  // is included since linguist-detectable=true outweighs type_detectable=false.
  const Case cases[] = {
      {"src/main.py",
       0,
       {"selected-file|scanner|regular-file|15 bytes in selected source",
        "vendored|vexalang path rules|false|fallback=false", "content-read|selected source|bounded|read 15 of 15 bytes",
        "binary-preflight|tovrik Linguist-compatible binary preflight|text|checked 15 bytes",
        "language-detection|vexalang default strategies|Python|Extension",
        "generated|vexalang generated rules|false|fallback=false",
        "documentation|vexalang documentation rules|false|fallback=false",
        "detectable|Linguist language type|true|type_detectable=true"},
       "included/included detected=Python reported=Python strategy=Extension",
       "15/15/15 complete"},
      {"vendor/lib.js",
       0,
       {"selected-file|scanner|regular-file|11 bytes in selected source",
        "vendored|vexalang path rules|true|fallback=true"},
       "excluded/vendored detected= reported= strategy=",
       "11/0/0 partial"},
      {".github/workflows/ci.yml",
       0,
       {"selected-file|scanner|regular-file|18 bytes in selected source",
        "vendored|vexalang path rules|continue-for-ci-hook-evidence|fallback=true",
        "content-read|selected source|bounded|read 18 of 18 bytes",
        "binary-preflight|tovrik Linguist-compatible binary preflight|text|checked 18 bytes",
        "language-detection|vexalang default strategies|YAML|Heuristics",
        "generated|vexalang generated rules|false|fallback=false",
        "documentation|vexalang documentation rules|false|fallback=false",
        "detectable|Linguist language type|false|type_detectable=false vendored=true generated=false "
        "documentation=false lfs_pointer=false"},
       "excluded/vendored detected=YAML reported= strategy=Heuristics",
       "18/18/18 complete"},
      {"big.py",
       100,
       {"selected-file|scanner|regular-file|201 bytes in selected source",
        "vendored|vexalang path rules|false|fallback=false",
        "file-read-limit|scanner|excluded|201 bytes exceeds 100-byte limit"},
       "excluded/file_too_large detected= reported= strategy=",
       "201/0/0 partial"},
      {"raw.bin",
       0,
       {"selected-file|scanner|regular-file|3 bytes in selected source",
        "vendored|vexalang path rules|false|fallback=false", "content-read|selected source|bounded|read 3 of 3 bytes",
        "binary-preflight|tovrik Linguist-compatible binary preflight|excluded|NUL/signature check over 3 bytes"},
       "excluded/binary detected= reported= strategy=",
       "3/3/3 complete"},
      {"blob.bin",
       0,
       {"selected-file|scanner|regular-file|4 bytes in selected source",
        "vendored|vexalang path rules|false|fallback=false", "content-read|selected source|bounded|read 4 of 4 bytes",
        "binary-preflight|tovrik Linguist-compatible binary preflight|bypassed-by-language-override|"
        "NUL/signature check over 4 bytes",
        "language-detection|vexalang default strategies|unknown|",
        "language-override|" + gitattributes + "|Python|Unknown (overridden by .gitattributes)",
        "generated|vexalang generated rules|false|fallback=false",
        "documentation|vexalang documentation rules|false|fallback=false",
        "detectable|Linguist language type|true|type_detectable=true"},
       "included/included detected= reported=Python strategy=Unknown (overridden by .gitattributes)",
       "4/4/4 complete"},
      {"model.dat",
       0,
       {"selected-file|scanner|regular-file|" + pointer_size + " bytes in selected source",
        "vendored|vexalang path rules|false|fallback=false",
        "content-read|selected source|bounded|read " + pointer_size + " of " + pointer_size + " bytes",
        "binary-preflight|tovrik Linguist-compatible binary preflight|text|checked " + pointer_size + " bytes",
        "language-detection|vexalang default strategies|unknown|",
        "generated|vexalang generated rules|false|fallback=false",
        "documentation|vexalang documentation rules|false|fallback=false",
        "git-lfs-pointer|" + gitattributes + " and pointer syntax|true|filter=lfs",
        "detectable|Linguist language type|false|type_detectable=false vendored=false generated=false "
        "documentation=false lfs_pointer=true"},
       "excluded/lfs_pointer detected= reported= strategy=",
       pointer_size + "/" + pointer_size + "/" + pointer_size + " complete"},
      {"gen.py",
       0,
       {"selected-file|scanner|regular-file|6 bytes in selected source",
        "vendored|vexalang path rules|false|fallback=false", "content-read|selected source|bounded|read 6 of 6 bytes",
        "binary-preflight|tovrik Linguist-compatible binary preflight|text|checked 6 bytes",
        "language-detection|vexalang default strategies|Python|Extension",
        "generated|" + gitattributes + "|true|fallback=false",
        "documentation|vexalang documentation rules|false|fallback=false",
        "detectable|Linguist language type|false|type_detectable=true vendored=false generated=true "
        "documentation=false lfs_pointer=false"},
       "excluded/generated detected=Python reported= strategy=Extension",
       "6/6/6 complete"},
      {"docs/guide.py",
       0,
       {"selected-file|scanner|regular-file|9 bytes in selected source",
        "vendored|vexalang path rules|false|fallback=false", "content-read|selected source|bounded|read 9 of 9 bytes",
        "binary-preflight|tovrik Linguist-compatible binary preflight|text|checked 9 bytes",
        "language-detection|vexalang default strategies|Python|Extension",
        "generated|vexalang generated rules|false|fallback=false",
        "documentation|vexalang documentation rules|true|fallback=true",
        "detectable|Linguist language type|false|type_detectable=true vendored=false generated=false "
        "documentation=true lfs_pointer=false"},
       "excluded/documentation detected=Python reported= strategy=Extension",
       "9/9/9 complete"},
      {"data.unknownext",
       0,
       {"selected-file|scanner|regular-file|11 bytes in selected source",
        "vendored|vexalang path rules|false|fallback=false", "content-read|selected source|bounded|read 11 of 11 bytes",
        "binary-preflight|tovrik Linguist-compatible binary preflight|text|checked 11 bytes",
        "language-detection|vexalang default strategies|unknown|",
        "generated|vexalang generated rules|false|fallback=false",
        "documentation|vexalang documentation rules|false|fallback=false",
        "detectable|Linguist language type|false|type_detectable=false"},
       "excluded/not_detectable detected= reported= strategy=",
       "11/11/11 complete"},
      {"notes.txt",
       0,
       {"selected-file|scanner|regular-file|12 bytes in selected source",
        "vendored|vexalang path rules|false|fallback=false", "content-read|selected source|bounded|read 12 of 12 bytes",
        "binary-preflight|tovrik Linguist-compatible binary preflight|text|checked 12 bytes",
        "language-detection|vexalang default strategies|Text|Heuristics",
        "generated|vexalang generated rules|false|fallback=false",
        "documentation|vexalang documentation rules|false|fallback=false",
        "detectable|" + gitattributes + "|true|type_detectable=false"},
       "included/included detected=Text reported=Text strategy=Heuristics",
       "12/12/12 complete"},
  };
  for (const Case& c : cases) {
    CapturingReaders readers;
    Options o;
    o.ExplainPath = c.path;
    o.MaxFileBytes = c.max_file_bytes;
    o.Source = "directory";
    auto r = Scan(base::Context(), dir_.path(), o, readers);
    ASSERT_TRUE(r.ok()) << c.path << ": " << r.error().message();
    ASSERT_EQ(readers.calls, 1) << c.path;
    const LanguageTrace& t = readers.last;
    EXPECT_EQ(Steps(t), c.steps) << c.path;
    EXPECT_EQ(Decision(t), c.decision) << c.path;
    EXPECT_EQ(Extent(t), c.extent) << c.path;
    EXPECT_EQ(t.Path, c.path);
    // An analysed file names the rule library in its scope; the placeholder keeps
    // "tovrik/vexalang", so this also shows that the file was analysed.
    EXPECT_EQ(t.Scope.Engine, "vexalang/Linguist 9.7.0");
    EXPECT_EQ(t.Scope.Content, "target-file-bounded-prefix");
    // 128 KiB, the window of content the classifier may see; the fixture's files are smaller, so
    // none is cut by it.
    EXPECT_EQ(t.ClassificationLimit, 131072);
    EXPECT_EQ(t.Source.Mode, "directory");
    EXPECT_EQ(t.Source.Consistency, "live_directory");
    // The fixture's .gitattributes holds only supported patterns and no tree limit is hit, so
    // there is nothing to omit.
    EXPECT_TRUE(t.Omissions.empty()) << c.path;
    // An explanation run counts every file as skipped and reports no language.
    EXPECT_EQ(r->summary.analyzed_files, 0) << c.path;
    EXPECT_EQ(r->summary.skipped_files, r->summary.scanned_files) << c.path;
    EXPECT_TRUE(r->languages.empty()) << c.path;
    EXPECT_NE(r->explanation, nullptr);
    EXPECT_EQ(r->schema_version, "1.6.0");
  }
}

TEST_F(ExplanationTest, OverrideRowsOfTheTargetedFileNameTheirLine) {
  CapturingReaders readers;
  Options o;
  o.ExplainPath = "blob.bin";
  ASSERT_TRUE(Scan(base::Context(), dir_.path(), o, readers).ok());
  // Only the row for blob.bin's own pattern arrives; the rules for other files stay out of the
  // trace.
  ASSERT_EQ(readers.last.Overrides.size(), 1u);
  const Override& row = readers.last.Overrides[0];
  EXPECT_EQ(row.Attribute, "linguist-language");
  EXPECT_EQ(row.Value, "Python");
  EXPECT_EQ(row.Source, ".gitattributes");
  EXPECT_EQ(row.Line, 1);
  EXPECT_EQ(row.Provenance, "retained");
}

TEST_F(ExplanationTest, ReadFailureOfTheTargetedFile) {
  // Wraps the real file system and fails one chosen open, which also works when the tests run as a
  // user whom file modes do not stop.
  auto fs = std::make_shared<FailingOpens>(*platform::NewOSFileSystem(dir_.path()));
  fs->open_errors["locked.py"] = base::Wrap(platform::ErrPermission, "open locked.py");
  for (const char* policy : {"continue", "fail"}) {
    CapturingReaders readers;
    Options o;
    o.ExplainPath = "locked.py";
    o.ErrorPolicy = *profile::ParseErrorPolicy(policy);
    auto r = internal::ScanFileSystem(base::Context(), "/root", fs, o, readers);
    if (std::string(policy) == "fail") {
      ASSERT_FALSE(r.ok());
      // The path appears twice: the injected error carries it once and the scan adds it again.
      EXPECT_EQ(r.error().message(), "open locked.py: open locked.py: permission denied");
      EXPECT_EQ(readers.calls, 0);
      continue;
    }
    ASSERT_TRUE(r.ok()) << r.error().message();
    ASSERT_EQ(readers.calls, 1);
    // The trace keeps the steps up to the failed read and stops there, without binary check or
    // detection.
    EXPECT_EQ(Steps(readers.last),
              (std::vector<std::string>{"selected-file|scanner|regular-file|6 bytes in selected source",
                                        "vendored|vexalang path rules|false|fallback=false",
                                        "content-read|selected source|unavailable|read failed"}));
    EXPECT_EQ(Decision(readers.last), "unavailable/read_error detected= reported= strategy=");
    bool warned = false;
    // The same failure must also reach the report as a warning, since a run that continues has no
    // error to return.
    for (const auto& w : r->warnings) warned |= w.path == "locked.py" && w.code == "file_read_error";
    EXPECT_TRUE(warned);
  }
}

TEST_F(ExplanationTest, PlaceholderTraces) {
  // Git does not allow negated patterns in .gitattributes; each of the two lines gives a warning
  // of its own and so one omission with a count of 1, not a single omission counting 2.
  dir_.Write("sub/.gitattributes", "!a.py linguist-vendored\n!b.py linguist-vendored\n");
  struct Case {
    const char* path;
    int64_t max_tree_size;
    std::string decision;
    std::vector<std::string> omissions;
  };
  // With a limit of 3 the top directory alone reaches it, so the listing ends before sub is
  // entered and its two patterns leave no omission. The limit's reason also replaces
  // not_in_selected_inventory, although src/main.py exists.
  const Case cases[] = {
      {"missing.py",
       0,
       "unavailable/not_in_selected_inventory",
       {"unsupported_gitattributes:1", "unsupported_gitattributes:1"}},
      {"link.py", 0, "unavailable/non_regular_file", {"unsupported_gitattributes:1", "unsupported_gitattributes:1"}},
      {"src/main.py", 3, "unavailable/tree_size_limit", {"tree_size_limit:1"}},
  };
  for (const Case& c : cases) {
    CapturingReaders readers;
    Options o;
    o.ExplainPath = c.path;
    o.MaxTreeSize = c.max_tree_size;
    auto r = Scan(base::Context(), dir_.path(), o, readers);
    ASSERT_TRUE(r.ok()) << c.path << ": " << r.error().message();
    ASSERT_EQ(readers.calls, 1) << c.path;
    const LanguageTrace& t = readers.last;
    EXPECT_EQ(t.Decision.Status + "/" + t.Decision.Reason, c.decision) << c.path;
    std::vector<std::string> omissions;
    for (const auto& om : t.Omissions) omissions.push_back(om.Reason + ":" + std::to_string(om.Count));
    EXPECT_EQ(omissions, c.omissions) << c.path;
    EXPECT_EQ(t.Path, c.path);
    EXPECT_EQ(t.Scope.Module, "languages");
    EXPECT_EQ(t.Scope.Engine, "tovrik/vexalang");
    EXPECT_EQ(t.Scope.Evidence, "fresh");
    EXPECT_EQ(t.Scope.Inventory, "selected-source-metadata-walk");
    EXPECT_EQ(t.Scope.Content, "not-inspected");
    EXPECT_EQ(t.ClassificationLimit, 131072);
    EXPECT_TRUE(t.Steps.empty());
    EXPECT_EQ(r->schema_version, "1.6.0") << c.path;
  }
}

TEST_F(ExplanationTest, GitSourceNamesTheSelectedTree) {
  // The link goes first, so the commit holds regular files only. The identity is given on the
  // command line so that the commit works without a Git configuration.
  ASSERT_EQ(Sh(dir_.path(),
               "rm -f link.py && git init -q -b main . && git add -A && "
               "git -c user.name=t -c user.email=t@example.com commit -q -m fixture"),
            0);
  // The tree's id, not the commit's; the quotes keep the shell from touching the braces.
  std::string tree;
  { tree = testsupport::FirstLine("git -C " + testsupport::ShellQuote(dir_.path()) + " rev-parse 'HEAD^{tree}'"); }
  ASSERT_EQ(tree.size(), 40u);
  CapturingReaders readers;
  Options o;
  o.Source = "git";
  o.ExplainPath = "blob.bin";
  auto r = Scan(base::Context(), dir_.path(), o, readers);
  ASSERT_TRUE(r.ok()) << r.error().message();
  ASSERT_EQ(readers.calls, 1);
  const LanguageTrace& t = readers.last;
  EXPECT_EQ(t.Source.Mode, "git");
  EXPECT_EQ(t.Source.Tree, tree);
  EXPECT_EQ(t.Source.Consistency, "selected_git_tree");
  EXPECT_EQ(Decision(t), "included/included detected= reported=Python strategy=Unknown (overridden by .gitattributes)");
  ASSERT_EQ(t.Overrides.size(), 1u);
  EXPECT_EQ(t.Overrides[0].Source, ".gitattributes");
  EXPECT_EQ(t.Overrides[0].Provenance, "retained");

  // A Git tree over the size limit: the placeholder, with the tree and the limit recorded.
  CapturingReaders limited;
  o.MaxTreeSize = 3;
  auto over = Scan(base::Context(), dir_.path(), o, limited);
  ASSERT_TRUE(over.ok()) << over.error().message();
  ASSERT_EQ(limited.calls, 1);
  // The limit stops the analysis, not the choice of tree, so the id must still be there.
  EXPECT_EQ(limited.last.Source.Tree, tree);
  EXPECT_EQ(limited.last.Scope.Content, "not-inspected");
  EXPECT_EQ(limited.last.Decision.Status + "/" + limited.last.Decision.Reason, "unavailable/tree_size_limit");
  ASSERT_EQ(limited.last.Omissions.size(), 1u);
  EXPECT_EQ(limited.last.Omissions[0].Reason, "tree_size_limit");
}

TEST_F(ExplanationTest, CancellationAfterTheRead) {
  // The lambda below holds a copy; cancelling it cancels this context too, as copies share their
  // state.
  base::Context ctx = base::Context::WithCancel(base::Context());
  auto trace = std::make_shared<LanguageTrace>();
  Options o;
  // Scan is not used here, so the test supplies the trace that the analysis fills in.
  o.languageTrace = trace;
  AnalysisEnv env{nullptr, &o, &DefaultSectionReaders()};
  job j;
  j.path = "a.py";
  j.size = 6;
  // The read itself succeeds with all 6 bytes, so it takes a check after the read to notice the
  // cancellation.
  j.read = [ctx](int64_t) -> base::Result<ReadResult> {
    ctx.Cancel();  // the run is cancelled while this file is read
    return ReadResult{"x = 1\n", 6};
  };
  Analysis a = analyzeFileBase(ctx, env, j);
  ASSERT_TRUE(base::Is(a.err, base::kErrCanceled));
  ASSERT_FALSE(trace->Steps.empty());
  const LanguageTraceStep& last = trace->Steps.back();
  EXPECT_EQ(last.Rule + "|" + last.Provider + "|" + last.Outcome + "|" + last.Evidence,
            "cancellation|context|unavailable|context canceled");
  EXPECT_EQ(Decision(*trace), "unavailable/cancelled detected= reported= strategy=");
  // All 6 bytes were read but none classified, which places the check between the two.
  EXPECT_EQ(Extent(*trace), "6/6/0 complete");
}

TEST_F(ExplanationTest, RefusedTraceEndsTheRun) {
  CapturingReaders readers;
  readers.refusal = "language explanation decision is incomplete";
  Options o;
  o.ExplainPath = "src/main.py";
  auto r = Scan(base::Context(), dir_.path(), o, readers);
  // A refusal fails the whole scan with the builder's message unchanged, instead of giving a
  // report that lacks the section.
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "language explanation decision is incomplete");
}

TEST_F(ExplanationTest, WithoutABuilderTheSectionIsLeftOut) {
  Options o;
  o.ExplainPath = "src/main.py";
  // No readers are passed, so the default ones apply and give no document.
  auto r = Scan(base::Context(), dir_.path(), o);
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(r->explanation, nullptr);
  // The path alone makes this an explanation run: no file counts as analysed even though nothing
  // is explained.
  EXPECT_EQ(r->summary.analyzed_files, 0);
}

}  // namespace
}  // namespace tovrik::scanner
