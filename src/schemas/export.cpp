// Export: one built-in schema as a self-contained text, with every built-in schema it refers to embedded.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/quote.h"
#include "json/value.h"
#include "json/writer.h"
#include "schemas/schemas.h"
#include "schemas/uri.h"

namespace tovrik::schemas {
namespace {

constexpr std::string_view kSuffix = ".schema.json";

// The built-in schema a resolved reference (fragment dropped) names, or an error when it names none.
base::Result<std::string> ReferencedName(const std::string& resolved, const internal::TextSource& texts) {
  if (resolved.starts_with(kBaseUri) && resolved.ends_with(kSuffix) &&
      resolved.size() >= kBaseUri.size() + kSuffix.size()) {
    std::string name = resolved.substr(kBaseUri.size(), resolved.size() - kBaseUri.size() - kSuffix.size());
    if (!texts(name).empty() && resolved == Identity(name)) return name;
  }
  return base::NewError("schema reference is not bundled");
}

// The names of the built-in schemas `schema` refers to, sorted and distinct (its own name among them when it
// refers into itself). Walks every value with the base URI in force there, without recursion.
base::Result<std::vector<std::string>> Dependencies(const json::Value& schema, const std::string& identity,
                                                    const internal::TextSource& texts) {
  std::map<std::string, bool> names;
  std::vector<std::pair<const json::Value*, std::string>> stack{{&schema, identity}};
  while (!stack.empty()) {
    auto [v, base] = std::move(stack.back());
    stack.pop_back();
    if (v->is_array()) {
      for (auto it = v->items().rbegin(); it != v->items().rend(); ++it) stack.push_back({&*it, base});
      continue;
    }
    if (!v->is_object()) continue;
    if (const json::Value* id = v->Find("$id"); id != nullptr && id->is_string()) {
      auto resolved = internal::ResolveText(base, id->string_value(), false);
      if (!resolved.ok()) return base::Wrap(resolved.error(), "invalid resource identity");
      base = *resolved;
    }
    for (std::string_view keyword : {"$ref", "$dynamicRef"}) {
      const json::Value* ref = v->Find(keyword);
      if (ref == nullptr || !ref->is_string()) continue;
      auto resolved = internal::ResolveText(base, ref->string_value(), true);
      if (!resolved.ok()) return base::Wrap(resolved.error(), "invalid schema reference");
      TOVRIK_ASSIGN_OR_RETURN(std::string name, ReferencedName(*resolved, texts));
      names[name] = true;
    }
    for (auto it = v->members().rbegin(); it != v->members().rend(); ++it) stack.push_back({&it->value, base});
  }
  std::vector<std::string> out;
  for (const auto& [name, unused] : names) out.push_back(name);
  return out;
}

// Decodes N and, after it, everything it refers to, in ascending name order. A schema is recorded before its
// references are followed, so self-references and cycles end. The chain is at most as long as the table.
base::Error Visit(const std::string& name, const internal::TextSource& texts,
                  std::map<std::string, json::Value>* decoded) {
  if (decoded->count(name) != 0) return base::Error();
  const std::string_view text = texts(name);
  if (text.empty()) return base::NewError("schema resource is not bundled");
  auto value = json::Decode(text);
  if (!value.ok()) return base::Wrap(value.error(), "invalid bundled schema " + name);
  if (!value->is_object()) return base::NewError("invalid bundled schema " + name + ": not a JSON object");
  value->Set("$id", json::Value::String(Identity(name)));
  json::Value& stored = (*decoded)[name] = std::move(*value);
  auto deps = Dependencies(stored, Identity(name), texts);
  if (!deps.ok()) return base::Wrap(deps.error(), "bundled schema " + name);
  for (const std::string& dep : *deps) TOVRIK_RETURN_IF_ERROR(Visit(dep, texts, decoded));
  return base::Error();
}

}  // namespace

std::string Identity(std::string_view name) { return std::string(kBaseUri) + std::string(name) + ".schema.json"; }

base::Result<std::string> Export(std::string_view name) { return internal::ExportFrom(name, internal::StoredText); }

namespace internal {

base::Result<std::string> ExportFrom(std::string_view name, const TextSource& texts) {
  if (texts(name).empty()) return base::NewError("unknown bundled schema " + base::Quote(name));
  std::map<std::string, json::Value> decoded;
  const std::string root_name(name);
  TOVRIK_RETURN_IF_ERROR(Visit(root_name, texts, &decoded));
  json::Value root = std::move(decoded[root_name]);
  if (decoded.size() > 1) {
    json::Value* defs = root.Find("$defs");
    if (defs == nullptr || !defs->is_object()) defs = &root.Set("$defs", json::Value::Object());
    if (defs->Find(kBundledResources) != nullptr) {
      return base::NewError("bundled schema uses reserved definition " + std::string(kBundledResources));
    }
    json::Value embedded = json::Value::Object();
    for (auto& [dep, value] : decoded) {
      if (dep != root_name) embedded.Set(dep, std::move(value));
    }
    json::Value bundle = json::Value::Object();
    bundle.Set("$defs", std::move(embedded));
    defs->Set(std::string(kBundledResources), std::move(bundle));
  }
  json::Writer w(json::Style::kIndent);
  w.WriteValue(root, json::MemberOrder::kSorted);
  return w.Document();
}

}  // namespace internal

base::Result<Validator> BuiltinValidator(std::string_view name) {
  TOVRIK_ASSIGN_OR_RETURN(std::string text, Export(name));
  TOVRIK_ASSIGN_OR_RETURN(json::Value schema, json::Decode(text));
  return Validator::Compile(schema);
}

}  // namespace tovrik::schemas
