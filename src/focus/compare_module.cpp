/*
 * Turns the focus and focused-metrics sections of a profile into keyed records that two profiles
 * can be compared by. Each section has a table of row descriptions and a function that fills a
 * module table under the same names. A module carries policy entries, which describe what was
 * asked for, metadata about the run, and a completeness flag derived from the section's status and
 * counts. The focused metrics borrow policy and completeness from the focus section, so they are
 * filled only when both sections exist.
 */
#include "focus/compare_module.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "comparison/fields.h"
#include "comparison/records.h"
#include "focus/accumulator.h"
#include "focus/focus.h"
#include "profile/section.h"

namespace tovrik::focus {
namespace {

using comparison::encoded;
using comparison::key;
using comparison::ModuleData;
using comparison::ModuleTable;
using comparison::paths;
using comparison::sectionRecord;
using comparison::Table;
using comparison::TextKey;
using comparison::textValue;

// Prefix and number of joined key parts: a related file is stored as "file:" followed by its
// project and path. The counts in these tables must match the key() calls in focusModules.
constexpr TextKey kRelatedKeys[] = {{"file:", 2}};
// Five parts: project, path, kind, basis and evidence.
constexpr TextKey kContextKeys[] = {{"", 5}};
// Six parts: source project, target, kind, class, value and evidence.
constexpr TextKey kRelationKeys[] = {{"", 6}};
// Four parts: project, basis, applicability and evidence.
constexpr TextKey kAffectedKeys[] = {{"", 4}};
// The names must equal the keys that focusModules writes into the table. The primary row needs no
// key list, since its keys are a plain prefix and a single id or path.
constexpr comparison::ModuleRow kRows[] = {
    {"focus_primary", false, "Files selected for the primary project, separate from related and context populations."},
    {"focus_related", false,
     "Files selected for each explicitly requested related project; changed requested membership is a scope-policy "
     "change.",
     kRelatedKeys},
    {"focus_context", false,
     "Shared declaration context used to plan the focused populations; it is not part of either measured file "
     "population.",
     kContextKeys},
    {"focus_relations", false,
     "Static declaration relations retained by the focus plan; they do not assert runtime resolution.", kRelationKeys},
    {"focus_affected_projects", false,
     "Projects directly associated with the requested affected path under the retained focus query limits.",
     kAffectedKeys},
};
constexpr TextKey kPrimaryMetricsKeys[] = {{"primary:language:", 2}};
// A related project's language rows: "project:", the project, ":language:" and the key.
constexpr TextKey kRelatedMetricsKeys[] = {{"project:", 2, ":language:"}};
constexpr comparison::ModuleRow kFocusedMetricsRows[] = {
    {"focused_metrics_primary", false, "Metrics measured only over the primary focused population.",
     kPrimaryMetricsKeys},
    {"focused_metrics_related", false,
     "Metrics measured separately for each explicitly requested related-project population.", kRelatedMetricsKeys},
};

// The section's status and counts leave nothing out.
bool focusComplete(const Report& s) {
  // The counts are checked beside the status, so a section that calls itself complete but has,
  // say, one ambiguous file is still treated as incomplete.
  const Coverage& c = s.Coverage;
  return profile::Is(s.Status, profile::Status::kComplete) && s.Omissions.empty() && c.OmittedFiles == 0 &&
         c.OmittedProjects == 0 && c.OmittedRecords == 0 && c.OmittedRelations == 0 && c.OmittedOutputRecords == 0 &&
         c.AmbiguousFiles == 0 && c.UnresolvedFiles == 0;
}

// The policy entries a focus record and the focused-metrics records share.
Table focusScopePolicy(const Report& s) {
  return {{"provider", textValue(s.Provider)},
          {"provider_version", textValue(s.ProviderVersion)},
          {"source", textValue(s.Source)},
          {"role", textValue(s.Scope.Role)},
          {"rule", textValue(s.Scope.Rule)},
          {"primary_project", textValue(s.Scope.PrimaryProject)},
          {"related_projects", comparison::stringArray(comparison::sortedStrings(s.Scope.RelatedProjects))}};
}

// A single skip row is enough to make a report incomplete, including the row that marks a partial
// focus scope.
bool metricsComplete(const profile::MetricsReport& m) {
  return profile::Is(m.status, profile::Status::kComplete) && m.skipped.empty();
}

// What a comparison needs to know of one metrics report's provenance.
json::Value metricsDescription(const profile::MetricsReport* m) {
  json::Value out = json::Value::Object();
  // An absent report is described by "present" alone, which keeps it distinct from a report whose
  // fields are empty.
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

// Fills four modules in every case and a fifth when an affected-by query was answered. They start
// from the same policy and metadata, so a change of request or limits shows in each of them.
void focusModules(const Report& s, ModuleTable& t) {
  const bool complete = focusComplete(s);
  Table policy = focusScopePolicy(s);
  // Added here and not in the shared policy, so the focused-metrics records do not carry it.
  policy.emplace("affected_by", textValue(s.Scope.AffectedBy));
  const Table metadata = {{"tree", textValue(s.Tree)},           {"scope_id", textValue(s.Scope.ID)},
                          {"coverage", encoded(s.Coverage)},     {"limits", encoded(s.Limits)},
                          {"boundaries", encoded(s.Boundaries)}, {"omissions", encoded(s.Omissions)}};

  ModuleData primary = sectionRecord(s.Status, complete, policy, metadata);
  if (s.PrimaryProject) {
    primary.Add("project:" + s.PrimaryProject->ID, encoded(*s.PrimaryProject), paths({s.PrimaryProject->ID}));
  }
  for (const PopulationFile& f : s.Primary) primary.Add("file:" + f.Path, encoded(f), paths({f.Path}));
  t["focus_primary"] = std::move(primary);

  ModuleData related = sectionRecord(s.Status, complete, policy, metadata);
  for (const RelatedPopulation& population : s.Related) {
    const std::string& id = population.Project.ID;
    related.Add("project:" + id, encoded(population.Project), paths({id}));
    for (const PopulationFile& f : population.Files) {
      // The project id is part of the key because two related projects may both select the same
      // file; with the path alone their records would collide.
      related.Add("file:" + key({id, f.Path}), encoded(f), paths({f.Path}));
    }
  }
  t["focus_related"] = std::move(related);

  ModuleData context = sectionRecord(s.Status, complete, policy, metadata);
  for (const Context& c : s.Context) {
    // Both the context file and the file that gives evidence for it are attached, so the record
    // can be traced to either path.
    context.Add(key({c.ProjectID, c.Path, c.Kind, c.Basis, c.Evidence}), encoded(c), paths({c.Path, c.Evidence}));
  }
  t["focus_context"] = std::move(context);

  ModuleData relations = sectionRecord(s.Status, complete, policy, metadata);
  for (const Relation& r : s.Relations) {
    // The evidence is in the key, so the same reference declared in two files gives two records.
    relations.Add(key({r.SourceProject, r.Target, r.Kind, r.Class, r.Value, r.Evidence}), encoded(r),
                  paths({r.Evidence}));
  }
  t["focus_relations"] = std::move(relations);

  // Without such a query the table gets no entry for this module at all, unlike the other four,
  // which are set even when empty.
  if (const std::optional<ImpactQuery>& query = s.AffectedProjects) {
    Table own = metadata;
    own.emplace("path", textValue(query->Path));
    own.emplace("omitted", json::Value::Int(query->Omitted));
    // Projects dropped by the query make only this module incomplete: with 2 omitted, the other
    // four keep their own flag.
    ModuleData affected = sectionRecord(s.Status, complete && query->Omitted == 0, policy, own);
    // The record was created with the section's status; the query has its own, and that one
    // applies here.
    affected.status = query->Status;
    for (const ProjectImpact& p : query->Projects) {
      affected.Add(key({p.ProjectID, p.Basis, p.Applicability, p.Evidence}), encoded(p), paths({p.Evidence}));
    }
    t["focus_affected_projects"] = std::move(affected);
  }
}

void focusedMetricsModules(const Report& focus, const FocusedMetrics& s, ModuleTable& t) {
  const bool complete = focusComplete(focus);
  Table policy = focusScopePolicy(focus);
  const Table metadata = {{"tree", textValue(focus.Tree)}, {"scope_id", textValue(s.ScopeID)}};
  // The two metrics modules are built differently: the primary takes its status from its one
  // report, while the related module combines several.
  if (s.Primary) {
    // A copy, so that the primary's "metrics" entry does not leak into the policy used for the
    // related projects below.
    Table primary_policy = policy;
    primary_policy.emplace("metrics", metricsDescription(&*s.Primary));
    ModuleData primary =
        sectionRecord(s.Primary->status, complete && metricsComplete(*s.Primary), primary_policy, metadata);
    comparison::addMetrics(primary, *s.Primary, "primary:");
    t["focused_metrics_primary"] = std::move(primary);
  } else {
    // An empty module still marks the row as handled when there is no primary report.
    t["focused_metrics_primary"] = ModuleData();
  }

  // Descriptions are kept per project, so a different engine version or file limit in one project
  // is visible under its name.
  json::Value by_project = json::Value::Object();
  for (const FocusedProjectMetrics& entry : s.Related)
    by_project.Set(entry.Project, metricsDescription(&entry.Metrics));
  policy.emplace("metrics_by_project", std::move(by_project));
  // Starts from the focus section's completeness; the loop below can only lower it.
  ModuleData related = sectionRecord("complete", complete, policy, metadata);
  for (const FocusedProjectMetrics& entry : s.Related) {
    // The prefix for lib/lib.csproj is "project:lib/lib.csproj:", which is the form
    // kRelatedMetricsKeys expects in front of "language:".
    comparison::addMetrics(related, entry.Metrics, "project:" + entry.Project + ":");
    // One incomplete project changes the flags for the whole module, and a complete one after it
    // does not set them back.
    if (!metricsComplete(entry.Metrics)) {
      related.complete = false;
      related.observed_only = true;
    }
  }
  t["focused_metrics_related"] = std::move(related);
}

}  // namespace

const comparison::ModuleSource kCompareModules = {kRows,
                                                  [](const profile::Report& r, ModuleTable& t) {
                                                    // A profile without a focus section leaves the table
                                                    // untouched.
                                                    if (const auto* s =
                                                            comparison::sectionOf<Report>(r,
                                                                                          profile::SectionId::kFocus))
                                                      focusModules(*s, t);
                                                  },
                                                  comparison::Population::kFocused};

// Focused metrics are read only beside the focus section that planned them.
const comparison::ModuleSource kFocusedMetricsCompareModules = {
    kFocusedMetricsRows,
    [](const profile::Report& r, ModuleTable& t) {
      const auto* f = comparison::sectionOf<Report>(r, profile::SectionId::kFocus);
      const auto* s = comparison::sectionOf<FocusedMetrics>(r, profile::SectionId::kFocusedMetrics);
      // The scope id comes from the metrics section, but tree, policy and completeness come from
      // the focus section, so neither can be used alone.
      if (f != nullptr && s != nullptr) focusedMetricsModules(*f, *s, t);
    },
    comparison::Population::kNone};

}  // namespace tovrik::focus
