// The project-reference graph: direct ProjectReference declarations between the .NET projects of a finished
// projects report, every observation classified, the edges it can vouch for marked as included, fan-in and
// fan-out, weakly connected components, reference cycles and a coverage account of what was left out.
//
// Nothing is evaluated: an edge is included only when its declaration is unconditional and resolved and leads
// to the manifest of a .NET project whose id the inventory holds once. `AnalyzeGraph` never fails and never
// changes its input; the passes over the graph keep their own stacks, so a long chain cannot exhaust the call
// stack.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "profile/section.h"
#include "projects/records.h"

namespace tovrik::projects {

struct GraphCoverage {
  int64_t projects = 0;
  int64_t reference_observations = 0;
  int64_t duplicate_observations = 0;
  int64_t included_observations = 0;
  int64_t unique_edges = 0;
  int64_t conditional_edges = 0;
  int64_t unresolved_edges = 0;
  int64_t missing_targets = 0;
  int64_t external_targets = 0;
  int64_t unrecognized_targets = 0;
  int64_t ambiguous_targets = 0;
  int64_t input_omitted_files = 0;
  std::map<std::string, int64_t> excluded_project_kinds;
  std::map<std::string, int64_t> excluded_reference_kinds;
};

struct GraphNode {
  std::string id;
  std::string root;
  std::vector<std::string> evidence;
  bool ambiguous = false;
  int64_t fan_in = 0;
  int64_t fan_out = 0;
  std::string component;
  bool cyclic = false;
};

struct GraphEdge {
  std::string source;
  std::string target;
  std::string value;
  std::string evidence;
  std::string condition;
  std::string state;
  std::string target_status;
  std::string certainty;
  std::string resolution;
  bool included = false;
  bool operator==(const GraphEdge&) const = default;
};

struct GraphComponent {
  std::string id;
  std::vector<std::string> nodes;
  int64_t edges = 0;
};

struct GraphCycle {
  std::string id;
  std::vector<std::string> nodes;
};

inline constexpr std::string_view kGraphEdgeRule =
    "Direct, unconditional project-manifest ProjectReference declarations to present parsed .NET projects; not "
    "evaluated build membership.";

// The profile section "graph".
class GraphReport : public profile::Section {
 public:
  std::string Provider = "tovrik";
  std::string ProviderVersion = "1.0.0";
  std::string Kind = "dotnet-project-reference";
  std::string Status{profile::Spell(profile::Status::kComplete)};
  std::string Reason;
  std::string Source = "unavailable";
  std::string Tree;
  std::string InputStatus = "unavailable";
  std::string EdgeRule = std::string(kGraphEdgeRule);
  GraphCoverage Coverage;
  std::vector<GraphNode> Nodes;
  std::vector<GraphEdge> Edges;
  std::vector<GraphComponent> Components;
  std::vector<GraphCycle> Cycles;
  std::vector<Diagnostic> Diagnostics;

  void WriteJson(json::Writer& w) const override;
};

// ---- the members of each record, in the order they are written ----

void Fields(json::RecordOf<GraphCoverage> auto& r) {
  using T = GraphCoverage;
  r.Req("projects", &T::projects).Req("reference_observations", &T::reference_observations);
  r.Req("duplicate_observations", &T::duplicate_observations).Req("included_observations", &T::included_observations);
  r.Req("unique_edges", &T::unique_edges).Req("conditional_edges", &T::conditional_edges);
  r.Req("unresolved_edges", &T::unresolved_edges).Req("missing_targets", &T::missing_targets);
  r.Req("external_targets", &T::external_targets).Req("unrecognized_targets", &T::unrecognized_targets);
  r.Req("ambiguous_targets", &T::ambiguous_targets).Req("input_omitted_files", &T::input_omitted_files);
  r.Req("excluded_project_kinds", &T::excluded_project_kinds);
  r.Req("excluded_reference_kinds", &T::excluded_reference_kinds);
}

void Fields(json::RecordOf<GraphNode> auto& r) {
  using T = GraphNode;
  r.Req("id", &T::id).Req("root", &T::root).Req("evidence", &T::evidence).Req("ambiguous", &T::ambiguous);
  r.Req("fan_in", &T::fan_in).Req("fan_out", &T::fan_out).Req("component", &T::component).Req("cyclic", &T::cyclic);
}

void Fields(json::RecordOf<GraphEdge> auto& r) {
  using T = GraphEdge;
  r.Req("source", &T::source).Opt("target", &T::target).Req("value", &T::value);
  r.Req("evidence", &T::evidence).Opt("condition", &T::condition).Req("state", &T::state);
  r.Req("target_status", &T::target_status).Req("certainty", &T::certainty).Req("resolution", &T::resolution);
  r.Req("included", &T::included);
}

void Fields(json::RecordOf<GraphComponent> auto& r) {
  r.Req("id", &GraphComponent::id).Req("nodes", &GraphComponent::nodes).Req("edges", &GraphComponent::edges);
}

void Fields(json::RecordOf<GraphCycle> auto& r) { r.Req("id", &GraphCycle::id).Req("nodes", &GraphCycle::nodes); }

void Fields(json::RecordOf<GraphReport> auto& r) {
  using T = GraphReport;
  r.Req("provider", &T::Provider).Req("provider_version", &T::ProviderVersion).Req("kind", &T::Kind);
  r.Req("status", &T::Status).Opt("reason", &T::Reason).Req("source", &T::Source).Opt("tree", &T::Tree);
  r.Req("input_status", &T::InputStatus).Req("edge_rule", &T::EdgeRule).Req("coverage", &T::Coverage);
  r.Req("nodes", &T::Nodes).Req("edges", &T::Edges).Req("components", &T::Components).Req("cycles", &T::Cycles);
  r.Req("diagnostics", &T::Diagnostics);
}

// The graph of a projects report (nullptr when the profile has no projects section).
std::shared_ptr<GraphReport> AnalyzeGraph(const Report* projects);

bool graphLocalPath(std::string_view path);
bool graphExternal(std::string_view source_id, std::string_view value);
bool graphExternalTarget(std::string_view target);

}  // namespace tovrik::projects
