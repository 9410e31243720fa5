/*
 * Runs whole scans over small trees built for each test and compares the resulting reports,
 * warnings and error messages with exact values. Most tests write files into the fixture's
 * temporary directory, set options and call `Scan`. Those that need a failing open, listing or
 * lookup go through `internal::ScanFileSystem` with a `FaultFs` wrapped around the same directory.
 * Small detectors and a structure client feed findings, failures or a cancellation into the run
 * from inside its workers. Several tests repeat one scan with different worker counts, since
 * neither a report nor the choice of error may depend on timing.
 */
#include "scanner/scan.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "base/context.h"
#include "base/strings.h"
#include "json/writer.h"
#include "platform/fs.h"
#include "profile/report.h"
#include "scanner/scan_test_util.h"
#include "scanner/tree_walk.h"
#include "structure/records.h"

namespace tovrik::scanner {
namespace {

using testing::Sh;
using testing::TempDir;

// GoogleTest builds a new fixture object for each test, so each one starts with its own empty
// `dir_`, and nothing a test writes can change the counts another test expects.
class ScanTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, not before each one, so the language data is set
  // up a single time and shared by them all.
  static void SetUpTestSuite() { testing::InitLanguages(); }

  // Uses a plain context that nobody cancels and the default section readers. Tests that need a
  // cancellation call `Scan` themselves, and those that need injected faults call
  // `ScanFileSystem`.
  base::Result<profile::Report> Run(const Options& o) { return Scan(base::Context(), dir_.path(), o); }
  // Gives the report as text for byte comparisons. A failed scan or a failed marshalling is
  // recorded as a test failure and gives an empty string, so a caller has to check for an empty
  // result before it compares two of them.
  std::string Json(const Options& o) {
    auto r = Run(o);
    EXPECT_TRUE(r.ok()) << r.error().message();
    if (!r.ok()) return "";
    auto text = profile::MarshalReport(*r);
    EXPECT_TRUE(text.ok());
    return text.ok() ? *text : "";
  }

