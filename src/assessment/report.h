// The `assessment` section of the profile: factual counts of one scanned snapshot, each carried as a `Metric`
// that states what it counts (its scope sentence), how exact it is (its completeness) and, when it is not exact,
// why (sorted reason codes), beside bounded evidence samples and a fixed glossary.
//
// JSON keys are written in the order of the fields below; every key is always written except where a comment
// says otherwise; lists are `[]` and maps `{}` when empty, never null.
//
// `Metrics` is the flat list of named metrics that the validation walks and that readers of saved sections
// (comparison, planning) use; its order is fixed.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "discovery/census.h"
#include "json/record.h"
#include "profile/report.h"

namespace tovrik::assessment {

// The section versions: a section without a structural summary is "1.0.0"; one with it "1.1.0".
inline constexpr std::string_view kVersionLegacy = "1.0.0";
inline constexpr std::string_view kVersionStructured = "1.1.0";

// Metric completeness words.
inline constexpr std::string_view kComplete = "complete";
inline constexpr std::string_view kLowerBound = "lower_bound";
inline constexpr std::string_view kUpperBound = "upper_bound";
inline constexpr std::string_view kObservedOnly = "observed_only";

// Sample bounds.
inline constexpr size_t kCandidateEvidencePerKind = 256;
inline constexpr size_t kRootEvidence = 256;
inline constexpr size_t kRelationshipEvidence = 64;
inline constexpr size_t kEvidencePathBytes = 3072;
inline constexpr size_t kLockfileCauses = 32;
inline constexpr size_t kManifestGroups = 128;
inline constexpr size_t kLockfileRows = 128;
inline constexpr int64_t kEvidenceBudget = 7340032;
inline constexpr int64_t kSectionBytes = 8388608;

struct Metric {
  int64_t count = 0;
  std::string scope;
  std::string completeness = std::string(kComplete);
  std::vector<std::string> reasons;
  bool operator==(const Metric&) const = default;
};

struct InventoryMetrics {
  Metric files;
  Metric bytes;
  Metric vendored_files;
  Metric vendored_bytes;
};

struct RoleCount {
  std::string role;
  int64_t count = 0;
  bool operator==(const RoleCount&) const = default;
};

struct Definition {
  std::string id;
  std::string description;
};

// One manifest candidate group: filename pattern, kind and ecosystem.
struct CandidateCount {
  std::string filename;
  std::string kind;
  std::string ecosystem;
  int64_t files = 0;
  int64_t bytes = 0;
};

// One filename-classification group.
struct CandidateKindCount {
  std::string kind;
  int64_t files = 0;
  int64_t bytes = 0;
};

struct RelationshipCount {
  std::string kind;
  int64_t count = 0;
};

// One sampled relationship; the four path fields are left out of the JSON when empty.
struct RelationshipEvidence {
  std::string kind;
  std::string source_project;
  std::string source_root;
  std::string target_path;
  std::string target_root;
  std::string state;
  // kind, source_project, target_path, source_root, target_root and state joined by NUL bytes.
  std::string Key() const;
};

struct LockfileRole {
  std::string role;
  int64_t projects = 0;
  int64_t eligible = 0;
  int64_t covered = 0;
  int64_t missing = 0;
  int64_t not_applicable = 0;
  int64_t unsupported = 0;
  int64_t unknown = 0;
  bool operator==(const LockfileRole&) const = default;
};

struct OutcomeReason {
  std::string state;
  std::string reason;
  int64_t count = 0;
};

struct ReasonCount {
  std::string reason;
  int64_t count = 0;
  bool operator==(const ReasonCount&) const = default;
};

struct LockfileChecks {
  int64_t match = 0;
  int64_t different = 0;
  int64_t indeterminate = 0;
  int64_t not_applicable = 0;
  // Absent only in a damaged saved section; always written (as `[]` when empty).
  std::optional<std::vector<ReasonCount>> indeterminate_reasons = std::vector<ReasonCount>();
};

struct LockfilePresence {
  int64_t observed = 0;
  int64_t not_observed = 0;
  int64_t unknown = 0;
  std::optional<std::vector<ReasonCount>> unknown_reasons = std::vector<ReasonCount>();
  bool operator==(const LockfilePresence&) const = default;
};

struct LockfileCause {
  std::string reason;
  std::string path;
  int64_t count = 0;
};

// One lockfile association row: an ecosystem, or "all" over every counted project.
struct LockfileEcosystem {
  std::string ecosystem;
  Metric projects;
  Metric eligible;
  Metric covered;
  Metric missing;
  Metric not_applicable;
  Metric unsupported;
  Metric unknown;
  std::vector<LockfileRole> by_role;
  std::vector<OutcomeReason> outcome_reasons;
  std::optional<LockfileChecks> checks;            // left out when absent
  std::optional<LockfilePresence> nuget_presence;  // left out when absent
  std::vector<LockfileCause> causes;               // left out when empty
  int64_t omitted_causes = 0;                      // left out when 0
};

// The structural summary a "1.1.0" section carries: populations and coverage rows per ecosystem, the declared
// workspace and solution groups, the local dependency graph with its connected groups and qualified-reference
// tallies, and the entry points. Every sample states its full count beside an omitted count.
struct StructurePopulation {
  std::string population;
  std::string ecosystem;
  std::string role;
  Metric metric;
};

// One answer to one structural question for one ecosystem; kCoveragePartial exactly when it carries reasons.
inline constexpr std::string_view kCoverageComplete = "complete";
inline constexpr std::string_view kCoveragePartial = "partial";
struct StructureCoverage {
  std::string scope;
  std::string ecosystem;
  std::string status = std::string(kCoverageComplete);
  std::vector<std::string> reasons;
  bool operator==(const StructureCoverage&) const = default;
};

// A member a group declares but the declarations do not establish; the optional texts are left out when empty.
struct StructureUnresolvedMember {
  std::string target;
  std::string value;
  std::string state;
  std::string resolution;
  std::string reason;
  std::string evidence;
  bool operator==(const StructureUnresolvedMember&) const = default;
};

struct StructureGroup {
  std::string id;
  std::string ecosystem;
  std::string role;
  std::string kind;  // "workspace" or "solution"
  int64_t member_count = 0;
  std::vector<std::string> members;
  int64_t omitted_members = 0;
  int64_t unresolved_member_count = 0;
  std::vector<StructureUnresolvedMember> unresolved_members;
  int64_t omitted_unresolved_members = 0;
  StructureCoverage membership_coverage;
};

// One definite local dependency; `evidence` is left out when empty.
struct StructureEdge {
  std::string from;
  std::string to;
  std::string ecosystem;
  std::string kind;
  std::string evidence;
  bool operator==(const StructureEdge&) const = default;
};

// One tally row of the local references that fall short of a definite edge.
struct StructureQualifiedCount {
  std::string ecosystem;
  std::string kind;
  std::string state;
  std::string resolution;
  int64_t count = 0;
};

struct StructureConnectedComponent {
  std::string id;  // its smallest project
  int64_t project_count = 0;
  int64_t edge_count = 0;
  std::vector<std::string> projects;
  int64_t omitted_projects = 0;
};

// One entry-point row; `project_id`, `name`, `target` and `reason` are left out when empty.
struct StructureEntryPoint {
  std::string project_id;
  std::string evidence_path;
  std::string ecosystem;
  std::string role;
  std::string kind;
  std::string name;
  std::string target;
  std::string basis;
  std::string reason;
  std::string state;
};

struct StructureDependencies {
  Metric projects;
  Metric definite_edges;
  Metric connected_groups;
  Metric connected_groups_with_qualified;
  std::vector<StructureQualifiedCount> qualified_references;
  int64_t qualified_reference_count = 0;
  int64_t omitted_qualified_reference_count = 0;
  int64_t qualified_reference_group_count = 0;
  std::vector<StructureEdge> edges;
  std::vector<StructureConnectedComponent> components;
  int64_t omitted_edges = 0;
  int64_t omitted_components = 0;
  int64_t omitted_qualified_reference_groups = 0;
};

class StructureReport {
 public:
  virtual ~StructureReport() = default;
  virtual void WriteJson(json::Writer& w) const;

