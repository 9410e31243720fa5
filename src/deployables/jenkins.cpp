// Declarative Jenkins pipelines: a Jenkinsfile that opens a `pipeline {` block gives one workflow definition.
// Agents, stages, steps and parameters are not read; no Groovy is evaluated, and scripted pipelines are left out.
#include <algorithm>

#include "base/lazy_regex.h"
#include "deployables/readers.h"

namespace tovrik::deployables::internal {
namespace {

const base::LazyRegex kDeclarativePipeline(R"((?m)^\s*pipeline\s*\{)");

}  // namespace

ReadResult ReadJenkins(std::string_view, std::string_view content) {
  ReadResult result;
  if (!kDeclarativePipeline->Match(content)) return result;
  // Braces in strings and comments count too: the test is of the file's shape, not of Groovy.
  if (std::count(content.begin(), content.end(), '{') != std::count(content.begin(), content.end(), '}')) {
    result.error = base::NewError("malformed declarative Jenkins pipeline");
    return result;
  }
  Definition d;
  d.Kind = kinds::kWorkflow;
  d.Provider = providers::kJenkins;
  d.Name = "pipeline";
  d.Coverage = kCoverageQualified;
  d.Evidence.push_back({"pipeline", "", LineOf(content, "pipeline"), "declarative-pipeline-block"});
  result.definitions.push_back(std::move(d));
  result.recognised = true;
  return result;
}

}  // namespace tovrik::deployables::internal
