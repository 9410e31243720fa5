/*
 * Collects phase times and heap samples while a run goes on, then turns them into a flat record,
 * JSON text and an output file. The recorder is marked first at the end of the scan and then at
 * the end of the build, because the build time is the distance between these two marks. The record
 * is filled once from the report's warnings, the optional counters and the recorder, and the JSON
 * step only reads it.
 */
#include "maprun/stats.h"

#include <algorithm>

#include "json/writer.h"
#include "platform/output_file.h"
#include "platform/runtime.h"

namespace tovrik::maprun {

void StatsRecorder::Sample() { peak_ = std::max(peak_, platform::HeapInUse()); }

void StatsRecorder::EndScan() {
  scan_end_ = Clock::now();
  Sample();
}

void StatsRecorder::EndBuild() {
  build_end_ = Clock::now();
  Sample();
}

StatsDoc BuildStatsDoc(const std::string& command, const std::string& source_mode, const profile::Report& report,
                       const scanner::RunCounters* counters, const StatsRecorder& recorder) {
  StatsDoc doc;
  doc.command = command;
  doc.source_mode = source_mode;
  doc.files_enumerated = report.summary.scanned_files;
  // Each warning adds one to the count of its code; warnings with other codes leave both counts
  // alone.
  for (const profile::Warning& w : report.warnings) {
    if (w.code == "file_too_large") ++doc.limit_file_bytes;
    if (w.code == "tree_size_limit") ++doc.limit_tree_size;
  }
  if (counters != nullptr) {
    doc.files_content_read = counters->FilesContentRead.load();
    doc.bytes_requested = counters->BytesRequested.load();
  }
  auto ns = [](StatsRecorder::Clock::duration d) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
  };
  const auto now = StatsRecorder::Clock::now();
  // Wall time runs up to this call, so it also covers work after the build. With marks at 30 and
  // 50 ns after the start and now at 55, scan is 30, build 20 and wall 55.
  doc.wall_time_ns = ns(now - recorder.start());
  if (recorder.scanEnd()) doc.scan_ns = ns(*recorder.scanEnd() - recorder.start());
  if (recorder.scanEnd() && recorder.buildEnd()) doc.build_ns = ns(*recorder.buildEnd() - *recorder.scanEnd());
  // The recorder is const here, so the heap is sampled once more and compared without storing it.
  // A run that never reached a phase end still gets a figure.
  doc.peak_heap_inuse_bytes = std::max(recorder.peakHeapInUse(), platform::HeapInUse());
  return doc;
}

std::string StatsJSON(const StatsDoc& doc) {
  json::Writer w(json::Style::kIndent);
  {
    json::ObjectWriter o(w);
    o.Field("schema_version", doc.schema_version).Field("kind", doc.kind);
    o.FieldOmitEmpty("command", doc.command).FieldOmitEmpty("source_mode", doc.source_mode);
    {
      json::ObjectWriter costs(o.Key("deterministic_costs"));
      costs.Field("files_enumerated", doc.files_enumerated)
          .Field("files_content_read", doc.files_content_read)
          .Field("bytes_requested", doc.bytes_requested);
      // Declared after its parent, so it is destroyed before it when the block ends, which keeps
      // the nesting in order.
      json::ObjectWriter hits(costs.Key("limit_hits"));
      hits.Field("file_bytes", doc.limit_file_bytes).Field("tree_size", doc.limit_tree_size);
    }
    {
      json::ObjectWriter m(o.Key("measurements"));
      m.Field("wall_time_ns", doc.wall_time_ns);
      {
        json::ObjectWriter phases(m.Key("phases"));
        phases.Field("scan_ns", doc.scan_ns).Field("build_ns", doc.build_ns);
      }
      m.Field("peak_heap_inuse_bytes", doc.peak_heap_inuse_bytes).Field("gc_count", doc.gc_count);
    }
  }
  // Only integers and fixed texts: the writer cannot fail.
  return *w.Document();
}

base::Error WriteStatsJSON(const std::string& path, const StatsDoc& doc) {
  if (base::Error err = platform::WriteOutputFile(path, StatsJSON(doc))) return base::Wrap(err, "write " + path);
  return base::Error();
}

}  // namespace tovrik::maprun