  TempDir dir_;
};

// Shortens each warning to "path code" and keeps the report's order, so a comparison with the
// result checks the sorting of the warnings as well as their presence.
std::vector<std::string> Codes(const profile::Report& r) {
  std::vector<std::string> out;
  for (const auto& w : r.warnings) out.push_back(w.path + " " + w.code);
  return out;
}

TEST_F(ScanTest, EmptyDirectory) {
  auto r = Run(Options{});
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(r->schema_version, "1.0.0");
  EXPECT_EQ(r->root, dir_.path());
  EXPECT_EQ(r->summary, profile::Summary{});
  EXPECT_TRUE(r->languages.empty());
  EXPECT_TRUE(r->warnings.empty());
}

TEST_F(ScanTest, OnlyALink) {
  dir_.Write("target/x", "");
  // The directory made by the write above goes away again, which leaves the link as the only entry
  // of the root. Its own target does not exist either, so the scan has to report it without
  // following it.
  std::filesystem::remove_all(dir_ / "target");
  dir_.Symlink("nowhere", "link");
  auto r = Run(Options{});
  ASSERT_TRUE(r.ok());
  // The four numbers are scanned files, analysed files, skipped files and bytes: the link is
  // scanned and skipped and adds no bytes.
  EXPECT_EQ(r->summary, (profile::Summary{1, 0, 1, 0}));
  ASSERT_EQ(r->warnings.size(), 1u);
  EXPECT_EQ(r->warnings[0], (profile::Warning{"link", "non_regular_file", "symlink or special file skipped"}));
}

TEST_F(ScanTest, LanguageRowsSumAndSort) {
  dir_.Write("b.go", "package b\n");                                                         // 10 bytes
  dir_.Write("a/a.go", "package a\n" + std::string(20, '\n'));                               // 30 bytes
  dir_.Write("z.c", std::string("int main(void) { return 0; }\n") + std::string(11, '\n'));  // 40 bytes
  Options o;
  o.IncludeFiles = true;
  o.IncludeStrategies = true;
  auto r = Run(o);
  ASSERT_TRUE(r.ok()) << r.error().message();
  // Go has 10 + 30 = 40 bytes in two files and C has 29 + 11 = 40 in one. The sizes are made equal
  // so that the order of the rows shows the tie being settled by name, C before Go, and each row
  // gets 40 of 80 bytes, or 50 percent.
  ASSERT_EQ(r->languages.size(), 2u);
  EXPECT_EQ(r->languages[0].name, "C");
  EXPECT_EQ(r->languages[0].bytes, 40);
  EXPECT_EQ(r->languages[1].name, "Go");
  EXPECT_EQ(r->languages[1].bytes, 40);
  EXPECT_EQ(r->languages[1].file_count, 2);
  EXPECT_EQ(r->languages[1].files, (std::vector<std::string>{"a/a.go", "b.go"}));
  EXPECT_EQ(r->languages[1].first_file, "a/a.go");
  EXPECT_DOUBLE_EQ(r->languages[1].percentage, 50);
  EXPECT_EQ(r->summary, (profile::Summary{3, 3, 0, 80}));
  EXPECT_EQ(r->strategies.at("b.go"), "Extension");
}

TEST_F(ScanTest, GitDirectoriesAtAnyDepthAreSkipped) {
  dir_.Write(".git/config", "[core]\n");
  dir_.Write("sub/.git/HEAD", "ref: refs/heads/main\n");
  dir_.Write("other/.git", "gitdir: ../elsewhere\n");
  dir_.Write("main.py", "print(1)\n");
  Options o;
  // The source is named outright because the root holds a `.git` directory, and this test is about
  // how the directory walk treats such entries.
  o.Source = "directory";
  auto r = Run(o);
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(r->summary.scanned_files, 2);  // main.py and the .git pointer file
}

// A tree of several languages, vendored, generated and documentation paths, links and an empty file.
void WriteMixedTree(const TempDir& d) {
  // Forty Go files spread over seven packages and forty JavaScript files make 80 entries. The
  // seven single files and the link further down bring the tree to 88, a count that other tests
  // here spell out, so an entry added or removed here changes their numbers too.
  for (int i = 0; i < 40; ++i) {
    d.Write("src/pkg" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".go",
            "package p\n\nfunc F" + std::to_string(i) + "() int { return " + std::to_string(i) + " }\n");
    d.Write("web/c" + std::to_string(i) + ".js",
            "export const c" + std::to_string(i) + " = " + std::to_string(i) + ";\n");
  }
  d.Write("tools/run.py", "#!/usr/bin/env python3\nprint('x')\n");
  d.Write("vendor/lib/x.go", "package x\n");
  d.Write("docs/guide.md", "# Guide\n");
  d.Write("README.md", "# Readme\n");
  d.Write("empty.txt", "");
  // The length is passed because the content begins with a zero byte: built from the literal
  // alone, the string would end there and the file would be empty.
  d.Write("bin/blob.dat", std::string("\x00\x01\x02", 3));
  d.Write(".github/workflows/ci.yml", "on: push\n");
  d.Symlink("README.md", "readme-link");
}

// Gives one finding for each Go file and one for each JavaScript file, with the same kind, name
// and root every time, so the report has to merge them into one row per kind. The last field,
// "ignored", does not reach the report: the row's detector comes from `Name()`.
class CountingDetector : public profile::Detector {
 public:
  base::Error Detect(const base::Context&, const profile::File& f, std::vector<profile::Finding>& out) override {
    if (base::HasSuffix(f.Path, ".go")) out.push_back({"ecosystem", "go", "", {std::string(f.Path)}, "ignored"});
    if (base::HasSuffix(f.Path, ".js")) {
      // The path is given twice on purpose, so that the merged row shows whether repeated evidence
      // is removed: 80 paths go in and 40 must come out.
      out.push_back({"framework", "web", "web", {std::string(f.Path), std::string(f.Path)}, ""});
    }
    // A detector's error does not end the scan. It turns into a `detector_error` warning on this
    // file, with the detector's name in front of the message.
    if (f.Path == "tools/run.py") return base::NewError("python is not welcome");
    return base::Error();
  }
  std::string Name() const override { return "counting"; }
};

TEST_F(ScanTest, SameReportWhateverTheWorkerCount) {
  WriteMixedTree(dir_);
  std::string first;
  // The run with one worker comes first and sets the text that the others must match. `Scan`
  // lowers the worker count to the places of the current task group, so the request for 64 may run
  // with fewer.
  for (int workers : {1, 4, 64}) {
    Options o;
    o.Workers = workers;
    o.IncludeFiles = true;
    o.Metrics = MetricsOptions{"", 0, true};
    o.Detectors = {std::make_shared<CountingDetector>()};
    const std::string json = Json(o);
    ASSERT_FALSE(json.empty());
    if (first.empty()) {
      first = json;
    } else {
      // The whole text is compared, so a difference in the order of rows, warnings or evidence
      // fails the test just as a wrong number would.
      EXPECT_EQ(json, first) << "workers " << workers;
    }
  }
  // The document is valid JSON to a reader outside this program.
  dir_.Write("out/report.json", first);
  // The command exits with 0 only for schema version 1.1.0 and 88 scanned files. The version is
  // 1.1.0 and not the 1.0.0 of the empty-directory test because this run asks for metrics. The
  // report file is written after the last scan, so it is not among the 88. The test needs
  // `python3` on the path and leaves its output in a log under `/tmp`.
  EXPECT_EQ(Sh(dir_.path(),
               "python3 -c 'import json,sys; d=json.load(open(\"out/report.json\")); "
               "print(d[\"schema_version\"], d[\"summary\"][\"scanned_files\"]); "
               "sys.exit(0 if d[\"schema_version\"]==\"1.1.0\" and d[\"summary\"][\"scanned_files\"]==88 "
               "else 1)' >/tmp/scan-py.log 2>&1"),
            0)
      << first.substr(0, 2000);
}

TEST_F(ScanTest, DetectorFindingsMergeByKey) {
  WriteMixedTree(dir_);
  Options o;
  o.Detectors = {std::make_shared<CountingDetector>()};
  auto r = Run(o);
  ASSERT_TRUE(r.ok()) << r.error().message();
  ASSERT_EQ(r->ecosystems.size(), 1u);
  // The detector gave an empty root, which the report normalizes to ".".
  EXPECT_EQ(r->ecosystems[0].root, ".");
  EXPECT_EQ(r->ecosystems[0].detector, "counting");
  EXPECT_EQ(r->ecosystems[0].evidence.size(), 40u);  // the vendored Go file never reaches a detector
  ASSERT_EQ(r->frameworks.size(), 1u);
  EXPECT_EQ(r->frameworks[0].evidence.size(), 40u);  // duplicates removed
  EXPECT_TRUE(std::is_sorted(r->frameworks[0].evidence.begin(), r->frameworks[0].evidence.end()));
  // The loop checks a warning only if it finds one, so without this flag a report that lost the
  // warning would pass.
  bool detector_error = false;
  for (const auto& w : r->warnings) {
    if (w.code == "detector_error") {
      EXPECT_EQ(w.path, "tools/run.py");
      EXPECT_EQ(w.message, "counting: python is not welcome");
      detector_error = true;
    }
  }
  EXPECT_TRUE(detector_error);
}

// Offers six findings that each break one rule, then a good one: a kind in the wrong case, a root
// with a trailing slash, a root that leaves the tree, evidence that names the root and not a file,
// no evidence at all, and a blank name. The last has an empty root, which is allowed and means
// ".".
class BadFindings : public profile::Detector {
 public:
  base::Error Detect(const base::Context&, const profile::File& f, std::vector<profile::Finding>& out) override {
    const std::string p(f.Path);
    out.push_back({"Framework", "x", ".", {p}, ""});
    out.push_back({"layout", "x", "a/", {p}, ""});
    out.push_back({"layout", "x", "../x", {p}, ""});
    out.push_back({"layout", "x", ".", {"."}, ""});
    out.push_back({"layout", "x", ".", {}, ""});
    out.push_back({"layout", " ", ".", {p}, ""});
    out.push_back({"layout", "ok", "", {p}, ""});
    return base::Error();
  }
  std::string Name() const override { return "bad"; }
};

TEST_F(ScanTest, InvalidFindingsBecomeWarnings) {
  dir_.Write("a.go", "package a\n");
  Options o;
  o.Detectors = {std::make_shared<BadFindings>()};
  auto r = Run(o);
  ASSERT_TRUE(r.ok());
  std::vector<std::string> messages;
  for (const auto& w : r->warnings) {
    EXPECT_EQ(w.code, "invalid_finding");
    EXPECT_EQ(w.path, "a.go");
    messages.push_back(w.message);
  }
  // The messages come sorted by their text and not in the order the detector gave the findings:
  // the wrong kind was offered first and stands last. Path and code are the same for all six, so
  // only the message can order them. The two bad roots give the same message twice, and both
  // copies stay.
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "bad: finding evidence must contain normalized relative file paths",
                          "bad: finding must contain file evidence",
                          "bad: finding name and detector must not be empty",
                          "bad: finding root must be a normalized relative path",
                          "bad: finding root must be a normalized relative path",
                          "bad: unsupported finding kind \"Framework\"",
                      }));
  // The bad findings are dropped one by one, so the good finding of the same call still reaches
  // the report.
  ASSERT_EQ(r->layouts.size(), 1u);
  EXPECT_EQ(r->layouts[0].name, "ok");
  EXPECT_EQ(r->layouts[0].root, ".");
}

