#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/value.h"
#include "reportdiff/internal.h"
#include "reportdiff/module_data.h"

namespace tovrik::reportdiff {
namespace {

// A report's JSON form with the base members and the given extra members (",\"name\": {...}" pieces).
json::Value Report(const std::string& extra = "", const std::string& warnings = "[]",
                   const std::string& languages = "[]", const std::string& summary = R"({"scanned_files": 0,
    "analyzed_files": 0, "skipped_files": 0, "language_bytes": 0})") {
  const std::string text = R"({"schema_version": "1.6.0", "root": "/r", "summary": )" + summary + R"(, "languages": )" +
                           languages + R"(, "ecosystems": [], "frameworks": [], "layouts": [],)" + R"( "warnings": )" +
                           warnings + extra + "}";
  auto v = json::Decode(text);
  EXPECT_TRUE(v.ok()) << text;
  return v.ok() ? *v : json::Value();
}

TEST(ModuleInputs, BaseSectionsOnly) {
  ModuleTable t = moduleInputs(Report());
  for (const char* name : {"languages", "summary", "ecosystems", "frameworks", "layouts"}) {
    EXPECT_TRUE(t[name].present) << name;
    EXPECT_EQ(t[name].status, "complete") << name;
    EXPECT_TRUE(t[name].observed_only) << name;
  }
  for (const char* name : {"formats", "hotspots", "declarations", "projects", "discovery", "registries",
                           "package_evidence", "metrics", "metrics_files", "rules", "graph", "structure"}) {
    EXPECT_FALSE(t[name].present) << name;
    EXPECT_EQ(t[name].status, "unavailable") << name;
  }
  // No warnings, no rows, nothing analysed: languages cannot prove absence, the summary can.
  EXPECT_FALSE(t["languages"].complete);
  EXPECT_TRUE(t["summary"].complete);
  // Finding modules are never complete, even with no findings.
  EXPECT_FALSE(t["ecosystems"].complete);

  ModuleTable warned = moduleInputs(
      Report("", R"([{"path": "a", "code": "file_too_large", "message": "m"}])",
             R"([{"name": "Go", "bytes": 5, "percentage": 100, "file_count": 1, "files": ["b.go", "a.go"]}])",
             R"({"scanned_files": 1, "analyzed_files": 1, "skipped_files": 0, "language_bytes": 5})"));
  EXPECT_FALSE(warned["languages"].complete);
  EXPECT_FALSE(warned["summary"].complete);
  const Entity& go = warned["languages"].entities.at("Go");
  EXPECT_EQ(go.fields.at("population").string_value(), "included_language_statistics");
  EXPECT_EQ(go.fields.at("denominator_language_bytes").number_text(), "5");
  EXPECT_EQ(go.evidence, (std::vector<std::string>{"a.go", "b.go"}));
  EXPECT_EQ(warned["languages"].reasons,
            (std::vector<std::string>{"language_provider_and_selection_provenance_unavailable"}));
  EXPECT_EQ(warned["summary"].entities.at("inventory").fields.at("scanned_files").number_text(), "1");
}

