// The comparison modules and where they come from: the report's base members (languages, summary, findings,
// metrics) give the base modules, and each row of the section registry gives the modules of its section, bound
// here by `SectionId` in a `switch` the compiler checks for a new section. Every list the comparison keeps (the
// listing order, the scope sentences, which modules a report has) is derived from these rows.
#pragma once

#include <span>
#include <string_view>

#include "profile/report.h"
#include "profile/sections.h"
#include "reportdiff/module_data.h"

namespace tovrik::reportdiff {

struct ModuleRow {
  std::string_view name;
  int position;  // its place in a comparison's module list
  bool always;   // listed by every comparison; otherwise only when either report has it
  std::string_view scope;
};

// The modules built from one part of a report, and the function that writes their records of one report into a
// table (each module once: a fresh record when the report lacks what it is built from).
struct ModuleSource {
  std::span<const ModuleRow> modules;
  void (*build)(const profile::Report& report, ModuleTable& table);
};

// The modules of the report's base members.
const ModuleSource& BaseModules();
// The modules of a section of the registry.
const ModuleSource& SectionModules(profile::SectionId id);

}  // namespace tovrik::reportdiff
