// CloudFormation and SAM templates: one definition per resource, classed as a function, a container task or
// infrastructure, with the code location of each SAM function. Intrinsic functions (!Ref, !Sub, ...) are not
// evaluated: the YAML reader keeps a tagged node as its plain value.
#include <string>

#include "base/credentials.h"
#include "base/path.h"
#include "deployables/yaml_frame.h"

namespace tovrik::deployables::internal {
namespace {

std::string_view ResourceKind(std::string_view type) {
  if (type == "AWS::Lambda::Function" || type == "AWS::Serverless::Function") return kinds::kFunction;
  if (type == "AWS::ECS::TaskDefinition" || type == "AWS::Batch::JobDefinition" || type == "AWS::AppRunner::Service") {
    return kinds::kContainerTask;
  }
  return kinds::kInfrastructure;
}

}  // namespace

Reference LocalBuildRef(std::string_view field, std::string_view value, std::string_view content,
                        std::string_view basis) {
  std::string qualification = "unresolved";
  std::string kept;
  if (base::path::IsExternal(value)) {
    // A packaged location (s3://bucket/key): outside the repository, and what could carry a secret stays here.
    kept = Bounded(base::WithoutCredentials(value));
    if (!Dynamic(value)) qualification = "external";
  } else {
    kept = Bounded(base::WithoutCredentials(value));
    if (!Dynamic(value) && SafeRelative(value)) qualification = "local";
  }
  const int64_t line = LineOf(content, std::string(field) + ":");
  return NewReference(std::string(field), kept, qualification, {std::string(field), kept, line, std::string(basis)});
}

void AddSamCodeUri(const yaml::Value& resource, std::string_view content, std::vector<Reference>& references) {
  const std::string* type = FindString(resource, "Type");
  if (type == nullptr || *type != "AWS::Serverless::Function") return;
  const yaml::Value* properties = FindMap(resource, "Properties");
  const std::string* uri = properties != nullptr ? FindString(*properties, "CodeUri") : nullptr;
  if (uri == nullptr || uri->empty()) return;
  Reference r = LocalBuildRef("CodeUri", *uri, content, "sam-function-code-uri");
  r.Kind = "code_uri";
  references.push_back(std::move(r));
}

DocumentResult CloudFormationDefinitions(const yaml::Value& document, std::string_view content) {
  DocumentResult result;
  const yaml::Value* resources = FindMap(document, "Resources");
  if (resources == nullptr) return result;
  const int64_t type_line = LineOf(content, "Type:");
  for (const std::string& key : SortedKeys(*resources)) {
    const yaml::Value* resource = FindMap(*resources, key);
    if (resource == nullptr) continue;
    const std::string* type = FindString(*resource, "Type");
    if (type == nullptr || type->empty()) continue;
    Definition d;
    d.Kind = std::string(ResourceKind(*type));
    d.Provider = providers::kCloudFormation;
    d.Name = Bounded(key);
    d.Coverage = kCoverageQualified;
    d.Evidence.push_back({"Type", Bounded(*type), type_line, "cloudformation-resource"});
    AddSamCodeUri(*resource, content, d.References);
    result.definitions.push_back(std::move(d));
  }
  result.recognised = !result.definitions.empty();
  return result;
}

}  // namespace tovrik::deployables::internal
