// The "registries" comparison module: the selected registry configuration declarations, matched by path and
// ecosystem.
#pragma once

#include "comparison/modules.h"

namespace tovrik::registries {

struct Report;

comparison::ModuleData CompareModule(const Report& s);
// The module row and builder the section catalog binds.
extern const comparison::ModuleSource kCompareModules;

}  // namespace tovrik::registries
