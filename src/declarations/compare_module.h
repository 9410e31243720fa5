// The "declarations" comparison module: manifest identities with their requirements, references and interfaces.
#pragma once

#include "comparison/modules.h"

namespace tovrik::declarations {

class Report;

comparison::ModuleData CompareModule(const Report& s);
// The module row and builder the section catalog binds.
extern const comparison::ModuleSource kCompareModules;

}  // namespace tovrik::declarations
