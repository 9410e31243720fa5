/*
 * Adds entry-point rows to an assessment section that the scan has already produced.
 * CompleteAssessment takes the deployment report from the first matching collector and passes it
 * on to EnrichAssessmentEntryPoints. That installs the manifest rows, builds a map document from
 * the report, then installs the manifest, deployment and Skaffold rows together. Each install
 * resets the entry-point coverage row, so the final coverage is written after it, and validation
 * comes last.
 */
#include "assessment/enrichment.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "assessment/entry_points.h"
#include "assessment/report.h"
#include "assessment/validate.h"
#include "declarations/records.h"
#include "deployables/collector.h"
#include "intentmap/detector.h"
#include "mapbuild/mapbuild.h"
#include "profile/section.h"

namespace tovrik::assessment {
namespace {

// The reasons of the entry-point coverage row after a successful map build.
std::vector<std::string> entryPointReasons(const deployables::Report* deployed, const declarations::Report* declared,
                                           const std::vector<StructureEntryPoint>& rows) {
  // These two reasons are given whatever the inputs, so the row is never left without a reason. A
  // null report adds nothing below; only one that is present but not complete does.
  std::vector<std::string> reasons = {"manifest_and_deployment_entry_point_catalog",
                                      "source_entry_points_not_inspected"};
  if (deployed != nullptr && !profile::Is(deployed->Status, profile::Status::kComplete))
    reasons.emplace_back("deployment_observations_incomplete");
  if (declared != nullptr && !profile::Is(declared->Status, profile::Status::kComplete))
    reasons.emplace_back("declaration_observations_incomplete");
  // Only a row read straight from a manifest is declared; every association made from deployment evidence
  // (associated, qualified or unassociated) is an inference the catalog cannot vouch for.
  for (const StructureEntryPoint& e : rows) {
    if (e.state != "declared") {
      reasons.emplace_back("entry_point_associations_qualified");
      // One such row is enough for the reason, so the search stops at the first.
      break;
    }
  }
  std::sort(reasons.begin(), reasons.end());
  reasons.erase(std::unique(reasons.begin(), reasons.end()), reasons.end());
  return reasons;
}

}  // namespace

base::Error EnrichAssessmentEntryPoints(const base::Context& ctx, profile::Report& report,
                                        const deployables::Report* deployed) {
  if (ctx.Done()) return ctx.Err();
  auto* section = dynamic_cast<Report*>(report.assessment.get());
  if (section == nullptr || !section->structure) return base::Error();

  const auto* declared = profile::SectionAs<declarations::Report>(report.declarations);
  intentmap::Detector intent(intentmap::kDefaultMaxObservations);
  if (declared != nullptr) intent.AddDeclarations(declared->Projects);
  // The detector is finished even without declarations, so the map build is given an intent report
  // in either case.
  TOVRIK_ASSIGN_OR_RETURN(intentmap::Report intent_report, intent.Finish(ctx));

  std::vector<StructureEntryPoint> rows = ManifestEntryPoints(declared);
  // The manifest rows go in before the map is built, so they are already in place if the build
  // fails.
  SetStructureEntryPoints(section, rows);

  mapbuild::Inputs in;
  in.Deployables = deployed;
  in.Intent = &intent_report;
  base::Result<mapdoc::Document> doc = mapbuild::Build(ctx, &report, in);
  // A build stopped by cancellation is the run's end, not a map that could not be built.
  if (ctx.Done()) return ctx.Err();
  if (!doc.ok()) {
    SetEntryPointCoverage(*section, {"entry_points",
                                     "all",
                                     std::string(kCoveragePartial),
                                     {"entry_point_association_unavailable", "source_entry_points_not_inspected"}});
    return ValidateReport(section);
  }

  DeploymentEntryPoints deployments = DeploymentEntries(*doc);
  rows.insert(rows.end(), deployments.rows.begin(), deployments.rows.end());
  std::vector<StructureEntryPoint> skaffold = SkaffoldEntryPoints(deployed, *doc);
  rows.insert(rows.end(), skaffold.begin(), skaffold.end());
  // The install replaces the earlier rows. Nothing is lost, because rows still begins with the
  // manifest ones.
  SetStructureEntryPoints(section, rows);
  section->structure->excluded_non_entry_kinds = std::move(deployments.excluded);
  // Must follow the install, which would otherwise overwrite this row with its own provisional
  // one.
  SetEntryPointCoverage(*section, {"entry_points", "all", std::string(kCoveragePartial),
                                   entryPointReasons(deployed, declared, rows)});
  return ValidateReport(section);
}

base::Error CompleteAssessment(const base::Context& ctx, profile::Report& report,
                               const std::vector<std::shared_ptr<profile::Detector>>& detectors) {
  for (const std::shared_ptr<profile::Detector>& d : detectors) {
    if (const auto* collector = dynamic_cast<const deployables::Collector*>(d.get())) {
      // The report lives in this frame and is lent by pointer for the length of the call below.
      TOVRIK_ASSIGN_OR_RETURN(const deployables::Report deployed, collector->Finish(ctx));
      return EnrichAssessmentEntryPoints(ctx, report, &deployed);
    }
  }
  return base::Error();
}

}  // namespace tovrik::assessment
