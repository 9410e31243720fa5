// Reads the projects section back.
#include "projects/graph.h"
#include "projects/records.h"
#include "savedreport/internal.h"

namespace tovrik::savedreport::internal {

void Fields(Rec<projects::Requirement>& r) {
  using T = projects::Requirement;
  r.Req("kind", &T::Kind);
  r.Req("value", &T::Value);
  r.Req("state", &T::State);
  r.Req("evidence", &T::Evidence);
  r.Opt("condition", &T::Condition);
}

void Fields(Rec<projects::Reference>& r) {
  using T = projects::Reference;
  r.Opt("target_status", &T::TargetStatus);
  r.Req("kind", &T::Kind);
  r.Req("value", &T::Value);
  r.Opt("target", &T::Target);
  r.Req("state", &T::State);
  r.Req("evidence", &T::Evidence);
  r.Opt("condition", &T::Condition);
}

void Fields(Rec<projects::Interface>& r) {
  using T = projects::Interface;
  r.Req("kind", &T::Kind);
  r.Req("name", &T::Name);
  r.Opt("target", &T::Target);
  r.Req("state", &T::State);
  r.Req("evidence", &T::Evidence);
  r.Opt("condition", &T::Condition);
  r.Opt("line", &T::Line);
}

void Fields(Rec<projects::Project>& r) {
  using T = projects::Project;
  r.Req("configuration_candidates", &T::ConfigurationCandidates);
  r.Req("id", &T::ID);
  r.Req("root", &T::Root);
  r.Req("kind", &T::Kind);
  r.Req("evidence", &T::Evidence);
  r.Req("requirements", &T::Requirements);
  r.Req("references", &T::References);
  r.Req("files", &T::Files);
  r.Req("bytes", &T::Bytes);
}

void Fields(Rec<projects::Configuration>& r) {
  using T = projects::Configuration;
  r.Req("path", &T::Path);
  r.Req("requirements", &T::Requirements);
  r.Req("references", &T::References);
}

void Fields(Rec<projects::Counts>& r) {
  using T = projects::Counts;
  r.Req("files", &T::Files);
  r.Req("bytes", &T::Bytes);
}

void Fields(Rec<projects::Role>& r) {
  using T = projects::Role;
  r.Req("name", &T::Name);
  r.Req("basis", &T::Basis);
  r.Req("files", &T::Count, &projects::Counts::Files).Req("bytes", &T::Count, &projects::Counts::Bytes);
}

void Fields(Rec<projects::Report>& r) {
  using T = projects::Report;
  r.Req("status", &T::Status);
  r.Req("source", &T::Source);
  r.Opt("tree", &T::Tree);
  r.Req("attribution", &T::Attribution);
  r.Req("max_manifest_bytes", &T::MaxManifestBytes);
  r.Req("projects", &T::Projects);
  r.Req("configurations", &T::Configurations);
  r.Req("composition", &T::Composition);
  r.Req("unassigned", &T::Unassigned);
  r.Req("ambiguous", &T::Ambiguous);
  r.Req("omitted_files", &T::OmittedFiles);
  r.Req("diagnostics", &T::Diagnostics);
}

void Fields(Rec<projects::GraphCoverage>& r) {
  using T = projects::GraphCoverage;
  r.Req("projects", &T::projects);
  r.Req("reference_observations", &T::reference_observations);
  r.Req("duplicate_observations", &T::duplicate_observations);
  r.Req("included_observations", &T::included_observations);
  r.Req("unique_edges", &T::unique_edges);
  r.Req("conditional_edges", &T::conditional_edges);
  r.Req("unresolved_edges", &T::unresolved_edges);
  r.Req("missing_targets", &T::missing_targets);
  r.Req("external_targets", &T::external_targets);
  r.Req("unrecognized_targets", &T::unrecognized_targets);
  r.Req("ambiguous_targets", &T::ambiguous_targets);
  r.Req("input_omitted_files", &T::input_omitted_files);
  r.Req("excluded_project_kinds", &T::excluded_project_kinds);
  r.Req("excluded_reference_kinds", &T::excluded_reference_kinds);
}

void Fields(Rec<projects::GraphNode>& r) {
  using T = projects::GraphNode;
  r.Req("id", &T::id);
  r.Req("root", &T::root);
  r.Req("evidence", &T::evidence);
  r.Req("ambiguous", &T::ambiguous);
  r.Req("fan_in", &T::fan_in);
  r.Req("fan_out", &T::fan_out);
  r.Req("component", &T::component);
  r.Req("cyclic", &T::cyclic);
}

void Fields(Rec<projects::GraphEdge>& r) {
  using T = projects::GraphEdge;
  r.Req("source", &T::source);
  r.Opt("target", &T::target);
  r.Req("value", &T::value);
  r.Req("evidence", &T::evidence);
  r.Opt("condition", &T::condition);
  r.Req("state", &T::state);
  r.Req("target_status", &T::target_status);
  r.Req("certainty", &T::certainty);
  r.Req("resolution", &T::resolution);
  r.Req("included", &T::included);
}

void Fields(Rec<projects::GraphComponent>& r) {
  using T = projects::GraphComponent;
  r.Req("id", &T::id);
  r.Req("nodes", &T::nodes);
  r.Req("edges", &T::edges);
}

void Fields(Rec<projects::GraphCycle>& r) {
  using T = projects::GraphCycle;
  r.Req("id", &T::id);
  r.Req("nodes", &T::nodes);
}

void Fields(Rec<projects::GraphReport>& r) {
  using T = projects::GraphReport;
  r.Req("provider", &T::Provider);
  r.Req("provider_version", &T::ProviderVersion);
  r.Req("kind", &T::Kind);
  r.Req("status", &T::Status);
  r.Opt("reason", &T::Reason);
  r.Req("source", &T::Source);
  r.Opt("tree", &T::Tree);
  r.Req("input_status", &T::InputStatus);
  r.Req("edge_rule", &T::EdgeRule);
  r.Req("coverage", &T::Coverage);
  r.Req("nodes", &T::Nodes);
  r.Req("edges", &T::Edges);
  r.Req("components", &T::Components);
  r.Req("cycles", &T::Cycles);
  r.Req("diagnostics", &T::Diagnostics);
}

bool ReadProjects(In& in, const json::Value& v, profile::SectionPtr* out) {
  return ReadSectionAs<projects::Report>(in, v, out);
}

bool ReadGraph(In& in, const json::Value& v, profile::SectionPtr* out) {
  return ReadSectionAs<projects::GraphReport>(in, v, out);
}

}  // namespace tovrik::savedreport::internal
