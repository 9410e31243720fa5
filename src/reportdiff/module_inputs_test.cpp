#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/value.h"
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

}  // namespace
}  // namespace tovrik::reportdiff