TEST_F(ScanTest, FileSizeLimit) {
  // With its newline this file has 99 + 1 = 100 bytes, exactly the limit, and is analysed. The
  // next has 101 and is skipped, so only the first one's 100 bytes appear in the summary.
  dir_.Write("equal.py", std::string(99, '#') + "\n");
  dir_.Write("over.py", std::string(100, '#') + "\n");
  Options o;
  o.MaxFileBytes = 100;
  auto r = Run(o);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->summary, (profile::Summary{2, 1, 1, 100}));
  ASSERT_EQ(r->warnings.size(), 1u);
  EXPECT_EQ(r->warnings[0], (profile::Warning{"over.py", "file_too_large", "file exceeds 100 byte limit"}));
}

TEST_F(ScanTest, TreeSizeLimit) {
  dir_.Write("a", "1");
  dir_.Write("b/c", "2");
  dir_.Write(".git/objects/x", "3");
  dir_.Write("node_modules/x/y", "4");
  dir_.Write("skip/me", "5");
  Options o;
  // Only `a` and `b/c` count, which makes two entries and keeps the tree under the limit of three.
  // The `.git` directory, the excluded `skip` and the content of the summarized `node_modules` do
  // not count; any one of them would bring the tree to the limit.
  o.MaxTreeSize = 3;
  o.SummarizeTrees = true;
  o.ExcludePaths = {{"skip", true}};
  auto under = Run(o);
  ASSERT_TRUE(under.ok());
  EXPECT_EQ(under->summary.scanned_files, 2);
  ASSERT_EQ(under->summarized_trees.size(), 1u);
  EXPECT_EQ(under->summarized_trees[0],
            (profile::SummarizedTree{"node_modules", "dependency_tree", "npm", "node_modules", "filename_hint", 2, 1,
                                     true, false, ""}));

  // The third countable entry brings the tree to the limit, and reaching it is enough: three
  // entries with a limit of three give the limit report. That report is built from fresh
  // accumulators, so it has an empty summary and no summarized trees even though the run before it
  // had one.
  dir_.Write("d", "6");
  o.Metrics = MetricsOptions{};
  auto over = Run(o);
  ASSERT_TRUE(over.ok());
  EXPECT_EQ(over->summary, profile::Summary{});
  ASSERT_EQ(over->warnings.size(), 1u);
  EXPECT_EQ(over->warnings[0],
            (profile::Warning{".", "tree_size_limit", "directory has at least 3 entries; analysis omitted"}));
  EXPECT_EQ(over->schema_version, "1.1.0");
  ASSERT_TRUE(over->metrics.has_value());
  EXPECT_EQ(over->metrics->status, "skipped");
  ASSERT_EQ(over->metrics->skipped.size(), 1u);
  EXPECT_EQ(over->metrics->skipped[0].reason, "tree_size_limit");
  EXPECT_TRUE(over->summarized_trees.empty());
}

TEST_F(ScanTest, AttributeFilesThatAreIgnored) {
  // 1 MiB is 1048576 bytes. This file is one byte over and has its rules ignored with a warning,
  // while the next one is exactly at the limit and gives none.
  dir_.Write("big/.gitattributes", std::string(1048577, '#'));
  dir_.Write("fits/.gitattributes", std::string(1048576, '#'));
  dir_.Mkdir("odd/.gitattributes");
  dir_.Write("odd/x.py", "x = 1\n");
  auto r = Run(Options{});
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(Codes(*r), (std::vector<std::string>{"big/.gitattributes unsupported_gitattributes",
                                                 "odd/.gitattributes unsupported_gitattributes"}));
  EXPECT_EQ(r->warnings[0].message, "attribute file exceeds 1 MiB; rules ignored");
  EXPECT_EQ(r->warnings[1].message, "attribute file is not a regular file; rules ignored");
  // The attribute files are files of the scan too; the directory named .gitattributes is walked.
  EXPECT_EQ(r->summary.scanned_files, 3);
}

