// Helm charts: a Chart.yaml gives one definition of the chart, an application or a library, with one reference
// per dependency entry. Templates and values are not rendered.
#include <string>

#include "deployables/yaml_frame.h"

namespace tovrik::deployables::internal {

DocumentResult HelmChartDefinition(const yaml::Value& document, std::string_view content) {
  DocumentResult result;
  const std::string* api = FindString(document, "apiVersion");
  const std::string* name = FindString(document, "name");
  if (api == nullptr || name == nullptr) return result;
  const std::string* type = FindString(document, "type");
  Definition d;
  d.Kind = type != nullptr && *type == "library" ? kinds::kLibrary : kinds::kInfrastructure;
  d.Provider = providers::kHelm;
  d.Name = Bounded(*name);
  d.Coverage = kCoverageQualified;
  auto evidence = [&](std::string_view field, const std::string& value) {
    d.Evidence.push_back(
        {std::string(field), Bounded(value), LineOf(content, std::string(field) + ":"), "helm-chart-field"});
  };
  evidence("apiVersion", *api);
  evidence("name", *name);
  for (std::string_view field : {"type", "version", "appVersion"}) {
    const std::string* v = FindString(document, field);
    if (v != nullptr && !v->empty()) evidence(field, *v);
  }
  const int64_t line = LineOf(content, "dependencies:");
  for (const std::string& entry : NamesOfKey(document, "dependencies")) {
    // A repository address may carry a user and token; they never leave the reader.
    std::string kept = Bounded(KeyedExternalValue(entry));
    d.References.push_back(
        NewReference("chart_dependency", kept, "external", {"dependencies", kept, line, "helm-chart-field"}));
  }
  result.definitions.push_back(std::move(d));
  result.recognised = true;
  return result;
}

}  // namespace tovrik::deployables::internal