  std::vector<StructurePopulation> populations;
  std::vector<StructureCoverage> coverage;
  std::vector<StructureGroup> workspace_groups;
  std::vector<StructureGroup> solution_groups;
  int64_t workspace_group_count = 0;
  int64_t solution_group_count = 0;
  StructureDependencies dependencies;
  std::vector<StructureEntryPoint> entry_points;
  int64_t entry_point_count = 0;
  int64_t entry_point_row_count = 0;
  int64_t entry_point_association_count = 0;
  int64_t omitted_workspace_groups = 0;
  int64_t omitted_solution_groups = 0;
  int64_t omitted_entry_points = 0;
  std::map<std::string, int64_t> excluded_non_entry_kinds;  // left out when empty
};

class Report : public profile::Section {
 public:
  std::string version = std::string(kVersionLegacy);
  discovery::Source source;
  InventoryMetrics inventory;
  std::vector<CandidateCount> manifest_candidates;
  Metric manifest_candidate_population;
  Metric unparsed_manifest_candidates;
  std::vector<CandidateKindCount> filename_candidates;
  Metric filename_candidate_population;
  std::vector<discovery::Candidate> candidate_evidence;
  std::map<std::string, int64_t> omitted_candidate_evidence;
  Metric project_roots;
  std::vector<RoleCount> project_roots_by_role;
  Metric projects;
  std::vector<RoleCount> projects_by_role;
  std::vector<std::string> project_root_evidence;
  int64_t omitted_project_root_evidence = 0;
  Metric workspace_membership;
  std::vector<RelationshipCount> workspace_by_kind;
  std::vector<RelationshipEvidence> workspace_evidence;
  int64_t omitted_workspace_evidence = 0;
  Metric local_dependencies;
  std::vector<RelationshipCount> local_dependency_by_kind;
  std::vector<RelationshipEvidence> local_dependency_evidence;
  int64_t omitted_local_dependency_evidence = 0;
  std::vector<LockfileEcosystem> lockfiles;
  LockfileEcosystem lockfiles_overall;
  Metric unsupported_ecosystem_projects;
  std::vector<Definition> definitions;
  std::shared_ptr<StructureReport> structure;  // left out when absent

