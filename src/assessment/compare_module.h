// The "assessment" comparison module: the section's measurements, population tables and lockfile rows as
// identities, its version, source mode and glossary as policy, and its samples and omission counts as metadata.
#pragma once

#include "comparison/modules.h"

namespace tovrik::assessment {

class Report;

comparison::ModuleData CompareModule(const Report& s);
// The module row and builder the section catalog binds.
extern const comparison::ModuleSource kCompareModules;

}  // namespace tovrik::assessment
