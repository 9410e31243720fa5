#include "maprun/map_run.h"

#include <memory>
#include <optional>
#include <utility>

#include "discovery/census.h"
#include "maprun/attach.h"
#include "maprun/digest.h"
#include "maprun/profiles.h"
#include "maprun/stats.h"
#include "profile/section.h"
#include "scanner/options.h"

namespace tovrik::maprun {
namespace {

// The digest of a plain directory, computed beside the scan on a task of the run's group, under a context of its
// own (on the caller when it is taken, if no task could be started). The task is always joined, and always
// cancelled first when its outcome is not wanted (the scan read a Git source, or the run is over): the digest
// looks at its context before each file and each read, so the join waits for one read at most.
class DigestTask {
 public:
  DigestTask(const base::Context& run, std::string path, ResolvedMapSettings settings)
      : ctx_(base::Context::WithCancel(run)),
        path_(std::move(path)),
        settings_(std::move(settings)),
        outcome_(std::make_shared<DigestOutcome>()) {
    base::Result<base::Task> started =
        base::TaskGroup::Current().Start([ctx = ctx_, path = path_, settings = settings_, outcome = outcome_] {
          *outcome = DirectorySourceDigest(ctx, path, settings);
          return base::Error();
        });
    if (started.ok()) task_ = std::move(started).value();
  }
  ~DigestTask() {
    Cancel();
    (void)task_.join();  // the outcome is not wanted
  }
  DigestTask(const DigestTask&) = delete;
  DigestTask& operator=(const DigestTask&) = delete;

  DigestOutcome Take() {
    if (!task_.joinable()) return DirectorySourceDigest(ctx_, path_, settings_);
    if (base::Error let_out = task_.join()) outcome_->err = std::move(let_out);
    return std::move(*outcome_);
  }
  // Stops the digest at its next look at the context; its outcome is then never read.
  void Cancel() { ctx_.Cancel(); }

 private:
  base::Context ctx_;
  std::string path_;
  ResolvedMapSettings settings_;
  std::shared_ptr<DigestOutcome> outcome_;
  base::Task task_;
};

// The side tasks of one run: what starts before the scan (the digest task, the heap sampling, the statistics
// recorder) and what ends after the caller's last step on the map.
class MapRun {
 public:
  // `ctx` must outlive the run.
  MapRun(const base::Context& ctx, const MapRunRequest& request)
      : ctx_(ctx), run_(base::Context::WithCancel(ctx)), request_(request) {
    if (!request_.statsPath.empty()) {
      recorder_.emplace();
      counters_ = std::make_unique<scanner::RunCounters>();
    }
    const std::string& source = request_.options.source;
    if (!request_.settings.DigestScope.empty() &&
        (source == scanner::kSourceDirectory || (source == scanner::kSourceAuto && !MayBeGitRoot(request_.path)))) {
      digest_.emplace(run_, request_.path, request_.settings);
    }
    if (!request_.heapProfile.empty()) StartHeapProfile();
  }
  // Cancels what is still running for the run and joins the digest task.
  ~MapRun() {
    run_.Cancel();
    digest_.reset();
  }
  MapRun(const MapRun&) = delete;
  MapRun& operator=(const MapRun&) = delete;

  // The snapshot map of the request. On failure `failed` names the step and holds the warnings to show.
  base::Result<SnapshotMap> Build(SnapshotFailure* failed) {
    SnapshotRequest request;
    request.scan = MapScanOptions(request_.options, request_.settings);
    request.scan.RunCounters = counters_.get();
    request.readers = request_.readers;
    request.intentObservations = request_.settings.IntentObservations;
    request.revision = request_.options.revision;
    if (!request_.options.tree.empty()) request.revision = "tree:" + request_.options.tree;
    request.digest = [this] {
      if (digest_) return digest_->Take();
      return DirectorySourceDigest(ctx_, request_.path, request_.settings);
    };
    // A Git source never reads the digest: the task stops now rather than hash the repository's files beside the
    // rest of the run.
    request.digestUnwanted = [this] {
      if (digest_) digest_->Cancel();
    };
    request.scanEnded = [this] {
      if (recorder_) recorder_->EndScan();
    };
    return MapSnapshot(ctx_, request_.path, request, failed);
  }

  // Writes the run statistics of `report` and the heap profile, when asked for. The errors of those writes are
  // warnings, in that order.
  std::vector<base::Error> Finish(const profile::Report& report) {
    std::vector<base::Error> out;
    if (recorder_) {
      recorder_->EndBuild();
      std::string mode;
      if (const auto* disc = profile::SectionAs<discovery::Report>(report.discovery)) mode = disc->source.mode;
      const StatsDoc stats = BuildStatsDoc("map", mode, report, counters_.get(), *recorder_);
      if (base::Error e = WriteStatsJSON(request_.statsPath, stats)) out.push_back(std::move(e));
    }
    if (!request_.heapProfile.empty()) {
      if (base::Error e = WriteHeapProfile(request_.heapProfile)) out.push_back(std::move(e));
    }
    return out;
  }

 private:
  const base::Context& ctx_;
  base::Context run_;  // the run's own context, cancelled on the way out
  const MapRunRequest& request_;
  std::optional<StatsRecorder> recorder_;
  std::unique_ptr<scanner::RunCounters> counters_;
  std::optional<DigestTask> digest_;
};

}  // namespace

MapRunOutcome RunMap(const base::Context& ctx, MapRunRequest request) {
  MapRunOutcome out;
  out.tasks = std::make_unique<base::RunTasks>(request.settings.CPULimit);
  MapRun run(ctx, request);
  SnapshotFailure failure;
  auto mapped = run.Build(&failure);
  if (!mapped.ok()) {
    out.err = mapped.error();
    out.scanFailed = failure.stage == SnapshotStage::kScan;
    out.scanWarnings = std::move(failure.warnings);
    return out;
  }
  SnapshotMap& snapshot = mapped.value();
  // The scan's warnings stay in the report until the run statistics have counted them.
  // The report itself is freed beside the write of the map, rather than before it on the calling thread.
  const auto ended = [&out, &snapshot](base::Error err) {
    out.err = std::move(err);
    out.scanWarnings = std::move(snapshot.report.warnings);
    out.tasks->group().Release(std::make_unique<profile::Report>(std::move(snapshot.report)));
    return std::move(out);
  };

  if (request.attachBindingError) return ended(request.attachBindingError);
  // The builder hands the map over normalised (and so validated), and a map with attachments comes back from the
  // join normalised again: either way it is written as it stands.
  auto joined = JoinAttachments(ctx, std::move(snapshot.doc), request.attach, request.attachBindingAsserted,
                                request.settings.AttachmentRecordLimit, out.joinDiagnostics, request.settings.Workers);
  if (!joined.ok()) return ended(joined.error());
  out.doc = std::move(joined).value();
  out.sideFileErrors = run.Finish(snapshot.report);
  return ended(base::Error());
}

}  // namespace tovrik::maprun
