#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deployables/readers.h"
#include "deployables/yaml_frame.h"

namespace tovrik::deployables::internal {
namespace {

// "field=value@line" of each evidence item.
std::vector<std::string> EvidenceOf(const Definition& d) {
  std::vector<std::string> out;
  for (const Evidence& e : d.Evidence) out.push_back(e.Field + "=" + e.Value + "@" + std::to_string(e.Line));
  return out;
}

TEST(Helm, ChartDefinition) {
  struct Row {
    std::string chart;
    std::string kind;  // empty: no definition
    std::string name;
    std::vector<std::string> evidence;
  };
  const std::vector<Row> rows = {
      {"apiVersion: v2\nname: api\ntype: library\nversion: 1.0.0\n",
       "library",
       "api",
       {"apiVersion=v2@1", "name=api@2", "type=library@3", "version=1.0.0@4"}},
      {"apiVersion: v2\nname: api\ntype: application\nappVersion: '2.1'\n",
       "infrastructure",
       "api",
       {"apiVersion=v2@1", "name=api@2", "type=application@3", "appVersion=2.1@4"}},
      // An unquoted 1.0 is a number: no version evidence; an empty type is no type.
      {"apiVersion: v1\nname: api\nversion: 1.0\ntype: ''\n",
       "infrastructure",
       "api",
       {"apiVersion=v1@1", "name=api@2"}},
      {"apiVersion: v2\nname: ''\n", "infrastructure", "", {"apiVersion=v2@1", "name=@2"}},
      {"apiVersion: v2\nname: 42\n", "", "", {}},
      {"apiVersion: v2\n", "", "", {}},
      {"name: api\n", "", "", {}},
  };
  for (const Row& row : rows) {
    ReadResult r = ReadYAML("charts/api/Chart.yaml", row.chart);
    EXPECT_FALSE(r.error);
    if (row.kind.empty()) {
      EXPECT_TRUE(r.definitions.empty()) << row.chart;
      EXPECT_FALSE(r.recognised);
      continue;
    }
    ASSERT_EQ(r.definitions.size(), 1u) << row.chart;
    const Definition& d = r.definitions[0];
    EXPECT_EQ(d.Kind, row.kind);
    EXPECT_EQ(d.Provider, "helm");
    EXPECT_EQ(d.Name, row.name);
    EXPECT_EQ(d.Coverage, "qualified");
    EXPECT_EQ(EvidenceOf(d), row.evidence) << row.chart;
    for (const Evidence& e : d.Evidence) EXPECT_EQ(e.Basis, "helm-chart-field");
  }
  // Only Chart.yaml, in any directory and letter case, is a chart.
  EXPECT_EQ(ReadYAML("CHART.YAML", rows[0].chart).definitions.size(), 1u);
  EXPECT_TRUE(ReadYAML("charts/api/Chart.yml", rows[0].chart).definitions.empty());
}

TEST(Helm, Dependencies) {
  const std::string chart =
      "apiVersion: v2\n"
      "name: shop\n"
      "dependencies:\n"
      "  - name: redis\n"
      "    version: 17.0.0\n"
      "    repository: https://robot:s3cr3t@charts.example.com/stable?token=s3cr3t\n"
      "  - name: common\n"
      "    version: '2.x'\n"
      "    repository: oci://registry.example.com/charts\n"
      "    condition: common.enabled\n"
      "  - file://../local\n";
  ReadResult r = ReadYAML("Chart.yaml", chart);
  ASSERT_EQ(r.definitions.size(), 1u);
  std::vector<std::string> refs;
  for (const Reference& ref : r.definitions[0].References) {
    EXPECT_EQ(ref.Kind, "chart_dependency");
    EXPECT_EQ(ref.Qualification, "external");
    EXPECT_EQ(ref.Evidence.Field, "dependencies");
    EXPECT_EQ(ref.Evidence.Value, ref.Value);
    EXPECT_EQ(ref.Evidence.Line, 3);
    refs.push_back(ref.Value);
  }
  EXPECT_EQ(refs, (std::vector<std::string>{"condition:common.enabled", "file://../local", "name:common", "name:redis",
                                            "repository:https://charts.example.com/stable",
                                            "repository:oci://registry.example.com/charts", "version:17.0.0",
                                            "version:2.x"}));
  ReadResult keys = ReadYAML("Chart.yaml", "apiVersion: v2\nname: x\ndependencies: {b: 1, a: 2}\n");
  ASSERT_EQ(keys.definitions.size(), 1u);
  ASSERT_EQ(keys.definitions[0].References.size(), 2u);
  EXPECT_EQ(keys.definitions[0].References[0].Value, "a");
}

}  // namespace
}  // namespace tovrik::deployables::internal