TEST_F(ScanTest, AttributeOverridesInADirectory) {
  dir_.Write(".gitattributes", "*.txt linguist-language=Python\nlib/** linguist-vendored\n");
  dir_.Write("sub/.gitattributes", "*.txt linguist-language=Ruby\n");
  dir_.Write("a.txt", "x = 1\n");
  dir_.Write("sub/b.txt", "puts 1\n");
  dir_.Write("lib/c.py", "x = 2\n");
  dir_.Write("x.py", "x = 3\n");
  Options o;
  o.IncludeStrategies = true;
  o.IncludeFiles = true;
  auto r = Run(o);
  ASSERT_TRUE(r.ok()) << r.error().message();
  ASSERT_EQ(r->languages.size(), 2u);
  EXPECT_EQ(r->languages[0].name, "Python");
  // The rule nearer to the file wins: `a.txt` follows the root's rule and counts as Python, while
  // `sub/b.txt` follows the one in `sub` and counts as Ruby. `x.py` matches no rule and is
  // detected as usual.
  EXPECT_EQ(r->languages[0].files, (std::vector<std::string>{"a.txt", "x.py"}));
  EXPECT_EQ(r->languages[1].name, "Ruby");
  EXPECT_EQ(r->strategies.at("a.txt"), "Heuristics (overridden by .gitattributes)");
  // `lib/c.py` is marked as vendored by the root's attributes, so it is left out of the languages
  // and has no strategy either.
  EXPECT_EQ(r->strategies.count("lib/c.py"), 0u);
  EXPECT_TRUE(r->warnings.empty());
}

TEST_F(ScanTest, AttributeRuleBudget) {
  std::string many;
  for (int i = 0; i < 9990; ++i) many += "f" + std::to_string(i) + ".x linguist-vendored\n";
  std::string twenty;
  for (int i = 0; i < 20; ++i) twenty += "g" + std::to_string(i) + ".x linguist-vendored\n";
  // The rule limit holds for the whole tree and not for a single file: 9990 rules here and 20 in
  // `a` make 10010, above 10000, so the rules of `a` are ignored with one warning. The file in `b`
  // is still read, as its warning is about its second line and not about the limit.
  dir_.Write(".gitattributes", many);
  dir_.Write("a/.gitattributes", twenty);
  dir_.Write("b/.gitattributes", "*.md linguist-documentation\n! bad\n");
  auto r = Run(Options{});
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(Codes(*r), (std::vector<std::string>{"a/.gitattributes unsupported_gitattributes",
                                                 "b/.gitattributes unsupported_gitattributes"}));
  EXPECT_EQ(r->warnings[0].message, "attribute rules exceed 10000 rule limit; rules ignored");
  EXPECT_EQ(r->warnings[1].message, "line 2: negative patterns are not allowed by Git attributes");
}

TEST_F(ScanTest, RootProblems) {
  dir_.Write("file", "x");
  auto file = Scan(base::Context(), dir_ / "file", Options{});
  ASSERT_FALSE(file.ok());
  EXPECT_EQ(file.error().message(), "scan root must be a directory");
  auto missing = Scan(base::Context(), dir_ / "missing", Options{});
  ASSERT_FALSE(missing.ok());
  // Only the start of the message is compared, since the rest holds the temporary path and the
  // system's own error text. The next check shows that the cause can still be recognised beneath
  // that text.
  EXPECT_EQ(missing.error().message().rfind("inspect scan root: ", 0), 0u);
  EXPECT_TRUE(base::Is(missing.error(), platform::ErrNotExist));
}

// A detector that cancels the run's caller context when it sees the first file.
class CancellingDetector : public profile::Detector {
 public:
  // The copy shares its cancellation with the caller's context, so cancelling it here also ends
  // the scan that was started with the original.
  explicit CancellingDetector(base::Context ctx) : ctx_(std::move(ctx)) {}
  base::Error Detect(const base::Context&, const profile::File&, std::vector<profile::Finding>&) override {
    ctx_.Cancel();
    // The detector itself reports success, so the error that the run returns can only come from
    // the cancelled context.
    return base::Error();
  }
  std::string Name() const override { return "cancel"; }

 private:
  base::Context ctx_;
};

TEST_F(ScanTest, CancellationEndsTheRunWithTheCause) {
  for (int i = 0; i < 300; ++i) dir_.Write("d" + std::to_string(i % 10) + "/f" + std::to_string(i) + ".py", "x = 1\n");
  for (int workers : {1, 8}) {
    // Each worker count needs a new context, because one that has been cancelled stays so and
    // would end the second run before it began.
    base::Context ctx = base::Context::WithCancel(base::Context());
    Options o;
    o.Workers = workers;
    o.Detectors = {std::make_shared<CancellingDetector>(ctx)};
    auto r = Scan(ctx, dir_.path(), o);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(base::Is(r.error(), base::kErrCanceled)) << r.error().message();
    EXPECT_TRUE(base::HasSuffix(r.error().message(), "context canceled")) << r.error().message();
  }
}

// A root over the real directory with injected faults.
class FaultFs : public platform::FileSystem {
 public:
  explicit FaultFs(std::shared_ptr<platform::FileSystem> inner) : inner_(std::move(inner)) {}
  // The maps are keyed by the path relative to the root. A test fills or changes them between
  // scans and not during one, because the methods below read them from the scan's tasks without
  // taking the lock.
  std::map<std::string, base::Error> open_errors;
  std::map<std::string, base::Error> readdir_errors;
  std::map<std::string, int64_t> walked_sizes;  // what Lstat reports (the file grows afterwards)
  std::map<std::string, base::Error> lstat_errors;