TEST(ModuleInputs, CompletenessAndProvenanceChecks) {
  struct Case {
    std::string name;
    std::string extra;
    std::string module;
    bool complete;
    std::vector<std::string> reasons;
  };
  const std::string git_source = R"("source": {"mode": "git", "consistency": "selected_git_tree", "tree": ""})";
  const std::string discovery =
      R"(, "discovery": {"status": "complete", "engine": "e", "rule_version": "1", "linguist_data_commit": "c",
      "source": {"mode": "directory", "consistency": "live_directory_metadata"}, "scope": {"population": "p",
      "content_inspection": "none", "attributes": "a"}, "inventory": {"files": 1, "bytes": 2}, "categories": [],
      "roles": [], "candidate_counts": [], "candidates": [], "omitted_candidates": {}, "omissions": {"x": 0},
      "classification_bytes_read": 0})";
  const std::string rules =
      R"(, "rules": {"status": "complete", "provider": "p", "evaluator_version": "1", "rules_schema_version": "1",
      "rules_sha256": "s", "source": {"kind": "directory"}, "source_consistency": "c", "scope": "s", "order": "o",
      "limits": {}, "omitted_matches": 0, "content_omitted_files": 0, "omissions": {"x": 0}, "rules": [],
      "observations": []})";
  const std::string formats =
      R"(, "formats": {"status": "complete", "provider": "tovrik-formats", "provider_version": "1",
      "source": {"mode": "directory", "consistency": "c"}, "scope": {"population": "p", "selection": "s"},
      "limits": {}, "coverage": {"selected_files": 10, "inspected_files": 10, "complete_reads": 7,
      "prefix_reads": 2, "omitted_files": 0, "retained_observations": 10}, "observations": [], "omissions": {}})";
  const std::vector<Case> cases = {
      {"declarations from an unnamed Git tree without selection",
       R"(, "declarations": {"status": "complete", "provider": "tovrik", "provider_version": "1.0.0",
       "selection": "", "supported_ecosystems": ["npm"], "source": "git", "coverage": {"omitted_files": 0,
       "omitted_diagnostics": 0}, "limits": {}, "projects": [], "diagnostics": []})",
       "declarations",
       false,
       {"declaration_provenance_incomplete", "selected_git_tree_unavailable"}},
      {"declarations complete",
       R"(, "declarations": {"status": "complete", "provider": "tovrik", "provider_version": "1.0.0",
       "selection": "s", "supported_ecosystems": ["npm"], "source": "directory", "coverage": {"omitted_files": 0,
       "omitted_diagnostics": 0}, "limits": {}, "projects": [], "diagnostics": []})",
       "declarations",
       true,
       {}},
      {"discovery with a zero omission count", discovery, "discovery", true, {}},
      {"rules with a zero omission entry", rules, "rules", false, {}},
      {"formats whose reads do not add up", formats, "formats", false, {"format_population_or_evidence_incomplete"}},
      {"registries from an unnamed Git tree",
       R"(, "registries": {"status": "complete", "engine": "e", "rule_version": "1", )" + git_source +
           R"(, "scope": {"population": "p", "evaluation": "e", "supported_configurations": ["npmrc"]},
           "coverage": {"enumeration_complete": true}, "configurations": [], "omissions": {}})",
       "registries",
       false,
       {"registry_provenance_incomplete"}},
      {"registries with an incomplete configuration",
       R"(, "registries": {"status": "complete", "engine": "e", "rule_version": "1",
           "source": {"mode": "directory", "consistency": "live_directory"}, "scope": {"population": "p",
           "evaluation": "e", "supported_configurations": ["npmrc"]}, "coverage": {"enumeration_complete": true},
           "configurations": [{"path": ".npmrc", "ecosystem": "npm", "status": "complete",
           "declaration_count_complete": true, "omitted_declarations": 1}], "omissions": {}})",
       "registries",
       false,
       {}},
      {"graph is never compared",
       R"(, "graph": {"status": "partial", "nodes": [1]})",
       "graph",
       false,
       {"detailed_comparison_not_supported_for_this_module"}},
  };
  for (const Case& c : cases) {
    ModuleTable t = moduleInputs(Report(c.extra));
    const ModuleData& d = t[c.module];
    EXPECT_TRUE(d.present) << c.name;
    EXPECT_EQ(d.complete, c.complete) << c.name;
    EXPECT_EQ(d.reasons, c.reasons) << c.name;
  }
  ModuleTable graph = moduleInputs(Report(R"(, "graph": {"status": "partial", "nodes": [1]})"));
  EXPECT_TRUE(graph["graph"].unsupported);
  EXPECT_EQ(graph["graph"].status, "partial");
  EXPECT_TRUE(graph["graph"].entities.empty());
}

