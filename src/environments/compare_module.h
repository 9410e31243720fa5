// The "environments" comparison module: the declared environment requirements, selections, toolchain
// declarations, conflicts and boundaries, as observations.
#pragma once

#include "comparison/modules.h"

namespace tovrik::environments {

class Report;

comparison::ModuleData CompareModule(const Report& s);
// The module row and builder the section catalog binds.
extern const comparison::ModuleSource kCompareModules;

}  // namespace tovrik::environments