  base::Result<platform::FileHandle> Open(std::string_view p) override {
    auto it = open_errors.find(std::string(p));
    if (it != open_errors.end()) return it->second;
    return inner_->Open(p);
  }
  // An injected failure comes before the real lookup. A changed size is put only into a successful
  // answer, and `Stat` still gives the true one, as does reading the file.
  base::Result<platform::FileInfo> Lstat(std::string_view p) override {
    auto failed = lstat_errors.find(std::string(p));
    if (failed != lstat_errors.end()) return failed->second;
    auto info = inner_->Lstat(p);
    auto it = walked_sizes.find(std::string(p));
    if (info.ok() && it != walked_sizes.end()) info->size = it->second;
    return info;
  }
  base::Result<platform::FileInfo> Stat(std::string_view p) override { return inner_->Stat(p); }
  base::Result<std::vector<platform::DirEntry>> ReadDir(std::string_view p) override {
    {
      // The count goes up before the fault is looked up, so a listing that fails counts as well.
      // The counts are the only state that changes while a scan runs, which is why they alone are
      // locked.
      std::lock_guard<std::mutex> lock(mu_);
      ++listings_[std::string(p)];
    }
    auto it = readdir_errors.find(std::string(p));
    if (it != readdir_errors.end()) return it->second;
    return inner_->ReadDir(p);
  }
  // How often each directory was listed.
  std::map<std::string, int> Listings() {
    std::lock_guard<std::mutex> lock(mu_);
    return listings_;
  }
  // Lets one object serve several scans, each with counts that start from nothing.
  void ForgetListings() {
    std::lock_guard<std::mutex> lock(mu_);
    listings_.clear();
  }

 private:
  std::shared_ptr<platform::FileSystem> inner_;
  std::mutex mu_;
  std::map<std::string, int> listings_;
};

TEST_F(ScanTest, ErrorPolicies) {
  dir_.Write("a.py", "x = 1\n");
  dir_.Write("b.py", "y = 2\n");
  dir_.Write("locked/c.py", "z = 3\n");
  dir_.Write("other/d.py", "w = 4\n");
  auto fs = std::make_shared<FaultFs>(*platform::NewOSFileSystem(dir_.path()));
  fs->open_errors["b.py"] = base::Wrap(platform::ErrPermission, "open b.py");
  fs->readdir_errors["locked"] = base::Wrap(platform::ErrPermission, "readdir locked");

  Options cont;
  cont.ErrorPolicy = profile::ErrorPolicy::kContinue;
  cont.Metrics = MetricsOptions{"", 0, true};
  auto r = internal::ScanFileSystem(base::Context(), "/root", fs, cont, DefaultSectionReaders());
  ASSERT_TRUE(r.ok()) << r.error().message();
  // Four entries are scanned: `a.py`, `b.py`, `other/d.py` and the directory `locked`, which
  // stands for its unread content, so `locked/c.py` is not counted. Two of them are analysed, with
  // 6 + 6 = 12 bytes, and the unreadable file and directory are the two skipped.
  EXPECT_EQ(r->summary, (profile::Summary{4, 2, 2, 12}));
  EXPECT_EQ(Codes(*r), (std::vector<std::string>{"b.py file_read_error", "locked permission_denied"}));
  EXPECT_EQ(r->warnings[0].message, "open b.py: open b.py: permission denied");
  EXPECT_EQ(r->warnings[1].message, "directory not accessible: readdir locked: permission denied");
  ASSERT_TRUE(r->metrics->files.has_value());
  std::map<std::string, std::string> reasons;
  for (const auto& row : *r->metrics->files) reasons[row.path] = row.status + "/" + row.reason;
  EXPECT_EQ(reasons["b.py"], "skipped/outside_scope");
  EXPECT_EQ(reasons["locked"], "skipped/non_regular_file");

  Options fail;
  // With the directory fault gone, the file that cannot be opened is the only failure left, so the
  // error of this run can only be that one.
  fs->readdir_errors.clear();
  auto f = internal::ScanFileSystem(base::Context(), "/root", fs, fail, DefaultSectionReaders());
  ASSERT_FALSE(f.ok());
  // "open b.py" stands twice because the injected error already carries it and the scan puts its
  // own in front.
  EXPECT_EQ(f.error().message(), "open b.py: open b.py: permission denied");

  fs->open_errors.clear();
  fs->readdir_errors["locked"] = base::Wrap(platform::ErrPermission, "readdir locked");
  auto w = internal::ScanFileSystem(base::Context(), "/root", fs, fail, DefaultSectionReaders());
  ASSERT_FALSE(w.ok());
  EXPECT_EQ(w.error().message(), "walk directory: readdir locked: permission denied");

  // The walk's own error is named as such once the pre-count has passed.
  fs->readdir_errors.clear();
  fs->readdir_errors["other"] = base::NewError("readdir other: input/output error");
  cont.Metrics.reset();
  // The "continue" policy does not cover every failure: a refused permission was turned into a
  // warning above, but an input/output error on a directory ends the run under the same policy.
  auto walk = internal::ScanFileSystem(base::Context(), "/root", fs, cont, DefaultSectionReaders());
  ASSERT_FALSE(walk.ok());
  EXPECT_EQ(walk.error().message(), "walk directory: readdir other: input/output error");

  // A directory whose path is longer than the system takes cannot be reached, as a closed one cannot: a "continue"
  // run records it as the walk's skip (its attribute file, unreachable alike, counts as absent), a "fail" run
  // ends with it.
  fs->readdir_errors["other"] = base::WrapWithText(platform::ErrNameTooLong, "open other: File name too long");
  fs->lstat_errors["other/.gitattributes"] =
      base::WrapWithText(platform::ErrNameTooLong, "lstat other/.gitattributes: file name too long");
  auto far = internal::ScanFileSystem(base::Context(), "/root", fs, cont, DefaultSectionReaders());
  ASSERT_TRUE(far.ok()) << far.error().message();
  EXPECT_EQ(Codes(*far), (std::vector<std::string>{"other walk_error"}));
  EXPECT_EQ(far->warnings[0].message, "open other: File name too long");
  auto far_fail = internal::ScanFileSystem(base::Context(), "/root", fs, fail, DefaultSectionReaders());
  ASSERT_FALSE(far_fail.ok());
  EXPECT_EQ(far_fail.error().message(), "walk directory: open other: File name too long");
  fs->lstat_errors.clear();

  // A directory that cannot be listed still has its attribute file looked up first, and that failure wins.
  fs->readdir_errors.clear();
  fs->readdir_errors["locked"] = base::Wrap(platform::ErrPermission, "readdir locked");
  fs->lstat_errors["locked/.gitattributes"] = base::NewError("lstat locked/.gitattributes: input/output error");
  auto attr = internal::ScanFileSystem(base::Context(), "/root", fs, cont, DefaultSectionReaders());
  ASSERT_FALSE(attr.ok());
  EXPECT_EQ(attr.error().message(),
            "walk directory: inspect locked/.gitattributes: lstat locked/.gitattributes: input/output error");
  // When lookup and listing are both refused by permission, a "continue" run gives one warning,
  // for the directory, and none for its attribute file.
  fs->lstat_errors["locked/.gitattributes"] = base::Wrap(platform::ErrPermission, "lstat locked/.gitattributes");
  auto skipped = internal::ScanFileSystem(base::Context(), "/root", fs, cont, DefaultSectionReaders());
  ASSERT_TRUE(skipped.ok()) << skipped.error().message();
  EXPECT_EQ(Codes(*skipped), (std::vector<std::string>{"locked permission_denied"}));
}

