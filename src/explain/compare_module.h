// The "explanation" comparison module: listed, but the semantic trace is not compared.
#pragma once

#include "comparison/modules.h"

namespace tovrik::explain {

// The module row and builder the section catalog binds.
extern const comparison::ModuleSource kCompareModules;

}  // namespace tovrik::explain
