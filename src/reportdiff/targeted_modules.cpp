// The records of the focus and focused-metrics sections, and the marks a targeted report puts on the population
// modules, so that a population the report never inspected is not read as an empty one.
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "focus/accumulator.h"
#include "focus/focus.h"
#include "profile/sections.h"
#include "reportdiff/fields.h"
#include "reportdiff/module_data.h"
#include "reportdiff/section_modules.h"

namespace tovrik::reportdiff {
namespace {

// The module names that describe the repository as a whole. Each must match its key in the module
// table exactly, because the marks are put on by name lookup.
constexpr std::string_view kPopulationModules[] = {"languages", "summary", "ecosystems",   "frameworks",
                                                   "layouts",   "metrics", "metrics_files"};

// Changes flags and adds a reason but leaves the entities already in each record untouched.
// Reasons are added, not replaced, so a report that meets two of the conditions in
// markTargetedPopulations gets both.
void markPopulations(ModuleTable& t, std::string_view reason) {
  for (std::string_view name : kPopulationModules) {
    ModuleData& d = t[std::string(name)];
    d.unsupported = true;
    d.complete = false;
    d.AddReason(reason);
  }
}

// The report carries any of the sections.
bool hasAny(const profile::Report& r, std::initializer_list<profile::SectionId> sections) {
  // Presence is a non-null slot, so a section that is there but has no rows still counts. An empty
  // list of sections gives false.
  for (profile::SectionId id : sections) {
    if (profile::SlotOf(r, id) != nullptr) return true;
  }
  return false;
}

// The section's status and counts leave nothing out.
bool focusComplete(const focus::Report& s) {
  // The status alone does not decide. A section whose status is "complete" but whose coverage
  // counts one ambiguous file is still incomplete, as is one with a single entry in its omissions.
  const focus::Coverage& c = s.Coverage;
  return s.Status == "complete" && s.Omissions.empty() && c.OmittedFiles == 0 && c.OmittedProjects == 0 &&
         c.OmittedRecords == 0 && c.OmittedRelations == 0 && c.OmittedOutputRecords == 0 && c.AmbiguousFiles == 0 &&
         c.UnresolvedFiles == 0;
}

// The policy entries a focus record and the focused-metrics records share.
Table focusScopePolicy(const focus::Report& s) {
  // The related projects are sorted so that two reports naming the same projects in a different
  // order carry equal policy values.
  return {{"provider", textValue(s.Provider)},
          {"provider_version", textValue(s.ProviderVersion)},
          {"source", textValue(s.Source)},
          {"role", textValue(s.Scope.Role)},
          {"rule", textValue(s.Scope.Rule)},
          {"primary_project", textValue(s.Scope.PrimaryProject)},
          {"related_projects", stringArray(sortedStrings(s.Scope.RelatedProjects))}};
}

// A present record with the status; observed only exactly when it is not complete.
ModuleData sectionRecord(std::string_view status, bool complete, const Table& policy, const Table& metadata) {
  // The two flags start as exact opposites. A builder that later lowers `complete` must raise
  // `observed_only` with it, as FocusedMetricsModules does for its related record.
  ModuleData d = presentRecord(status);
  d.complete = complete;
  d.observed_only = !complete;
  d.policy = policy;
  d.metadata = metadata;
  return d;
}

bool metricsComplete(const profile::MetricsReport& m) { return m.status == "complete" && m.skipped.empty(); }

// What a comparison needs to know of one metrics report's provenance.
json::Value metricsDescription(const profile::MetricsReport* m) {
  // A null pointer gives an object holding just `present: false`. Otherwise
  // `file_details_included` tells whether the optional file list is there at all, so a list that
  // is present but empty still gives true.
  json::Value out = json::Value::Object();
  out.Set("present", json::Value::Bool(m != nullptr));
  if (m == nullptr) return out;
  out.Set("engine", textValue(m->engine));
  out.Set("engine_version", textValue(m->engine_version));
  out.Set("source", textValue(m->source));
  out.Set("scope", textValue(m->scope));
  out.Set("max_file_bytes", json::Value::Int(m->max_file_bytes));
  out.Set("file_details_included", json::Value::Bool(m->files.has_value()));
  return out;
}

}  // namespace

// Builds each record separately from the same policy, metadata and completeness, then moves it
// into the table under its own name. An omission in one part of the section therefore marks all of
// these records incomplete, not just the one it touches.
void FocusModules(const focus::Report& s, ModuleTable& t) {
  const bool complete = focusComplete(s);
  Table policy = focusScopePolicy(s);
  policy.emplace("affected_by", textValue(s.Scope.AffectedBy));
  const Table metadata = {{"tree", textValue(s.Tree)},           {"scope_id", textValue(s.Scope.ID)},
                          {"coverage", encoded(s.Coverage)},     {"limits", encoded(s.Limits)},
                          {"boundaries", encoded(s.Boundaries)}, {"omissions", encoded(s.Omissions)}};

  ModuleData primary = sectionRecord(s.Status, complete, policy, metadata);
  // The primary project is optional, and its files are added either way. The "project:" and
  // "file:" prefixes keep the two kinds of entity apart within one record, even where a project ID
  // equals a file path.
  if (s.PrimaryProject) {
    primary.Add("project:" + s.PrimaryProject->ID, encoded(*s.PrimaryProject), paths({s.PrimaryProject->ID}));
  }
  for (const focus::PopulationFile& f : s.Primary) primary.Add("file:" + f.Path, encoded(f), paths({f.Path}));
  t["focus_primary"] = std::move(primary);

  ModuleData related = sectionRecord(s.Status, complete, policy, metadata);
  for (const focus::RelatedPopulation& population : s.Related) {
    const std::string& id = population.Project.ID;
    related.Add("project:" + id, encoded(population.Project), paths({id}));
    for (const focus::PopulationFile& f : population.Files) {
      // The project ID is part of the key because the same path can be listed under two related
      // projects. With the path alone, those two entries would share one id.
      related.Add("file:" + key({id, f.Path}), encoded(f), paths({f.Path}));
    }
  }
  t["focus_related"] = std::move(related);

  ModuleData context = sectionRecord(s.Status, complete, policy, metadata);
  for (const focus::Context& c : s.Context) {
    context.Add(key({c.ProjectID, c.Path, c.Kind, c.Basis, c.Evidence}), encoded(c), paths({c.Path, c.Evidence}));
  }
  t["focus_context"] = std::move(context);

  ModuleData relations = sectionRecord(s.Status, complete, policy, metadata);
  for (const focus::Relation& r : s.Relations) {
    // The id is built from all six identifying fields, so two relations between the same project
    // and target stay separate when just their evidence or value differs.
    relations.Add(key({r.SourceProject, r.Target, r.Kind, r.Class, r.Value, r.Evidence}), encoded(r),
                  paths({r.Evidence}));
  }
  t["focus_relations"] = std::move(relations);

  // Without a query no record is stored, which keeps "not asked" distinct from a query that found
  // no affected projects.
  if (const std::optional<focus::ImpactQuery>& query = s.AffectedProjects) {
    Table own = metadata;
    own.emplace("path", textValue(query->Path));
    own.emplace("omitted", json::Value::Int(query->Omitted));
    // The query has its own omission count on top of the section's. In a complete section, a query
    // with 2 omitted projects gives `complete` false and `observed_only` true, while the other
    // focus records stay complete.
    ModuleData affected = sectionRecord(s.Status, complete && query->Omitted == 0, policy, own);
    // The section's status passed above is replaced by the query's own; the completeness flags are
    // not recomputed from it.
    affected.status = query->Status;
    for (const focus::ProjectImpact& p : query->Projects) {
      affected.Add(key({p.ProjectID, p.Basis, p.Applicability, p.Evidence}), encoded(p), paths({p.Evidence}));
    }
    t["focus_affected_projects"] = std::move(affected);
  }
}

// Completeness here needs both sides: the focus section must have left nothing out, and the
// metrics must have status "complete" with no skipped entries.
void FocusedMetricsModules(const focus::Report& focus, const focus::FocusedMetrics& s, ModuleTable& t) {
  const bool complete = focusComplete(focus);
  Table policy = focusScopePolicy(focus);
  const Table metadata = {{"tree", textValue(focus.Tree)}, {"scope_id", textValue(s.ScopeID)}};
  if (s.Primary) {
    // A copy, so that the primary "metrics" entry does not end up in the policy of the related
    // record, which extends the shared table further down.
    Table primary_policy = policy;
    primary_policy.emplace("metrics", metricsDescription(&*s.Primary));
    ModuleData primary =
        sectionRecord(s.Primary->status, complete && metricsComplete(*s.Primary), primary_policy, metadata);
    addMetrics(primary, *s.Primary, "primary:");
    t["focused_metrics_primary"] = std::move(primary);
  } else {
    t["focused_metrics_primary"] = ModuleData();
  }

  json::Value by_project = json::Value::Object();
  for (const focus::FocusedProjectMetrics& entry : s.Related) {
    by_project.Set(entry.Project, metricsDescription(&entry.Metrics));
  }
  // Must come before the related record is created, since sectionRecord copies the policy as it
  // stands at that moment.
  policy.emplace("metrics_by_project", std::move(by_project));
  // Many metrics reports feed this one record, so it starts from a fixed status and the focus
  // section's completeness. The loop can only lower the flags: with three projects, one incomplete
  // report makes the whole record incomplete. With no related projects, the focus section alone
  // decides.
  ModuleData related = sectionRecord("complete", complete, policy, metadata);
  for (const focus::FocusedProjectMetrics& entry : s.Related) {
    // The project name in the prefix keeps rows apart: the same language row from projects "a" and
    // "b" gets ids behind "project:a:" and "project:b:".
    addMetrics(related, entry.Metrics, "project:" + entry.Project + ":");
    if (!metricsComplete(entry.Metrics)) {
      related.complete = false;
      related.observed_only = true;
    }
  }
  t["focused_metrics_related"] = std::move(related);
}

// Must run after the builders, because they assign whole records and a later assignment would drop
// the flags and reasons set here.
void markTargetedPopulations(const profile::Report& r, ModuleTable& t) {
  using profile::SectionId;
  const bool focus = r.focus != nullptr;
  if (focus) markPopulations(t, "repository_population_not_inspected_by_focused_report");
  // Applies just when nothing but environment data could describe the repository: none of the
  // listed sections, no metrics, and empty base members. One language row or one analyzed file is
  // enough to leave the population modules unmarked.
  if (r.environments != nullptr &&
      !hasAny(r, {SectionId::kFocus, SectionId::kFormats, SectionId::kRegistries, SectionId::kRules,
                  SectionId::kPackageEvidence, SectionId::kDiscovery, SectionId::kGraph, SectionId::kProjects,
                  SectionId::kStructure}) &&
      !r.metrics && r.languages.empty() && r.ecosystems.empty() && r.frameworks.empty() && r.layouts.empty() &&
      r.summary.analyzed_files == 0 && r.summary.language_bytes == 0) {
    markPopulations(t, "repository_population_not_inspected_by_environment_report");
  }
  // Can hold together with the environment condition, for example for a report with just
  // environments and availability, and then both reasons are recorded. A focused report is
  // excluded because it was already marked above.
  if (!focus && hasAny(r, {SectionId::kAvailability, SectionId::kExplanation}) &&
      !hasAny(r, {SectionId::kFormats, SectionId::kDeclarations, SectionId::kRegistries, SectionId::kRules,
                  SectionId::kPackageEvidence, SectionId::kDiscovery, SectionId::kGraph, SectionId::kProjects,
                  SectionId::kStructure}) &&
      !r.metrics) {
    markPopulations(t, "repository_population_not_inspected_by_standalone_targeted_report");
  }
}

}  // namespace tovrik::reportdiff
