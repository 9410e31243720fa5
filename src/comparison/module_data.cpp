/*
 * Stores what one report says about a module and supplies the conversions used to fill such a
 * record. Add checks the identity, tidies the evidence and splits the value into its top-level
 * members. readBack turns written JSON into a value again, and encodedSection applies it to a
 * whole section.
 */
#include "comparison/module_data.h"

#include <algorithm>
#include <utility>

namespace tovrik::comparison {

void ModuleData::Add(std::string identity, const json::Value& value, std::vector<std::string> evidence) {
  if (identity.empty() || identity.size() > kMaxIdentityBytes || entities.count(identity) > 0) {
    duplicate = true;
    return;
  }
  std::sort(evidence.begin(), evidence.end());
  // unique removes only neighbouring repeats, so the sort has to come first.
  evidence.erase(std::unique(evidence.begin(), evidence.end()), evidence.end());
  entities.emplace(std::move(identity), Entity{object(value), std::move(evidence)});
}

void ModuleData::AddReason(std::string_view reason) {
  if (std::find(reasons.begin(), reasons.end(), reason) == reasons.end()) reasons.emplace_back(reason);
}

const ModuleData& record(const ModuleTable& t, std::string_view name) {
  static const ModuleData* const fresh = new ModuleData();
  auto it = t.find(name);
  return it == t.end() ? *fresh : it->second;
}

std::map<std::string, json::Value> object(const json::Value& v) {
  std::map<std::string, json::Value> out;
  if (!v.is_object()) return out;
  // A repeated member name cannot come from the profile writer; the last one wins as a JSON reader would bind it.
  for (const json::Value::Member& m : v.members()) out.insert_or_assign(m.name, m.value);
  return out;
}

json::Value readBack(json::Writer& w) {
  auto text = w.Text();
  if (!text.ok()) return json::Value();
  json::Options options;
  options.max_depth = 1024;
  // Text that does not decode under these options gives null, the same result as a failed writer.
  auto value = json::Decode(*text, options);
  return value.ok() ? *std::move(value) : json::Value();
}

json::Value encodedSection(const profile::Section& s) {
  json::Writer w;
  s.WriteJson(w);
  return readBack(w);
}

std::vector<std::string> sortedStrings(std::vector<std::string> values) {
  std::sort(values.begin(), values.end());
  return values;
}

std::string key(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) {
    // The length prefix keeps different splits apart: {"a", "bc"} gives "1:a2:bc" and {"ab", "c"}
    // gives "2:ab1:c", where plain joining would give "abc" for both.
    out += std::to_string(p.size());
    out += ':';
    out += p;
  }
  return out;
}

}  // namespace tovrik::comparison
