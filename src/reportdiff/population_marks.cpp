// The marks a targeted report puts on the population modules, so that a population the report never inspected is
// not read as an empty one. What each section tells of the population is its catalog row's.
#include <string>
#include <string_view>

#include "comparison/modules.h"
#include "profile/sections.h"
#include "reportdiff/base_modules.h"
#include "sections/catalog.h"

namespace tovrik::reportdiff {
namespace {

using comparison::Population;

constexpr std::string_view kPopulationModules[] = {"languages", "summary", "ecosystems",   "frameworks",
                                                   "layouts",   "metrics", "metrics_files"};

void markPopulations(comparison::ModuleTable& t, std::string_view reason) {
  for (std::string_view name : kPopulationModules) {
    comparison::ModuleData& d = t[std::string(name)];
    d.unsupported = true;
    d.complete = false;
    d.AddReason(reason);
  }
}

}  // namespace

void markTargetedPopulations(const profile::Report& r, comparison::ModuleTable& t) {
  // Which kinds of section the report carries.
  bool has[static_cast<size_t>(Population::kTargeted) + 1] = {};
  for (const profile::SectionRow& row : profile::SectionRows()) {
    const comparison::ModuleSource* source = sections::Functions(row.id).compare;
    if (source != nullptr && profile::SlotOf(r, row.id) != nullptr) has[static_cast<size_t>(source->population)] = true;
  }
  auto carries = [&](Population p) { return has[static_cast<size_t>(p)]; };
  const bool focused = carries(Population::kFocused);
  const bool inspected = carries(Population::kInspected) || r.metrics.has_value();
  if (focused) markPopulations(t, "repository_population_not_inspected_by_focused_report");
  if (carries(Population::kEnvironment) && !focused && !inspected && r.languages.empty() && r.ecosystems.empty() &&
      r.frameworks.empty() && r.layouts.empty() && r.summary.analyzed_files == 0 && r.summary.language_bytes == 0) {
    markPopulations(t, "repository_population_not_inspected_by_environment_report");
  }
  if (carries(Population::kTargeted) && !focused && !inspected && !carries(Population::kDeclarations)) {
    markPopulations(t, "repository_population_not_inspected_by_standalone_targeted_report");
  }
}

}  // namespace tovrik::reportdiff