// Six countable entries in three directories: the link counts; directories, `.git` and excluded ones do not.
void WriteSixEntries(TempDir& dir) {
  dir.Write("a.py", "x = 1\n");
  dir.Write("e.py", "x = 2\n");
  dir.Symlink("a.py", "link");
  dir.Write("src/b.py", "x = 3\n");
  dir.Write("src/c.py", "x = 4\n");
  dir.Write("src/deep/d.py", "x = 5\n");
}

// A run that fails on files reports the one a single worker meets first, whatever the worker count: the files
// handed out before it are all analysed, and none after it counts.
TEST_F(ScanTest, FileFailureIsTheOneOneWorkerMeets) {
  for (int d = 0; d < 4; ++d) {
    for (int f = 0; f < 60; ++f) dir_.Write("d" + std::to_string(d) + "/f" + std::to_string(f) + ".py", "x = 1\n");
  }
  auto fs = std::make_shared<FaultFs>(*platform::NewOSFileSystem(dir_.path()));
  // The failing files lie in four directories, so with several workers one that was handed out
  // later can fail earlier in time than the one that has to be reported.
  for (const std::string path : {"d0/f45.py", "d1/f7.py", "d2/f30.py", "d3/f59.py"}) {
    fs->open_errors[path] = base::Wrap(platform::ErrPermission, "open " + path);
  }
  std::string first;
  for (const int workers : {1, 2, 8, 16}) {
    // A single worker gives the same answer each time, so one round is enough for it. The other
    // counts run ten times to give different interleavings a chance to show.
    for (int round = 0; round < (workers == 1 ? 1 : 10); ++round) {
      Options o;
      o.Workers = workers;
      auto r = internal::ScanFileSystem(base::Context(), "/root", fs, o, DefaultSectionReaders());
      ASSERT_FALSE(r.ok());
      // The first failing file depends on the order of the walk, so no path is written here: the
      // message of the run with one worker is the reference for the rest.
      if (first.empty()) first = r.error().message();
      EXPECT_EQ(r.error().message(), first) << workers << " workers";
    }
  }
  // Without this check the runs could all agree on some unrelated error and still pass.
  EXPECT_NE(first.find("open "), std::string::npos) << first;
}

// A structural client for which every file fails, but for the Go ones: it holds them back (outside the structure
// gate) until another file has failed, or for at most a few seconds, and then declines them as unsupported.
class FailingStructure : public StructureClient {
 public:
  // `hold` must be false for a run with one worker: nothing else could fail while that worker
  // waits, so it would only sit out the full five seconds.
  explicit FailingStructure(bool hold) : hold_(hold) {}
  base::Error CheckCapabilities(const base::Context&) override { return base::Error(); }
  bool Supports(std::string_view language) const override {
    if (language != "Go") return true;
    if (hold_) {
      std::unique_lock lock(mu_);
      // The condition is checked before waiting, so a failure that was counted earlier is not
      // missed, and the time limit keeps the test from hanging if none ever comes.
      failed_.wait_for(lock, std::chrono::seconds(5), [&] { return failures_ > 0; });
    }
    return false;
  }
  int64_t MaxFileBytes() const override { return 1 << 20; }
  bool FunctionMetricsEnabled() const override { return false; }
  bool HotspotsEnabled() const override { return false; }
  std::shared_ptr<const structure::FileRecord> Skipped(const std::string&, const std::string&, int64_t,
                                                       std::string_view) const override {
    return std::make_shared<structure::FileRecord>();
  }
  Outcome Analyze(const base::Context&, const std::string& path, const std::string&, std::string_view) override {
    {
      // The count changes under the same lock that the waiting `Supports` holds while it checks,
      // so a failure cannot slip in between its check and its sleep.
      std::lock_guard lock(mu_);
      ++failures_;
    }
    failed_.notify_all();
    return {std::make_shared<structure::FileRecord>(), base::NewError("worker failed on " + path)};
  }
  std::string_view RecoverableReason(const base::Error&) const override { return {}; }

 private:
  const bool hold_;
  mutable std::mutex mu_;
  mutable std::condition_variable failed_;
  int failures_ = 0;
};

// In Git mode, where the workers read each file's content as they come to it: a failure on a file handed out late
// does not stop the reads of the files handed out before it, which a single worker meets first. The first file
// handed out is held back until a later one has failed; the run still reports the second.
TEST_F(ScanTest, GitFileFailureIsTheOneOneWorkerMeets) {
  // Loose objects, handed out in path order: the Go file first.
  dir_.Write("a.go", "package a\n");
  // Starting at 1000 gives all the names the same length, so path order is also number order,
  // `b1000.py` to `b1199.py`. That makes `b1000.py` the second file handed out, right after
  // `a.go`, and the one whose failure has to be reported.
  for (int f = 0; f < 200; ++f) dir_.Write("b" + std::to_string(1000 + f) + ".py", "x = " + std::to_string(f) + "\n");
  // The name and address are given on the command line, so the commit does not depend on the Git
  // configuration of the machine.
  ASSERT_EQ(Sh(dir_.path(),
               "git init -q -b main . && git add -A && "
               "git -c user.name=t -c user.email=t@example.com commit -q -m fixture"),
            0);
  for (const int workers : {1, 2, 8, 16}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    Options o;
    o.Source = "git";
    o.Workers = workers;
    o.Structure = std::make_shared<FailingStructure>(workers > 1);
    auto r = Run(o);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), "structure b1000.py: worker failed on b1000.py");
  }
}

