// The record builders of the base modules, from the report's own members (languages, summary, findings,
// metrics), and the marks the targeted sections put on them. The sections' modules are their own folders'
// (comparison/modules.h), bound by the section catalog.
#pragma once

#include <vector>

#include "comparison/module_data.h"
#include "profile/report.h"

namespace tovrik::reportdiff {

comparison::ModuleData LanguagesModule(const profile::Report& r);
comparison::ModuleData SummaryModule(const profile::Report& r);
comparison::ModuleData FindingsModule(const std::vector<profile::Finding>& findings);
comparison::ModuleData MetricsModule(const profile::MetricsReport& m);
// A fresh record when the metrics carry no per-file rows.
comparison::ModuleData MetricsFilesModule(const profile::MetricsReport& m);

// The marks that keep a population the report never inspected from reading as empty, put on the population
// modules once every module is in the table: what each section the report carries tells of that population is
// its catalog row's.
void markTargetedPopulations(const profile::Report& r, comparison::ModuleTable& t);

}  // namespace tovrik::reportdiff
