// The "package_evidence" comparison module: the imported package, file and relationship observations matched by
// their reported ids.
#pragma once

#include "comparison/modules.h"

namespace tovrik::packageevidence {

class Report;

comparison::ModuleData CompareModule(const Report& s);
// The module row and builder the section catalog binds.
extern const comparison::ModuleSource kCompareModules;

}  // namespace tovrik::packageevidence
