// The "assessment" record: the section's measurements, population tables and lockfile rows as identities, its
// version, source mode and glossary as policy, and its samples and omission counts as metadata only.
#include <string>
#include <string_view>
#include <vector>

#include "assessment/compare_module.h"
#include "assessment/report.h"
#include "comparison/fields.h"
#include "comparison/records.h"
#include "profile/section.h"

namespace tovrik::assessment {
namespace {

using comparison::encoded;
using comparison::key;
using comparison::ModuleData;
using comparison::sortedStrings;
using comparison::stringArray;
using comparison::textValue;

constexpr comparison::ModuleRow kRows[] = {
    {"assessment", false,
     "Aggregate repository measurements; retained examples are metadata, and incomplete populations cannot prove "
     "absence."}};

// Section metrics and structure totals both take this shape, so the two compare field by field.
// Reasons are written in the order given; callers that merge several lists sort them first.
json::Value metricValue(int64_t count, std::string_view scope, std::string_view completeness,
                        const std::vector<std::string>& reasons) {
  json::Value out = json::Value::Object();
  out.Set("count", json::Value::Int(count));
  out.Set("scope", textValue(scope));
  out.Set("completeness", textValue(completeness));
  out.Set("reasons", stringArray(reasons));
  return out;
}

// Any value other than the two tested falls through to the lower-bound reason, so callers must
// filter out complete measurements beforehand.
std::string_view measurementReason(std::string_view completeness) {
  if (completeness == kUpperBound) return "assessment_measurement_is_upper_bound";
  if (completeness == kObservedOnly) return "assessment_measurement_is_observed_only";
  return "assessment_measurement_is_lower_bound";
}

// Adds the rows, each identified by `prefix` and the text `field` of the row.
template <typename Row>
void addRows(ModuleData& d, const std::vector<Row>& rows, std::string_view prefix, std::string Row::*field) {
  // The prefix keeps tables apart that share row values: the role "primary" becomes
  // "project_role:primary" in one table and "project_root_role:primary" in the other. The member
  // pointer lets one loop serve rows identified by kind and rows identified by role.
  for (const Row& row : rows) d.Add(std::string(prefix) + row.*field, encoded(row), {});
}

// Turns one ecosystem's row into identities and puts its causes into `causes`, which the caller
// fills across all rows before storing it once.
void addLockfileRow(ModuleData& d, const LockfileEcosystem& row, json::Value& causes) {
  const std::string& ecosystem = row.ecosystem;
  for (const LockfileRole& role : row.by_role) {
    d.Add("lockfile_role:" + key({ecosystem, role.role}), encoded(role), {});
  }
  for (const OutcomeReason& r : row.outcome_reasons) {
    d.Add("lockfile_reason:" + key({ecosystem, r.state, r.reason}), encoded(r), {});
  }
  // An absent optional adds no identity at all, so a row that was not checked stays distinct from
  // one whose checks have values.
  if (row.checks) d.Add("lockfile_checks:" + ecosystem, encoded(*row.checks), {});
  if (row.nuget_presence) d.Add("lockfile_presence:" + ecosystem, encoded(*row.nuget_presence), {});
  // The omitted count is tested too, because causes may have been left out even when none is
  // retained.
  if (!row.causes.empty() || row.omitted_causes > 0) {
    json::Value entry = json::Value::Object();
    entry.Set("causes", encoded(row.causes));
    entry.Set("omitted_causes", json::Value::Int(row.omitted_causes));
    causes.Set(ecosystem, std::move(entry));
  }
}

// One structure total: the identity it is recorded under, how to read its count, the scope text
// written into the value, and the coverage scope whose rows decide whether the count is complete.
struct Total {
  std::string_view identity;
  // A function and not a member pointer, because one of the counts sits in the nested
  // dependencies. Lambdas without captures convert to it, which also lets the table be constexpr.
  int64_t (*count)(const StructureReport&);
  std::string_view scope;
  std::string_view coverage_scope;
};

// The three entry-point totals name the same coverage scope, so they are always complete or
// incomplete together.
constexpr Total kTotals[] = {
    {"structure:workspace_group_total", [](const StructureReport& s) { return s.workspace_group_count; },
     "declared workspace/module groups retained by assessment", "workspace_membership"},
    {"structure:solution_group_total", [](const StructureReport& s) { return s.solution_group_count; },
     "declared solution groups retained by assessment", "solution_membership"},
    {"structure:entry_point_total", [](const StructureReport& s) { return s.entry_point_count; },
     "distinct entry-point declarations; observer coverage is reported separately", "entry_points"},
    {"structure:entry_point_association_total",
     [](const StructureReport& s) { return s.entry_point_association_count; },
     "entry-point rows with a named project; observer coverage is reported separately", "entry_points"},
    {"structure:entry_point_row_total", [](const StructureReport& s) { return s.entry_point_row_count; },
     "entry-point rows, including unassociated declarations; observer coverage is reported separately", "entry_points"},
    {"structure:qualified_reference_total",
     [](const StructureReport& s) { return s.dependencies.qualified_reference_count; },
     "qualified dependency declarations in counted parsed projects", "project_dependencies"},
};

// Adds the structural summary's coverage rows, totals, reasons and samples to the record.
void addStructureComparison(ModuleData& d, const StructureReport& structure) {
  for (const StructureCoverage& row : structure.coverage) {
    d.Add("structure:coverage:" + key({row.scope, row.ecosystem}), encoded(row), {});
    // Scope and ecosystem are both part of the reason, so partial coverage in two ecosystems gives
    // two distinct reasons.
    if (row.status != kComplete) {
      d.AddReason("structural_coverage_partial:" + row.scope + ":" + row.ecosystem);
    }
  }
  // A total carries no completeness of its own, so it is worked out from the coverage rows of its
  // scope. With one complete row and one partial row for "entry_points", all three entry-point
  // totals become lower bounds carrying the partial row's reasons.
  for (const Total& t : kTotals) {
    bool seen = false;
    bool partial = false;
    std::vector<std::string> reasons;
    for (const StructureCoverage& row : structure.coverage) {
      if (row.scope != t.coverage_scope) continue;
      // Must be set before complete rows are skipped; otherwise a scope with only complete rows
      // would look as if it had no coverage.
      seen = true;
      if (row.status == kComplete) continue;
      partial = true;
      reasons.insert(reasons.end(), row.reasons.begin(), row.reasons.end());
    }
    // No coverage row for the scope means nothing vouches for the count, so it is reported as a
    // lower bound with this reason instead of as complete.
    if (!seen) reasons = {"coverage_row_unavailable"};
    const std::string_view completeness = seen && !partial ? kComplete : kLowerBound;
    // Reasons gathered from several rows are sorted, so the value does not depend on the order of
    // the coverage rows.
    d.Add(std::string(t.identity),
          metricValue(t.count(structure), t.scope, completeness, sortedStrings(std::move(reasons))), {});
  }
  const StructureDependencies& dependencies = structure.dependencies;
  // Each sample is stored with its omitted count, so a reader can tell a short list from a
  // truncated one.
  json::Value samples = json::Value::Object();
  samples.Set("workspace_groups", encoded(structure.workspace_groups));
  samples.Set("solution_groups", encoded(structure.solution_groups));
  samples.Set("entry_points", encoded(structure.entry_points));
  samples.Set("omitted_workspace_groups", json::Value::Int(structure.omitted_workspace_groups));
  samples.Set("omitted_solution_groups", json::Value::Int(structure.omitted_solution_groups));
  samples.Set("omitted_entry_points", json::Value::Int(structure.omitted_entry_points));
  samples.Set("qualified_references", encoded(dependencies.qualified_references));
  samples.Set("omitted_qualified_reference_groups", json::Value::Int(dependencies.omitted_qualified_reference_groups));
  samples.Set("omitted_qualified_reference_count", json::Value::Int(dependencies.omitted_qualified_reference_count));
  d.metadata.insert_or_assign("structural_samples", std::move(samples));
}

}  // namespace

// Starts from a complete record and only lowers it: an incomplete metric makes it partial, and a
// section without a structure summary makes it incomplete and observed-only. Nothing later raises
// it again.
ModuleData CompareModule(const Report& s) {
  ModuleData d;
  d.present = true;
  d.status = profile::Spell(profile::Status::kComplete);
  d.complete = true;
  d.policy = {{"version", textValue(s.version)},
              {"source_mode", textValue(s.source.mode)},
              {"definitions", encoded(s.definitions)}};
  d.metadata = {{"tree", textValue(s.source.tree)},
                {"omitted_candidate_evidence", encoded(s.omitted_candidate_evidence)},
                {"omitted_project_root_evidence", json::Value::Int(s.omitted_project_root_evidence)},
                {"omitted_workspace_evidence", json::Value::Int(s.omitted_workspace_evidence)},
                {"omitted_local_dependency_evidence", json::Value::Int(s.omitted_local_dependency_evidence)}};
  for (const NamedMetric& m : Metrics(s)) {
    const Metric& v = m.Value;
    // A metric tied to an ecosystem carries it in the identity, since the same metric name recurs
    // for each ecosystem. Other metrics use their bare name.
    d.Add(m.Ecosystem.empty() ? m.Name : "lockfiles:" + key({m.Ecosystem, m.Name}),
          metricValue(v.count, v.scope, v.completeness, v.reasons), {});
    // The metric is added before this test, so complete ones are recorded too; only the rest go on
    // to lower the record.
    if (v.completeness == kComplete) continue;
    d.complete = false;
    d.status = profile::Spell(profile::Status::kPartial);
    d.AddReason(measurementReason(v.completeness));
  }
  for (const CandidateCount& row : s.manifest_candidates) {
    // All three fields are needed in the key, because a filename alone need not identify one
    // group.
    d.Add("manifest:" + key({row.filename, row.kind, row.ecosystem}), encoded(row), {});
  }
  addRows(d, s.filename_candidates, "filename_kind:", &CandidateKindCount::kind);
  addRows(d, s.workspace_by_kind, "workspace_kind:", &RelationshipCount::kind);
  addRows(d, s.local_dependency_by_kind, "local_kind:", &RelationshipCount::kind);
  addRows(d, s.projects_by_role, "project_role:", &RoleCount::role);
  addRows(d, s.project_roots_by_role, "project_root_role:", &RoleCount::role);
  json::Value causes = json::Value::Object();
  // The overall row goes through the same function as the ecosystem rows; its own `ecosystem` text
  // keeps its identities separate from theirs.
  addLockfileRow(d, s.lockfiles_overall, causes);
  for (const LockfileEcosystem& row : s.lockfiles) addLockfileRow(d, row, causes);
  // The metadata entry is left out when no row had causes or omitted any.
  if (!causes.members().empty()) d.metadata.emplace("lockfile_causes", std::move(causes));
  if (s.structure) {
    addStructureComparison(d, *s.structure);
  } else {
    // Without a structure summary there are no structure identities to compare, so the record says
    // they were not measured and does not let their absence pass for a finding.
    d.complete = false;
    d.observed_only = true;
    d.AddReason("structural_assessment_not_measured");
  }
  return d;
}

// Ties the row description to the builder, which takes the assessment section from the profile
// report and passes it to CompareModule. The key set here is the same name as the one in kRows.
const comparison::ModuleSource kCompareModules = {kRows,
                                                  [](const profile::Report& r, comparison::ModuleTable& t) {
                                                    t["assessment"] = comparison::built<Report, CompareModule>(
                                                        r, profile::SectionId::kAssessment);
                                                  },
                                                  comparison::Population::kNone};

}  // namespace tovrik::assessment