TEST(ModuleInputs, EntitiesAndIdentities) {
  const std::string extra = R"(,
    "projects": {"status": "complete", "source": "directory", "attribution": "a", "max_manifest_bytes": 1,
      "projects": [{"id": "a/A.csproj", "evidence": ["a/A.csproj"]}, {"id": "a/A.csproj", "evidence": []}],
      "configurations": [{"path": "global.json"}], "composition": [{"name": "source", "basis": "b", "files": 1}],
      "unassigned": {"files": 0, "bytes": 0}, "ambiguous": {"files": 0, "bytes": 0}, "omitted_files": 0,
      "diagnostics": []},
    "metrics": {"status": "complete", "engine": "ucx", "engine_version": "1", "scope": "source", "source": "directory",
      "max_file_bytes": 5, "totals": {"files": 2, "lines": 9}, "languages": [{"language": "Go", "grammar": "go"}],
      "directories": [{"path": "svc"}], "skipped": []},
    "structure": {"status": "complete", "source": "directory", "max_file_bytes": 5, "supported_languages": [],
      "hotspots": {"status": "partial", "provider": "tarnline@2.2.0", "groups": [{"language": "Go",
      "grammar": "go", "syntax_cohort": "clean", "analyzed_files": 3, "total_spaces": 4, "invalid_span_spaces": 0,
      "metrics": [{"metric": "span_lines", "histogram": [3, 0, 5], "top": [{"path": "b.go"}, {"path": ""},
      {"path": "a.go"}]}]}]}},
    "package_evidence": {"status": "complete", "coverage": {"import": "complete", "provider_scan": "complete",
      "snapshot": "verified"}, "source": {"type": "directory"}, "packages": [{"id": "p1", "locations": [{"path": "x"},
      {"path": ""}]}], "files": [{"id": "f1", "location": {"path": "y"}}], "relationships": [{"parent": "p1",
      "child": "f1", "type": "contains", "parent_kind": "package", "child_kind": "file"}]})";
  ModuleTable t = moduleInputs(Report(extra));

  // Two projects with one id: the module is duplicate, the first stays.
  EXPECT_TRUE(t["projects"].duplicate);
  EXPECT_EQ(t["projects"].entities.at("project:a/A.csproj").evidence, (std::vector<std::string>{"a/A.csproj"}));
  std::vector<std::string> ids;
  for (const auto& [id, e] : t["projects"].entities) ids.push_back(id);
  EXPECT_EQ(ids, (std::vector<std::string>{"ambiguous", "composition:6:source1:b", "configuration:global.json",
                                           "project:a/A.csproj", "unassigned"}));

  // Metrics without per-file rows.
  EXPECT_FALSE(t["metrics_files"].present);
  EXPECT_FALSE(t["metrics"].metadata.at("file_details_included").bool_value());
  const Entity& go = t["metrics"].entities.at("language:2:Go2:go");
  EXPECT_EQ(go.fields.at("population").string_value(), "source");
  EXPECT_EQ(go.fields.at("denominator_files").number_text(), "2");
  EXPECT_EQ(go.fields.at("denominator_lines").number_text(), "9");
  EXPECT_EQ(t["metrics"].entities.at("directory:svc").evidence, (std::vector<std::string>{"svc"}));

  // Hotspots: histogram entries as bucket/count objects, the group's counts added, non-empty top paths.
  const ModuleData& h = t["hotspots"];
  EXPECT_TRUE(h.present);
  EXPECT_EQ(h.status, "partial");
  EXPECT_FALSE(h.complete);
  EXPECT_EQ(h.policy.size(), 13u);
  const Entity& dist = h.entities.at("2:Go2:go5:clean10:span_lines");
  const json::Value& histogram = dist.fields.at("histogram");
  ASSERT_EQ(histogram.items().size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(histogram.items()[i].Find("bucket")->number_text(), std::to_string(i));
    EXPECT_EQ(histogram.items()[i].Find("count")->number_text(), std::string(i == 0 ? "3" : i == 1 ? "0" : "5"));
  }
  EXPECT_EQ(dist.fields.at("analyzed_files").number_text(), "3");
  EXPECT_EQ(dist.evidence, (std::vector<std::string>{"a.go", "b.go"}));
  EXPECT_TRUE(t["structure"].unsupported);

  const ModuleData& p = t["package_evidence"];
  EXPECT_TRUE(p.complete);
  EXPECT_EQ(p.entities.at("package:p1").evidence, (std::vector<std::string>{"x"}));
  EXPECT_EQ(p.entities.at("file:f1").evidence, (std::vector<std::string>{"y"}));
  EXPECT_EQ(p.entities.count("relationship:2:p12:f18:contains7:package4:file"), 1u);
}