  void WriteJson(json::Writer& w) const override;
};

// One entry of the flat metric list (never serialised).
struct NamedMetric {
  std::string Name;
  std::string Ecosystem;  // empty except for lockfile rows
  Metric Value;           // a copy of the report's metric
};

// The named metrics in their fixed order: twelve top-level ones, seven per lockfile row (the overall row first),
// then, with a structural summary, one per population row and its four dependency metrics.
std::vector<NamedMetric> Metrics(const Report& r);

// The fixed glossary, all 15 rows in their order.
const std::vector<Definition>& Glossary();

// The compact JSON encoding's length, as the evidence budget and the size limit measure it.
int64_t CompactLength(const discovery::Candidate& c);
int64_t CompactLength(std::string_view s);
int64_t CompactLength(const RelationshipEvidence& e);
// The whole section's; -1 when the encoder fails.
int64_t CompactLength(const Report& r);

// Written by hand: the structural evidence bound charges these two with their lists written as null.
void WriteJson(json::Writer& w, const StructureGroup& g);
void WriteJson(json::Writer& w, const StructureConnectedComponent& c);

// ---- the members of each record, in the order they are written ----

void Fields(json::RecordOf<Metric> auto& r) {
  using T = Metric;
  r.Req("count", &T::count).Req("scope", &T::scope).Req("completeness", &T::completeness).Req("reasons", &T::reasons);
}

void Fields(json::RecordOf<InventoryMetrics> auto& r) {
  using T = InventoryMetrics;
  r.Req("files", &T::files).Req("bytes", &T::bytes).Req("vendored_files", &T::vendored_files);
  r.Req("vendored_bytes", &T::vendored_bytes);
}

void Fields(json::RecordOf<RoleCount> auto& r) {
  using T = RoleCount;
  r.Req("role", &T::role).Req("count", &T::count);
}

void Fields(json::RecordOf<Definition> auto& r) {
  using T = Definition;
  r.Req("id", &T::id).Req("description", &T::description);
}

void Fields(json::RecordOf<CandidateCount> auto& r) {
  using T = CandidateCount;
  r.Req("filename", &T::filename).Req("kind", &T::kind).Req("ecosystem", &T::ecosystem).Req("files", &T::files);
  r.Req("bytes", &T::bytes);
}

void Fields(json::RecordOf<CandidateKindCount> auto& r) {
  using T = CandidateKindCount;
  r.Req("kind", &T::kind).Req("files", &T::files).Req("bytes", &T::bytes);
}

void Fields(json::RecordOf<RelationshipCount> auto& r) {
  using T = RelationshipCount;
  r.Req("kind", &T::kind).Req("count", &T::count);
}

void Fields(json::RecordOf<RelationshipEvidence> auto& r) {
  using T = RelationshipEvidence;
  r.Req("kind", &T::kind).Opt("source_project", &T::source_project).Opt("source_root", &T::source_root);
  r.Opt("target_path", &T::target_path).Opt("target_root", &T::target_root).Req("state", &T::state);
}

void Fields(json::RecordOf<LockfileRole> auto& r) {
  using T = LockfileRole;
  r.Req("role", &T::role).Req("projects", &T::projects).Req("eligible", &T::eligible).Req("covered", &T::covered);
  r.Req("missing", &T::missing).Req("not_applicable", &T::not_applicable).Req("unsupported", &T::unsupported);
  r.Req("unknown", &T::unknown);
}

void Fields(json::RecordOf<OutcomeReason> auto& r) {
  using T = OutcomeReason;
  r.Req("state", &T::state).Req("reason", &T::reason).Req("count", &T::count);
}

void Fields(json::RecordOf<ReasonCount> auto& r) {
  using T = ReasonCount;
  r.Req("reason", &T::reason).Req("count", &T::count);
}

void Fields(json::RecordOf<LockfileChecks> auto& r) {
  using T = LockfileChecks;
  r.Req("match", &T::match).Req("different", &T::different).Req("indeterminate", &T::indeterminate);
  r.Req("not_applicable", &T::not_applicable).Req("indeterminate_reasons", &T::indeterminate_reasons);
}

void Fields(json::RecordOf<LockfilePresence> auto& r) {
  using T = LockfilePresence;
  r.Req("observed", &T::observed).Req("not_observed", &T::not_observed).Req("unknown", &T::unknown);
  r.Req("unknown_reasons", &T::unknown_reasons);
}

void Fields(json::RecordOf<LockfileCause> auto& r) {
  using T = LockfileCause;
  r.Req("reason", &T::reason).Req("path", &T::path).Req("count", &T::count);
}

void Fields(json::RecordOf<LockfileEcosystem> auto& r) {
  using T = LockfileEcosystem;
  r.Req("ecosystem", &T::ecosystem).Req("projects", &T::projects).Req("eligible", &T::eligible);
  r.Req("covered", &T::covered).Req("missing", &T::missing).Req("not_applicable", &T::not_applicable);
  r.Req("unsupported", &T::unsupported).Req("unknown", &T::unknown).Req("by_role", &T::by_role);
  r.Req("outcome_reasons", &T::outcome_reasons).Opt("checks", &T::checks).Opt("nuget_presence", &T::nuget_presence);
  r.Opt("causes", &T::causes).Opt("omitted_causes", &T::omitted_causes);
}

void Fields(json::RecordOf<StructurePopulation> auto& r) {
  using T = StructurePopulation;
  r.Req("population", &T::population).Req("ecosystem", &T::ecosystem).Req("role", &T::role).Req("metric", &T::metric);
}

void Fields(json::RecordOf<StructureCoverage> auto& r) {
  using T = StructureCoverage;
  r.Req("scope", &T::scope).Req("ecosystem", &T::ecosystem).Req("status", &T::status).Req("reasons", &T::reasons);
}

void Fields(json::RecordOf<StructureUnresolvedMember> auto& r) {
  using T = StructureUnresolvedMember;
  r.Opt("target", &T::target).Opt("value", &T::value).Req("state", &T::state).Req("resolution", &T::resolution);
  r.Opt("reason", &T::reason).Opt("evidence", &T::evidence);
}

void Fields(json::RecordOf<StructureEdge> auto& r) {
  using T = StructureEdge;
  r.Req("from", &T::from).Req("to", &T::to).Req("ecosystem", &T::ecosystem).Req("kind", &T::kind);
  r.Opt("evidence", &T::evidence);
}

void Fields(json::RecordOf<StructureQualifiedCount> auto& r) {
  using T = StructureQualifiedCount;
  r.Req("ecosystem", &T::ecosystem).Req("kind", &T::kind).Req("state", &T::state).Req("resolution", &T::resolution);
  r.Req("count", &T::count);
}

void Fields(json::RecordOf<StructureEntryPoint> auto& r) {
  using T = StructureEntryPoint;
  r.Opt("project_id", &T::project_id).Req("evidence_path", &T::evidence_path).Req("ecosystem", &T::ecosystem);
  r.Req("role", &T::role).Req("kind", &T::kind).Opt("name", &T::name).Opt("target", &T::target);
  r.Req("basis", &T::basis).Opt("reason", &T::reason).Req("state", &T::state);
}

void Fields(json::RecordOf<StructureDependencies> auto& r) {
  using T = StructureDependencies;
  r.Req("projects", &T::projects).Req("definite_edges", &T::definite_edges);
  r.Req("connected_groups", &T::connected_groups);
  r.Req("connected_groups_with_qualified", &T::connected_groups_with_qualified);
  r.Req("qualified_references", &T::qualified_references);
  r.Req("qualified_reference_count", &T::qualified_reference_count);
  r.Req("omitted_qualified_reference_count", &T::omitted_qualified_reference_count);
  r.Req("qualified_reference_group_count", &T::qualified_reference_group_count).Req("edges", &T::edges);
  r.Req("components", &T::components).Req("omitted_edges", &T::omitted_edges);
  r.Req("omitted_components", &T::omitted_components);
  r.Req("omitted_qualified_reference_groups", &T::omitted_qualified_reference_groups);
}

void Fields(json::RecordOf<StructureReport> auto& r) {
  using T = StructureReport;
  r.Req("populations", &T::populations).Req("coverage", &T::coverage).Req("workspace_groups", &T::workspace_groups);
  r.Req("solution_groups", &T::solution_groups).Req("workspace_group_count", &T::workspace_group_count);
  r.Req("solution_group_count", &T::solution_group_count).Req("dependencies", &T::dependencies);
  r.Req("entry_points", &T::entry_points).Req("entry_point_count", &T::entry_point_count);
  r.Req("entry_point_row_count", &T::entry_point_row_count);
  r.Req("entry_point_association_count", &T::entry_point_association_count);
  r.Req("omitted_workspace_groups", &T::omitted_workspace_groups);
  r.Req("omitted_solution_groups", &T::omitted_solution_groups).Req("omitted_entry_points", &T::omitted_entry_points);
  r.Opt("excluded_non_entry_kinds", &T::excluded_non_entry_kinds);
}

void Fields(json::RecordOf<Report> auto& r) {
  using T = Report;
  r.Req("version", &T::version).Req("source", &T::source).Req("inventory", &T::inventory);
  r.Req("manifest_candidates", &T::manifest_candidates);
  r.Req("manifest_candidate_population", &T::manifest_candidate_population);
  r.Req("unparsed_manifest_candidates", &T::unparsed_manifest_candidates);
  r.Req("filename_candidates", &T::filename_candidates);
  r.Req("filename_candidate_population", &T::filename_candidate_population);
  r.Req("candidate_evidence", &T::candidate_evidence);
  r.Req("omitted_candidate_evidence", &T::omitted_candidate_evidence).Req("project_roots", &T::project_roots);
  r.Req("project_roots_by_role", &T::project_roots_by_role).Req("projects", &T::projects);
  r.Req("projects_by_role", &T::projects_by_role).Req("project_root_evidence", &T::project_root_evidence);
  r.Req("omitted_project_root_evidence", &T::omitted_project_root_evidence);
  r.Req("workspace_membership", &T::workspace_membership).Req("workspace_by_kind", &T::workspace_by_kind);
  r.Req("workspace_evidence", &T::workspace_evidence);
  r.Req("omitted_workspace_evidence", &T::omitted_workspace_evidence);
  r.Req("local_dependencies", &T::local_dependencies).Req("local_dependency_by_kind", &T::local_dependency_by_kind);
  r.Req("local_dependency_evidence", &T::local_dependency_evidence);
  r.Req("omitted_local_dependency_evidence", &T::omitted_local_dependency_evidence).Req("lockfiles", &T::lockfiles);
  r.Req("lockfiles_overall", &T::lockfiles_overall);
  r.Req("unsupported_ecosystem_projects", &T::unsupported_ecosystem_projects).Req("definitions", &T::definitions);
  r.Opt("structure", &T::structure);
}

}  // namespace tovrik::assessment
