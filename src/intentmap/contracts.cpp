/*
 * Turns API documents, GraphQL schemas and .proto files into interface observations, choosing the
 * parser by file extension. GraphQL text is matched by a pattern alone, while JSON and YAML must
 * pass a cheap marker search before the whole content is decoded. Both decoders fill the same
 * Document, so naming, sorting and limiting the operations is done in one place. One TextCopies
 * per document carries the cut flag from the names to the result's Omission. The two observers at
 * the end wrap these parsers for the detector.
 */
#include "intentmap/contracts.h"

#include <algorithm>
#include <string>
#include <utility>

#include "base/lazy_regex.h"
#include "base/path.h"
#include "base/strings.h"
#include "base/unicode.h"
#include "intentmap/config_files_text.h"
#include "json/value.h"
#include "yaml/decode.h"

namespace tovrik::intentmap {
namespace {

// Matches the key at any depth, so a hit is only a hint: {"x":{"openapi":1}} matches here and is
// refused after decoding, when the key is looked up at the top level.
const base::LazyRegex kJsonMarker(R"re("(openapi|swagger|asyncapi)"\s*:)re");
const base::LazyRegex kYamlMarker(R"re((?m)^\s*(openapi|swagger|asyncapi)\s*:)re");
// The leading \s* also takes line feeds, so a match can begin on a blank line above the
// declaration, and the reported line is then that blank one.
const base::LazyRegex kGraphQLRoot(
    R"re((?m)^\s*(?:extend\s+)?(?:schema\s*\{|type\s+(?:Query|Mutation|Subscription)\b))re");

// The suffix starts at the last dot of the base name and keeps the dot: "v1.2/API.v2.YAML" gives
// ".yaml". Dots in directory names do not count, and a name without a dot gives an empty string.
std::string Extension(std::string_view path) {
  std::string_view last = base::path::Base(path);
  auto dot = last.rfind('.');
  return dot == std::string_view::npos ? std::string() : base::ToLowerASCII(last.substr(dot));
}

// A path item also holds keys that are no operations, such as "parameters" or "summary"; those are
// filtered out here. Case is ignored, so "GET" and "get" both count.
bool OperationMethod(std::string_view key) {
  static constexpr std::string_view kMethods[] = {"get", "put", "post", "delete", "options", "head", "patch", "trace"};
  for (std::string_view m : kMethods) {
    if (base::EqualFoldASCII(key, m)) return true;
  }
  return false;
}

Observation Interface(std::string_view path, std::string name) {
  Observation o;
  o.Kind = kInterface;
  o.Name = std::move(name);
  o.State = "declared";
  o.Basis = "declared_contract";
  o.Path = std::string(path);
  return o;
}

// The parts of a decoded document the reader looks at, from either decoder. Only text keys count, as if every
// mapping had been rebuilt from its text keys; the reader never goes below a path item, so nothing deeper is
// rebuilt.
struct Document {
  bool has_marker = false;
  std::string title;  // the trimmed info.title, or empty
  bool has_title = false;
  std::vector<std::string> operations;
};

// The title is held to one byte past the copy limit, so that copying it records the cut.
void SetTitle(std::string_view title, Document* doc) {
  std::string_view t = base::unicode::TrimSpace(title);
  doc->title = std::string(t.substr(0, std::min(t.size(), kCopiedTextBytes + 1)));
  // A title of white space alone counts as none, and the document is then named after its file.
  doc->has_title = !doc->title.empty();
}

void OperationsJson(const json::Value& paths, std::vector<std::string>* out) {
  for (const auto& item : paths.members()) {
    if (!item.value.is_object()) continue;
    for (const auto& op : item.value.members()) {
      // "get" under "/a" becomes "GET /a". ParseApiDocument splits the text again at its first
      // space, which works because no method holds one.
      if (OperationMethod(op.name)) out->push_back(base::ToUpperASCII(op.name) + " " + item.name);
    }
  }
}

void OperationsYaml(const yaml::Value& paths, std::vector<std::string>* out) {
  for (const auto& item : paths.entries()) {
    // YAML keys can be numbers or other nodes, so the kind is tested before the key is read as
    // text.
    if (!item.key.is_string() || !item.value.is_map()) continue;
    for (const auto& op : item.value.entries()) {
      if (op.key.is_string() && OperationMethod(op.key.string_value())) {
        out->push_back(base::ToUpperASCII(op.key.string_value()) + " " + item.key.string_value());
      }
    }
  }
}

// False means the content did not decode to an object. An object without the marker returns true
// with has_marker unset, so the caller has to test both.
bool DecodeJson(std::string_view content, std::string_view marker, Document* doc) {
  json::Options opts;
  // Repeated keys and broken text do not cost a file its contract: the last duplicate counts, and
  // bad UTF-8 or a lone surrogate is replaced.
  opts.duplicates = json::Duplicates::kLastWins;
  opts.invalid_utf8 = json::InvalidText::kReplace;
  opts.lone_surrogates = json::InvalidText::kReplace;
  opts.max_depth = kContractDecodeDepth;
  base::Result<json::Value> v = json::Decode(content, opts);
  if (!v.ok() || !v->is_object()) return false;
  doc->has_marker = v->Find(marker) != nullptr;
  if (!doc->has_marker) return true;
  if (const json::Value* info = v->Find("info"); info != nullptr && info->is_object()) {
    if (const json::Value* t = info->Find("title"); t != nullptr && t->is_string()) {
      SetTitle(t->string_value(), doc);
    }
  }
  if (const json::Value* paths = v->Find("paths"); paths != nullptr && paths->is_object()) {
    OperationsJson(*paths, &doc->operations);
  }
  return true;
}

bool DecodeYaml(std::string_view content, std::string_view marker, Document* doc) {
  yaml::Options opts;
  // Lists and scalars are let through at the top here and turned away by the is_map() test below.
  opts.top = yaml::Options::Top::kAny;
  opts.max_depth = static_cast<int>(kContractDecodeDepth);
  base::Result<yaml::Value> v = yaml::DecodeFirst(content, opts);
  if (!v.ok() || !v->is_map()) return false;
  doc->has_marker = v->Find(marker) != nullptr;
  if (!doc->has_marker) return true;
  if (const yaml::Value* info = v->Find("info"); info != nullptr && info->is_map()) {
    if (const yaml::Value* t = info->Find("title"); t != nullptr && t->is_string()) {
      SetTitle(t->string_value(), doc);
    }
  }
  if (const yaml::Value* paths = v->Find("paths"); paths != nullptr && paths->is_map()) {
    OperationsYaml(*paths, &doc->operations);
  }
  return true;
}

ReadResult ParseGraphQL(std::string_view path, std::string_view content) {
  ReadResult r;
  std::optional<base::Span> m = kGraphQLRoot->Find(content);
  if (!m) {
    r.Recognised = false;
    return r;
  }
  const auto at = static_cast<std::size_t>(m->begin);
  const int64_t line = 1 + static_cast<int64_t>(std::count(content.begin(), content.begin() + at, '\n'));
  Observation o = Interface(path, std::string(base::path::Base(path)));
  o.StartLine = line;
  o.EndLine = line;
  o.Properties["protocol"] = "graphql";
  o.Properties["interface_kind"] = "api_document";
  r.Observations.push_back(std::move(o));
  return r;
}

ReadResult ParseApiDocument(std::string_view path, std::string_view content, bool json) {
  ReadResult r;
  // Set first, so that each early return below reports no contract; it turns true only after
  // decoding has confirmed the marker.
  r.Recognised = false;
  std::vector<base::Span> groups;
  const base::Regex& marker_re = json ? *kJsonMarker : *kYamlMarker;
  if (!marker_re.FindSubmatch(content.substr(0, std::min(content.size(), kContractMarkerWindow)), &groups)) return r;
  // The spans were found in a prefix that starts at offset 0, so they also fit the whole content.
  // This word is the one key looked up at the top level and later becomes contract_format.
  const std::string marker(groups[1].In(content));
  Document doc;
  if (!(json ? DecodeJson(content, marker, &doc) : DecodeYaml(content, marker, &doc)) || !doc.has_marker) return r;
  r.Recognised = true;
  TextCopies copies;
  // Cut once here, as the same name is repeated in each operation's Name and "contract" property.
  const std::string name = copies.Copy(doc.has_title ? std::string_view(doc.title) : base::path::Base(path));
  Observation d = Interface(path, name);
  d.Properties["interface_kind"] = "api_document";
  d.Properties["protocol"] = marker == "asyncapi" ? "asyncapi" : "http";
  d.Properties["contract_format"] = marker;
  // For AsyncAPI only the document itself is recorded, even if a top-level "paths" filled
  // doc.operations.
  if (marker != "asyncapi") {
    std::vector<std::string>& ops = doc.operations;
    if (ops.size() > kContractOperations) {
      // Moves the 500 smallest texts to the front without ordering them, so the sort below handles
      // only those that stay. Which ones stay depends on their text and not on their order in the
      // file. With 620 operations, 500 stay and "120" is recorded.
      std::nth_element(ops.begin(), ops.begin() + kContractOperations, ops.end());
      d.Properties["operations_omitted"] = std::to_string(ops.size() - kContractOperations);
      ops.resize(kContractOperations);
    }
    std::sort(ops.begin(), ops.end());
    // The document is moved out here, ahead of its operations, so its properties must all be set
    // before this line.
    r.Observations.push_back(std::move(d));
    for (const std::string& op : ops) {
      Observation o = Interface(path, copies.CopyJoined(name, " ", op));
      o.Properties["protocol"] = "http";
      o.Properties["interface_kind"] = "operation";
      o.Properties["contract"] = name;
      // The method and the route apart, as an endpoint found in code is compared with them.
      const size_t blank = op.find(' ');
      o.Properties["method"] = op.substr(0, blank);
      o.Properties["route"] = op.substr(blank + 1);
      r.Observations.push_back(std::move(o));
    }
  } else {
    r.Observations.push_back(std::move(d));
  }
  // Read after the loop, because any CopyJoined call in it can still set the flag.
  if (copies.limited()) r.Omission = kOmitTextLimit;
  return r;
}

}  // namespace

// Judges the name alone; a .json or .yaml file that passes may still prove to be no contract.
bool ContractCandidate(std::string_view path) {
  const std::string ext = Extension(path);
  return ext == ".json" || ext == ".yaml" || ext == ".yml" || ext == ".gql" || ext == ".graphql" || ext == ".graphqls";
}

ReadResult ParseContract(std::string_view path, std::string_view content) {
  const std::string ext = Extension(path);
  if (ext == ".gql" || ext == ".graphql" || ext == ".graphqls") return ParseGraphQL(path, content);
  // Whatever is not .json or GraphQL is read as YAML, even a path that ContractCandidate would
  // refuse.
  return ParseApiDocument(path, content, ext == ".json");
}

namespace {

class ContractObserver final : public Observer {
 public:
  bool Selects(std::string_view lower_path) const override { return ContractCandidate(lower_path); }
  ReadResult Read(std::string_view path, std::string_view content) const override {
    ReadResult r = ParseContract(path, content);
    // A contract reader that found nothing hands the file on, like one that found no contract.
    if (r.Observations.empty()) r.Recognised = false;
    return r;
  }
};

class ProtoObserver final : public Observer {
 public:
  bool Selects(std::string_view lower_path) const override { return base::HasSuffix(lower_path, ".proto"); }
  ReadResult Read(std::string_view path, std::string_view content) const override {
    ReadResult r;
    r.Observations = ParseProto(path, content);
    return r;
  }
};

}  // namespace

const Observer& ContractReader() {
  // Built on the first call, which C++ makes thread-safe, and kept until the program ends, so
  // callers may hold the reference.
  static const ContractObserver o;
  return o;
}
const Observer& ProtoReader() {
  static const ProtoObserver o;
  return o;
}

}  // namespace tovrik::intentmap
