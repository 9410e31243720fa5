// The records of the targeted sections (focus, focused metrics, availability, explanation, environments,
// lockfiles) and the marks a targeted report puts on the population modules, so that a population the report
// never inspected is not read as an empty one.
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "reportdiff/fields.h"
#include "reportdiff/module_data.h"

namespace tovrik::reportdiff {
namespace {

using Table = std::map<std::string, json::Value>;

constexpr std::string_view kPopulationModules[] = {"languages", "summary", "ecosystems",   "frameworks",
                                                   "layouts",   "metrics", "metrics_files"};

void markPopulations(ModuleTable& t, std::string_view reason) {
  for (std::string_view name : kPopulationModules) {
    ModuleData& d = t[std::string(name)];
    d.unsupported = true;
    d.complete = false;
    d.AddReason(reason);
  }
}

bool hasAny(const json::Value& r, std::initializer_list<std::string_view> sections) {
  for (std::string_view s : sections) {
    if (hasSection(r, s)) return true;
  }
  return false;
}

// The section's status and counts leave nothing out.
bool focusComplete(const json::Value& focus) {
  const json::Value& coverage = at(focus, "coverage");
  if (text(focus, "status") != "complete" || length(focus, "omissions") > 0) return false;
  for (std::string_view name : {"omitted_files", "omitted_projects", "omitted_records", "omitted_relations",
                                "omitted_output_records", "ambiguous_files", "unresolved_files"}) {
    if (count(coverage, name) != 0) return false;
  }
  return true;
}

// The policy entries a focus record and the focused-metrics records share.
Table focusScopePolicy(const json::Value& focus) {
  const json::Value& scope = at(focus, "scope");
  return {{"provider", member(focus, "provider")},
          {"provider_version", member(focus, "provider_version")},
          {"source", member(focus, "source")},
          {"role", member(scope, "role")},
          {"rule", member(scope, "rule")},
          {"primary_project", member(scope, "primary_project")},
          {"related_projects", stringArray(sortedStrings(textItems(scope, "related_projects")))}};
}

// A present record of the section with its status; observed only exactly when it is not complete.
ModuleData sectionRecord(const json::Value& section, bool complete, const Table& policy, const Table& metadata) {
  ModuleData d = presentRecord(section);
  d.complete = complete;
  d.observed_only = !complete;
  d.policy = policy;
  d.metadata = metadata;
  return d;
}

void focusModules(ModuleTable& t, const json::Value& focus) {
  const bool complete = focusComplete(focus);
  Table policy = focusScopePolicy(focus);
  policy.emplace("affected_by", member(at(focus, "scope"), "affected_by"));
  const Table metadata = {{"tree", member(focus, "tree")},
                          {"scope_id", member(at(focus, "scope"), "id")},
                          {"coverage", member(focus, "coverage", json::Value::Object())},
                          {"limits", member(focus, "limits", json::Value::Object())},
                          {"boundaries", member(focus, "boundaries", json::Value::Array())},
                          {"omissions", member(focus, "omissions", json::Value::Array())}};

  ModuleData primary = sectionRecord(focus, complete, policy, metadata);
  if (const json::Value& p = at(focus, "primary_project"); p.is_object()) {
    primary.Add("project:" + text(p, "id"), p, paths({text(p, "id")}));
  }
  for (const json::Value& f : items(focus, "primary"))
    primary.Add("file:" + text(f, "path"), f, paths({text(f, "path")}));
  t["focus_primary"] = std::move(primary);

  ModuleData related = sectionRecord(focus, complete, policy, metadata);
  for (const json::Value& population : items(focus, "related")) {
    const json::Value& project = at(population, "project");
    const std::string id = text(project, "id");
    related.Add("project:" + id, project, paths({id}));
    for (const json::Value& f : items(population, "files")) {
      related.Add("file:" + key({id, text(f, "path")}), f, paths({text(f, "path")}));
    }
  }
  t["focus_related"] = std::move(related);

  ModuleData context = sectionRecord(focus, complete, policy, metadata);
  for (const json::Value& c : items(focus, "context")) {
    context.Add(key({text(c, "project_id"), text(c, "path"), text(c, "kind"), text(c, "basis"), text(c, "evidence")}),
                c, paths({text(c, "path"), text(c, "evidence")}));
  }
  t["focus_context"] = std::move(context);

  ModuleData relations = sectionRecord(focus, complete, policy, metadata);
  for (const json::Value& r : items(focus, "relations")) {
    relations.Add(key({text(r, "source_project"), text(r, "target"), text(r, "kind"), text(r, "class"),
                       text(r, "value"), text(r, "evidence")}),
                  r, paths({text(r, "evidence")}));
  }
  t["focus_relations"] = std::move(relations);

  if (const json::Value& query = at(focus, "affected_projects"); query.is_object()) {
    Table own = metadata;
    own.emplace("path", member(query, "path"));
    own.emplace("omitted", member(query, "omitted", json::Value::Int(0)));
    const bool query_complete = complete && count(query, "omitted") == 0;
    ModuleData affected = sectionRecord(focus, query_complete, policy, own);
    affected.status = text(query, "status");
    for (const json::Value& p : items(query, "projects")) {
      affected.Add(key({text(p, "project_id"), text(p, "basis"), text(p, "applicability"), text(p, "evidence")}), p,
                   paths({text(p, "evidence")}));
    }
    t["focus_affected_projects"] = std::move(affected);
  }
}

// What a comparison needs to know of one metrics report's provenance.
json::Value metricsDescription(const json::Value& m) {
  json::Value out = json::Value::Object();
  if (!m.is_object()) {
    out.Set("present", json::Value::Bool(false));
    return out;
  }
  out.Set("present", json::Value::Bool(true));
  for (std::string_view name : {"engine", "engine_version", "source", "scope"}) {
    out.Set(std::string(name), member(m, name));
  }
  out.Set("max_file_bytes", member(m, "max_file_bytes", json::Value::Int(0)));
  out.Set("file_details_included", json::Value::Bool(at(m, "files").is_array()));
  return out;
}

bool metricsComplete(const json::Value& m) { return text(m, "status") == "complete" && length(m, "skipped") == 0; }

void focusedMetricsModules(ModuleTable& t, const json::Value& focus, const json::Value& fm) {
  const bool complete = focusComplete(focus);
  Table policy = focusScopePolicy(focus);
  const Table metadata = {{"tree", member(focus, "tree")}, {"scope_id", member(fm, "scope_id")}};
  Table primary_policy = policy;
  primary_policy.emplace("metrics", metricsDescription(at(fm, "primary")));
  t["focused_metrics_primary"] = focusedMetricsModule(at(fm, "primary"), complete, primary_policy, metadata, "primary");

  json::Value by_project = json::Value::Object();
  for (const json::Value& entry : items(fm, "related")) {
    by_project.Set(text(entry, "project"), metricsDescription(at(entry, "metrics")));
  }
  policy.emplace("metrics_by_project", std::move(by_project));
  ModuleData related;
  related.present = true;
  related.status = "complete";
  related.complete = complete;
  related.observed_only = !complete;
  related.policy = std::move(policy);
  related.metadata = metadata;
  for (const json::Value& entry : items(fm, "related")) {
    const json::Value& m = at(entry, "metrics");
    addMetrics(related, m, "project:" + text(entry, "project") + ":");
    if (!metricsComplete(m)) {
      related.complete = false;
      related.observed_only = true;
    }
  }
  t["focused_metrics_related"] = std::move(related);
}

bool declarationCoverage(const json::Value& r) {
  if (!hasSection(r, "declarations")) return false;
  const json::Value& d = at(r, "declarations");
  const json::Value& coverage = at(d, "coverage");
  return text(d, "status") == "complete" && count(coverage, "omitted_files") == 0 &&
         count(coverage, "omitted_diagnostics") == 0 && length(d, "diagnostics") == 0;
}

json::Value declarationInput(const json::Value& r) {
  json::Value out = json::Value::Object();
  if (!hasSection(r, "declarations")) {
    out.Set("retained", json::Value::Bool(false));
    return out;
  }
  const json::Value& d = at(r, "declarations");
  out.Set("retained", json::Value::Bool(true));
  for (std::string_view name : {"provider", "provider_version", "source", "selection"}) {
    out.Set(std::string(name), member(d, name));
  }
  return out;
}

// An environments or lockfiles diagnostic.
void addDiagnostic(ModuleData& d, const json::Value& g) {
  d.Add("diagnostic:" + key({text(g, "path"), text(g, "code"), text(g, "message")}), g, paths({text(g, "path")}));
}

}  // namespace

void addMetrics(ModuleData& d, const json::Value& m, std::string_view prefix) {
  const std::string p(prefix);
  d.Add(p + "totals", at(m, "totals"), {});
  for (const json::Value& row : items(m, "languages")) {
    d.Add(p + "language:" + key({text(row, "language"), text(row, "grammar")}), row, {});
  }
  for (const json::Value& row : items(m, "directories")) {
    d.Add(p + "directory:" + text(row, "path"), row, {text(row, "path")});
  }
  for (const json::Value& row : items(m, "files")) d.Add(p + "file:" + text(row, "path"), row, {text(row, "path")});
}

ModuleData focusedMetricsModule(const json::Value& metrics, bool focus_complete, const Table& policy,
                                const Table& metadata, std::string_view name) {
  if (!metrics.is_object()) return ModuleData();
  ModuleData d = presentRecord(metrics);
  d.complete = focus_complete && metricsComplete(metrics);
  d.observed_only = !d.complete;
  d.policy = policy;
  d.metadata = metadata;
  addMetrics(d, metrics, std::string(name) + ":");
  return d;
}

void availabilityModules(ModuleTable& t, const json::Value& r) {
  const json::Value& s = at(r, "availability");
  const json::Value& source = at(s, "source");
  const json::Value& coverage = at(s, "coverage");
  const Table policy = {{"provider", member(s, "provider")},
                        {"provider_version", member(s, "provider_version")},
                        {"source_mode", member(source, "mode")},
                        {"source_consistency", member(source, "consistency")},
                        {"checkout_metadata", member(source, "checkout_metadata")},
                        {"bounds", member(s, "bounds", json::Value::Object())}};
  const Table metadata = {{"tree", member(source, "tree")},
                          {"coverage", member(s, "coverage", json::Value::Object())},
                          {"counts", member(s, "counts", json::Value::Object())},
                          {"omissions", member(s, "omissions", json::Value::Object())}};
  const bool base = text(s, "status") == "complete" && flag(coverage, "selected_inventory_complete") &&
                    count(coverage, "omitted_evidence") == 0 && count(coverage, "omitted_diagnostics") == 0;
  const bool boundary = base && count(coverage, "omitted_boundary_paths") == 0;
  auto record = [&](bool complete) { return sectionRecord(s, complete, policy, metadata); };

  ModuleData lfs = record(base && count(coverage, "omitted_pointer_files") == 0);
  for (const json::Value& o : items(s, "lfs")) lfs.Add(text(o, "path"), o, paths({text(o, "path")}));
  t["availability_lfs"] = std::move(lfs);

  ModuleData gitlinks = record(boundary);
  for (const json::Value& g : items(s, "gitlinks")) gitlinks.Add(text(g, "path"), g, paths({text(g, "path")}));
  t["availability_gitlinks"] = std::move(gitlinks);

  ModuleData submodules = record(boundary);
  for (const json::Value& m : items(s, "submodules")) {
    submodules.Add(text(m, "path"), m, paths({text(m, "path"), text(m, "evidence")}));
  }
  t["availability_submodules"] = std::move(submodules);

  const std::string mode = text(source, "mode");
  ModuleData sparse =
      record(mode == "directory" && flag(coverage, "checkout_metadata_inspected") &&
             flag(coverage, "checkout_metadata_complete") && count(coverage, "omitted_boundary_paths") == 0 &&
             count(coverage, "omitted_evidence") == 0);
  if (mode == "git") {
    sparse.status = "unavailable";
    sparse.unsupported = true;
    sparse.AddReason("checkout_metadata_not_inspected_for_git_tree");
  }
  for (const json::Value& i : items(s, "sparse")) {
    sparse.Add(key({text(i, "kind"), text(i, "path"), text(i, "evidence")}), i, {text(i, "path"), text(i, "evidence")});
  }
  t["availability_sparse"] = std::move(sparse);

  const bool declarations = declarationCoverage(r);
  ModuleData references = record(boundary && count(coverage, "omitted_correlations") == 0 && declarations);
  references.policy.emplace("declaration_input", declarationInput(r));
  if (!declarations) references.AddReason("retained_declaration_coverage_required_for_reference_absence");
  for (const json::Value& c : items(s, "references")) {
    references.Add(key({text(c, "project"), text(c, "kind"), text(c, "target"), text(c, "evidence")}), c,
                   {text(c, "evidence"), text(c, "boundary_path")});
  }
  t["availability_references"] = std::move(references);

  ModuleData diagnostics = record(false);
  for (const json::Value& g : items(s, "diagnostics")) {
    diagnostics.Add(key({text(g, "path"), text(g, "code"), text(g, "message")}), g, paths({text(g, "path")}));
  }
  t["availability_diagnostics"] = std::move(diagnostics);
}

ModuleData environmentModule(const json::Value& s) {
  ModuleData d = presentRecord(s);
  d.observed_only = true;
  d.AddReason(
      "environment declarations are observations; installed versions and project applicability were not "
      "evaluated");
  d.policy = {{"provider", member(s, "provider")}};
  d.metadata = {{"provider_version", member(s, "provider_version")},
                {"semantics_reference", member(s, "semantics_reference")},
                {"source", member(s, "source")},
                {"tree", member(s, "tree")},
                {"limits", member(s, "limits", json::Value::Object())},
                {"coverage", member(s, "coverage", json::Value::Object())},
                {"diagnostics", member(s, "diagnostics", json::Value::Array())}};
  const json::Value& coverage = at(s, "coverage");
  d.complete = d.status == "complete" && count(coverage, "omitted_files") == 0 &&
               count(coverage, "omitted_requirements") == 0 && count(coverage, "omitted_toolchain_files") == 0;
  for (const json::Value& g : items(s, "diagnostics")) {
    // Lenient global.json syntax is read as the SDK reads it; nothing is lost.
    if (text(g, "code") != "global-json-lenient-syntax") d.complete = false;
  }
  for (const json::Value& q : items(s, "requirements")) {
    d.Add("requirement:" + key({text(q, "project_id"), text(q, "context_id"), text(q, "dimension"), text(q, "kind"),
                                text(q, "value"), text(q, "condition")}),
          q, paths({text(q, "evidence")}));
    if (text(q, "state") == "unresolved") d.complete = false;
  }
  for (const json::Value& q : items(s, "selections")) {
    d.Add("selection:" +
              key({text(q, "context_id"), text(q, "project_id"), text(q, "start_directory"), text(q, "start_basis")}),
          q, paths({text(q, "global_json")}));
    if (text(q, "state") == "unresolved") d.complete = false;
  }
  for (const json::Value& q : items(s, "toolchain_declarations")) {
    d.Add("toolchain:" + key({text(q, "source_path"), text(q, "tool"), text(q, "kind"), text(q, "scope_directory")}), q,
          paths({text(q, "source_path")}));
    if (text(q, "state") != "declared") d.complete = false;
  }
  for (const json::Value& c : items(s, "conflicts")) {
    const std::vector<std::string> evidence = sortedStrings(textItems(c, "evidence"));
    std::string joined;
    for (size_t i = 0; i < evidence.size(); ++i) {
      if (i > 0) joined += '\0';
      joined += evidence[i];
    }
    d.Add("conflict:" + key({text(c, "context_id"), text(c, "dimension"), joined}), c, evidence);
  }
  for (const json::Value& b : items(s, "boundaries")) {
    d.Add("boundary:" + key({text(b, "reason"), text(b, "path"), text(b, "project_id"), text(b, "context_id")}), b,
          {text(b, "path")});
  }
  for (const json::Value& g : items(s, "diagnostics")) addDiagnostic(d, g);
  return d;
}

ModuleData lockfilesModule(const json::Value& s) {
  ModuleData d = presentRecord(s);
  d.observed_only = true;
  d.AddReason(
      "lockfile checks cover named static subsets; resolved dependency graphs and restore success were not "
      "evaluated");
  d.policy = {{"provider", member(s, "provider")},
              {"provider_version", member(s, "provider_version")},
              {"semantics", member(s, "semantics")},
              {"limits", member(s, "limits", json::Value::Object())}};
  d.metadata = {{"source", member(s, "source")},
                {"tree", member(s, "tree")},
                {"coverage", member(s, "coverage", json::Value::Object())},
                {"diagnostics", member(s, "diagnostics", json::Value::Array())}};
  const json::Value& coverage = at(s, "coverage");
  d.complete = d.status == "complete" && count(coverage, "omitted_files") == 0 &&
               count(coverage, "omitted_contexts") == 0 && length(s, "diagnostics") == 0;
  for (const json::Value& c : items(s, "contexts")) {
    const std::string state = text(c, "association_state");
    if (state == "indeterminate" || state == "unsupported") d.complete = false;
    for (const json::Value& check : items(c, "checks")) {
      if (text(check, "status") == "indeterminate") d.complete = false;
    }
    d.Add("context:" + text(c, "project_id"), c, paths({text(c, "manifest_path"), text(c, "lockfile_path")}));
  }
  for (const json::Value& g : items(s, "diagnostics")) addDiagnostic(d, g);
  return d;
}

void targetedModules(ModuleTable& t, const json::Value& r) {
  const bool focus = hasSection(r, "focus");
  if (focus) {
    focusModules(t, at(r, "focus"));
    markPopulations(t, "repository_population_not_inspected_by_focused_report");
  }
  if (focus && hasSection(r, "focused_metrics")) focusedMetricsModules(t, at(r, "focus"), at(r, "focused_metrics"));
  if (hasSection(r, "availability")) availabilityModules(t, r);
  if (hasSection(r, "explanation"))
    t["explanation"] = unsupportedRecord(at(r, "explanation"), "semantic_trace_comparison_not_supported");
  if (hasSection(r, "environments")) {
    t["environments"] = environmentModule(at(r, "environments"));
    const json::Value& summary = at(r, "summary");
    if (!hasAny(r, {"focus", "formats", "registries", "rules", "package_evidence", "discovery", "graph", "projects",
                    "structure", "metrics"}) &&
        length(r, "languages") == 0 && length(r, "ecosystems") == 0 && length(r, "frameworks") == 0 &&
        length(r, "layouts") == 0 && count(summary, "analyzed_files") == 0 && count(summary, "language_bytes") == 0) {
      markPopulations(t, "repository_population_not_inspected_by_environment_report");
    }
  }
  if (hasSection(r, "lockfiles")) t["lockfiles"] = lockfilesModule(at(r, "lockfiles"));
  if (!focus && hasAny(r, {"availability", "explanation"}) &&
      !hasAny(r, {"formats", "declarations", "registries", "rules", "package_evidence", "discovery", "graph",
                  "projects", "structure", "metrics"})) {
    markPopulations(t, "repository_population_not_inspected_by_standalone_targeted_report");
  }
}

}  // namespace tovrik::reportdiff
