// The run statistics of one map run (`--stats-json`): deterministic cost counters, which are the same for the
// same input and settings whatever the worker count, and measurements, which vary from run to run. The document
// never enters the map.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "base/error.h"
#include "profile/report.h"
#include "scanner/options.h"

namespace tovrik::maprun {

// The timing record of one run, used by the calling task only.
class StatsRecorder {
 public:
  using Clock = std::chrono::steady_clock;
  StatsRecorder() : start_(Clock::now()) {}
  // Each sets its time to now and raises the peak to the heap in use, when that is larger.
  void EndScan();
  void EndBuild();

  Clock::time_point start() const { return start_; }
  std::optional<Clock::time_point> scanEnd() const { return scan_end_; }
  std::optional<Clock::time_point> buildEnd() const { return build_end_; }
  uint64_t peakHeapInUse() const { return peak_; }

 private:
  void Sample();
  Clock::time_point start_;
  std::optional<Clock::time_point> scan_end_;
  std::optional<Clock::time_point> build_end_;
  uint64_t peak_ = 0;
};

struct StatsDoc {
  std::string schema_version = "1.0.0";
  std::string kind = "run-stats";
  std::string command;      // left out when empty
  std::string source_mode;  // left out when empty
  int64_t files_enumerated = 0;
  int64_t files_content_read = 0;
  int64_t bytes_requested = 0;
  int64_t limit_file_bytes = 0;  // warnings "file_too_large"
  int64_t limit_tree_size = 0;   // warnings "tree_size_limit"
  int64_t wall_time_ns = 0;
  int64_t scan_ns = 0;
  int64_t build_ns = 0;
  uint64_t peak_heap_inuse_bytes = 0;
  uint32_t gc_count = 0;  // no collector runs in this program: always 0
};

// The document for a finished run; `counters` may be null (their figures are then 0).
StatsDoc BuildStatsDoc(const std::string& command, const std::string& source_mode, const profile::Report& report,
                       const scanner::RunCounters* counters, const StatsRecorder& recorder);

// The document as JSON indented by two spaces, with its final newline.
std::string StatsJSON(const StatsDoc& doc);

// Writes the document to `path`, whole or not at all (platform::WriteOutputFile): "write %s: %w" on failure.
base::Error WriteStatsJSON(const std::string& path, const StatsDoc& doc);

}  // namespace tovrik::maprun
