// Reads the assessment section back, in its "1.0.0" form and in its "1.1.0" form with the structural summary.
#include <algorithm>
#include <unordered_set>

#include "assessment/report.h"
#include "assessment/tables.h"
#include "declarations/records.h"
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

void Fields(Rec<assessment::StructurePopulation>& r) {
  using T = assessment::StructurePopulation;
  r.Req("population", &T::population);
  r.Req("ecosystem", &T::ecosystem);
  r.Req("role", &T::role);
  r.Req("metric", &T::metric);
}

void Fields(Rec<assessment::StructureCoverage>& r) {
  using T = assessment::StructureCoverage;
  r.Req("scope", &T::scope);
  r.Req("ecosystem", &T::ecosystem);
  r.Req("status", &T::status);
  r.Req("reasons", &T::reasons);
}

void Fields(Rec<assessment::StructureUnresolvedMember>& r) {
  using T = assessment::StructureUnresolvedMember;
  r.Opt("target", &T::target);
  r.Opt("value", &T::value);
  r.Req("state", &T::state);
  r.Req("resolution", &T::resolution);
  r.Opt("reason", &T::reason);
  r.Opt("evidence", &T::evidence);
}

void Fields(Rec<assessment::StructureGroup>& r) {
  using T = assessment::StructureGroup;
  r.Req("id", &T::id);
  r.Req("ecosystem", &T::ecosystem);
  r.Req("role", &T::role);
  r.Req("kind", &T::kind);
  r.Req("member_count", &T::member_count);
  r.Req("members", &T::members);
  r.Req("omitted_members", &T::omitted_members);
  r.Req("unresolved_member_count", &T::unresolved_member_count);
  r.Req("unresolved_members", &T::unresolved_members);
  r.Req("omitted_unresolved_members", &T::omitted_unresolved_members);
  r.Req("membership_coverage", &T::membership_coverage);
}

void Fields(Rec<assessment::StructureEdge>& r) {
  using T = assessment::StructureEdge;
  r.Req("from", &T::from);
  r.Req("to", &T::to);
  r.Req("ecosystem", &T::ecosystem);
  r.Req("kind", &T::kind);
  r.Opt("evidence", &T::evidence);
}

void Fields(Rec<assessment::StructureQualifiedCount>& r) {
  using T = assessment::StructureQualifiedCount;
  r.Req("ecosystem", &T::ecosystem);
  r.Req("kind", &T::kind);
  r.Req("state", &T::state);
  r.Req("resolution", &T::resolution);
  r.Req("count", &T::count);
}

void Fields(Rec<assessment::StructureConnectedComponent>& r) {
  using T = assessment::StructureConnectedComponent;
  r.Req("id", &T::id);
  r.Req("project_count", &T::project_count);
  r.Req("edge_count", &T::edge_count);
  r.Req("projects", &T::projects);
  r.Req("omitted_projects", &T::omitted_projects);
}

void Fields(Rec<assessment::StructureEntryPoint>& r) {
  using T = assessment::StructureEntryPoint;
  r.Opt("project_id", &T::project_id);
  r.Req("evidence_path", &T::evidence_path);
  r.Req("ecosystem", &T::ecosystem);
  r.Req("role", &T::role);
  r.Req("kind", &T::kind);
  r.Opt("name", &T::name);
  r.Opt("target", &T::target);
  r.Req("basis", &T::basis);
  r.Opt("reason", &T::reason);
  r.Req("state", &T::state);
}

