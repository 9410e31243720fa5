// The YAML descriptor frame: every YAML candidate that no reader of its own takes. The content is refused before
// decoding when it is binary or indented past the depth limit; then documents are decoded one at a time (the
// decoder's own budgets bound aliases and nesting), so a file costs at most 128 documents of work.
#include "deployables/yaml_frame.h"

#include <algorithm>
#include <map>

#include "base/credentials.h"
#include "base/path.h"
#include "base/strings.h"
#include "deployables/readers.h"
#include "yaml/decode.h"

namespace tovrik::deployables::internal {
namespace {

// Both members are non-owning views. lower_base points into a string local to ParseYAMLDocument,
// so a DocumentName must not outlive that call; path keeps its case.
struct DocumentName {
  std::string_view path;
  std::string_view lower_base;
};

// The listed names must be in lower case, because they are compared with the lowered base name; a
// capital letter in the list would never match.
bool BaseIs(const DocumentName& n, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), n.lower_base) != names.end();
}

// Case counts, and the prefix must open the path. The search for a further slash starts after the
// 18 bytes of the prefix, so ".github/workflows/ci.yml" passes and
// ".github/workflows/release/ci.yml" does not.
bool IsTopWorkflow(std::string_view path) {
  constexpr std::string_view kDir = ".github/workflows/";
  return base::HasPrefix(path, kDir) && path.find('/', kDir.size()) == std::string_view::npos;
}

const std::string* NonEmptyString(const yaml::Value& document, std::string_view key) {
  const std::string* s = FindString(document, key);
  return s != nullptr && !s->empty() ? s : nullptr;
}

bool IsTekton(const yaml::Value& document) {
  const std::string* api = FindString(document, "apiVersion");
  return api != nullptr && base::HasPrefix(*api, "tekton.dev/");
}

// The Kubernetes row dereferences the kind without a check, so this test must keep requiring it. A
// Tekton document with a kind passes here too, which is why the Tekton row has to stand first.
bool IsKubernetes(const yaml::Value& document) {
  return NonEmptyString(document, "apiVersion") != nullptr && NonEmptyString(document, "kind") != nullptr;
}

// One row per document format, in the order they are tried. A row matched by name claims the document even when
// its reader finds nothing, so a chart, serverless or Skaffold file never reaches the content rows.
struct DocumentRow {
  // Each row sets exactly one of by_name and by_content. ParseYAMLDocument calls by_content
  // whenever by_name is null, so a row with neither would call a null pointer.
  bool (*by_name)(const DocumentName& n);
  bool (*by_content)(const yaml::Value& document);
  DocumentResult (*read)(std::string_view path, const yaml::Value& document, std::string_view content,
                         const base::Context& ctx);
};

// Order settles overlaps: ".github/workflows/docker-compose.yml" goes to the Compose reader
// because that row precedes the workflow row, and ".github/workflows/.gitlab-ci.yml" stays with
// the workflow reader because that row precedes the GitLab one.
const DocumentRow kDocumentRows[] = {
    {[](const DocumentName& n) {
       return BaseIs(n, {"compose.yml", "compose.yaml", "docker-compose.yml", "docker-compose.yaml"});
     },
     nullptr, ComposeDefinitions},
    {[](const DocumentName& n) { return IsTopWorkflow(n.path); }, nullptr,
     [](std::string_view, const yaml::Value& d, std::string_view c, const base::Context&) {
       return GithubDefinitions(d, c);
     }},
    {[](const DocumentName& n) {
       return BaseIs(n, {".gitlab-ci.yml", ".gitlab-ci.yaml"});
     },
     nullptr,
     [](std::string_view, const yaml::Value& d, std::string_view c, const base::Context&) {
       return GitlabDefinitions(d, c);
     }},
    {[](const DocumentName& n) { return BaseIs(n, {"chart.yaml"}); }, nullptr,
     [](std::string_view, const yaml::Value& d, std::string_view c, const base::Context&) {
       return HelmChartDefinition(d, c);
     }},
    {[](const DocumentName& n) {
       return BaseIs(n, {"serverless.yml", "serverless.yaml"});
     },
     nullptr,
     [](std::string_view, const yaml::Value& d, std::string_view c, const base::Context&) {
       return ServerlessDefinitions(d, c);
     }},
    {[](const DocumentName& n) {
       return BaseIs(n, {"skaffold.yaml", "skaffold.yml"});
     },
     nullptr,
     [](std::string_view, const yaml::Value& d, std::string_view c, const base::Context&) {
       return SkaffoldDefinitions(d, c);
     }},
    {nullptr, IsTekton,
     [](std::string_view, const yaml::Value& d, std::string_view c, const base::Context&) {
       const std::string* kind = FindString(d, "kind");
       // IsTekton looks at apiVersion alone, so the kind may be absent here and is then passed on
       // as an empty string.
       return ResourceDefinition(d, c, kinds::kWorkflow, providers::kTekton, kind != nullptr ? *kind : "");
     }},
    {nullptr, IsKubernetes,
     [](std::string_view, const yaml::Value& d, std::string_view c, const base::Context&) {
       const std::string& kind = *FindString(d, "kind");
       return ResourceDefinition(d, c, KubernetesDefinitionKind(kind), providers::kKubernetes, kind);
     }},
    {nullptr, [](const yaml::Value& d) { return d.Find("Resources") != nullptr; },
     [](std::string_view, const yaml::Value& d, std::string_view c, const base::Context&) {
       return CloudFormationDefinitions(d, c);
     }},
};

}  // namespace

