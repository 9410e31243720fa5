// Skaffold configurations: one container-build definition per build artifact, with its image, its build context
// and, when the Docker builder names one, its Dockerfile. Profiles and the other builders are not read.
#include <string>

#include "base/credentials.h"
#include "deployables/yaml_frame.h"

namespace tovrik::deployables::internal {
namespace {

constexpr std::string_view kArtifactBasis = "skaffold-artifact";

// "local" for a plain relative path that stays inside the Skaffold file's directory, else "unresolved".
std::string_view PathQualification(std::string_view path) {
  return !Dynamic(path) && SafeRelative(path) ? "local" : "unresolved";
}

}  // namespace

DocumentResult SkaffoldDefinitions(const yaml::Value& document, std::string_view content) {
  DocumentResult result;
  const yaml::Value* build = FindMap(document, "build");
  const yaml::Value* artifacts = build != nullptr ? FindList(*build, "artifacts") : nullptr;
  if (artifacts == nullptr) return result;
  for (const yaml::Value& artifact : artifacts->items()) {
    if (!artifact.is_map()) continue;
    const std::string* image = FindString(artifact, "image");
    if (image == nullptr || image->empty()) continue;
    Definition d;
    d.Kind = kinds::kContainerBuild;
    d.Provider = providers::kSkaffold;
    std::string kept_image = Bounded(base::WithoutCredentials(*image));
    d.Name = kept_image;
    Evidence image_evidence{"image", kept_image, LineOf(content, "image: " + *image), std::string(kArtifactBasis)};
    std::string context = ".";
    std::string_view context_basis = "skaffold-default-context";
    if (const std::string* c = FindString(artifact, "context"); c != nullptr && !c->empty()) {
      context = *c;
      context_basis = kArtifactBasis;
    }
    std::string kept_context = Bounded(base::WithoutCredentials(context));
    Evidence context_evidence{"context", kept_context, LineOf(content, "context: " + context),
                              std::string(context_basis)};
    const std::string_view context_qualification = PathQualification(context);
    const bool complete = context_qualification == "local" && !Dynamic(*image);
    d.Coverage = complete ? kCoverageComplete : kCoverageQualified;
    d.Evidence = {image_evidence, context_evidence};
    d.References.push_back(
        NewReference("image", kept_image, Dynamic(*image) ? "unresolved" : "declared", image_evidence));
    d.References.push_back(
        NewReference("build_context", kept_context, std::string(context_qualification), context_evidence));
    const yaml::Value* docker = FindMap(artifact, "docker");
    if (const std::string* file = docker != nullptr ? FindString(*docker, "dockerfile") : nullptr;
        file != nullptr && !file->empty()) {
      std::string kept = Bounded(base::WithoutCredentials(*file));
      Evidence file_evidence{"dockerfile", kept, LineOf(content, "dockerfile: " + *file), std::string(kArtifactBasis)};
      const std::string_view qualification = PathQualification(*file);
      if (qualification != "local") d.Coverage = kCoverageQualified;
      d.References.push_back(NewReference("dockerfile", kept, std::string(qualification), file_evidence));
    }
    result.definitions.push_back(std::move(d));
  }
  result.recognised = !result.definitions.empty();
  return result;
}

}  // namespace tovrik::deployables::internal