void Fields(Rec<assessment::StructureDependencies>& r) {
  using T = assessment::StructureDependencies;
  r.Req("projects", &T::projects);
  r.Req("definite_edges", &T::definite_edges);
  r.Req("connected_groups", &T::connected_groups);
  r.Req("connected_groups_with_qualified", &T::connected_groups_with_qualified);
  r.Req("qualified_references", &T::qualified_references);
  r.Req("qualified_reference_count", &T::qualified_reference_count);
  r.Req("omitted_qualified_reference_count", &T::omitted_qualified_reference_count);
  r.Req("qualified_reference_group_count", &T::qualified_reference_group_count);
  r.Req("edges", &T::edges);
  r.Req("components", &T::components);
  r.Req("omitted_edges", &T::omitted_edges);
  r.Req("omitted_components", &T::omitted_components);
  r.Req("omitted_qualified_reference_groups", &T::omitted_qualified_reference_groups);
}

void Fields(Rec<assessment::StructureReport>& r) {
  using T = assessment::StructureReport;
  r.Req("populations", &T::populations);
  r.Req("coverage", &T::coverage);
  r.Req("workspace_groups", &T::workspace_groups);
  r.Req("solution_groups", &T::solution_groups);
  r.Req("workspace_group_count", &T::workspace_group_count);
  r.Req("solution_group_count", &T::solution_group_count);
  r.Req("dependencies", &T::dependencies);
  r.Req("entry_points", &T::entry_points);
  r.Req("entry_point_count", &T::entry_point_count);
  r.Req("entry_point_row_count", &T::entry_point_row_count);
  r.Req("entry_point_association_count", &T::entry_point_association_count);
  r.Req("omitted_workspace_groups", &T::omitted_workspace_groups);
  r.Req("omitted_solution_groups", &T::omitted_solution_groups);
  r.Req("omitted_entry_points", &T::omitted_entry_points);
  r.Opt("excluded_non_entry_kinds", &T::excluded_non_entry_kinds);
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
  // A "1.1.0" section carries its structural summary; the section validation ties the two together.
  r.Opt("structure", &T::structure);
}

bool AssessmentStructureIDsMatch(const assessment::Report& a, const declarations::Report& d) {
  if (!a.structure || d.Status != "complete" || d.Coverage.OmittedFiles != 0 || d.Coverage.OmittedDiagnostics != 0 ||
      !d.Diagnostics.empty()) {
    return true;
  }
  std::unordered_set<std::string_view> counted;
  std::unordered_set<std::string_view> all;
  for (const declarations::Project& p : d.Projects) {
    if (p.ID.empty() || !all.insert(p.ID).second) return false;
    const assessment::KindClass kind = assessment::classifyDeclarationKind(p.Kind);
    // A kind outside the table leaves the count unknown, and with it what the summary may name.
    if (kind == assessment::KindClass::kUnclassified) return true;
    if (kind == assessment::KindClass::kCounted) counted.insert(p.ID);
  }
  const assessment::StructureReport& s = *a.structure;
  if (static_cast<int64_t>(counted.size()) != s.dependencies.projects.count) return true;
  auto is_counted = [&counted](const std::string& id) { return counted.count(id) != 0; };
  for (const assessment::StructureConnectedComponent& c : s.dependencies.components) {
    if (!is_counted(c.id) || !std::all_of(c.projects.begin(), c.projects.end(), is_counted)) return false;
  }
  for (const assessment::StructureEdge& e : s.dependencies.edges) {
    if (!is_counted(e.from) || !is_counted(e.to)) return false;
  }
  for (const assessment::StructureEntryPoint& e : s.entry_points) {
    if (!e.project_id.empty() && !is_counted(e.project_id)) return false;
  }
  auto declared = [&all](const std::string& id) { return all.count(id) != 0; };
  for (const std::vector<assessment::StructureGroup>* groups : {&s.workspace_groups, &s.solution_groups}) {
    for (const assessment::StructureGroup& g : *groups) {
      if (!declared(g.id) || !std::all_of(g.members.begin(), g.members.end(), declared)) return false;
    }
  }
  return true;
}

bool ReadAssessment(In& in, const json::Value& v, profile::SectionPtr* out) {
  return ReadSectionAs<assessment::Report>(in, v, out);
}

}  // namespace tovrik::savedreport::internal
