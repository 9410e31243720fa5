// The "discovery" comparison module: the metadata inventory, content categories, roles, candidate counts and
// retained filename candidates.
#pragma once

#include "comparison/modules.h"

namespace tovrik::discovery {

struct Report;

comparison::ModuleData CompareModule(const Report& s);
// The module row and builder the section catalog binds.
extern const comparison::ModuleSource kCompareModules;

}  // namespace tovrik::discovery
