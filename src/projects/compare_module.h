// The "projects" and "graph" comparison modules: the legacy project and configuration observations, and the
// project graph, listed but not compared.
#pragma once

#include "comparison/modules.h"

namespace tovrik::projects {

class Report;

comparison::ModuleData CompareModule(const Report& s);
// The module rows and builders the section catalog binds to the projects and graph sections.
extern const comparison::ModuleSource kCompareModules;
extern const comparison::ModuleSource kGraphCompareModules;

}  // namespace tovrik::projects
