// The one consistency check of the `assessment` section, for a freshly built section and for a saved one: the
// version and source identity, every named metric, the bounds of the retained samples, their orderings, and the
// reconciliation of counts with their groups and samples, then the size of the section's JSON. The first broken
// rule is returned with its fixed message, prefixed by the member that was being checked.
#pragma once

#include "assessment/report.h"
#include "base/error.h"

namespace tovrik::assessment {

base::Error ValidateReport(const Report* report);

base::Error validateMetric(const Metric& m);
base::Error validateRoleCounts(const std::vector<RoleCount>& groups, int64_t total);
base::Error validateCandidateEvidence(const Report& r);

}  // namespace tovrik::assessment
