// The module records of the core sections and of the two content modules, built from the report's JSON form:
// every entity value is the row exactly as the profile report serialises it.
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "reportdiff/fields.h"
#include "reportdiff/module_data.h"

namespace tovrik::reportdiff {
namespace {

// Every count of an omissions-style table is 0 (an absent or empty table passes).
bool zeroCounts(const json::Value& table) {
  if (!table.is_object()) return true;
  for (const json::Value::Member& m : table.members()) {
    if (!m.value.is_number() || m.value.number_text() != "0") return false;
  }
  return true;
}

bool hasMembers(const json::Value& table) { return table.is_object() && !table.members().empty(); }

// Sets complete false and observed_only true with `reason` when any of `required` is empty, or the source is a
// Git tree that is not named.
void provenanceCheck(ModuleData& d, std::initializer_list<std::string_view> required, std::string_view mode,
                     std::string_view tree, std::string_view reason) {
  bool missing = mode == "git" && tree.empty();
  for (std::string_view s : required) missing = missing || s.empty();
  if (!missing) return;
  d.complete = false;
  d.observed_only = true;
  d.AddReason(reason);
}

ModuleData formatsModule(const json::Value& s) {
  ModuleData d = presentRecord(s);
  const json::Value& coverage = at(s, "coverage");
  const json::Value& source = at(s, "source");
  const json::Value& scope = at(s, "scope");
  d.complete = d.status == "complete" && count(coverage, "omitted_files") == 0 && zeroCounts(at(s, "omissions"));
  const int64_t inspected = count(coverage, "inspected_files");
  const int64_t complete_reads = count(coverage, "complete_reads");
  if (inspected != count(coverage, "selected_files") || count(coverage, "retained_observations") != inspected ||
      static_cast<int64_t>(length(s, "observations")) != count(coverage, "retained_observations") ||
      complete_reads > inspected || count(coverage, "prefix_reads") != inspected - complete_reads) {
    d.complete = false;
    d.observed_only = true;
    d.AddReason("format_population_or_evidence_incomplete");
  }
  provenanceCheck(d,
                  {text(s, "provider"), text(s, "provider_version"), text(scope, "population"),
                   text(scope, "selection"), text(source, "consistency")},
                  text(source, "mode"), text(source, "tree"), "format_provenance_incomplete");
  d.policy = {{"provider", member(s, "provider")},
              {"provider_version", member(s, "provider_version")},
              {"source_mode", member(source, "mode")},
              {"source_consistency", member(source, "consistency")},
              {"scope", member(s, "scope", json::Value::Object())},
              {"limits", member(s, "limits", json::Value::Object())}};
  d.metadata = {{"tree", member(source, "tree")},
                {"coverage", member(s, "coverage", json::Value::Object())},
                {"omissions", member(s, "omissions", json::Value::Object())}};
  for (const json::Value& o : items(s, "observations")) d.Add(text(o, "path"), o, paths({text(o, "path")}));
  return d;
}

// A distribution with its histogram as {bucket, count} objects and its group's population counts added.
json::Value hotspotValue(const json::Value& group, const json::Value& dist) {
  json::Value out = dist.is_object() ? dist : json::Value::Object();
  json::Value histogram = json::Value::Array();
  int64_t bucket = 0;
  for (const json::Value& c : items(dist, "histogram")) {
    json::Value entry = json::Value::Object();
    entry.Set("bucket", json::Value::Int(bucket++));
    entry.Set("count", c);
    histogram.Append(std::move(entry));
  }
  out.Set("histogram", std::move(histogram));
  for (std::string_view name : {"analyzed_files", "total_spaces", "invalid_span_spaces"}) {
    out.Set(std::string(name), member(group, name, json::Value::Int(0)));
  }
  return out;
}

ModuleData hotspotsModule(const json::Value& structure, const json::Value& h) {
  ModuleData d = presentRecord(h);
  d.observed_only = true;
  d.AddReason("rankings_describe_measured_populations_not_function_identity_or_quality");
  for (std::string_view name : {"provider", "rule", "rule_version", "scope", "population", "histogram_rule", "order",
                                "limit", "name_max_bytes", "path_max_bytes"}) {
    d.policy.emplace(name, member(h, name));
  }
  d.policy.emplace("source", member(structure, "source"));
  d.policy.emplace("max_file_bytes", member(structure, "max_file_bytes", json::Value::Int(0)));
  d.policy.emplace("supported_languages", member(structure, "supported_languages", json::Value::Array()));
  d.metadata.emplace("tree", member(structure, "tree"));
  for (std::string_view name :
       {"file_coverage_status", "analyzed_files", "recovered_files", "total_spaces", "invalid_span_spaces"}) {
    d.metadata.emplace(name, member(h, name));
  }
  d.metadata.emplace("omissions", member(h, "omissions", json::Value::Object()));
  for (const json::Value& group : items(h, "groups")) {
    for (const json::Value& dist : items(group, "metrics")) {
      std::vector<std::string> evidence;
      for (const json::Value& top : items(dist, "top")) {
        if (std::string p = text(top, "path"); !p.empty()) evidence.push_back(std::move(p));
      }
      d.Add(key({text(group, "language"), text(group, "grammar"), text(group, "syntax_cohort"), text(dist, "metric")}),
            hotspotValue(group, dist), std::move(evidence));
    }
  }
  return d;
}

// The record of a base section that every report has.
ModuleData alwaysPresent(std::string_view reason) {
  ModuleData d;
  d.present = true;
  d.status = "complete";
  d.observed_only = true;
  d.AddReason(reason);
  return d;
}

ModuleData languagesModule(const json::Value& r) {
  ModuleData d = alwaysPresent("language_provider_and_selection_provenance_unavailable");
  const json::Value& summary = at(r, "summary");
  d.complete = length(r, "warnings") == 0 && (length(r, "languages") > 0 || count(summary, "analyzed_files") > 0 ||
                                              count(summary, "language_bytes") > 0);
  d.metadata.emplace("warnings", member(r, "warnings", json::Value::Array()));
  const json::Value denominator = member(summary, "language_bytes", json::Value::Int(0));
  for (const json::Value& row : items(r, "languages")) {
    d.Add(text(row, "name"),
          extended(row, {{"population", json::Value::String("included_language_statistics")},
                         {"denominator_language_bytes", denominator}}),
          textItems(row, "files"));
  }
  return d;
}

ModuleData summaryModule(const json::Value& r) {
  ModuleData d = alwaysPresent("summary_source_and_selection_provenance_unavailable");
  d.complete = length(r, "warnings") == 0;
  d.metadata.emplace("warnings", member(r, "warnings", json::Value::Array()));
  d.Add("inventory", at(r, "summary"), {});
  return d;
}

ModuleData findingsModule(const json::Value& r, std::string_view list) {
  ModuleData d = alwaysPresent("finding_provider_version_and_selection_provenance_unavailable");
  for (const json::Value& f : items(r, list)) {
    d.Add(key({text(f, "kind"), text(f, "name"), text(f, "root"), text(f, "detector")}), f, textItems(f, "evidence"));
  }
  return d;
}

ModuleData declarationsModule(const json::Value& s) {
  ModuleData d = presentRecord(s);
  const json::Value& coverage = at(s, "coverage");
  d.complete = d.status == "complete" && count(coverage, "omitted_files") == 0 &&
               count(coverage, "omitted_diagnostics") == 0 && length(s, "diagnostics") == 0;
  for (std::string_view name : {"provider", "provider_version", "source", "selection"}) {
    d.policy.emplace(name, member(s, name));
  }
  d.policy.emplace("supported_ecosystems", member(s, "supported_ecosystems", json::Value::Array()));
  d.policy.emplace("limits", member(s, "limits", json::Value::Object()));
  d.metadata = {{"tree", member(s, "tree")},
                {"coverage", member(s, "coverage", json::Value::Object())},
                {"diagnostics", member(s, "diagnostics", json::Value::Array())}};
  if (text(s, "provider").empty() || text(s, "provider_version").empty() || text(s, "selection").empty() ||
      length(s, "supported_ecosystems") == 0) {
    d.complete = false;
    d.observed_only = true;
    d.AddReason("declaration_provenance_incomplete");
  }
  if (text(s, "source") == "git" && text(s, "tree").empty()) {
    d.complete = false;
    d.observed_only = true;
    d.AddReason("selected_git_tree_unavailable");
  }
  for (const json::Value& p : items(s, "projects")) d.Add(text(p, "id"), p, paths({text(p, "id")}));
  return d;
}

ModuleData projectsModule(const json::Value& s) {
  ModuleData d = presentRecord(s);
  d.observed_only = true;
  d.AddReason("project_parser_and_selection_versions_unavailable");
  d.complete = d.status == "complete" && count(s, "omitted_files") == 0 && length(s, "diagnostics") == 0;
  d.policy = {{"source", member(s, "source")},
              {"attribution", member(s, "attribution")},
              {"max_manifest_bytes", member(s, "max_manifest_bytes", json::Value::Int(0))}};
  d.metadata = {{"tree", member(s, "tree")},
                {"omitted_files", member(s, "omitted_files", json::Value::Int(0))},
                {"diagnostics", member(s, "diagnostics", json::Value::Array())}};
  for (const json::Value& p : items(s, "projects")) d.Add("project:" + text(p, "id"), p, textItems(p, "evidence"));
  for (const json::Value& c : items(s, "configurations")) {
    d.Add("configuration:" + text(c, "path"), c, paths({text(c, "path")}));
  }
  for (const json::Value& role : items(s, "composition")) {
    d.Add("composition:" + key({text(role, "name"), text(role, "basis")}), role, {});
  }
  d.Add("unassigned", at(s, "unassigned"), {});
  d.Add("ambiguous", at(s, "ambiguous"), {});
  return d;
}

ModuleData discoveryModule(const json::Value& s) {
  ModuleData d = presentRecord(s);
  const json::Value& source = at(s, "source");
  const json::Value& scope = at(s, "scope");
  d.complete = d.status == "complete" && zeroCounts(at(s, "omissions")) && zeroCounts(at(s, "omitted_candidates"));
  d.policy = {{"engine", member(s, "engine")},
              {"rule_version", member(s, "rule_version")},
              {"linguist_data_commit", member(s, "linguist_data_commit")},
              {"source_mode", member(source, "mode")},
              {"source_consistency", member(source, "consistency")},
              {"scope", member(s, "scope", json::Value::Object())}};
  d.metadata = {{"tree", member(source, "tree")},
                {"omissions", member(s, "omissions", json::Value::Object())},
                {"omitted_candidates", member(s, "omitted_candidates", json::Value::Object())},
                {"classification_bytes_read", member(s, "classification_bytes_read", json::Value::Int(0))}};
  provenanceCheck(d,
                  {text(s, "engine"), text(s, "rule_version"), text(s, "linguist_data_commit"),
                   text(source, "consistency"), text(scope, "population"), text(scope, "content_inspection"),
                   text(scope, "attributes")},
                  text(source, "mode"), text(source, "tree"), "discovery_provenance_incomplete");
  d.Add("inventory", at(s, "inventory"), {});
  for (const auto& [list, prefix] : {std::pair<std::string_view, std::string_view>{"categories", "category:"},
                                     {"roles", "role:"},
                                     {"candidate_counts", "candidate-count:"}}) {
    for (const json::Value& g : items(s, list)) {
      d.Add(std::string(prefix) + key({text(g, "name"), text(g, "basis")}), g, {});
    }
  }
  for (const json::Value& c : items(s, "candidates")) {
    d.Add("candidate:" + key({text(c, "path"), text(c, "kind"), text(c, "format")}), c, paths({text(c, "path")}));
  }
  return d;
}

ModuleData registriesModule(const json::Value& s) {
  ModuleData d = presentRecord(s);
  const json::Value& source = at(s, "source");
  const json::Value& scope = at(s, "scope");
  const json::Value& enumerated = at(at(s, "coverage"), "enumeration_complete");
  d.complete =
      d.status == "complete" && enumerated.is_bool() && enumerated.bool_value() && zeroCounts(at(s, "omissions"));
  for (const json::Value& c : items(s, "configurations")) {
    const json::Value& counted = at(c, "declaration_count_complete");
    if (text(c, "status") != "complete" || !(counted.is_bool() && counted.bool_value()) ||
        count(c, "omitted_declarations") > 0) {
      d.complete = false;
    }
  }
  d.policy = {{"engine", member(s, "engine")},
              {"rule_version", member(s, "rule_version")},
              {"source_mode", member(source, "mode")},
              {"source_consistency", member(source, "consistency")},
              {"scope", member(s, "scope", json::Value::Object())}};
  d.metadata = {{"tree", member(source, "tree")},
                {"coverage", member(s, "coverage", json::Value::Object())},
                {"omissions", member(s, "omissions", json::Value::Object())}};
  // An empty list of supported configurations is missing provenance as much as an empty text.
  const std::string supported = length(scope, "supported_configurations") == 0 ? "" : "listed";
  provenanceCheck(d,
                  {text(s, "engine"), text(s, "rule_version"), text(source, "consistency"), text(scope, "population"),
                   text(scope, "evaluation"), supported},
                  text(source, "mode"), text(source, "tree"), "registry_provenance_incomplete");
  for (const json::Value& c : items(s, "configurations")) {
    d.Add(key({text(c, "path"), text(c, "ecosystem")}), c, paths({text(c, "path")}));
  }
  return d;
}

ModuleData packageEvidenceModule(const json::Value& s) {
  ModuleData d = presentRecord(s);
  d.observed_only = true;
  d.AddReason("package_import_observations_do_not_prove_provider_scan_completeness");
  const json::Value& coverage = at(s, "coverage");
  d.complete = d.status == "complete" && text(coverage, "import") == "complete" &&
               text(coverage, "provider_scan") == "complete" && text(coverage, "snapshot") == "verified";
  d.policy = {{"provider", member(s, "provider", json::Value::Object())},
              {"source_type", member(at(s, "source"), "type")},
              {"limits", member(s, "limits", json::Value::Object())}};
  d.metadata = {{"coverage", member(s, "coverage", json::Value::Object())},
                {"source", member(s, "source", json::Value::Object())},
                {"report_sha256", member(s, "report_sha256")},
                {"diagnostics", member(s, "diagnostics", json::Value::Array())}};
  for (const json::Value& p : items(s, "packages")) {
    std::vector<std::string> evidence;
    for (const json::Value& l : items(p, "locations")) {
      if (std::string path = text(l, "path"); !path.empty()) evidence.push_back(std::move(path));
    }
    d.Add("package:" + text(p, "id"), p, std::move(evidence));
  }
  for (const json::Value& r : items(s, "relationships")) {
    d.Add("relationship:" + key({text(r, "parent"), text(r, "child"), text(r, "type"), text(r, "parent_kind"),
                                 text(r, "child_kind")}),
          r, {});
  }
  for (const json::Value& f : items(s, "files")) {
    d.Add("file:" + text(f, "id"), f, paths({text(at(f, "location"), "path")}));
  }
  return d;
}

// What "metrics" and "metrics_files" share: status, observed-only reason, completeness and policy.
ModuleData metricsBase(const json::Value& s) {
  ModuleData d = presentRecord(s);
  d.observed_only = true;
  d.AddReason("metrics_classifier_and_full_selection_provenance_unavailable");
  d.complete = d.status == "complete" && length(s, "skipped") == 0;
  d.policy = {{"engine", member(s, "engine")},
              {"engine_version", member(s, "engine_version")},
              {"source", member(s, "source")},
              {"scope", member(s, "scope")},
              {"max_file_bytes", member(s, "max_file_bytes", json::Value::Int(0))}};
  d.metadata = {{"tree", member(s, "tree")}, {"skipped", member(s, "skipped", json::Value::Array())}};
  return d;
}

ModuleData metricsModule(const json::Value& s) {
  ModuleData d = metricsBase(s);
  d.metadata.emplace("file_details_included", json::Value::Bool(at(s, "files").is_array()));
  const json::Value& totals = at(s, "totals");
  d.Add("totals", totals, {});
  const json::Value population = member(s, "scope");
  const json::Value files = member(totals, "files", json::Value::Int(0));
  const json::Value lines = member(totals, "lines", json::Value::Int(0));
  for (const json::Value& row : items(s, "languages")) {
    d.Add("language:" + key({text(row, "language"), text(row, "grammar")}),
          extended(row, {{"population", population}, {"denominator_files", files}, {"denominator_lines", lines}}), {});
  }
  for (const json::Value& row : items(s, "directories")) {
    d.Add("directory:" + text(row, "path"), row, paths({text(row, "path")}));
  }
  return d;
}

ModuleData metricsFilesModule(const json::Value& s) {
  ModuleData d = metricsBase(s);
  for (const json::Value& row : items(s, "files")) d.Add(text(row, "path"), row, paths({text(row, "path")}));
  return d;
}

ModuleData rulesModule(const json::Value& s) {
  ModuleData d = presentRecord(s);
  const json::Value& source = at(s, "source");
  // Unlike the other sections, any entry in the omissions table (even a zero count) leaves the rules incomplete.
  d.complete = d.status == "complete" && count(s, "omitted_matches") == 0 && count(s, "content_omitted_files") == 0 &&
               !hasMembers(at(s, "omissions"));
  d.policy = {{"provider", member(s, "provider")},
              {"evaluator_version", member(s, "evaluator_version")},
              {"rules_schema_version", member(s, "rules_schema_version")},
              {"rules_sha256", member(s, "rules_sha256")},
              {"source_kind", member(source, "kind")},
              {"source_consistency", member(s, "source_consistency")},
              {"scope", member(s, "scope")},
              {"order", member(s, "order")},
              {"limits", member(s, "limits", json::Value::Object())}};
  d.metadata.emplace("tree", member(source, "tree"));
  d.metadata.emplace("omissions", member(s, "omissions", json::Value::Object()));
  for (std::string_view name :
       {"omitted_matches", "content_omitted_files", "inventory_files", "candidate_files", "content_candidate_files",
        "content_eligible_files", "content_admitted_files", "content_evaluated_files", "total_matches"}) {
    d.metadata.emplace(name, member(s, name, json::Value::Int(0)));
  }
  provenanceCheck(d,
                  {text(s, "provider"), text(s, "evaluator_version"), text(s, "rules_schema_version"),
                   text(s, "rules_sha256"), text(s, "source_consistency"), text(s, "scope")},
                  text(source, "kind"), text(source, "tree"), "rule_provenance_incomplete");
  for (const json::Value& rule : items(s, "rules")) d.Add("rule:" + text(rule, "id"), rule, {});
  for (const json::Value& o : items(s, "observations")) {
    d.Add("observation:" + key({text(o, "rule_id"), text(o, "path"), text(o, "evidence")}), o,
          paths({text(o, "path")}));
  }
  return d;
}

ModuleData unsupportedModule(const json::Value& s) {
  return unsupportedRecord(s, "detailed_comparison_not_supported_for_this_module");
}

// The section's record, or a fresh one when the report has no such section.
template <typename Build>
ModuleData section(const json::Value& r, std::string_view name, Build build) {
  const json::Value* s = r.is_object() ? r.Find(name) : nullptr;
  if (s == nullptr || s->is_null()) return ModuleData();
  return build(*s);
}

}  // namespace

ModuleTable moduleInputs(const json::Value& r, const assessment::Report* assessment) {
  ModuleTable t;
  // The content modules.
  t["formats"] = section(r, "formats", formatsModule);
  t["hotspots"] = section(r, "structure", [](const json::Value& structure) {
    const json::Value& h = at(structure, "hotspots");
    return h.is_object() ? hotspotsModule(structure, h) : ModuleData();
  });
  assessmentModules(t, r, assessment);
  // The core modules.
  t["languages"] = languagesModule(r);
  t["summary"] = summaryModule(r);
  for (std::string_view list : {"ecosystems", "frameworks", "layouts"}) t[std::string(list)] = findingsModule(r, list);
  t["declarations"] = section(r, "declarations", declarationsModule);
  t["projects"] = section(r, "projects", projectsModule);
  t["discovery"] = section(r, "discovery", discoveryModule);
  t["registries"] = section(r, "registries", registriesModule);
  t["package_evidence"] = section(r, "package_evidence", packageEvidenceModule);
  t["metrics"] = section(r, "metrics", metricsModule);
  t["metrics_files"] = section(r, "metrics", [](const json::Value& s) {
    return at(s, "files").is_array() ? metricsFilesModule(s) : ModuleData();
  });
  t["rules"] = section(r, "rules", rulesModule);
  t["graph"] = section(r, "graph", unsupportedModule);
  t["structure"] = section(r, "structure", unsupportedModule);
  targetedModules(t, r);
  return t;
}

}  // namespace tovrik::reportdiff
