#include "maprun/map_run.h"

#include <utility>

#include "discovery/census.h"
#include "maprun/profiles.h"
#include "profile/section.h"

namespace tovrik::maprun {

MapRun::DigestTask::DigestTask(base::Context ctx, std::string path, ResolvedMapSettings settings) {
  std::packaged_task<DigestOutcome()> task(
      [ctx = std::move(ctx), path = std::move(path), settings = std::move(settings)] {
        return DirectorySourceDigest(ctx, path, settings);
      });
  outcome_ = task.get_future();
  thread_ = std::thread(std::move(task));
}

DigestOutcome MapRun::DigestTask::Take() {
  DigestOutcome out = outcome_.get();
  Join();
  return out;
}

void MapRun::DigestTask::Join() {
  if (thread_.joinable()) thread_.join();
}

MapRun::MapRun(const base::Context& ctx, MapRunRequest request)
    : ctx_(ctx), run_(base::Context::WithCancel(ctx)), request_(std::move(request)) {
  if (!request_.statsPath.empty()) {
    recorder_.emplace();
    counters_ = std::make_unique<scanner::RunCounters>();
  }
  const std::string& source = request_.options.source;
  if (!request_.settings.DigestScope.empty() &&
      (source == "directory" || (source == "auto" && !HasRootDotGit(request_.path)))) {
    digest_.emplace(run_, request_.path, request_.settings);
  }
  if (!request_.heapProfile.empty()) StartHeapProfile();
}

MapRun::~MapRun() {
  run_.Cancel();
  digest_.reset();
}

base::Result<SnapshotMap> MapRun::Build(SnapshotFailure* failed) {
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
  request.scanEnded = [this] {
    if (recorder_) recorder_->EndScan();
  };
  return MapSnapshot(ctx_, request_.path, request, failed);
}

std::vector<base::Error> MapRun::Finish(const profile::Report& report) {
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

}  // namespace tovrik::maprun
