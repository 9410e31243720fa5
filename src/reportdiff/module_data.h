// The module records a report comparison is built from: for each module name, what one report says about it.
//
// A builder fills one `ModuleData` per module and report: whether the module's section is present, its status,
// whether its population is enumerated completely enough to prove an absence (`complete`), whether it can only be
// compared as observed report content (`observed_only`), the values whose difference makes the module
// incomparable (`policy`), the coverage and source values that are only reported (`metadata`) and the entities to
// match, each with its JSON object (number text kept) and its evidence paths. Entities enter only through Add.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"

namespace tovrik::assessment {
class Report;
}

namespace tovrik::reportdiff {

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

// The top-level members of a JSON object as a table; any other value gives an empty table.
std::map<std::string, json::Value> object(const json::Value& v);

// The composite identity of `parts`: each written as its byte length in decimal, ":" and itself, concatenated.
std::string key(std::initializer_list<std::string_view> parts);

// The module table of one validated profile report, given as its JSON form (the document the profile writer
// makes of the decoded report, read back with number text kept) and, when the report has an assessment section,
// that section as decoded (its flat metric list is taken from it; without it the assessment record has no metric
// identities): the content modules ("formats", "hotspots"), "assessment", the core modules, each written once (a
// fresh record when its section is absent), then the targeted modules and the marks they put on the population
// modules. Never fails.
ModuleTable moduleInputs(const json::Value& report, const assessment::Report* assessment = nullptr);

// The "assessment" record of one report, stored in the table (a fresh record when the report has no assessment
// section).
void assessmentModules(ModuleTable& table, const json::Value& report, const assessment::Report* section);
// Adds the structural summary's coverage rows, totals, reasons and samples to an assessment record.
void addStructureComparison(ModuleData& record, const json::Value& structure);

// The records of the targeted sections (focus, focused metrics, availability, explanation, environments,
// lockfiles), each written only when the report carries its section, and the marks that keep a population the
// report never inspected from reading as empty. The population modules must already be in the table.
void targetedModules(ModuleTable& table, const json::Value& report);
// The record of one metrics report of the focused-metrics section (a fresh record for a null `metrics`).
ModuleData focusedMetricsModule(const json::Value& metrics, bool focus_complete,
                                const std::map<std::string, json::Value>& policy,
                                const std::map<std::string, json::Value>& metadata, std::string_view name);
// Adds a metrics report's totals, language, directory and (when carried) file rows, every id behind `prefix`.
void addMetrics(ModuleData& record, const json::Value& metrics, std::string_view prefix);
// The six availability records, stored in the table.
void availabilityModules(ModuleTable& table, const json::Value& report);
ModuleData environmentModule(const json::Value& section);
ModuleData lockfilesModule(const json::Value& section);

// A copy of `values` sorted in byte order, repeats kept.
std::vector<std::string> sortedStrings(std::vector<std::string> values);

}  // namespace tovrik::reportdiff
