// Serverless Framework files: one service definition whose evidence names the service's functions, with the
// cloud provider and the code locations of the SAM functions embedded under Resources as references. Nothing
// inside a function (handler, runtime, events) is read.
#include <string>

#include "deployables/yaml_frame.h"

namespace tovrik::deployables::internal {

DocumentResult ServerlessDefinitions(const yaml::Value& document, std::string_view content) {
  DocumentResult result;
  const std::string* service = FindString(document, "service");
  if (service == nullptr) return result;
  Definition d;
  d.Kind = kinds::kService;
  d.Provider = providers::kServerless;
  d.Name = Bounded(*service);
  d.Coverage = kCoverageQualified;
  d.Evidence.push_back({"service", d.Name, LineOf(content, "service:"), "serverless-field"});
  if (const yaml::Value* provider = FindMap(document, "provider")) {
    if (const std::string* name = FindString(*provider, "name")) {
      std::string kept = Bounded(*name);
      d.References.push_back(NewReference("cloud_provider", kept, "external",
                                          {"provider.name", kept, LineOf(content, "provider:"), "serverless-field"}));
    }
  }
  if (const yaml::Value* functions = FindMap(document, "functions")) {
    for (const std::string& key : SortedKeys(*functions)) {
      d.Evidence.push_back({"function", Bounded(key), LineOf(content, key + ":"), "serverless-functions-map"});
    }
  }
  if (const yaml::Value* resources = FindMap(document, "Resources")) {
    for (const std::string& key : SortedKeys(*resources)) {
      if (const yaml::Value* resource = FindMap(*resources, key)) AddSamCodeUri(*resource, content, d.References);
    }
  }
  result.definitions.push_back(std::move(d));
  result.recognised = true;
  return result;
}

}  // namespace tovrik::deployables::internal
