// For tests that hold a vocabulary's word table to a built-in schema: the words the schema enumerates for one
// member, and a table's words in the same form.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"
#include "schemas/schemas.h"

namespace tovrik::schemas::testing {

// The list the built-in schema `name` holds at `path` (member names from its root, the last one "enum"); empty
// when the schema or the path holds none.
inline std::vector<std::string> EnumWords(std::string_view name, std::span<const std::string_view> path) {
  const auto exported = Export(name);
  if (!exported.ok()) return {};
  const auto schema = json::Decode(*exported);
  if (!schema.ok()) return {};
  const json::Value* v = &*schema;
  for (std::string_view member : path) v = v != nullptr && v->is_object() ? v->Find(member) : nullptr;
  std::vector<std::string> out;
  if (v != nullptr && v->is_array()) {
    for (const json::Value& w : v->items()) out.push_back(w.string_value());
  }
  return out;
}
inline std::vector<std::string> EnumWords(std::string_view name, std::initializer_list<std::string_view> path) {
  return EnumWords(name, std::span<const std::string_view>(path.begin(), path.size()));
}

// A word table as texts, to compare with EnumWords.
inline std::vector<std::string> Words(std::span<const std::string_view> table) {
  return std::vector<std::string>(table.begin(), table.end());
}

}  // namespace tovrik::schemas::testing
