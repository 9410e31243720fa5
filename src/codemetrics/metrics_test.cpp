/*
 * Checks how options are normalised, what an empty section holds, and how the accumulator sums
 * rows, orders its lists and lowers the status. Rows are built by hand on top of
 * `NewFileMetricsRow`, so nothing here reads or counts a file. The accumulator tests follow one
 * path: make a report, give its address to an accumulator, add results, call `finish`, then read
 * the lists. The status is different: `add` updates it at once, so it can be read between two
 * results.
 */
#include "codemetrics/metrics.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/path.h"

namespace tovrik::codemetrics {
namespace {

TEST(MetricsOptions, NormalisesAndRefuses) {
  struct Case {
    std::string scope;
    std::int64_t max;
    std::string want_scope;
    std::int64_t want_max;
    std::string error;
  };
  // The limits are tried on both sides: 268435456 passes and 268435457 fails, 1 passes and -1
  // fails. Zero is not an error but selects 16777216. Scope words are compared with their case, so
  // "Source" is refused.
  const Case cases[] = {
      {"", 0, "source", 16777216, ""},
      {"text", 268435456, "text", 268435456, ""},
      {"source", 1, "source", 1, ""},
      {"text", 268435457, "", 0, "metrics max file bytes must be between 1 and 268435456"},
      {"source", -1, "", 0, "metrics max file bytes must be between 1 and 268435456"},
      {"Source", 0, "", 0, "metrics scope must be source or text"},
      {"all", 5, "", 0, "metrics scope must be source or text"},
  };
  for (const Case& c : cases) {
    auto got = normalizeMetricsOptions(MetricsOptions{c.scope, c.max, true});
    if (!c.error.empty()) {
      ASSERT_FALSE(got.ok()) << c.scope << " " << c.max;
      EXPECT_EQ(got.error().message(), c.error);
      // A failed result holds no options, so the value checks below must not run for it.
      continue;
    }
    ASSERT_TRUE(got.ok()) << got.error().message();
    EXPECT_EQ(got->Scope, c.want_scope);
    EXPECT_EQ(got->MaxFileBytes, c.want_max);
    EXPECT_TRUE(got->IncludeFiles);
  }
}

// The second argument alone decides the source: `std::nullopt` gives "directory" with an empty
// tree, a tree id gives "git" and keeps the id.
TEST(MetricsReport, StartsEmpty) {
  MetricsReport dir = newMetricsReport(MetricsOptions{"source", 100, false}, std::nullopt);
  EXPECT_EQ(dir.engine, "ucx");
  EXPECT_EQ(dir.engine_version, "4.1.0");
  EXPECT_EQ(dir.status, "complete");
  EXPECT_EQ(dir.scope, "source");
  EXPECT_EQ(dir.max_file_bytes, 100);
  EXPECT_EQ(dir.source, "directory");
  EXPECT_EQ(dir.tree, "");
  EXPECT_EQ(dir.totals, Counts());
  EXPECT_FALSE(dir.files.has_value());

  const std::string tree = "4b825dc642cb6eb9a060e54bf8d69288fbee4904";
  MetricsReport git = newMetricsReport(MetricsOptions{"text", 100, true}, tree);
  EXPECT_EQ(git.source, "git");
  EXPECT_EQ(git.tree, tree);
  // The list is present but empty, which differs from the absent list above: presence records that
  // files were asked for, not that some were found.
  ASSERT_TRUE(git.files.has_value());
  EXPECT_TRUE(git.files->empty());
}

// Makes a row whose counts follow from `lines`, with one comment line, no blank line and the rest
// code. For example, 4 lines give 40 bytes, 3 code, 1 comment and complexity 2. `lines` must be at
// least 1, or the code count would go negative.
FileMetrics Counted(std::string path, std::string language, std::string grammar, std::int64_t lines) {
  FileMetrics row = NewFileMetricsRow(path);
  row.language = std::move(language);
  row.grammar = std::move(grammar);
  row.status = "counted";
  // A fresh row starts with reason "outside_scope", and a counted row has none.
  row.reason.clear();
  row.counts = Counts{1, 10 * lines, lines, lines - 1, 1, 0, 2};
  return row;
}

// Only the reason changes: the fresh row already has status "skipped" and no counts.
FileMetrics Skipped(std::string path, std::string reason) {
  FileMetrics row = NewFileMetricsRow(path);
  row.reason = std::move(reason);
  return row;
}

TEST(MetricsAccumulator, SumsByLanguageAndDirectory) {
  MetricsReport report = newMetricsReport(MetricsOptions{"source", 100, true}, std::nullopt);
  metricsAccumulator acc(&report);
  const std::vector<FileMetrics> rows = {
      Counted("z.py", "Python", "Python", 5),
      Counted("a/b/y.c", "C", "C", 3),
      Counted("a/x.c", "C", "C", 4),
      Counted("a/w.tsx", "TSX", "TypeScript", 2),
      Counted("a/v.ts", "TypeScript", "TypeScript", 7),
      Skipped("docs/readme.md", "outside_scope"),
      Skipped("img.png", "binary"),
  };
  // The result borrows the path and the row, so `rows` has to stay in place while `add` runs.
  for (const FileMetrics& row : rows) acc.add(MetricsResult{row.path, {}, &row, ""});
  acc.add(MetricsResult{"link", {}, nullptr, ""});  // no row, no omission: a link or special file
  acc.add(MetricsResult{"", {}, nullptr, ""});      // warnings only: nothing
  acc.finish();

  // Files out of scope, binary files and links leave the section complete.
  EXPECT_EQ(report.status, "complete");
  // Lines are 5 + 3 + 4 + 2 + 7 = 21, so bytes are 210. One comment line in each of the five files
  // leaves 16 code lines, and complexity is 5 times 2.
  EXPECT_EQ(report.totals, (Counts{5, 210, 21, 16, 5, 0, 10}));
  std::vector<std::string> languages;
  for (const auto& l : report.languages) languages.push_back(l.language + "/" + l.grammar);
  EXPECT_EQ(languages, (std::vector<std::string>{"C/C", "Python/Python", "TSX/TypeScript", "TypeScript/TypeScript"}));
  EXPECT_EQ(report.languages[0].counts, (Counts{2, 70, 7, 5, 2, 0, 4}));
  std::vector<std::string> dirs;
  for (const auto& d : report.directories) dirs.push_back(d.path + ":" + std::to_string(d.counts.files));
  EXPECT_EQ(dirs, (std::vector<std::string>{".:1", "a:3", "a/b:1"}));  // a/b is not also credited to a
  // Two reasons come from rows. The third, "non_regular_file", is supplied by the accumulator for
  // the result that had neither row nor omission.
  ASSERT_EQ(report.skipped.size(), 3u);
  EXPECT_EQ(report.skipped[0].reason, "binary");
  EXPECT_EQ(report.skipped[1].reason, "non_regular_file");
  EXPECT_EQ(report.skipped[2].reason, "outside_scope");
  EXPECT_EQ(report.skipped[2].files, 1);
  ASSERT_TRUE(report.files.has_value());
  std::vector<std::string> paths;
  for (const auto& f : *report.files) paths.push_back(f.path);
  // Seven rows went in and eight come out: "link" gets a row of its own, while the result with an
  // empty path adds none. Byte order puts "a/b/y.c" before "a/v.ts".
  EXPECT_EQ(paths, (std::vector<std::string>{"a/b/y.c", "a/v.ts", "a/w.tsx", "a/x.c", "docs/readme.md", "img.png",
                                             "link", "z.py"}));
  EXPECT_EQ((*report.files)[6].reason, "non_regular_file");
  EXPECT_FALSE((*report.files)[6].counts.has_value());
}

// The expected directories come from `base::path::Dir` rather than from literals, so the
// accumulator must agree with that function on dots, hidden names and `..` segments.
TEST(MetricsAccumulator, DirectoryRowsAreThePathsDirectories) {
  MetricsReport report = newMetricsReport(MetricsOptions{"source", 100, false}, std::nullopt);
  metricsAccumulator acc(&report);
  const std::vector<std::string> paths = {"top.c",     ".hidden.c", ".git-like/x.c", "a/.b/c.c", "a/b./c.c",
                                          "a/b/c/d.c", "a..b/x.c",  "a/b/../x.c",    "./x.c"};
  std::vector<FileMetrics> rows;
  // The vector is filled before the next loop takes addresses of its elements, since growing it
  // could move them.
  for (const std::string& p : paths) rows.push_back(Counted(p, "C", "C", 1));
  std::map<std::string, std::int64_t> want;
  for (const FileMetrics& row : rows) {
    acc.add(MetricsResult{row.path, {}, &row, ""});
    ++want[base::path::Dir(row.path)];
  }
  acc.finish();
  std::map<std::string, std::int64_t> got;
  for (const auto& d : report.directories) got[d.path] = d.counts.files;
  EXPECT_EQ(got, want);
}

// The steps share one accumulator, so each expected status depends on the steps before it.
// "input_changed" comes after the tree size limit and must not lift the status from "skipped" back
// to "partial".
TEST(MetricsAccumulator, MovesStatusFromCompleteToPartialToSkipped) {
  struct Step {
    std::string path;
    std::string reason;    // "" with no omission: counted row
    std::string omission;  // used when the result has no row
    bool tree_size_warning;
    std::string want_status;
  };
  const std::vector<Step> steps = {
      {"a.c", "", "", false, "complete"},
      {"b.bin", "binary", "", false, "complete"},
      {"c.xyz", "unsupported_language", "", false, "partial"},
      {"d", "", "missing_git_object", false, "partial"},
      {"", "", "", true, "skipped"},
      {"e.c", "input_changed", "", false, "skipped"},
  };
  MetricsReport report = newMetricsReport(MetricsOptions{"source", 100, false}, std::nullopt);
  metricsAccumulator acc(&report);
  for (const Step& s : steps) {
    std::vector<std::string_view> warnings;
    if (s.tree_size_warning) warnings.push_back("tree_size_limit");
    // The step with an empty path also passes a row, but the empty path marks its result as
    // warnings only.
    FileMetrics row = s.reason.empty() ? Counted(s.path, "C", "C", 1) : Skipped(s.path, s.reason);
    const bool no_row = !s.omission.empty();
    acc.add(MetricsResult{s.path, warnings, no_row ? nullptr : &row, s.omission});
    EXPECT_EQ(report.status, s.want_status) << s.path;
  }
  acc.finish();
  std::vector<std::string> skips;
  for (const auto& k : report.skipped) {
    // A marker row has no file count, so it appears as the bare reason without "=".
    skips.push_back(k.reason + (k.files ? "=" + std::to_string(*k.files) : ""));
  }
  // The omission code of a result without a row becomes a skip reason under its own name.
  EXPECT_EQ(skips, (std::vector<std::string>{"binary=1", "input_changed=1", "missing_git_object=1", "tree_size_limit",
                                             "unsupported_language=1"}));
}

// A single result that carries only a warning is enough to turn the whole section to "skipped",
// with no language or directory row made.
TEST(MetricsAccumulator, ReportsATreeSizeLimitAlone) {
  MetricsReport report = newMetricsReport(MetricsOptions{"source", 100, false}, std::string(40, 'a'));
  metricsAccumulator acc(&report);
  const std::string_view warnings[] = {"tree_size_limit"};
  acc.add(MetricsResult{"", warnings, nullptr, ""});
  acc.finish();
  EXPECT_EQ(report.status, "skipped");
  EXPECT_EQ(report.totals, Counts());
  EXPECT_TRUE(report.languages.empty());
  EXPECT_TRUE(report.directories.empty());
  ASSERT_EQ(report.skipped.size(), 1u);
  EXPECT_EQ(report.skipped[0].reason, "tree_size_limit");
  EXPECT_FALSE(report.skipped[0].files.has_value());
}

}  // namespace
}  // namespace tovrik::codemetrics