// A focus section (with its focused metrics) whose coverage counts and query are given.
std::string FocusSections(const std::string& coverage, bool affected, const std::string& related_status) {
  const std::string metrics = R"({"status": "%s", "engine": "ucx", "engine_version": "1", "source": "git",
      "scope": "source", "max_file_bytes": 5, "totals": {"files": 1}, "languages": [], "directories": [],
      "skipped": []})";
  auto with = [&metrics](const std::string& status) {
    std::string m = metrics;
    m.replace(m.find("%s"), 2, status);
    return m;
  };
  return R"(, "focus": {"provider": "tovrik", "provider_version": "1", "status": "complete", "source": "git",
      "tree": "t", "scope": {"id": "s1", "role": "project", "rule": "r", "primary_project": "a/A.csproj",
      "related_projects": ["c/C.csproj", "b/B.csproj"]}, "limits": {}, "coverage": )" +
         coverage + R"(, "primary": [{"path": "a/x.cs"}], "related": [], "context": [], "relations": [],
      "boundaries": [], "omissions": [], "primary_project": {"id": "a/A.csproj"})" +
         (affected ? R"(, "affected_projects": {"status": "complete", "path": "global.json", "omitted": 0,
      "projects": [{"project_id": "a/A.csproj", "basis": "b", "applicability": "candidate",
      "evidence": "global.json"}]})"
                   : "") +
         R"(}, "focused_metrics": {"scope_id": "s1", "primary": )" + with("complete") +
         R"(, "related": [{"project": "b/B.csproj", "metrics": )" + with(related_status) + "}]}";
}

TEST(TargetedModules, FocusCompletenessMetadataAndMarks) {
  const std::string zero = R"({"omitted_files": 0, "omitted_projects": 0, "omitted_records": 0,
      "omitted_relations": 0, "omitted_output_records": 0, "ambiguous_files": 0, "unresolved_files": 0})";
  const std::string one_omitted = R"({"omitted_output_records": 1})";
  const char* focus_modules[] = {"focus_primary",          "focus_related",           "focus_context",
                                 "focus_relations",        "focus_affected_projects", "focused_metrics_primary",
                                 "focused_metrics_related"};

  ModuleTable t = moduleInputs(Report(FocusSections(zero, true, "complete")));
  for (const char* name : focus_modules) {
    EXPECT_TRUE(t[name].present) << name;
    EXPECT_TRUE(t[name].complete) << name;
    EXPECT_FALSE(t[name].observed_only) << name;
  }
  // Only the query's module carries its path and omitted count.
  EXPECT_EQ(t["focus_affected_projects"].metadata.at("path").string_value(), "global.json");
  EXPECT_EQ(t["focus_affected_projects"].metadata.count("omitted"), 1u);
  for (const char* name : {"focus_primary", "focus_related", "focus_context", "focus_relations"}) {
    EXPECT_EQ(t[name].metadata.count("path"), 0u) << name;
    EXPECT_EQ(t[name].metadata.count("omitted"), 0u) << name;
    EXPECT_EQ(t[name].policy.count("affected_by"), 1u) << name;
  }
  const json::Value& related = t["focus_primary"].policy.at("related_projects");
  ASSERT_EQ(related.items().size(), 2u);
  EXPECT_EQ(related.items()[0].string_value(), "b/B.csproj");
  EXPECT_EQ(t["focus_primary"].entities.count("project:a/A.csproj"), 1u);
  EXPECT_EQ(t["focus_primary"].entities.count("file:a/x.cs"), 1u);
  EXPECT_EQ(t["focused_metrics_primary"].policy.count("affected_by"), 0u);
  EXPECT_EQ(t["focused_metrics_primary"].policy.at("metrics").Find("present")->bool_value(), true);
  EXPECT_EQ(t["focused_metrics_primary"].entities.count("primary:totals"), 1u);
  EXPECT_EQ(t["focused_metrics_related"].policy.count("metrics"), 0u);
  EXPECT_EQ(t["focused_metrics_related"].policy.at("metrics_by_project").members()[0].name, "b/B.csproj");
  EXPECT_EQ(t["focused_metrics_related"].entities.count("project:b/B.csproj:totals"), 1u);
  EXPECT_EQ(t["focus_affected_projects"].entities.count(key({"a/A.csproj", "b", "candidate", "global.json"})), 1u);
  // Every population module is marked, present or not.
  for (const char* name : {"languages", "summary", "ecosystems", "frameworks", "layouts", "metrics", "metrics_files"}) {
    EXPECT_TRUE(t[name].unsupported) << name;
    EXPECT_FALSE(t[name].complete) << name;
    EXPECT_EQ(t[name].reasons.back(), "repository_population_not_inspected_by_focused_report") << name;
  }
  EXPECT_FALSE(t["metrics"].present);

  // One omitted output record: every focus and focused metrics module is incomplete and observed only.
  ModuleTable omitted = moduleInputs(Report(FocusSections(one_omitted, true, "complete")));
  for (const char* name : focus_modules) {
    EXPECT_FALSE(omitted[name].complete) << name;
    EXPECT_TRUE(omitted[name].observed_only) << name;
  }
  // A partial related metrics report leaves the related module's status complete; it only weakens it.
  ModuleTable partial = moduleInputs(Report(FocusSections(zero, false, "partial")));
  EXPECT_EQ(partial["focused_metrics_related"].status, "complete");
  EXPECT_FALSE(partial["focused_metrics_related"].complete);
  EXPECT_TRUE(partial["focused_metrics_related"].observed_only);
  EXPECT_TRUE(partial["focused_metrics_primary"].complete);
  EXPECT_FALSE(partial["focus_affected_projects"].present);
}

