/*
 * Checks that the run-wide limits hold until their restore action is called, and that run
 * statistics are gathered, rendered and written as expected. The first test changes process-wide
 * state, so it restores after each stage and expects to start with no explicit processor or memory
 * limit. The statistics tests go from recorder, report and counters to a StatsDoc, from there to
 * JSON text, and last to a file.
 */
#include <gtest/gtest.h>

#include "maprun/runtime_limits.h"
#include "maprun/stats.h"
#include "platform/runtime.h"
#include "platform/system.h"
#include "testsupport/test_support.h"
#include "treehash/digest.h"

namespace tovrik::maprun {
namespace {

TEST(ApplyMapRuntimeSettings, ScopedToTheRunAndRestored) {
  const int natural = platform::ProcessorLimit();
  ResolvedMapSettings s;
  s.CPULimit = 3;
  s.MemoryLimit = 64 << 20;
  {
    auto restore = ApplyMapRuntimeSettings(s);
    // The automatic worker counts read the setting.
    EXPECT_EQ(platform::ProcessorLimit(), 3);
    EXPECT_EQ(treehash::DefaultWorkers(), 3);
    EXPECT_EQ(platform::SoftMemoryLimit(), 64 << 20);
    ResolvedMapSettings inherit;  // 0 and 0: nothing changes, nothing is restored
    auto inner = ApplyMapRuntimeSettings(inherit);
    EXPECT_EQ(platform::ProcessorLimit(), 3);
    // The inner action holds two empty optionals, so calling it must leave the outer limit of 3 in
    // place.
    inner();
    EXPECT_EQ(platform::ProcessorLimit(), 3);
    restore();
  }
  EXPECT_EQ(platform::ProcessorLimit(), natural);
  // With no explicit count set this reads 0, while ProcessorLimit above falls back to the natural
  // count.
  EXPECT_EQ(platform::ProcessorsUsed(), 0);
  EXPECT_EQ(platform::SoftMemoryLimit(), 0);
  s.CPULimit = 40;
  auto restore = ApplyMapRuntimeSettings(s);
  EXPECT_EQ(treehash::DefaultWorkers(), 16) << "the digest's automatic count stays at most 16";
  restore();
}

TEST(RunStats, DocumentFromReportCountersAndRecorder) {
  StatsRecorder recorder;
  // Holds 1000 strings of 1000 bytes, at least 1,000,000 bytes of live heap, until BuildStatsDoc
  // has run; the peak-heap check below depends on it.
  std::vector<std::string> keep(1000, std::string(1000, 'x'));
  recorder.EndScan();
  recorder.EndBuild();
  profile::Report report;
  report.summary.scanned_files = 7;
  // Two file_too_large warnings must give limit_file_bytes 2 and one tree_size_limit must give
  // limit_tree_size 1; read_error counts towards neither.
  report.warnings = {{"a", "file_too_large", "m"},
                     {"b", "tree_size_limit", "m"},
                     {"c", "file_too_large", "m"},
                     {"d", "read_error", "m"}};
  scanner::RunCounters counters;
  counters.FilesContentRead = 5;
  counters.BytesRequested = 1234;
  StatsDoc doc = BuildStatsDoc("map", "directory", report, &counters, recorder);
  EXPECT_EQ(doc.files_enumerated, 7);
  EXPECT_EQ(doc.files_content_read, 5);
  EXPECT_EQ(doc.bytes_requested, 1234);
  EXPECT_EQ(doc.limit_file_bytes, 2);
  EXPECT_EQ(doc.limit_tree_size, 1);
  // Real timings differ from run to run, so only their order and sign are checked.
  EXPECT_GE(doc.wall_time_ns, doc.scan_ns);
  EXPECT_GE(doc.scan_ns, 0);
  EXPECT_GE(doc.build_ns, 0);
  EXPECT_GE(doc.peak_heap_inuse_bytes, 1000u * 1000u);
  EXPECT_EQ(doc.gc_count, 0u);

  // Overwrites the measured values with constants, since the exact text comparison below needs the
  // same numbers on every run.
  doc.wall_time_ns = 30;
  doc.scan_ns = 10;
  doc.build_ns = 20;
  doc.peak_heap_inuse_bytes = 4096;
  EXPECT_EQ(StatsJSON(doc),
            "{\n"
            "  \"schema_version\": \"1.0.0\",\n"
            "  \"kind\": \"run-stats\",\n"
            "  \"command\": \"map\",\n"
            "  \"source_mode\": \"directory\",\n"
            "  \"deterministic_costs\": {\n"
            "    \"files_enumerated\": 7,\n"
            "    \"files_content_read\": 5,\n"
            "    \"bytes_requested\": 1234,\n"
            "    \"limit_hits\": {\n"
            "      \"file_bytes\": 2,\n"
            "      \"tree_size\": 1\n"
            "    }\n"
            "  },\n"
            "  \"measurements\": {\n"
            "    \"wall_time_ns\": 30,\n"
            "    \"phases\": {\n"
            "      \"scan_ns\": 10,\n"
            "      \"build_ns\": 20\n"
            "    },\n"
            "    \"peak_heap_inuse_bytes\": 4096,\n"
            "    \"gc_count\": 0\n"
            "  }\n"
            "}\n");

  // Without counters, command or mode; and with phases never ended.
  StatsRecorder fresh;
  StatsDoc bare = BuildStatsDoc("", "", report, nullptr, fresh);
  EXPECT_EQ(bare.files_content_read, 0);
  EXPECT_EQ(bare.scan_ns, 0);
  EXPECT_EQ(bare.build_ns, 0);
  const std::string text = StatsJSON(bare);
  // An empty command or mode drops its key altogether instead of printing an empty string.
  EXPECT_EQ(text.find("\"command\""), std::string::npos);
  EXPECT_EQ(text.find("\"source_mode\""), std::string::npos);
  EXPECT_NE(text.find("\"phases\": {\n      \"scan_ns\": 0,"), std::string::npos);
}

TEST(RunStats, WrittenWholeOrWithTheReason) {
  testsupport::TempDir dir("tovrik-stats");
  StatsDoc doc;
  ASSERT_FALSE(WriteStatsJSON(dir / "stats.json", doc));
  EXPECT_EQ(testsupport::ReadFile(dir / "stats.json"), StatsJSON(doc));
  // The parent directory does not exist and is not created by the write, so the error must carry
  // the path and the system's reason.
  const std::string missing = dir / "missing/stats.json";
  EXPECT_EQ(WriteStatsJSON(missing, doc).message(), "write " + missing + ": no such file or directory");
  dir.Mkdir("sub");
  EXPECT_EQ(WriteStatsJSON(dir / "sub", doc).message(), "write " + (dir / "sub") + ": is a directory");
}

}  // namespace
}  // namespace tovrik::maprun
