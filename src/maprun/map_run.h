// One run of the map command over one directory, or one Git revision or tree of the repository there: the
// source digest of a plain directory on a task of its own beside the scan, the snapshot map, and after the
// caller's attachments the run statistics and the heap profile. Nothing here prints: the scan's warnings and
// the errors of the side files come back for the caller to show.
//
//   maprun::MapRun run(ctx, request);
//   maprun::SnapshotFailure failure;
//   auto snapshot = run.Build(&failure);      // show failure.warnings or snapshot->report.warnings
//   ... join the attachments into snapshot->doc ...
//   for (const base::Error& e : run.Finish(snapshot->report)) ...;   // the side files' errors
#pragma once

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "maprun/digest.h"
#include "maprun/settings.h"
#include "maprun/snapshot.h"
#include "maprun/stats.h"
#include "scanner/collectors.h"
#include "scanner/options.h"

namespace tovrik::maprun {

struct MapRunRequest {
  std::string path = ".";
  MapOptions options;
  ResolvedMapSettings settings;
  const scanner::SectionReaders* readers = nullptr;  // the scan's section readers; required
  std::string statsPath;                             // where the run-statistics document goes; empty: none is recorded
  std::string heapProfile;                           // where the heap profile goes; empty: none is sampled
};

class MapRun {
 public:
  // Starts the run: the digest task when the source is a plain directory and the settings digest it, and the
  // heap sampling when a heap profile is asked for. `ctx` must outlive the run.
  MapRun(const base::Context& ctx, MapRunRequest request);
  // Cancels what is still running for the run and joins the digest task.
  ~MapRun();
  MapRun(const MapRun&) = delete;
  MapRun& operator=(const MapRun&) = delete;

  // The snapshot map of the request. On failure `failed` names the step and holds the warnings to show.
  base::Result<SnapshotMap> Build(SnapshotFailure* failed);

  // Ends the run after the caller's last step on the map: writes the run statistics of `report` and the heap
  // profile, when asked for. The errors of those writes are warnings, in that order.
  std::vector<base::Error> Finish(const profile::Report& report);

 private:
  // The digest of a plain directory, computed beside the scan. The task is always joined: when its outcome is
  // not wanted the run's context is cancelled first, so the join is short.
  class DigestTask {
   public:
    DigestTask(base::Context ctx, std::string path, ResolvedMapSettings settings);
    ~DigestTask() { Join(); }
    DigestTask(const DigestTask&) = delete;
    DigestTask& operator=(const DigestTask&) = delete;
    DigestOutcome Take();
    void Join();

   private:
    std::future<DigestOutcome> outcome_;
    std::thread thread_;
  };

  const base::Context& ctx_;
  base::Context run_;  // the run's own context, cancelled on the way out
  MapRunRequest request_;
  std::optional<StatsRecorder> recorder_;
  std::unique_ptr<scanner::RunCounters> counters_;
  std::optional<DigestTask> digest_;
};

}  // namespace tovrik::maprun
