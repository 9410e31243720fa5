/*
 * Turns one scan of a path into one map document. MapScanOptions derives scan options from a run's
 * options and settings. MapSnapshot adds the detectors, scans, finishes both detectors while the
 * components are built, and hands the results to the builder, with a digest when the source is a
 * directory. The scan has to end first, because the three steps after it read what it left. The
 * failure's stage is moved on ahead of the outcomes it describes, so an early return leaves the
 * right step named.
 */
#include "maprun/snapshot.h"

#include <memory>
#include <optional>
#include <utility>

#include "base/task_group.h"
#include "declarations/records.h"
#include "deployables/collector.h"
#include "detectors/detectors.h"
#include "discovery/census.h"
#include "intentmap/detector.h"
#include "mapbuild/mapbuild.h"
#include "platform/system.h"
#include "profile/section.h"
#include "profile/sections.h"
#include "scanner/scan.h"

namespace tovrik::maprun {

scanner::Options MapScanOptions(const MapOptions& o, const ResolvedMapSettings& settings) {
  scanner::Options s;
  // Each section is set from its registry row, on or off, so the registry alone decides what a map
  // scans.
  for (const profile::SectionRow& row : profile::SectionRows()) s.Sections.Set(row.id, row.map);
  s.Source = o.source;
  s.Revision = o.revision;
  s.Tree = o.tree;
  s.ErrorPolicy = o.errorPolicy;
  s.MaxTreeSize = settings.MaxFiles;
  s.Workers = settings.Workers;
  s.MaxFileBytes = settings.MaxFileBytes;
  s.GitObjectCacheBytes = settings.GitCacheBytes;
  s.SummarizeTrees = settings.SummarizeTrees;
  return s;
}

base::Result<SnapshotMap> MapSnapshot(const base::Context& ctx, const std::string& path, const SnapshotRequest& request,
                                      SnapshotFailure* failed) {
  SnapshotFailure ignored;
  // The steps below can write to `failure` without a null check, whether or not the caller wants
  // the details.
  SnapshotFailure& failure = failed ? *failed : ignored;
  auto deployables = deployables::NewCollector();
  auto intent = std::make_shared<intentmap::Detector>(
      request.intentObservations > 0 ? request.intentObservations : intentmap::kDefaultMaxObservations);
  scanner::Options options = request.scan;
  options.Detectors = detectors::Default();
  // The options are moved into the scan, so the function keeps its own handles to these two
  // detectors and calls Finish through them afterwards.
  options.Detectors.push_back(deployables);
  options.Detectors.push_back(intent);

  failure.stage = SnapshotStage::kScan;
  auto scanned = scanner::Scan(ctx, path, std::move(options), *request.readers);
  if (request.scanEnded) request.scanEnded();
  if (!scanned.ok()) return scanned.error();
  SnapshotMap out;
  out.report = std::move(scanned).value();
  // Without a discovery report `disc` is null: the source then counts as no directory, and the
  // builder gets no commit.
  const auto* disc = profile::SectionAs<discovery::Report>(out.report.discovery);
  const bool directory = disc && disc->source.mode == "directory";
  if (!directory && request.digestUnwanted) request.digestUnwanted();

  // The intent report, the deployables' report and the map's components each read only the finished scan: the
  // first two are made on spare threads of the run beside the third (in this order on the calling thread alone
  // when the run has one worker, or when no thread is spare), and their outcomes are then taken in that order.
  std::optional<base::Result<intentmap::Report>> intended;
  std::optional<base::Result<deployables::Report>> finishedOnce;
  mapbuild::Components components;
  base::TaskGroup alone(1);
  base::TaskGroup& tasks = platform::BoundedThreads(request.scan.Workers, 3) > 1 ? base::TaskGroup::Current() : alone;
  // Both tasks hold references to locals of this function, so it must not return before they are
  // joined.
  base::Task intending = tasks.Aside([&] {
    if (const auto* declared = dynamic_cast<const declarations::Report*>(out.report.declarations.get()))
      intent->AddDeclarations(declared->Projects);
    intended.emplace(intent->Finish(ctx));
    return base::Error();
  });
  base::Task deploying = tasks.Aside([&] {
    finishedOnce.emplace(deployables->Finish(ctx));
    return base::Error();
  });
  // An exception here becomes an error value, so it cannot leave the function while the tasks
  // still run.
  const base::Error composed = base::CatchAll([&] {
    components = mapbuild::BuildComponents(out.report);
    return base::Error();
  });
  // What a step let out, in the steps' order.
  for (base::Error crashed : {intending.join(), deploying.join(), composed}) {
    // The braced list is complete before the loop starts, so both tasks are joined by the first
    // return. Past this loop both optionals hold a value.
    if (crashed) return crashed;
  }

  failure.stage = SnapshotStage::kIntent;
  TOVRIK_ASSIGN_OR_RETURN(intentmap::Report intent_report, std::move(*intended));

  failure.stage = SnapshotStage::kBuild;
  base::Result<deployables::Report>& finished = *finishedOnce;
  if (!finished.ok()) {
    failure.warnings = std::move(out.report.warnings);
    return finished.error();
  }
  const deployables::Report deployed = std::move(finished).value();
  mapbuild::Inputs in;
  in.Revision = request.revision;
  if (disc) in.Commit = disc->source.commit;
  // The inputs hold pointers, so the reports and components must outlive the call to Build.
  in.Deployables = &deployed;
  in.Intent = &intent_report;
  in.Prepared = &components;
  in.Workers = request.scan.Workers;
  if (directory && request.digest) {
    failure.stage = SnapshotStage::kDigest;
    DigestOutcome digest = request.digest();
    if (digest.err) {
      failure.warnings = std::move(out.report.warnings);
      return digest.err;
    }
    in.Digest = std::move(digest.digest);
    in.Binding = std::move(digest.binding);
  }
  failure.stage = SnapshotStage::kBuild;
  auto built = mapbuild::Build(ctx, &out.report, in);
  if (!built.ok()) {
    failure.warnings = std::move(out.report.warnings);
    return built.error();
  }
  out.doc = std::move(built).value();
  return out;
}

}  // namespace tovrik::maprun
