// The "structure" and "hotspots" comparison modules: the structure section is listed but not compared; its
// hotspots are the measured distributions and retained top evidence.
#pragma once

#include "comparison/modules.h"

namespace tovrik::structure {

struct StructureReport;

// A fresh record when the structure section has no hotspots.
comparison::ModuleData HotspotsModule(const StructureReport& s);
// The module rows and builders the section catalog binds.
extern const comparison::ModuleSource kCompareModules;

}  // namespace tovrik::structure
