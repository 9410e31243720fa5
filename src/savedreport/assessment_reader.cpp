// Reads the assessment section back.
#include "assessment/report.h"
#include "savedreport/internal.h"

namespace tovrik::savedreport::internal {

void Fields(Rec<assessment::Metric>& r) {
  using T = assessment::Metric;
  r.Req("count", &T::count);
  r.Req("scope", &T::scope);
  r.Req("completeness", &T::completeness);
  r.Req("reasons", &T::reasons);
}

void Fields(Rec<assessment::InventoryMetrics>& r) {
  using T = assessment::InventoryMetrics;
  r.Req("files", &T::files);
  r.Req("bytes", &T::bytes);
  r.Req("vendored_files", &T::vendored_files);
  r.Req("vendored_bytes", &T::vendored_bytes);
}

void Fields(Rec<assessment::RoleCount>& r) {
  using T = assessment::RoleCount;
  r.Req("role", &T::role);
  r.Req("count", &T::count);
}

void Fields(Rec<assessment::Definition>& r) {
  using T = assessment::Definition;
  r.Req("id", &T::id);
  r.Req("description", &T::description);
}

void Fields(Rec<assessment::CandidateCount>& r) {
  using T = assessment::CandidateCount;
  r.Req("filename", &T::filename);
  r.Req("kind", &T::kind);
  r.Req("ecosystem", &T::ecosystem);
  r.Req("files", &T::files);
  r.Req("bytes", &T::bytes);
}

void Fields(Rec<assessment::CandidateKindCount>& r) {
  using T = assessment::CandidateKindCount;
  r.Req("kind", &T::kind);
  r.Req("files", &T::files);
  r.Req("bytes", &T::bytes);
}

void Fields(Rec<assessment::RelationshipCount>& r) {
  using T = assessment::RelationshipCount;
  r.Req("kind", &T::kind);
  r.Req("count", &T::count);
}

void Fields(Rec<assessment::RelationshipEvidence>& r) {
  using T = assessment::RelationshipEvidence;
  r.Req("kind", &T::kind);
  r.Opt("source_project", &T::source_project);
  r.Opt("source_root", &T::source_root);
  r.Opt("target_path", &T::target_path);
  r.Opt("target_root", &T::target_root);
  r.Req("state", &T::state);
}

void Fields(Rec<assessment::LockfileRole>& r) {
  using T = assessment::LockfileRole;
  r.Req("role", &T::role);
  r.Req("projects", &T::projects);
  r.Req("eligible", &T::eligible);
  r.Req("covered", &T::covered);
  r.Req("missing", &T::missing);
  r.Req("not_applicable", &T::not_applicable);
  r.Req("unsupported", &T::unsupported);
  r.Req("unknown", &T::unknown);
}

void Fields(Rec<assessment::OutcomeReason>& r) {
  using T = assessment::OutcomeReason;
  r.Req("state", &T::state);
  r.Req("reason", &T::reason);
  r.Req("count", &T::count);
}

void Fields(Rec<assessment::ReasonCount>& r) {
  using T = assessment::ReasonCount;
  r.Req("reason", &T::reason);
  r.Req("count", &T::count);
}

void Fields(Rec<assessment::LockfileChecks>& r) {
  using T = assessment::LockfileChecks;
  r.Req("match", &T::match);
  r.Req("different", &T::different);
  r.Req("indeterminate", &T::indeterminate);
  r.Req("not_applicable", &T::not_applicable);
  r.Req("indeterminate_reasons", &T::indeterminate_reasons);
}

void Fields(Rec<assessment::LockfilePresence>& r) {
  using T = assessment::LockfilePresence;
  r.Req("observed", &T::observed);
  r.Req("not_observed", &T::not_observed);
  r.Req("unknown", &T::unknown);
  r.Req("unknown_reasons", &T::unknown_reasons);
}

void Fields(Rec<assessment::LockfileCause>& r) {
  using T = assessment::LockfileCause;
  r.Req("reason", &T::reason);
  r.Req("path", &T::path);
  r.Req("count", &T::count);
}

void Fields(Rec<assessment::LockfileEcosystem>& r) {
  using T = assessment::LockfileEcosystem;
  r.Req("ecosystem", &T::ecosystem);
  r.Req("projects", &T::projects);
  r.Req("eligible", &T::eligible);
  r.Req("covered", &T::covered);
  r.Req("missing", &T::missing);
  r.Req("not_applicable", &T::not_applicable);
  r.Req("unsupported", &T::unsupported);
  r.Req("unknown", &T::unknown);
  r.Req("by_role", &T::by_role);
  r.Req("outcome_reasons", &T::outcome_reasons);
  r.Opt("checks", &T::checks).Opt("nuget_presence", &T::nuget_presence);
  r.Opt("causes", &T::causes);
  r.Opt("omitted_causes", &T::omitted_causes);
}

void Fields(Rec<assessment::Report>& r) {
  using T = assessment::Report;
  r.Req("version", &T::version);
  r.Req("source", &T::source);
  r.Req("inventory", &T::inventory);
  r.Req("manifest_candidates", &T::manifest_candidates);
  r.Req("manifest_candidate_population", &T::manifest_candidate_population);
  r.Req("unparsed_manifest_candidates", &T::unparsed_manifest_candidates);
  r.Req("filename_candidates", &T::filename_candidates);
  r.Req("filename_candidate_population", &T::filename_candidate_population);
  r.Req("candidate_evidence", &T::candidate_evidence);
  r.Req("omitted_candidate_evidence", &T::omitted_candidate_evidence);
  r.Req("project_roots", &T::project_roots);
  r.Req("project_roots_by_role", &T::project_roots_by_role);
  r.Req("projects", &T::projects);
  r.Req("projects_by_role", &T::projects_by_role);
  r.Req("project_root_evidence", &T::project_root_evidence);
  r.Req("omitted_project_root_evidence", &T::omitted_project_root_evidence);
  r.Req("workspace_membership", &T::workspace_membership);
  r.Req("workspace_by_kind", &T::workspace_by_kind);
  r.Req("workspace_evidence", &T::workspace_evidence);
  r.Req("omitted_workspace_evidence", &T::omitted_workspace_evidence);
  r.Req("local_dependencies", &T::local_dependencies);
  r.Req("local_dependency_by_kind", &T::local_dependency_by_kind);
  r.Req("local_dependency_evidence", &T::local_dependency_evidence);
  r.Req("omitted_local_dependency_evidence", &T::omitted_local_dependency_evidence);
  r.Req("lockfiles", &T::lockfiles);
  r.Req("lockfiles_overall", &T::lockfiles_overall);
  r.Req("unsupported_ecosystem_projects", &T::unsupported_ecosystem_projects);
  r.Req("definitions", &T::definitions);
  // No structural summary type can be decoded yet: a report that carries one is refused.
  if (r.Take("structure", true)) r.Fail();
}

bool ReadAssessment(In& in, const json::Value& v, profile::SectionPtr* out) {
  return ReadSectionAs<assessment::Report>(in, v, out);
}

}  // namespace tovrik::savedreport::internal
