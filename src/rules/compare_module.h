// The "rules" comparison module: the rule summaries and retained observations.
#pragma once

#include "comparison/modules.h"

namespace tovrik::rules {

struct Report;

comparison::ModuleData CompareModule(const Report& s);
// The module row and builder the section catalog binds.
extern const comparison::ModuleSource kCompareModules;

}  // namespace tovrik::rules
