/*
 * Tests the hotspot aggregate and the structure report without running a worker or a scan. Helpers
 * build records in the shape of a validated reply, and the tests feed them straight to Add,
 * addStructure and addFunctions. The cases cover cohorts and statuses, evidence order and
 * retention, refusal of malformed records, and counters at 2^64 - 1. Reports are closed only where
 * the test looks at the final status or row order.
 */
#include "structure/section.h"

#include <string>

#include "base/hash.h"
#include "gtest/gtest.h"
#include "json/writer.h"
#include "scanner/job.h"
#include "structure/hotspot_report.h"

namespace tovrik::structure {
namespace {

// The histogram, min and max are computed from top, so top must hold the whole population if they
// are to agree with count.
HotspotMetric Metric(const char* name, std::vector<HotspotEntry> top, uint64_t count) {
  HotspotMetric m;
  m.metric = name;
  m.count = count;
  m.histogram.assign(kHistogramBuckets, 0);
  for (const HotspotEntry& e : top) {
    // A value of 3 has bit length 2 and raises bucket 2.
    ++m.histogram[BucketOf(e.value)];
    if (!m.min || *m.min > e.value) m.min = e.value;
    if (!m.max || *m.max < e.value) m.max = e.value;
  }
  m.top = std::move(top);
  return m;
}

// A client-validated file of `language` whose spaces have the given cyclomatic values (one line each).
FileRecord File(const std::string& path, const std::vector<uint64_t>& values, bool syntax_errors = false,
                uint64_t invalid = 0, const std::string& language = "Go") {
  FileRecord f;
  f.path = path;
  f.language = language;
  f.status = syntax_errors ? "partial" : "complete";
  f.parse_count = 1;
  f.syntax_errors = syntax_errors;
  f.source_sha256 = "digest";
  f.provenance = Provenance{"tarnline@2.2.0", "0.26.12", "tree-sitter-go@0.25.0"};
  FileHotspots h;
  h.provider = "tarnline@2.2.0";
  h.rule = "function-population";
  h.rule_version = "1.0.0";
  h.syntax_errors = syntax_errors;
  // Spaces with invalid spans count in the total but not in the metrics: no values and an invalid
  // count of 2 give a total of 2 and metric counts of 0.
  h.total_spaces = values.size() + invalid;
  h.invalid_span_spaces = invalid;
  std::vector<HotspotEntry> cyc, span;
  for (size_t i = 0; i < values.size(); ++i) {
    cyc.push_back({i + 1, std::nullopt, "unavailable", i + 1, i + 1, values[i]});
    // Start and end line are both i + 1, so the span is one line whatever the cyclomatic value.
    span.push_back({i + 1, std::nullopt, "unavailable", i + 1, i + 1, 1});
  }
  // The tests rely on this order: metrics[0] is cyclomatic_sum and metrics[1] is span_lines.
  h.metrics = {Metric("cyclomatic_sum", cyc, values.size()), Metric("span_lines", span, values.size())};
  f.hotspots = std::move(h);
  return f;
}

TEST(HotspotReportTest, GroupsCohortsAndStatus) {
  HotspotReport r = NewHotspotReport();
  ASSERT_FALSE(r.Add(File("b.go", {3}, true)));
  ASSERT_FALSE(r.Add(File("a.go", {2})));
  ASSERT_FALSE(r.Add(File("c.go", {}, false, 2)));
  r.Finish("complete", {{"outside_scope", 1}});
  // Three files make two groups, because a.go and c.go have no syntax errors and b.go has. The
  // clean group comes first although b.go was added first.
  ASSERT_EQ(r.groups.size(), 2u);
  EXPECT_EQ(r.groups[0].syntax_cohort, "clean");
  EXPECT_EQ(r.groups[1].syntax_cohort, "recovered");
  EXPECT_EQ(r.recovered_files, 1u);
  EXPECT_EQ(r.invalid_span_spaces, 2u);
  EXPECT_EQ(r.status, "partial");
  // File coverage keeps the complete status given to Finish, while the aggregate's own status is
  // partial.
  EXPECT_EQ(r.file_coverage_status, "complete");
  EXPECT_EQ(r.omissions.at("outside_scope"), 1);
  // Only invalid spans: counters move, buckets and evidence do not.
  HotspotReport empty = NewHotspotReport();
  ASSERT_FALSE(empty.Add(File("c.go", {}, false, 2)));
  empty.Finish("complete", {});
  EXPECT_FALSE(empty.groups[0].metrics[0].min);
  EXPECT_TRUE(empty.groups[0].metrics[0].top.empty());
  // Invalid spans alone are enough to make the aggregate partial.
  EXPECT_EQ(empty.status, "partial");
  HotspotReport skipped = NewHotspotReport();
  ASSERT_FALSE(skipped.Add(File("b.go", {3}, true)));
  skipped.Finish("skipped", {});
  // A skipped status given to Finish stands, even though the report holds a recovered file.
  EXPECT_EQ(skipped.status, "skipped");
  HotspotReport clean = NewHotspotReport();
  ASSERT_FALSE(clean.Add(File("a.go", {1})));
  clean.Finish("complete", {});
  EXPECT_EQ(clean.status, "complete");
}

TEST(HotspotReportTest, EvidenceOrderAndRetention) {
  HotspotReport r = NewHotspotReport();
  ASSERT_FALSE(r.Add(File("b.go", {5, 5, 1, 1, 1, 1})));
  ASSERT_FALSE(r.Add(File("a.go", {5, 1, 1, 1, 1, 1})));
  // Twelve spaces compete for ten places. The three fives come first by path and index, then
  // a.go's five ones, then b.go:3 and b.go:4. The reference is read again after the third Add,
  // which joins this same group.
  const auto& top = r.groups[0].metrics[0].top;
  ASSERT_EQ(top.size(), 10u);
  EXPECT_EQ(top[0].path + ":" + std::to_string(top[0].entry.index), "a.go:1");
  EXPECT_EQ(top[1].path + ":" + std::to_string(top[1].entry.index), "b.go:1");
  EXPECT_EQ(top[2].path + ":" + std::to_string(top[2].entry.index), "b.go:2");
  EXPECT_EQ(top[3].path + ":" + std::to_string(top[3].entry.index), "a.go:2");
  EXPECT_EQ(top[9].path + ":" + std::to_string(top[9].entry.index), "b.go:4");  // the eleventh-best is dropped
  ASSERT_FALSE(r.Add(File("c.go", {2})));                                       // a better entry displaces the tenth
  EXPECT_EQ(top[3].path, "c.go");
  // The 2 from c.go enters at position 3, ahead of the ones, so b.go:4 drops out and b.go:3 moves
  // from position 8 to 9.
  EXPECT_EQ(top[9].path + ":" + std::to_string(top[9].entry.index), "b.go:3");
}

TEST(HotspotReportTest, WithheldPaths) {
  // A path is withheld for a tab or for its length: 1024 bytes are still shown, 1025 are not.
  for (const auto& [path, shown] : std::vector<std::pair<std::string, bool>>{{"a\tb.go", false},
                                                                             {std::string(1024, 'p'), true},
                                                                             {std::string(1025, 'p'), false}}) {
    HotspotReport r = NewHotspotReport();
    ASSERT_FALSE(r.Add(File(path, {1})));
    const HotspotEvidence& e = r.groups[0].metrics[0].top[0];
    EXPECT_EQ(e.path_status, shown ? "present" : "omitted");
    EXPECT_EQ(e.path.empty(), !shown);
    // The full path remains available for sorting, and the digest is taken from it, so a withheld
    // path still has a fixed place and identity.
    EXPECT_EQ(e.sort_path, path);
    EXPECT_EQ(e.path_sha256, base::Hex(base::Sha256Sum(path)));
  }
}

TEST(HotspotReportTest, RefusesUnvalidatedFiles) {
  FileRecord no_provenance = File("a.go", {1});
  no_provenance.provenance.reset();
  FileRecord short_histogram = File("a.go", {1});
  // Leaves 64 buckets instead of kHistogramBuckets.
  short_histogram.hotspots->metrics[0].histogram.pop_back();
  FileRecord incomplete = File("a.go", {1});
  // The only span value is 1, which lies in bucket 1, so clearing that bucket leaves a sum of 0
  // against a count of 1.
  incomplete.hotspots->metrics[1].histogram[1] = 0;
  FileRecord malformed = File("a.go", {1});
  // Bucket 0 is for the value 0, yet the only span value is 1; the buckets now sum to 6 against a
  // count of 1.
  malformed.hotspots->metrics[1].histogram[0] = 5;
  const std::pair<FileRecord, const char*> cases[] = {
      {no_provenance, "structure hotspot aggregate requires a client-validated file"},
      {short_histogram, "structure hotspot aggregate received malformed metrics"},
      {incomplete, "structure hotspot aggregate received incomplete histogram"},
      {malformed, "structure hotspot aggregate received malformed histogram"},
  };
  for (const auto& [file, message] : cases) {
    // Each case gets a fresh report, so no earlier refusal can influence the message.
    HotspotReport r = NewHotspotReport();
    EXPECT_EQ(r.Add(file).message(), message);
  }
  HotspotReport r = NewHotspotReport();
  // With the total already at its maximum, the single space of a.go is one too many.
  r.total_spaces = ~0ull;
  EXPECT_EQ(r.Add(File("a.go", {1})).message(), "structure hotspot counter overflow");
}

// A null record stands for a file without structural data and leads addStructure to its fallback.
scanner::result Result(const std::string& path, std::shared_ptr<const FileRecord> record) {
  scanner::result r;
  r.path = path;
  r.structural = std::move(record);
  return r;
}

// Sets neither hotspots nor functions, so only the file counters, observations and rows are
// exercised.
FileRecord Analysed(const std::string& path, std::map<std::string, uint64_t> observations, bool partial = false) {
  FileRecord f;
  f.path = path;
  f.language = "Go";
  f.status = partial ? "partial" : "complete";
  f.parse_count = 1;
  f.observations = std::move(observations);
  return f;
}

TEST(StructureReportTest, CountsStatusAndRows) {
  scanner::CollectorSetup setup;
  scanner::Options options;
  options.StructureFiles = true;
  // The options have no worker client, so newStructureReport leaves hotspots and functions unset
  // and turns on only the rows.
  setup.options = &options;
  auto report = newStructureReport(setup);
  ASSERT_FALSE(addStructure(*report, Result("b.go", std::make_shared<FileRecord>(Analysed("b.go", {{"n", 2}})))));
  ASSERT_FALSE(addStructure(*report, Result("a.go", std::make_shared<FileRecord>(Analysed("a.go", {{"n", 3}})))));
  // With no record, omission or warning, this file falls to the default reason, outside_scope.
  scanner::result vendored = Result("v.go", nullptr);
  ASSERT_FALSE(addStructure(*report, vendored));
  scanner::result unread = Result("u.go", nullptr);
  unread.omission = "file_read_error";
  ASSERT_FALSE(addStructure(*report, unread));
  scanner::result large = Result("l.go", nullptr);
  // Here the reason comes from the warning, as omission is left empty.
  large.warnings.push_back({"l.go", "file_too_large", "too large"});
  ASSERT_FALSE(addStructure(*report, large));
  finishStructure(*report);
  EXPECT_EQ(report->analyzed_files, 2);
  EXPECT_EQ(report->observations.at("n"), 5u);
  EXPECT_EQ(report->observation_files.at("n"), 2);
  EXPECT_EQ(report->omissions,
            (std::map<std::string, int64_t>{{"file_read_error", 1}, {"file_too_large", 1}, {"outside_scope", 1}}));
  // The read error and the oversized file make the report partial; the file outside the scope
  // would not.
  EXPECT_EQ(report->status, "partial");
  // The three skipped files have rows as well, and sorting puts a.go first although it was added
  // second.
  ASSERT_EQ(report->files->size(), 5u);
  EXPECT_EQ((*report->files)[0].path, "a.go");

  // Everything outside the scope: nothing analysed, "skipped".
  auto none = newStructureReport(setup);
  ASSERT_FALSE(addStructure(*none, vendored));
  finishStructure(*none);
  EXPECT_EQ(none->status, "skipped");

  // Observation totals that would pass 2^64 - 1 fail the run instead of wrapping.
  auto big = newStructureReport(setup);
  // A total of exactly 2^64 - 1 is accepted; the next file's count of 1 exceeds the remaining 0
  // and is refused.
  ASSERT_FALSE(addStructure(*big, Result("a.go", std::make_shared<FileRecord>(Analysed("a.go", {{"n", ~0ull}})))));
  EXPECT_EQ(addStructure(*big, Result("b.go", std::make_shared<FileRecord>(Analysed("b.go", {{"n", 1}})))).message(),
            "structure observation counter overflow for \"n\"");
}

TEST(StructureReportTest, FunctionEntriesKeepTheSmallestPathsAndIndexes) {
  FunctionReport report;
  // 2,000 spaces over 20 files, fed in reverse path order; each file also omitted 3 itself.
  for (int file = 19; file >= 0; --file) {
    FileRecord r;
    // The leading zero makes bytewise path order agree with the file numbers, which the expected
    // entries below depend on.
    r.path = "f" + std::string(file < 10 ? "0" : "") + std::to_string(file) + ".go";
    r.language = "Go";
    FunctionSpaces s;
    s.status = "partial";
    // 100 entries kept plus 3 omitted by the file itself.
    s.total_spaces = 103;
    s.omitted_spaces = 3;
    for (uint64_t i = 1; i <= 100; ++i) s.entries.push_back(FunctionEntry{i, std::nullopt, "unavailable", 1, 1, {}});
    r.functions = std::move(s);
    ASSERT_FALSE(addFunctions(report, r));
  }
  ASSERT_EQ(report.entries.size(), 1024u);
  EXPECT_EQ(report.entries.front().path, "f00.go");
  EXPECT_EQ(report.entries.back().path, "f10.go");
  // The limit of 1024 takes all 100 entries of f00 to f09 and the first 24 of f10.
  EXPECT_EQ(report.entries.back().entry.index, 24u);
  // 2,000 entries offered less 1,024 kept.
  EXPECT_EQ(report.report_omitted_spaces, 976u);
  EXPECT_EQ(report.per_file_omitted_spaces, 60u);
  // 976 dropped by the report plus 3 from each of 20 files.
  EXPECT_EQ(report.omitted_spaces, 1036u);
  EXPECT_EQ(report.partial_files, 20);
  FileRecord huge;
  huge.path = "h.go";
  huge.functions = FunctionSpaces();
  // The report already counts 20 times 103, or 2,060 spaces, so this total cannot be added.
  huge.functions->total_spaces = ~0ull;
  EXPECT_EQ(addFunctions(report, huge).message(), "structure function-space counter overflow for \"h.go\"");
}

}  // namespace
}  // namespace tovrik::structure
