// The "formats" comparison module: the retained format evidence matched by file path.
#pragma once

#include "comparison/modules.h"

namespace tovrik::formats {

struct Report;

comparison::ModuleData CompareModule(const Report& s);
// The module row and builder the section catalog binds.
extern const comparison::ModuleSource kCompareModules;

}  // namespace tovrik::formats