std::string Availability(const std::string& status, const std::string& mode, bool inspected) {
  const std::string flag = inspected ? "true" : "false";
  return R"(, "availability": {"provider": "tovrik", "provider_version": "1", "status": ")" + status +
         R"(", "source": {"mode": ")" + mode + R"(", "consistency": "c", "checkout_metadata": "m"}, "bounds": {},
      "coverage": {"selected_inventory_complete": true, "checkout_metadata_inspected": )" +
         flag + R"(, "checkout_metadata_complete": )" + flag + R"(, "omitted_pointer_files": 0,
      "omitted_boundary_paths": 0, "omitted_correlations": 0, "omitted_evidence": 0, "omitted_diagnostics": 0},
      "counts": {}, "lfs": [], "gitlinks": [], "submodules": [], "sparse": [{"kind": "sparse_checkout_enabled",
      "evidence": ".git/config", "supported": true}], "references": [{"project": "p", "kind": "k", "target": "t",
      "evidence": "p.csproj", "qualification": "unqualified"}], "diagnostics": [], "omissions": {}})";
}

TEST(TargetedModules, AvailabilityCompleteness) {
  // From Git: checkout metadata is never inspected, whatever the section's status.
  ModuleTable git = moduleInputs(Report(Availability("complete", "git", false)));
  EXPECT_EQ(git["availability_sparse"].status, "unavailable");
  EXPECT_TRUE(git["availability_sparse"].unsupported);
  EXPECT_EQ(git["availability_sparse"].reasons,
            (std::vector<std::string>{"checkout_metadata_not_inspected_for_git_tree"}));
  EXPECT_TRUE(git["availability_lfs"].complete);
  EXPECT_FALSE(git["availability_diagnostics"].complete);
  EXPECT_TRUE(git["availability_diagnostics"].observed_only);
  // No declarations section: references cannot prove absence, and the policy says the input was not retained.
  const ModuleData& refs = git["availability_references"];
  EXPECT_FALSE(refs.complete);
  EXPECT_EQ(refs.reasons, (std::vector<std::string>{"retained_declaration_coverage_required_for_reference_absence"}));
  EXPECT_EQ(canonical(refs.policy.at("declaration_input")), R"({"retained":false})");
  EXPECT_EQ(git["availability_lfs"].policy.count("declaration_input"), 0u);
  EXPECT_EQ(refs.entities.at(key({"p", "k", "t", "p.csproj"})).evidence, (std::vector<std::string>{"", "p.csproj"}));
  // The standalone mark.
  EXPECT_EQ(git["languages"].reasons.back(), "repository_population_not_inspected_by_standalone_targeted_report");
  EXPECT_TRUE(git["summary"].unsupported);

  // A partial section from a directory whose checkout metadata was read completely: only sparse is complete.
  ModuleTable dir = moduleInputs(Report(Availability("partial", "directory", true)));
  EXPECT_TRUE(dir["availability_sparse"].complete);
  EXPECT_EQ(dir["availability_sparse"].status, "partial");
  for (const char* name : {"availability_lfs", "availability_gitlinks", "availability_submodules",
                           "availability_references", "availability_diagnostics"}) {
    EXPECT_FALSE(dir[name].complete) << name;
    EXPECT_TRUE(dir[name].observed_only) << name;
  }
  EXPECT_EQ(dir["availability_sparse"].entities.count(key({"sparse_checkout_enabled", "", ".git/config"})), 1u);

  // Any repository-wide section lifts the standalone mark.
  ModuleTable formats = moduleInputs(
      Report(Availability("complete", "git", false) + R"(, "formats": {"status": "complete", "observations": []})"));
  EXPECT_FALSE(formats["languages"].unsupported);
}