TEST_F(ScanTest, TreeSizeLimitInTheOneListing) {
  WriteSixEntries(dir_);
  dir_.Write(".git/HEAD", "x");
  dir_.Write("skip/f.py", "x = 6\n");
  auto fs = std::make_shared<FaultFs>(*platform::NewOSFileSystem(dir_.path()));
  // A file that fails a "fail" run, unless the tree is over the limit: the limit's report stands above it.
  fs->open_errors["a.py"] = base::Wrap(platform::ErrPermission, "open a.py");
  struct Case {
    int64_t limit;
    bool over;
  };
  // One over the limit, at it, one under it.
  for (const Case c : {Case{5, true}, Case{6, true}, Case{7, false}}) {
    // Both policies must give the same limit report: with limits of 5 and 6, the file that cannot
    // be opened does not show at all, not even in the "fail" run.
    for (const bool fail : {false, true}) {
      SCOPED_TRACE(std::to_string(c.limit) + (fail ? " fail" : " continue"));
      Options o;
      o.MaxTreeSize = c.limit;
      o.ExcludePaths = {{"skip", true}};
      o.ErrorPolicy = fail ? kPolicyFail : kPolicyContinue;
      o.Workers = 4;
      o.Metrics = MetricsOptions{};
      // The same file system serves all six runs, so the counts have to be cleared before each for
      // the check of one listing per directory to hold.
      fs->ForgetListings();
      auto r = internal::ScanFileSystem(base::Context(), "/root", fs, o, DefaultSectionReaders());
      // Each directory is listed once at most, and every directory the walk enters exactly once.
      for (const auto& [path, n] : fs->Listings()) EXPECT_EQ(n, 1) << path;
      if (c.over) {
        ASSERT_TRUE(r.ok()) << r.error().message();
        EXPECT_EQ(r->summary, profile::Summary{});
        // The message names the limit and not the size of the tree: with a limit of 5 it says "at
        // least 5", although there are six entries.
        EXPECT_EQ(r->warnings, (std::vector<profile::Warning>{{".", "tree_size_limit",
                                                               "directory has at least " + std::to_string(c.limit) +
                                                                   " entries; analysis omitted"}}));
        EXPECT_EQ(r->metrics->status, "skipped");
        continue;
      }
      using Listed = std::map<std::string, int>;
      // The full set is compared only for a tree under the limit, where the walk goes to its end.
      // `.git` and the excluded `skip` must be missing from it, which shows that they are not even
      // listed.
      EXPECT_EQ(fs->Listings(), (Listed{{".", 1}, {"src", 1}, {"src/deep", 1}}));
      if (fail) {
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().message(), "open a.py: open a.py: permission denied");
        continue;
      }
      ASSERT_TRUE(r.ok()) << r.error().message();
      EXPECT_EQ(r->summary.scanned_files, 6);
      EXPECT_EQ(Codes(*r), (std::vector<std::string>{"a.py file_read_error", "link non_regular_file"}));
      EXPECT_EQ(r->metrics->status, "complete");
    }
  }
}

TEST_F(ScanTest, TreeSizeLimitAlikeInGitAndDirectory) {
  WriteSixEntries(dir_);
  ASSERT_EQ(Sh(dir_.path(),
               "git init -q -b main . && git add -A && "
               "git -c user.name=t -c user.email=t@example.com commit -q -m fixture"),
            0);
  for (const int64_t limit : {5, 6, 7}) {
    for (const char* source : {"directory", "git"}) {
      SCOPED_TRACE(std::to_string(limit) + " " + source);
      Options o;
      o.Source = source;
      o.MaxTreeSize = limit;
      auto r = Run(o);
      ASSERT_TRUE(r.ok()) << r.error().message();
      const std::string n = std::to_string(limit);
      const std::string message = std::string(source) == "git"
                                      ? "Git tree has at least " + n + " entries; language analysis omitted"
                                      : "directory has at least " + n + " entries; analysis omitted";
      if (limit <= 6) {
        EXPECT_EQ(r->warnings, (std::vector<profile::Warning>{{".", "tree_size_limit", message}}));
        EXPECT_EQ(r->summary, profile::Summary{});
      } else {
        // A Git walk skips the link without a warning.
        EXPECT_EQ(Codes(*r).size(), std::string(source) == "git" ? 0u : 1u);
        // The link belongs to the six scanned entries in both modes, although only the directory
        // scan gives a warning for it.
        EXPECT_EQ(r->summary.scanned_files, 6);
      }
    }
  }
}

