// The six "availability_*" comparison modules: LFS pointers, gitlinks, submodules, sparse checkout indications,
// missing references correlated with acquisition boundaries, and the retained diagnostics.
#pragma once

#include "comparison/modules.h"

namespace tovrik::availability {

// The module rows and builder the section catalog binds.
extern const comparison::ModuleSource kCompareModules;

}  // namespace tovrik::availability
