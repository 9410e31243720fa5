// The entry points of the assessment's structural summary, filled after the scan: the manifest rows from the
// declarations section, then the deployment and Skaffold rows from a map document built over the scanned report
// and the deployment declarations the scan collected. A map that cannot be built leaves the manifest rows and
// says so in the entry-point coverage row.
#pragma once

#include <memory>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "profile/detector.h"
#include "profile/report.h"

namespace tovrik::deployables {
struct Report;
}

namespace tovrik::assessment {

// Fills the entry points of the report's assessment section and returns the section's validation. Without an
// assessment section or its structural summary the report is left as it is. A cancelled context is returned as
// its error, before the start or from the map build.
base::Error EnrichAssessmentEntryPoints(const base::Context& ctx, profile::Report& report,
                                        const deployables::Report* deployed);

// The enrichment with the deployment collector among the scan's detectors; nothing when the scan had none.
base::Error CompleteAssessment(const base::Context& ctx, profile::Report& report,
                               const std::vector<std::shared_ptr<profile::Detector>>& detectors);

}  // namespace tovrik::assessment
