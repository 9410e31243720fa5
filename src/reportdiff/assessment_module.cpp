// The "assessment" record: the section's measurements, population tables and lockfile rows as identities, its
// version, source mode and glossary as policy, and its samples and omission counts as metadata only.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "assessment/report.h"
#include "reportdiff/fields.h"
#include "reportdiff/module_data.h"
#include "reportdiff/section_modules.h"

namespace tovrik::reportdiff {
namespace {

// Turns the encoded assessment section into the record that the comparison engine matches by
// identity. assessmentModule sets policy and metadata, adds the measurements when it is given the
// typed report, then the tables and lockfile rows from the JSON, and last the structural totals.
// These steps write into one shared ModuleData, which starts as complete and can only be lowered
// after that. compareModule later reads that completeness to decide whether an entity found on one
// side was added or removed, or is merely unproven.
json::Value metricValue(int64_t count, std::string_view scope, std::string_view completeness,
                        const std::vector<std::string>& reasons) {
  json::Value out = json::Value::Object();
  out.Set("count", json::Value::Int(count));
  out.Set("scope", json::Value::String(std::string(scope)));
  out.Set("completeness", json::Value::String(std::string(completeness)));
  out.Set("reasons", stringArray(reasons));
  return out;
}

// Called for measurements that are not complete; a completeness it does not know falls through to
// the lower-bound reason.
std::string_view measurementReason(std::string_view completeness) {
  if (completeness == assessment::kUpperBound) return "assessment_measurement_is_upper_bound";
  if (completeness == assessment::kObservedOnly) return "assessment_measurement_is_observed_only";
  return "assessment_measurement_is_lower_bound";
}

// Adds `list`'s rows, each identified by `prefix` and its `field`.
void addRows(ModuleData& d, const json::Value& s, std::string_view list, std::string_view prefix,
             std::string_view field) {
  // A project role named tool gives the identity project_role:tool. The whole row goes in under
  // it, so the chosen field must tell the rows of one list apart.
  for (const json::Value& row : items(s, list)) d.Add(std::string(prefix) + text(row, field), row, {});
}

// Splits one lockfile row into separate entities, so that a changed role does not show up as a
// change of the checks or the NuGet presence. The ecosystem is part of each identity because the
// overall row and the per-ecosystem rows all pass through here into one record. Causes go to the
// caller's object instead and end up in metadata, where a difference is listed but makes no entity
// count as changed.
void addLockfileRow(ModuleData& d, const json::Value& row, json::Value& causes) {
  const std::string ecosystem = text(row, "ecosystem");
  for (const json::Value& role : items(row, "by_role")) {
    d.Add("lockfile_role:" + key({ecosystem, text(role, "role")}), role, {});
  }
  for (const json::Value& r : items(row, "outcome_reasons")) {
    // State and reason are both in the key, so one reason under two states stays two entities.
    d.Add("lockfile_reason:" + key({ecosystem, text(r, "state"), text(r, "reason")}), r, {});
  }
  if (const json::Value& checks = at(row, "checks"); checks.is_object())
    d.Add("lockfile_checks:" + ecosystem, checks, {});
  if (const json::Value& presence = at(row, "nuget_presence"); presence.is_object()) {
    d.Add("lockfile_presence:" + ecosystem, presence, {});
  }
  // A row whose causes were all omitted still gets an entry for the omitted count; a row with
  // neither leaves no key.
  if (length(row, "causes") > 0 || count(row, "omitted_causes") > 0) {
    json::Value entry = json::Value::Object();
    entry.Set("causes", member(row, "causes", json::Value::Array()));
    entry.Set("omitted_causes", member(row, "omitted_causes", json::Value::Int(0)));
    causes.Set(ecosystem, std::move(entry));
  }
}

// One structural total: the identity it is recorded under, where its number is read, and which
// coverage rows decide its completeness. The scope member is text shown with the number, while
// coverage_scope must equal the scope of the coverage rows exactly.
struct Total {
  std::string_view identity;
  std::string_view count;  // the summary's member, or a member of its `dependencies`
  bool in_dependencies;
  std::string_view scope;
  std::string_view coverage_scope;
};

// The three entry-point totals share one coverage scope, so a single partial entry_points row
// turns all three into lower bounds.
constexpr Total kTotals[] = {
    {"structure:workspace_group_total", "workspace_group_count", false,
     "declared workspace/module groups retained by assessment", "workspace_membership"},
    {"structure:solution_group_total", "solution_group_count", false, "declared solution groups retained by assessment",
     "solution_membership"},
    {"structure:entry_point_total", "entry_point_count", false,
     "distinct entry-point declarations; observer coverage is reported separately", "entry_points"},
    {"structure:entry_point_association_total", "entry_point_association_count", false,
     "entry-point rows with a named project; observer coverage is reported separately", "entry_points"},
    {"structure:entry_point_row_total", "entry_point_row_count", false,
     "entry-point rows, including unassociated declarations; observer coverage is reported separately", "entry_points"},
    {"structure:qualified_reference_total", "qualified_reference_count", true,
     "qualified dependency declarations in counted parsed projects", "project_dependencies"},
};

}  // namespace

// Sorts its own copy and keeps duplicates, so a reason given by two coverage rows appears twice.
std::vector<std::string> sortedStrings(std::vector<std::string> values) {
  std::sort(values.begin(), values.end());
  return values;
}

// Adds the coverage rows as entities of their own, then one measurement for each entry of kTotals,
// with its completeness worked out from those same rows, and last the sample lists as metadata.
void addStructureComparison(ModuleData& d, const json::Value& structure) {
  const std::vector<json::Value>& coverage = items(structure, "coverage");
  for (const json::Value& row : coverage) {
    const std::string scope = text(row, "scope");
    const std::string ecosystem = text(row, "ecosystem");
    d.Add("structure:coverage:" + key({scope, ecosystem}), row, {});
    if (text(row, "status") != assessment::kComplete) {
      d.AddReason("structural_coverage_partial:" + scope + ":" + ecosystem);
    }
  }
  const json::Value& dependencies = at(structure, "dependencies");
  for (const Total& t : kTotals) {
    // With two matching rows, one complete and one partial with reason x, the total becomes a
    // lower bound with x as its only reason. Complete rows contribute no reasons.
    bool seen = false;
    bool partial = false;
    std::vector<std::string> reasons;
    for (const json::Value& row : coverage) {
      if (text(row, "scope") != t.coverage_scope) continue;
      seen = true;
      if (text(row, "status") == assessment::kComplete) continue;
      partial = true;
      for (std::string& r : textItems(row, "reasons")) reasons.push_back(std::move(r));
    }
    if (!seen) reasons = {"coverage_row_unavailable"};
    // Complete needs at least one matching row and no partial one; without the seen test, a scope
    // lacking coverage would pass for complete.
    const std::string_view completeness = seen && !partial ? assessment::kComplete : assessment::kLowerBound;
    d.Add(std::string(t.identity),
          metricValue(count(t.in_dependencies ? dependencies : structure, t.count), t.scope, completeness,
                      sortedStrings(std::move(reasons))),
          {});
  }
  // Samples come with omission counts, so an item missing from a list is not proof that it is
  // gone. Kept as metadata, they cannot produce added or removed entities.
  json::Value samples = json::Value::Object();
  for (std::string_view name : {"workspace_groups", "solution_groups", "entry_points"}) {
    samples.Set(std::string(name), member(structure, name, json::Value::Array()));
  }
  for (std::string_view name : {"omitted_workspace_groups", "omitted_solution_groups", "omitted_entry_points"}) {
    samples.Set(std::string(name), member(structure, name, json::Value::Int(0)));
  }
  samples.Set("qualified_references", member(dependencies, "qualified_references", json::Value::Array()));
  for (std::string_view name : {"omitted_qualified_reference_groups", "omitted_qualified_reference_count"}) {
    samples.Set(std::string(name), member(dependencies, name, json::Value::Int(0)));
  }
  d.metadata.insert_or_assign("structural_samples", std::move(samples));
}

ModuleData AssessmentModule(const assessment::Report& s) { return assessmentModule(encodedSection(s), &s); }

// The section pointer may be null: the record then lacks the named measurements, and what is read
// from the JSON is still added.
ModuleData assessmentModule(const json::Value& s, const assessment::Report* section) {
  ModuleData d;
  const json::Value& source = at(s, "source");
  d.present = true;
  d.status = "complete";
  d.complete = true;
  // compareModule stops at any policy difference and calls the module incomparable, so a value
  // that may vary between comparable reports belongs in metadata instead.
  d.policy = {{"version", member(s, "version")},
              {"source_mode", member(source, "mode")},
              {"definitions", member(s, "definitions", json::Value::Array())}};
  d.metadata = {{"tree", member(source, "tree")},
                {"omitted_candidate_evidence", member(s, "omitted_candidate_evidence", json::Value::Object())}};
  for (std::string_view name :
       {"omitted_project_root_evidence", "omitted_workspace_evidence", "omitted_local_dependency_evidence"}) {
    d.metadata.emplace(name, member(s, name, json::Value::Int(0)));
  }
  if (section != nullptr) {
    for (const assessment::NamedMetric& m : assessment::Metrics(*section)) {
      const assessment::Metric& v = m.Value;
      // The ecosystem goes into the key so that one measurement name used by two ecosystems does
      // not collide.
      d.Add(m.Ecosystem.empty() ? m.Name : "lockfiles:" + key({m.Ecosystem, m.Name}),
            metricValue(v.count, v.scope, v.completeness, v.reasons), {});
      if (v.completeness == assessment::kComplete) continue;
      // One incomplete measurement lowers the whole record: an entity of any table that is missing
      // from this side is then reported as unavailable, not as added or removed.
      d.complete = false;
      d.status = "partial";
      d.AddReason(measurementReason(v.completeness));
    }
  }
  for (const json::Value& row : items(s, "manifest_candidates")) {
    d.Add("manifest:" + key({text(row, "filename"), text(row, "kind"), text(row, "ecosystem")}), row, {});
  }
  addRows(d, s, "filename_candidates", "filename_kind:", "kind");
  addRows(d, s, "workspace_by_kind", "workspace_kind:", "kind");
  addRows(d, s, "local_dependency_by_kind", "local_kind:", "kind");
  addRows(d, s, "projects_by_role", "project_role:", "role");
  addRows(d, s, "project_roots_by_role", "project_root_role:", "role");
  json::Value causes = json::Value::Object();
  addLockfileRow(d, at(s, "lockfiles_overall"), causes);
  for (const json::Value& row : items(s, "lockfiles")) addLockfileRow(d, row, causes);
  if (!causes.members().empty()) d.metadata.emplace("lockfile_causes", std::move(causes));
  if (const json::Value& structure = at(s, "structure"); structure.is_object()) {
    addStructureComparison(d, structure);
  } else {
    // Structural entities of the other report would otherwise look added or removed when this
    // report simply did not measure them.
    d.complete = false;
    d.observed_only = true;
    d.AddReason("structural_assessment_not_measured");
  }
  return d;
}

}  // namespace tovrik::reportdiff
