// The comparison modules and where they come from: the report's base members (languages, summary, findings,
// metrics) give the base modules, and each section gives the modules its own folder defines, bound to its id by
// the section catalog. Every list the comparison keeps (the listing order, the scope sentences, the keys the text
// decodes, which modules a report has) is derived from these rows.
#pragma once

#include <vector>

#include "comparison/modules.h"
#include "profile/sections.h"

namespace tovrik::reportdiff {

using comparison::ModuleRow;
using comparison::ModuleSource;

// The modules of the report's base members: the languages, summary and findings, and the line counter's.
const ModuleSource& BaseModules();
const ModuleSource& MetricsModules();
// The modules of a section of the registry (no rows for a section without any).
const ModuleSource& SectionModules(profile::SectionId id);

// A source of modules and its place in a comparison's listing (sections/catalog.h).
struct PlacedModules {
  const ModuleSource* modules;
  int place;
};
// Every source, in increasing place.
const std::vector<PlacedModules>& ModuleSources();
// Every module row, in listing order: the modules every comparison lists, then the others, each part in the order
// of `ModuleSources`.
const std::vector<const ModuleRow*>& Listing();

}  // namespace tovrik::reportdiff