std::string Environments(const std::string& diagnostics, const std::string& conflicts = "[]") {
  return R"(, "environments": {"provider": "tovrik", "provider_version": "1.1.0", "status": "complete",
      "source": "git", "tree": "t", "semantics_reference": "r", "limits": {}, "coverage": {"omitted_files": 0,
      "omitted_requirements": 0, "omitted_toolchain_files": 0}, "requirements": [{"project_id": "p",
      "context_id": "p", "dimension": "d", "kind": "k", "value": "v", "state": "declared", "evidence": "p"}],
      "selections": [], "toolchain_declarations": [], "conflicts": )" +
         conflicts + R"(, "boundaries": [{"reason": "r", "path": ""}], "diagnostics": )" + diagnostics + "}";
}

TEST(TargetedModules, EnvironmentsAndLockfiles) {
  const std::string lenient = R"([{"path": "global.json", "code": "global-json-lenient-syntax", "message": "m"}])";
  const std::string other = R"([{"path": "global.json", "code": "global-json-invalid", "message": "m"}])";
  ModuleTable t = moduleInputs(Report(Environments(lenient)));
  const ModuleData& env = t["environments"];
  EXPECT_TRUE(env.present);
  EXPECT_TRUE(env.complete);
  EXPECT_TRUE(env.observed_only);
  EXPECT_EQ(env.reasons, (std::vector<std::string>{"environment declarations are observations; installed versions "
                                                   "and project applicability were not evaluated"}));
  EXPECT_EQ(env.policy.size(), 1u);
  EXPECT_EQ(env.metadata.at("provider_version").string_value(), "1.1.0");
  EXPECT_EQ(env.entities.count("requirement:" + key({"p", "p", "d", "k", "v", ""})), 1u);
  EXPECT_EQ(env.entities.at("boundary:" + key({"r", "", "", ""})).evidence, (std::vector<std::string>{""}));
  EXPECT_EQ(env.entities.count("diagnostic:" + key({"global.json", "global-json-lenient-syntax", "m"})), 1u);
  EXPECT_FALSE(moduleInputs(Report(Environments(other)))["environments"].complete);

  // Two conflicts whose evidence lists hold the same paths in different orders are one identity.
  ModuleTable conflicts = moduleInputs(Report(Environments("[]", R"([
      {"context_id": "c", "dimension": "d", "evidence": ["b", "a"]},
      {"context_id": "c", "dimension": "d", "evidence": ["a", "b"]}])")));
  EXPECT_TRUE(conflicts["environments"].duplicate);
  EXPECT_EQ(conflicts["environments"].entities.at("conflict:" + key({"c", "d", std::string("a\0b", 3)})).evidence,
            (std::vector<std::string>{"a", "b"}));

  // The environment mark: nothing but environments and declarations, no language rows or findings.
  const std::string declarations = R"(, "declarations": {"status": "complete", "projects": []})";
  ModuleTable marked = moduleInputs(Report(Environments("[]") + declarations));
  for (const char* name : {"languages", "summary", "ecosystems", "frameworks", "layouts", "metrics", "metrics_files"}) {
    EXPECT_EQ(marked[name].reasons.back(), "repository_population_not_inspected_by_environment_report") << name;
    EXPECT_TRUE(marked[name].unsupported) << name;
  }
  ModuleTable with_language =
      moduleInputs(Report(Environments("[]") + declarations, "[]",
                          R"([{"name": "Go", "bytes": 5, "percentage": 100, "file_count": 1}])"));
  EXPECT_FALSE(with_language["languages"].unsupported);

  // Lockfiles: an indeterminate check weakens the module; two contexts of one project repeat an identity.
  const std::string lockfiles = R"(, "lockfiles": {"provider": "tovrik", "provider_version": "1", "status":
      "complete", "source": "git", "semantics": "s", "limits": {}, "coverage": {"omitted_files": 0,
      "omitted_contexts": 0}, "diagnostics": [], "contexts": [{"project_id": "web/package.json", "manifest_path":
      "web/package.json", "lockfile_path": "web/package-lock.json", "association_state": "observed", "checks":
      [{"status": "%s"}]}%s]})";
  auto lock = [&lockfiles](const std::string& check, const std::string& more) {
    std::string s = lockfiles;
    s.replace(s.find("%s"), 2, check);
    s.replace(s.find("%s"), 2, more);
    return s;
  };
  const ModuleData good = moduleInputs(Report(lock("match", "")))["lockfiles"];
  EXPECT_TRUE(good.complete);
  EXPECT_TRUE(good.observed_only);
  EXPECT_EQ(good.entities.at("context:web/package.json").evidence,
            (std::vector<std::string>{"web/package-lock.json", "web/package.json"}));
  EXPECT_FALSE(moduleInputs(Report(lock("indeterminate", "")))["lockfiles"].complete);
  const ModuleData twice = moduleInputs(
      Report(lock("match", R"(, {"project_id": "web/package.json", "association_state": "observed"})")))["lockfiles"];
  EXPECT_TRUE(twice.duplicate);
  EXPECT_FALSE(
      moduleInputs(Report(lock("match", R"(, {"project_id": "x", "association_state": "unsupported"})")))["lockfiles"]
          .complete);
}

TEST(TargetedModules, ExplanationIsListedButNotCompared) {
  ModuleTable t = moduleInputs(Report(R"(, "explanation": {"status": "partial", "facts": [1]})"));
  EXPECT_TRUE(t["explanation"].present);
  EXPECT_EQ(t["explanation"].status, "partial");
  EXPECT_TRUE(t["explanation"].unsupported);
  EXPECT_FALSE(t["explanation"].complete);
  EXPECT_FALSE(t["explanation"].observed_only);
  EXPECT_TRUE(t["explanation"].entities.empty());
  EXPECT_EQ(t["explanation"].reasons, (std::vector<std::string>{"semantic_trace_comparison_not_supported"}));
  EXPECT_EQ(t["languages"].reasons.back(), "repository_population_not_inspected_by_standalone_targeted_report");
  // A report without targeted sections writes none of their modules.
  ModuleTable plain = moduleInputs(Report());
  for (const char* name : {"focus_primary", "focused_metrics_primary", "availability_lfs", "explanation",
                           "environments", "lockfiles", "assessment"}) {
    EXPECT_FALSE(plain[name].present) << name;
  }
  EXPECT_FALSE(plain["languages"].unsupported);
}

}  // namespace
}  // namespace tovrik::reportdiff
