/*
 * Reads members of JSON objects without failing: a value that is not an object, an absent member
 * or one of the wrong kind gives a neutral result. The typed readers rest on at, directly or
 * through items, and the remaining functions build new lists and objects. References handed out
 * point into the argument or to a shared empty value, so they must not outlive the argument.
 */
#include "comparison/fields.h"

#include <cstdint>

namespace tovrik::comparison {

const json::Value& at(const json::Value& o, std::string_view name) {
  // Allocated once and never freed, so references to it stay valid even during static destruction.
  static const json::Value* const null_value = new json::Value();
  const json::Value* v = o.is_object() ? o.Find(name) : nullptr;
  return v ? *v : *null_value;
}

std::string text(const json::Value& o, std::string_view name) {
  const json::Value& v = at(o, name);
  return v.is_string() ? v.string_value() : std::string();
}

int64_t count(const json::Value& o, std::string_view name) {
  const json::Value& v = at(o, name);
  if (!v.is_number()) return 0;
  // The signed reading is tried first, so only a number too large for it reaches the clamp below.
  if (auto i = v.AsInt64()) return *i;
  return v.AsUint64() ? INT64_MAX : 0;
}

size_t length(const json::Value& o, std::string_view name) {
  const json::Value& v = at(o, name);
  return v.is_array() ? v.items().size() : 0;
}

const std::vector<json::Value>& items(const json::Value& o, std::string_view name) {
  static const std::vector<json::Value>* const empty = new std::vector<json::Value>();
  const json::Value& v = at(o, name);
  return v.is_array() ? v.items() : *empty;
}

json::Value member(const json::Value& o, std::string_view name, json::Value absent) {
  // Looks up directly instead of through at, which would make an absent member and a null one look
  // the same.
  const json::Value* v = o.is_object() ? o.Find(name) : nullptr;
  return v ? *v : absent;
}

std::vector<std::string> paths(std::initializer_list<std::string_view> ps) {
  std::vector<std::string> out;
  for (std::string_view p : ps) {
    if (!p.empty()) out.emplace_back(p);
  }
  return out;
}

std::vector<std::string> textItems(const json::Value& o, std::string_view name) {
  std::vector<std::string> out;
  for (const json::Value& v : items(o, name)) {
    if (v.is_string()) out.push_back(v.string_value());
  }
  return out;
}

json::Value stringArray(const std::vector<std::string>& values) {
  json::Value out = json::Value::Array();
  for (const std::string& v : values) out.Append(json::Value::String(v));
  return out;
}

json::Value extended(const json::Value& row, std::initializer_list<std::pair<std::string_view, json::Value>> extra) {
  // A row that is not an object is replaced by an empty one, so the extra members are still
  // stored.
  json::Value out = row.is_object() ? row : json::Value::Object();
  for (const auto& [name, value] : extra) out.Set(std::string(name), value);
  return out;
}

}  // namespace tovrik::comparison
