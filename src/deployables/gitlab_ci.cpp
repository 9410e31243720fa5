// GitLab CI: one pipeline definition per document of a .gitlab-ci.yml, with one evidence item per job (a
// top-level map holding "script") and one reference per included configuration. Included files are not read.
#include <algorithm>
#include <array>
#include <string>

#include "base/strings.h"
#include "deployables/yaml_frame.h"

namespace tovrik::deployables::internal {
namespace {

constexpr std::array<std::string_view, 10> kReserved = {"stages",       "variables", "include",  "workflow",
                                                        "default",      "image",     "services", "before_script",
                                                        "after_script", "cache"};

bool IsJobKey(std::string_view key) {
  return !base::HasPrefix(key, ".") && std::find(kReserved.begin(), kReserved.end(), key) == kReserved.end();
}

}  // namespace

DocumentResult GitlabDefinitions(const yaml::Value& document, std::string_view content) {
  DocumentResult result;
  Definition d;
  d.Kind = kinds::kWorkflow;
  d.Provider = providers::kGitLabCI;
  d.Name = "pipeline";
  d.Coverage = kCoverageQualified;
  for (const std::string& key : SortedKeys(document)) {
    if (!IsJobKey(key)) continue;
    const yaml::Value* job = FindMap(document, key);
    if (job == nullptr || job->Find("script") == nullptr) continue;
    d.Evidence.push_back({"job", Bounded(key), LineOf(content, key + ":"), "gitlab-job-map"});
  }
  if (const yaml::Value* include = document.Find("include")) {
    const int64_t line = LineOf(content, "include:");
    for (const std::string& name : NamesOf(*include)) {
      std::string value = KeyedExternalValue(name);
      // A "local:" name whose value is an address is not a local file.
      const bool local = (base::HasPrefix(name, "local:") || base::HasPrefix(name, ".")) && value == name;
      std::string qualification = Dynamic(name) ? "unresolved" : local ? "local" : "external";
      std::string kept = Bounded(value);
      d.References.push_back(NewReference("include", kept, qualification, {"include", kept, line, "gitlab-field"}));
    }
  }
  if (d.Evidence.empty() && d.References.empty()) return result;
  result.definitions.push_back(std::move(d));
  result.recognised = true;
  return result;
}

}  // namespace tovrik::deployables::internal
