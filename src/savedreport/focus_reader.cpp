// Reads the focus section back.
#include "focus/accumulator.h"
#include "focus/focus.h"
#include "savedreport/internal.h"

namespace tovrik::savedreport::internal {

void Fields(Rec<focus::Scope>& r) {
  using T = focus::Scope;
  r.Req("id", &T::ID);
  r.Req("algorithm", &T::Algorithm);
  r.Req("rule", &T::Rule);
  r.Req("role", &T::Role);
  r.Opt("primary_project", &T::PrimaryProject);
  r.Req("related_projects", &T::RelatedProjects);
  r.Opt("affected_by", &T::AffectedBy);
}

void Fields(Rec<focus::Limits>& r) {
  using T = focus::Limits;
  r.Req("inventory_paths", &T::InventoryPaths);
  r.Req("project_records", &T::ProjectRecords);
  r.Req("relations", &T::Relations);
  r.Req("work", &T::Work);
  r.Req("output_bytes", &T::OutputBytes);
}

void Fields(Rec<focus::Coverage>& r) {
  using T = focus::Coverage;
  r.Req("inventory_files", &T::InventoryFiles);
  r.Req("inventory_bytes", &T::InventoryBytes);
  r.Req("project_records", &T::ProjectRecords);
  r.Req("parsed_project_records", &T::ParsedProjectRecords);
  r.Req("primary_files", &T::PrimaryFiles);
  r.Req("primary_bytes", &T::PrimaryBytes);
  r.Req("related_files", &T::RelatedFiles);
  r.Req("related_bytes", &T::RelatedBytes);
  r.Req("context_inputs", &T::ContextInputs);
  r.Req("relations", &T::Relations);
  r.Req("ambiguous_files", &T::AmbiguousFiles);
  r.Req("unresolved_files", &T::UnresolvedFiles);
  r.Req("ownership_barriers", &T::OwnershipBarriers);
  r.Req("omitted_files", &T::OmittedFiles);
  r.Req("omitted_projects", &T::OmittedProjects);
  r.Req("omitted_records", &T::OmittedRecords);
  r.Req("omitted_relations", &T::OmittedRelations);
  r.Req("omitted_output_records", &T::OmittedOutputRecords);
  r.Req("work", &T::Work);
}

void Fields(Rec<focus::Project>& r) {
  using T = focus::Project;
  r.Req("id", &T::ID);
  r.Req("root", &T::Root);
  r.Req("kind", &T::Kind);
  r.Req("parsed", &T::Parsed);
}

void Fields(Rec<focus::PopulationFile>& r) {
  using T = focus::PopulationFile;
  r.Req("path", &T::Path);
  r.Req("bytes", &T::Bytes);
  r.Req("project_id", &T::ProjectID);
  r.Req("ownership", &T::Ownership);
  r.Req("basis", &T::Basis);
}

void Fields(Rec<focus::RelatedPopulation>& r) {
  using T = focus::RelatedPopulation;
  r.Req("project", &T::Project);
  r.Req("files", &T::Files);
}

void Fields(Rec<focus::Context>& r) {
  using T = focus::Context;
  r.Req("project_id", &T::ProjectID);
  r.Req("path", &T::Path);
  r.Req("kind", &T::Kind);
  r.Req("basis", &T::Basis);
  r.Req("applicability", &T::Applicability);
  r.Req("evidence", &T::Evidence);
  r.Req("state", &T::State);
  r.Opt("condition", &T::Condition);
  r.Req("parsed", &T::Parsed);
}

void Fields(Rec<focus::Relation>& r) {
  using T = focus::Relation;
  r.Req("source_project", &T::SourceProject);
  r.Opt("target", &T::Target);
  r.Req("kind", &T::Kind);
  r.Req("class", &T::Class);
  r.Req("value", &T::Value);
  r.Req("state", &T::State);
  r.Opt("target_status", &T::TargetStatus);
  r.Req("evidence", &T::Evidence);
  r.Opt("condition", &T::Condition);
}

void Fields(Rec<focus::Boundary>& r) {
  using T = focus::Boundary;
  r.Opt("path", &T::Path);
  r.Opt("project_id", &T::ProjectID);
  r.Req("reason", &T::Reason);
  r.Opt("candidates", &T::Candidates);
  r.Opt("evidence", &T::Evidence);
}

void Fields(Rec<focus::ProjectImpact>& r) {
  using T = focus::ProjectImpact;
  r.Req("project_id", &T::ProjectID);
  r.Req("basis", &T::Basis);
  r.Req("applicability", &T::Applicability);
  r.Req("evidence", &T::Evidence);
}

void Fields(Rec<focus::ImpactQuery>& r) {
  using T = focus::ImpactQuery;
  r.Req("status", &T::Status);
  r.Req("path", &T::Path);
  r.Req("projects", &T::Projects);
  r.Req("omitted", &T::Omitted);
}

void Fields(Rec<focus::Omission>& r) {
  using T = focus::Omission;
  r.Req("reason", &T::Reason);
  r.Req("count", &T::Count);
}

void Fields(Rec<focus::Report>& r) {
  using T = focus::Report;
  r.Req("provider", &T::Provider);
  r.Req("provider_version", &T::ProviderVersion);
  r.Req("status", &T::Status);
  r.Req("source", &T::Source);
  r.Opt("tree", &T::Tree);
  r.Req("scope", &T::Scope);
  r.Req("limits", &T::Limits);
  r.Req("coverage", &T::Coverage);
  r.Opt("primary_project", &T::PrimaryProject);
  r.Req("primary", &T::Primary);
  r.Req("related", &T::Related);
  r.Req("context", &T::Context);
  r.Req("relations", &T::Relations);
  r.Req("boundaries", &T::Boundaries);
  r.Req("omissions", &T::Omissions);
  r.Opt("affected_projects", &T::AffectedProjects);
}

void Fields(Rec<focus::FocusedProjectMetrics>& r) {
  using T = focus::FocusedProjectMetrics;
  r.Req("project", &T::Project).Req("metrics", &T::Metrics);
}

void Fields(Rec<focus::FocusedMetrics>& r) {
  using T = focus::FocusedMetrics;
  r.Req("scope_id", &T::ScopeID).Opt("primary", &T::Primary).Req("related", &T::Related);
}

bool ReadFocus(In& in, const json::Value& v, profile::SectionPtr* out) {
  return ReadSectionAs<focus::Report>(in, v, out);
}

bool ReadFocusedMetrics(In& in, const json::Value& v, profile::SectionPtr* out) {
  return ReadSectionAs<focus::FocusedMetrics>(in, v, out);
}

}  // namespace tovrik::savedreport::internal