TEST_F(ScanTest, DirectoriesPastTheDepthLimit) {
  // As deep as a Git tree may go, and one directory more: the walk's stack stays bounded.
  std::string deep;
  std::filesystem::path at = dir_.path();
  // The loop runs once more than the depth limit, but `deep` grows only up to it. In the end
  // `deep` names the deepest directory that may be entered, and `at` is the one directory below
  // that.
  for (size_t i = 0; i <= kMaxGitTreeDepth; ++i) {
    at /= "d";
    std::filesystem::create_directory(at);  // one level a call: a deep create_directories fails here
    if (i < kMaxGitTreeDepth) deep += "d/";
  }
  dir_.Write("top.py", "x = 1\n");
  // The temporary stream is closed at the end of the statement, so the content is on disk before
  // the scan starts. This file lies in the last allowed directory and must be analysed, while the
  // next lies one level too deep and must not be seen.
  std::ofstream(at.parent_path() / "last.py") << "y = 2\n";
  std::ofstream(at / "below.py") << "z = 3\n";
  Options cont;
  cont.ErrorPolicy = profile::ErrorPolicy::kContinue;
  auto r = Run(cont);
  ASSERT_TRUE(r.ok()) << r.error().message();
  // The omitted directory counts as one scanned and skipped entry, next to the two analysed files
  // `top.py` and `last.py`. The file inside it is not counted.
  EXPECT_EQ(r->summary.scanned_files, 3);
  EXPECT_EQ(r->summary.analyzed_files, 2);
  EXPECT_EQ(r->summary.skipped_files, 1);
  ASSERT_EQ(r->warnings.size(), 1u);
  EXPECT_EQ(r->warnings[0],
            (profile::Warning{deep + "d", "tree_depth_limit", "maximum tree depth exceeded; directory omitted"}));
  auto f = Run(Options{});
  ASSERT_FALSE(f.ok());
  EXPECT_EQ(f.error().message(), "walk directory: maximum tree depth exceeded");
}

TEST_F(ScanTest, FileGrownDuringTheScan) {
  dir_.Write("grown.py", std::string(50, '#') + "\n");
  dir_.Write("same.py", "x = 1\n");
  auto fs = std::make_shared<FaultFs>(*platform::NewOSFileSystem(dir_.path()));
  // The file really has 51 bytes. Reported as 10, it passes the walk's comparison with the limit
  // of 20, so only the bounded read can notice that it is too large.
  fs->walked_sizes["grown.py"] = 10;
  Options o;
  o.MaxFileBytes = 20;
  auto r = internal::ScanFileSystem(base::Context(), "/root", fs, o, DefaultSectionReaders());
  ASSERT_TRUE(r.ok()) << r.error().message();
  // Neither the 10 reported bytes nor the 51 real ones count for the skipped file: the 6 bytes are
  // those of `same.py`.
  EXPECT_EQ(r->summary, (profile::Summary{2, 1, 1, 6}));
  ASSERT_EQ(r->warnings.size(), 1u);
  EXPECT_EQ(r->warnings[0], (profile::Warning{"grown.py", "file_too_large", "file exceeds 20 byte limit"}));
}

TEST_F(ScanTest, TargetedAndExclusiveRunsReadNoContent) {
  WriteMixedTree(dir_);
  struct Case {
    const char* name;
    void (*set)(Options&);
  };
  const Case cases[] = {
      {"availability only",
       [](Options& o) {
         o.Sections.Add(SectionId::kAvailability);
         o.Exclusive = Only::kAvailability;
       }},
      {"formats only",
       [](Options& o) {
         o.Sections.Add(SectionId::kFormats);
         o.Exclusive = Only::kFormats;
       }},
      {"discovery only",
       [](Options& o) {
         o.Sections.Add(SectionId::kDiscovery);
         o.Exclusive = Only::kDiscovery;
       }},
      {"declarations only",
       [](Options& o) {
         o.Sections.Add(SectionId::kDeclarations);
         o.Exclusive = Only::kDeclarations;
       }},
  };
  for (const Case& c : cases) {
    // New counters for each case, so that a read made by one of them cannot be blamed on the next.
    RunCounters counters;
    Options o;
    c.set(o);
    o.RunCounters = &counters;
    auto r = Run(o);
    ASSERT_TRUE(r.ok()) << c.name << ": " << r.error().message();
    EXPECT_EQ(counters.FilesContentRead.load(), 0) << c.name;
    // Every entry is still scanned. As no content is read, all 88 count as skipped and no language
    // is found.
    EXPECT_EQ(r->summary.scanned_files, 88) << c.name;
    EXPECT_EQ(r->summary.skipped_files, 88) << c.name;
    EXPECT_TRUE(r->languages.empty()) << c.name;
  }
}

TEST_F(ScanTest, GitAndDirectoryAgreeOnLanguages) {
  WriteMixedTree(dir_);
  std::filesystem::remove(dir_ / "readme-link");  // links are entries of a different kind in the two sources
  ASSERT_EQ(Sh(dir_.path(),
               "git init -q -b main . && git add -A && "
               "git -c user.name=t -c user.email=t@example.com commit -q -m fixture"),
            0);
  Options git;
  git.Source = "git";
  git.IncludeFiles = true;
  auto from_git = Run(git);
  ASSERT_TRUE(from_git.ok()) << from_git.error().message();
  // A copy of the first options, so that the source is the only difference between the two runs.
  // The second scan goes over the same directory, now with a `.git` in it, which must not change
  // its numbers.
  Options directory = git;
  directory.Source = "directory";
  auto from_directory = Run(directory);
  ASSERT_TRUE(from_directory.ok()) << from_directory.error().message();
  // Comparing the written text covers each field of the rows and their order in one step.
  json::Writer a(json::Style::kCompact), b(json::Style::kCompact);
  a.Write(from_git->languages);
  b.Write(from_directory->languages);
  EXPECT_EQ(*a.Text(), *b.Text());
  EXPECT_EQ(from_git->summary, from_directory->summary);
}

TEST_F(ScanTest, RunCountersSeeEveryRead) {
  WriteMixedTree(dir_);
  // The options hold only a pointer to the counters, so these have to live until the scan has
  // returned. Each run gets its own set, or the second total would include the first.
  RunCounters one, many;
  Options o;
  o.Workers = 1;
  o.RunCounters = &one;
  ASSERT_TRUE(Run(o).ok());
  o.Workers = 16;
  o.RunCounters = &many;
  ASSERT_TRUE(Run(o).ok());
  // Equal totals would prove nothing if both were zero, so the first run must have read something.
  EXPECT_GT(one.FilesContentRead.load(), 0);
  EXPECT_EQ(one.FilesContentRead.load(), many.FilesContentRead.load());
  EXPECT_EQ(one.BytesRequested.load(), many.BytesRequested.load());
}

}  // namespace
}  // namespace tovrik::scanner
