// The "lockfiles" comparison module: the manifest-lockfile contexts and their named checks, as observations.
#pragma once

#include "comparison/modules.h"

namespace tovrik::lockfiles {

class Report;

comparison::ModuleData CompareModule(const Report& s);
// The module row and builder the section catalog binds.
extern const comparison::ModuleSource kCompareModules;

}  // namespace tovrik::lockfiles