// Definitions gather in a local vector and move into the result only at the end of the stream or
// at the document limit. The other exits therefore return none, even when earlier documents of the
// file were read.
ReadResult ReadYAML(std::string_view path, std::string_view content, const base::Context& ctx) {
  ReadResult result;
  if (base::ContainsByte(content, '\0')) {
    result.error = base::NewError(std::string(kYamlBinary));
    return result;
  }
  if (TooDeep(content, kYamlDepth)) {
    result.error = base::NewError(std::string(kYamlTooDeep));
    return result;
  }
  yaml::Options options;
  // A top-level list or scalar becomes a decode error, so the readers receive maps; a null
  // document still comes through and is skipped below.
  options.top = yaml::Options::Top::kMap;
  options.max_documents = kYamlDocuments;
  yaml::Stream stream(content, options);
  std::vector<Definition> definitions;
  bool recognised = false;
  for (;;) {
    if (ctx.Done()) return result;  // cut short: the caller drops it
    base::Result<std::optional<yaml::Value>> doc = stream.Next();
    if (!doc.ok()) {
      // Reaching the limit keeps what was read: the list is finished as at the normal end, and one
      // issue is added. The decoder signals it as an error, so this test must come before the
      // malformed case.
      if (base::Is(doc.error(), yaml::kErrDocumentLimit)) {
        DisambiguateDocumentDefinitions(definitions);
        result.definitions = std::move(definitions);
        result.recognised = recognised;
        result.issues.emplace_back(code::kYamlDocumentLimit, 1);
        result.issue_message = kYamlDocumentLimitMessage;
        return result;
      }
      // An unrendered chart template is not YAML yet: nothing to read and nothing to report.
      if (path.find("/templates/") != std::string_view::npos && content.find("{{") != std::string_view::npos) {
        // The path needs a slash before "templates", so "chart/templates/a.yaml" qualifies and
        // "templates/a.yaml" does not.
        return result;
      }
      result.error = base::WrapWithText(doc.error(), std::string(kYamlMalformed) + doc.error().message());
      return result;
    }
    if (!doc->has_value()) break;
    const yaml::Value& document = **doc;
    // Empty documents are skipped before dispatch, so a matching file name alone does not make the
    // file recognised.
    if (document.is_null()) continue;
    DocumentResult read = ParseYAMLDocument(path, document, content, ctx);
    if (!read.recognised) continue;
    recognised = true;
    for (Definition& d : read.definitions) definitions.push_back(std::move(d));
  }
  // Runs once over the whole list, because repeats are counted across documents.
  DisambiguateDocumentDefinitions(definitions);
  result.definitions = std::move(definitions);
  result.recognised = recognised;
  return result;
}

// The first matching row is final, even when its reader finds nothing. Without a match the default
// result, empty and unrecognised, is returned.
DocumentResult ParseYAMLDocument(std::string_view path, const yaml::Value& document, std::string_view content,
                                 const base::Context& ctx) {
  const std::string lower = base::ToLowerASCII(base::path::Base(path));
  const DocumentName name{path, lower};
  for (const DocumentRow& row : kDocumentRows) {
    bool matches = row.by_name != nullptr ? row.by_name(name) : row.by_content(document);
    if (!matches) continue;
    return row.read(path, document, content, ctx);
  }
  return {};
}

void DisambiguateDocumentDefinitions(std::vector<Definition>& definitions) {
  std::map<std::string, int64_t> seen;
  for (Definition& d : definitions) {
    // The zero bytes keep the parts apart: without them, kind "ab" with provider "c" would share a
    // key with "a" and "bc".
    std::string key = d.Kind + '\0' + d.Provider + '\0' + d.Name;
    // A new key starts at 0, so the first occurrence gets 1 and keeps its name.
    int64_t n = ++seen[key];
    if (n >= 2) d.Name = Bounded(d.Name + "#document-" + std::to_string(n));
  }
}

