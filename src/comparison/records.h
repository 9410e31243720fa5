// What the builders of the module records share: the records of a present section, the checks several sections
// make, and the metrics rows the base modules and the focused metrics both add.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

#include "comparison/module_data.h"
#include "json/value.h"
#include "profile/report.h"
#include "profile/section.h"

namespace tovrik::comparison {

// A policy or metadata table.
using Table = std::map<std::string, json::Value>;

// The reason of a present module whose entities are not compared.
inline constexpr std::string_view kNotSupported = "detailed_comparison_not_supported_for_this_module";

// A present record with its status.
ModuleData presentRecord(std::string_view status);
// A present record whose entities are not compared: `unsupported`, with its one reason.
ModuleData unsupportedRecord(std::string_view status, std::string_view reason);
// A present record with the status, policy and metadata; observed only exactly when it is not complete.
ModuleData sectionRecord(std::string_view status, bool complete, const Table& policy, const Table& metadata);

// Every count of an omissions-style table is 0 (an empty table passes).
template <typename Map>
bool zeroCounts(const Map& table) {
  return std::all_of(table.begin(), table.end(), [](const auto& m) { return m.second == 0; });
}

// Sets complete false and observed_only true with `reason` when any of `required` is empty, or the source is a
// Git tree that is not named.
void provenanceCheck(ModuleData& d, std::initializer_list<std::string_view> required, std::string_view mode,
                     std::string_view tree, std::string_view reason);

// The members a section's writer makes from fixed texts of its own or writes only as its members (not held by a
// typed record with a writer of its own): the section written with nothing but what `fill` copies in, read back.
template <typename S, typename Fill>
json::Value fixedMembers(Fill fill) {
  S shell;
  fill(shell);
  return encodedSection(shell);
}

// Adds a diagnostic entity, identified by its path, code and message behind "diagnostic:".
void addDiagnostic(ModuleData& d, const profile::Diagnostic& g);

// The metrics record as its writer writes it, read back (its rows have no writer of their own).
json::Value writtenMetrics(const profile::MetricsReport& m);
// Adds a metrics report's totals, language, directory and (when carried) file rows, every id behind `prefix`.
void addMetrics(ModuleData& record, const profile::MetricsReport& metrics, std::string_view prefix);

}  // namespace tovrik::comparison
