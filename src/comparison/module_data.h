// The module records a report comparison is built from: for each module name, what one report says about it.
//
// A builder fills one `ModuleData` per module and report: whether the module's section is present, its status,
// whether its population is enumerated completely enough to prove an absence (`complete`), whether it can only be
// compared as observed report content (`observed_only`), the values whose difference makes the module
// incomparable (`policy`), the coverage and source values that are only reported (`metadata`) and the entities to
// match, each with its JSON object (number text kept) and its evidence paths. Entities enter only through Add.
#pragma once

#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"
#include "json/writer.h"
#include "profile/report.h"

namespace tovrik::comparison {

// Identities longer than this set `duplicate`.
inline constexpr size_t kMaxIdentityBytes = 65536;

struct Entity {
  std::map<std::string, json::Value> fields;  // the top-level members of the entity's JSON object
  std::vector<std::string> evidence;          // sorted, unique
};

struct ModuleData {
  bool present = false;
  std::string status = "unavailable";
  bool complete = false;
  bool observed_only = false;
  bool unsupported = false;
  bool duplicate = false;
  std::vector<std::string> reasons;
  std::map<std::string, json::Value> policy;
  std::map<std::string, json::Value> metadata;
  std::map<std::string, Entity> entities;

  // Records one entity; an identity that is empty, longer than kMaxIdentityBytes or already recorded sets
  // `duplicate` and records nothing (the first entity stays).
  void Add(std::string identity, const json::Value& value, std::vector<std::string> evidence);
  // Appends a reason unless it is already there.
  void AddReason(std::string_view reason);
};

// Module name -> record; a name no builder wrote reads as a fresh record.
using ModuleTable = std::map<std::string, ModuleData, std::less<>>;
// The record of `name` in the table, or a fresh one.
const ModuleData& record(const ModuleTable& t, std::string_view name);

// The top-level members of a JSON object as a table; any other value gives an empty table.
std::map<std::string, json::Value> object(const json::Value& v);

// What a writer wrote, read back as a value with its number text (null for a writer that failed, which no
// validated report's record makes).
json::Value readBack(json::Writer& w);
// A record as its own writer writes it into the report, read back: the exact value the report holds.
template <typename T>
json::Value encoded(const T& v) {
  json::Writer w;
  w.Write(v);
  return readBack(w);
}
json::Value encodedSection(const profile::Section& s);
// A text as a JSON string value.
inline json::Value textValue(std::string_view s) { return json::Value::String(std::string(s)); }

// The composite identity of `parts`: each written as its byte length in decimal, ":" and itself, concatenated.
std::string key(std::initializer_list<std::string_view> parts);

// A copy of `values` sorted in byte order, repeats kept.
std::vector<std::string> sortedStrings(std::vector<std::string> values);

}  // namespace tovrik::comparison
