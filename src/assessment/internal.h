// The steps of the assessment that its finish, its validation and its tests share.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assessment/report.h"
#include "base/error.h"
#include "declarations/records.h"

namespace tovrik::lockfiles {
class Report;
}

namespace tovrik::assessment::internal {

inline constexpr std::string_view kEvidenceOmissionPrefix = "candidate_evidence:";

// The sorted reason codes of an omission map, without the candidate-evidence counts.
std::vector<std::string> mapKeys(const std::map<std::string, int64_t, std::less<>>& omissions);

// Whether a + b stays a non-negative signed 64-bit sum of non-negative operands; the sum goes to `out`.
bool addCount(int64_t a, int64_t b, int64_t& out);

struct Coverage {
  bool complete = true;
  std::vector<std::string> reasons;
};

// The completeness both relationship metrics share.
Coverage relationshipCoverage(const declarations::Report& declarations, const Coverage& projects,
                              const std::set<std::string>& unparsed_workspaces);

enum class RelationshipFamily { kWorkspace, kLocal };

// The declared workspace-membership and local-dependency reference kinds the relationship metrics count.
bool isWorkspaceReferenceKind(std::string_view kind);
bool isLocalDependencyKind(std::string_view kind);

struct RelationshipResult {
  Metric metric;
  std::vector<RelationshipCount> by_kind;
  std::vector<RelationshipEvidence> evidence;
  int64_t omitted = 0;
};

// The distinct qualifying references of the parsed projects, counted by kind, with the 64 smallest keys sampled.
RelationshipResult relationshipMetric(const std::vector<declarations::Project>& parsed,
                                      const std::map<std::string, std::string, std::less<>>& roots,
                                      RelationshipFamily family, const Coverage& coverage);

base::Error validateRelationships(const Metric& metric, int64_t omitted, const std::vector<RelationshipCount>& by_kind,
                                  const std::vector<RelationshipEvidence>& evidence);

struct LockfileRows {
  std::vector<LockfileEcosystem> rows;
  LockfileEcosystem overall;
};

// One row per ecosystem of the counted projects and the overall row "all": outcome counts, the partition by role,
// the outcome reasons, the check statuses of covered projects, NuGet lockfile presence and the causes.
LockfileRows lockfileMetrics(const std::vector<declarations::Project>& counted, const lockfiles::Report* lockfiles,
                             const Coverage& projects);
// The rows as a "1.0.0" section carries them: without check statuses, NuGet presence and causes.
void legacyLockfileRows(LockfileRows& rows);

base::Error validateLockfileRows(const Report& r);

// Trims the retained evidence to the section's evidence budget, in the fixed order; returns what is left.
int64_t boundEvidence(Report& r, int64_t budget = kEvidenceBudget);

}  // namespace tovrik::assessment::internal
