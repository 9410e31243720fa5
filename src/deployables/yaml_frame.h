// The YAML descriptor frame: reads a YAML candidate as a stream of at most 128 documents, hands each document to
// at most one document reader (chosen by the file's name, then by the document's content), and makes repeated
// definition names of one file unique. Also the small YAML helpers that the document readers share.
//
// Document readers are pure functions of one decoded document (and the file's content, for evidence lines); they
// never fail, return definitions with id, path and digest left empty, and raise `recognised` exactly when they
// return a definition. Every value lookup accepts a value only of the type it expects: a string, a map or a list;
// any other value counts as absent. Mapping keys of other types than string are invisible to the readers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "deployables/report.h"
#include "yaml/value.h"

namespace tovrik::deployables::internal {

// The frame's limits: documents decoded per file, and the indentation depth (leading spaces / 2) refused before
// any decoding.
inline constexpr int kYamlDocuments = 128;
inline constexpr int kYamlDepth = 64;

// The three texts the frame fails with (the last followed by the YAML reader's error text).
inline constexpr std::string_view kYamlBinary = "YAML candidate contains binary data";
inline constexpr std::string_view kYamlTooDeep = "YAML nesting exceeds the supported depth";
inline constexpr std::string_view kYamlMalformed = "malformed or unsupported YAML: ";
// The document limit, reported together with the definitions of the first 128 documents.
inline constexpr std::string_view kYamlDocumentLimitMessage =
    "File has more than 128 YAML documents; only the first 128 were parsed.";

struct DocumentResult {
  std::vector<Definition> definitions;
  bool recognised = false;
};

// Dispatches one decoded document (a map) of the file at `path` to its reader. With `ctx` done the result may be cut
// short (the Compose reader looks at it before each service).
DocumentResult ParseYAMLDocument(std::string_view path, const yaml::Value& document, std::string_view content,
                                 const base::Context& ctx = base::Context());

// Repeated (kind, provider, name) triples of one file: the n-th (n >= 2) is renamed "<name>#document-<n>", cut by
// Bounded; counting uses the names as they were.
void DisambiguateDocumentDefinitions(std::vector<Definition>& definitions);

// The document readers.
DocumentResult ComposeDefinitions(std::string_view path, const yaml::Value& document, std::string_view content,
                                  const base::Context& ctx = base::Context());
DocumentResult GithubDefinitions(const yaml::Value& document, std::string_view content);
DocumentResult GitlabDefinitions(const yaml::Value& document, std::string_view content);

// Kubernetes objects and Tekton resources (kubernetes.cpp): at most one definition of the object the document
// declares. `definition_kind` and `provider` come from the dispatch, `object_kind` is the document's kind.
DocumentResult ResourceDefinition(const yaml::Value& document, std::string_view content,
                                  std::string_view definition_kind, std::string_view provider,
                                  std::string_view object_kind);
// "workload", "service", "infrastructure" or "resource" for a Kubernetes kind (exact, case-sensitive).
std::string_view KubernetesDefinitionKind(std::string_view object_kind);
// The deepest level below a pod template's spec at which container images are looked for.
inline constexpr int kKubernetesImageDepth = 64;
// Every string image of a mapping item of a "containers" or "initContainers" list under the value, down to
// kKubernetesImageDepth levels below `depth`; duplicates kept.
std::vector<std::string> KubernetesImages(const yaml::Value& value, int depth);
// A five-field schedule within the fields' bounds (digits, "*", "?", ",", "-" and "/" only), or one of the
// macros @yearly, @annually, @monthly, @weekly, @daily, @midnight and @hourly.
bool ValidCronSchedule(std::string_view text);

// Helm charts and Skaffold configurations (helm.cpp, skaffold.cpp).
DocumentResult HelmChartDefinition(const yaml::Value& document, std::string_view content);
DocumentResult SkaffoldDefinitions(const yaml::Value& document, std::string_view content);

// Serverless Framework files and CloudFormation or SAM templates (serverless.cpp, cloudformation.cpp).
DocumentResult ServerlessDefinitions(const yaml::Value& document, std::string_view content);
DocumentResult CloudFormationDefinitions(const yaml::Value& document, std::string_view content);
// A reference to code that is built or packaged: kind and evidence field `field`, evidence line that of the
// first `field` + ":" of the content. "local" when the value is a safe relative path and not templated; an
// address (base::path::IsExternal, such as s3://bucket/key) is "external" and keeps no user information, query
// or fragment; anything else is "unresolved".
Reference LocalBuildRef(std::string_view field, std::string_view value, std::string_view content,
                        std::string_view basis);
// The "code_uri" reference of a resource of type AWS::Serverless::Function whose Properties.CodeUri is a
// non-empty string; nothing for any other resource.
void AddSamCodeUri(const yaml::Value& resource, std::string_view content, std::vector<Reference>& references);

// Shared helpers.
// True when some line (split at "\n") has more than 2 * limit + 1 leading U+0020 spaces (tabs end the count).
bool TooDeep(std::string_view content, int limit);
// The 1-based number of the first line that begins with key + ":" (no indentation); 0 when none does.
int64_t TopLevelKeyLine(std::string_view content, std::string_view key);
// The map's string keys in ascending byte order (other keys left out); none for a value that is not a map.
std::vector<std::string> SortedKeys(const yaml::Value& mapping);
// A string: itself; a map: its SortedKeys; a list: each string item, and for each map item one "key:<text form>"
// per string key; anything else: none. Sorted in byte order, duplicates kept.
std::vector<std::string> NamesOf(const yaml::Value& value);
// NamesOf the key's value; none when the key is absent.
std::vector<std::string> NamesOfKey(const yaml::Value& mapping, std::string_view key);

// Typed lookups under a string key: nullptr when absent or of another type.
const std::string* FindString(const yaml::Value& mapping, std::string_view key);
const yaml::Value* FindMap(const yaml::Value& mapping, std::string_view key);
const yaml::Value* FindList(const yaml::Value& mapping, std::string_view key);

// A "key:value" name (NamesOf) of a GitLab include entry or a chart dependency ("repository:https://...") keeps
// its key, and its value is kept as base::WithoutCredentials keeps it; any other name is kept as
// base::WithoutCredentials keeps it.
std::string KeyedExternalValue(std::string_view name);

}  // namespace tovrik::deployables::internal