bool TooDeep(std::string_view content, int limit) {
  size_t spaces = 0;
  bool leading = true;
  for (char c : content) {
    if (c == '\n') {
      spaces = 0;
      leading = true;
    } else if (leading && c == ' ') {
      // Integer division lets an odd space pass: with limit 64, 129 spaces give 64 and are
      // accepted, while 130 give 65 and are refused.
      if (static_cast<int64_t>(++spaces / 2) > limit) return true;
    } else {
      leading = false;
    }
  }
  return false;
}

int64_t TopLevelKeyLine(std::string_view content, std::string_view key) {
  int64_t line = 1;
  // After a final newline start equals the size; substr then yields an empty last line instead of
  // throwing.
  for (size_t start = 0; start <= content.size(); ++line) {
    size_t end = content.find('\n', start);
    std::string_view text = content.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // The byte right after the key must be the colon, so "on" does not match "onward:" or a quoted
    // key.
    if (base::HasPrefix(text, key) && text.substr(key.size(), 1) == ":") return line;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return 0;
}

std::vector<std::string> SortedKeys(const yaml::Value& mapping) {
  std::vector<std::string> keys;
  if (!mapping.is_map()) return keys;
  for (const yaml::Value::Entry& e : mapping.entries()) {
    if (e.key.is_string()) keys.push_back(e.key.string_value());
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

std::vector<std::string> NamesOf(const yaml::Value& value) {
  std::vector<std::string> names;
  if (value.is_string()) {
    names.push_back(value.string_value());
  } else if (value.is_map()) {
    names = SortedKeys(value);
  } else if (value.is_list()) {
    for (const yaml::Value& item : value.items()) {
      if (item.is_string()) {
        names.push_back(item.string_value());
      } else if (item.is_map()) {
        for (const yaml::Value::Entry& e : item.entries()) {
          if (!e.key.is_string()) continue;
          const std::string& key = e.key.string_value();
          // The name is kept to its first kStringBound bytes; the text form need not be built past them.
          size_t room = key.size() + 1 >= kStringBound ? 0 : kStringBound - key.size() - 1;
          // Key, colon and room add up to kStringBound, and one byte beyond that is requested. The
          // guard above stops the unsigned subtraction from wrapping when the key alone fills the
          // bound.
          names.push_back(key + ":" + yaml::TextForm(e.value, room + 1));
        }
      }
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> NamesOfKey(const yaml::Value& mapping, std::string_view key) {
  const yaml::Value* v = mapping.Find(key);
  return v != nullptr ? NamesOf(*v) : std::vector<std::string>();
}

// The result points into the mapping and must not outlive it. An empty string still counts as
// found; NonEmptyString is the stricter form.
const std::string* FindString(const yaml::Value& mapping, std::string_view key) {
  const yaml::Value* v = mapping.Find(key);
  return v != nullptr && v->is_string() ? &v->string_value() : nullptr;
}

const yaml::Value* FindMap(const yaml::Value& mapping, std::string_view key) {
  const yaml::Value* v = mapping.Find(key);
  return v != nullptr && v->is_map() ? v : nullptr;
}

const yaml::Value* FindList(const yaml::Value& mapping, std::string_view key) {
  const yaml::Value* v = mapping.Find(key);
  return v != nullptr && v->is_list() ? v : nullptr;
}

std::string KeyedExternalValue(std::string_view name) {
  // The keys of GitLab include entries and of chart dependencies: only these make a "key:value" name, so that
  // "user:token@registry.example.com/x" is read as a whole and loses its user part.
  static constexpr std::string_view kKeys[] = {"alias",         "component", "condition", "file",
                                               "import-values", "inputs",    "local",     "name",
                                               "project",       "ref",       "remote",    "repository",
                                               "rules",         "tags",      "template",  "version"};
  size_t colon = name.find(':');
  // Without a colon the key is empty, which is not in kKeys, so colon + 1 is never computed from
  // npos below.
  std::string_view key = name.substr(0, colon == std::string_view::npos ? 0 : colon);
  bool keyed = std::find(std::begin(kKeys), std::end(kKeys), key) != std::end(kKeys);
  // Only the first colon splits. "repository:" before an https address keeps its key and has the
  // address cleaned; a bare https address has the unlisted key "https" and is cleaned whole.
  if (keyed) return std::string(name.substr(0, colon + 1)) + base::WithoutCredentials(name.substr(colon + 1));
  return base::WithoutCredentials(name);
}

}  // namespace tovrik::deployables::internal
