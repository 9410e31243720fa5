#include "maprun/snapshot.h"

#include <memory>
#include <utility>

#include "declarations/records.h"
#include "deployables/collector.h"
#include "detectors/detectors.h"
#include "discovery/census.h"
#include "intentmap/detector.h"
#include "mapbuild/mapbuild.h"
#include "profile/section.h"
#include "profile/sections.h"
#include "scanner/scan.h"

namespace tovrik::maprun {

scanner::Options MapScanOptions(const MapOptions& o, const ResolvedMapSettings& settings) {
  scanner::Options s;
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
  SnapshotFailure& failure = failed ? *failed : ignored;
  auto deployables = deployables::NewCollector();
  auto intent = std::make_shared<intentmap::Detector>(
      request.intentObservations > 0 ? request.intentObservations : intentmap::kDefaultMaxObservations);
  scanner::Options options = request.scan;
  options.Detectors = detectors::Default();
  options.Detectors.push_back(deployables);
  options.Detectors.push_back(intent);

  failure.stage = SnapshotStage::kScan;
  auto scanned = scanner::Scan(ctx, path, std::move(options), *request.readers);
  if (request.scanEnded) request.scanEnded();
  if (!scanned.ok()) return scanned.error();
  SnapshotMap out;
  out.report = std::move(scanned).value();
  const auto* disc = profile::SectionAs<discovery::Report>(out.report.discovery);
  const bool directory = disc && disc->source.mode == "directory";
  if (!directory && request.digestUnwanted) request.digestUnwanted();

  failure.stage = SnapshotStage::kIntent;
  if (const auto* declared = dynamic_cast<const declarations::Report*>(out.report.declarations.get()))
    intent->AddDeclarations(declared->Projects);
  TOVRIK_ASSIGN_OR_RETURN(intentmap::Report intent_report, intent->Finish(ctx));

  failure.stage = SnapshotStage::kBuild;
  auto finished = deployables->Finish(ctx);
  if (!finished.ok()) {
    failure.warnings = std::move(out.report.warnings);
    return finished.error();
  }
  const deployables::Report deployed = std::move(finished).value();
  mapbuild::Inputs in;
  in.Revision = request.revision;
  if (disc) in.Commit = disc->source.commit;
  in.Deployables = &deployed;
  in.Intent = &intent_report;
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
