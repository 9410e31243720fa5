// The comparison modules a part of a report gives: their rows (name, whether every comparison lists it, scope
// sentence, the composite keys their change ids hold), in the order a comparison lists them, and the function that
// writes their records of one report into a table. The base members' modules are the comparison engine's; each
// section's are its own folder's, bound to its id by the section catalog (sections/catalog.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "comparison/module_data.h"
#include "profile/report.h"
#include "profile/sections.h"

namespace tovrik::comparison {

// The scope sentence of a module whose entities are not compared.
inline constexpr std::string_view kUnsupportedScope = "Detailed comparison is not supported for this module.";

// A composite key (see `key`) that the change ids of a module hold, shown decoded in the text output: the ids that
// start with `prefix` hold a key of `components` parts after it, or, when `after_name` is set, a name, that text
// and then the key.
struct TextKey {
  std::string_view prefix;
  size_t components;
  std::string_view after_name = {};
};

// A metadata member whose value differing between the two reports leaves both records observed only (an absence
// across it proves nothing), with the reason both then carry.
struct ScopeChange {
  std::string_view member;
  std::string_view reason;
};

struct ModuleRow {
  std::string_view name;
  bool always;  // listed by every comparison; otherwise only when either report has it
  std::string_view scope;
  std::span<const TextKey> text_keys = {};  // tried in order; the first whose prefix matches is the id's
  const ScopeChange* scope_change = nullptr;
};

// What a section tells of the repository population the base modules (languages, summary, findings, metrics)
// compare; a report that carries only targeted sections never inspected that population, and its base modules
// are marked so that their emptiness is not read as an absence.
enum class Population : uint8_t {
  kNone,          // nothing either way
  kInspected,     // the report inspected the repository population
  kDeclarations,  // inspected it as far as a standalone targeted report is concerned, not an environment report
  kFocused,       // the report measured a focused population instead
  kEnvironment,   // an environment report, unless the report inspected the population
  kTargeted,      // a standalone targeted report, unless the report inspected the population or its declarations
};

// The modules built from one part of a report, in the order a comparison lists them (its place among the other
// parts is the section catalog's), and the function that writes their records of one report into a
// table (each module once: a fresh record when the report lacks what it is built from).
struct ModuleSource {
  std::span<const ModuleRow> modules;
  void (*build)(const profile::Report& report, ModuleTable& table);
  Population population = Population::kNone;
};

// The typed section of `id` in the report, or nullptr.
template <typename S>
const S* sectionOf(const profile::Report& r, profile::SectionId id) {
  return profile::SectionAs<S>(profile::SlotOf(r, id));
}

// The record one builder makes of the section of `id` (a fresh record when the report lacks it).
template <typename S, ModuleData (*Build)(const S&)>
ModuleData built(const profile::Report& r, profile::SectionId id) {
  const S* s = sectionOf<S>(r, id);
  return s ? Build(*s) : ModuleData();
}

}  // namespace tovrik::comparison
