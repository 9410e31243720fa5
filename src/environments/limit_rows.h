// The fixed bounds of this folder's section in the map settings: the catalog's row points here (sections/catalog.h).
#pragma once

#include "environments/environments.h"
#include "profile/limit_row.h"

namespace tovrik::environments {

inline constexpr profile::LimitRow kLimitRows[] = {
    {"environments.inventory_paths", kMaxInventoryPaths, "paths", "Paths for requested environment analysis."},
    {"environments.file_bytes", kMaxGlobalJSONBytes, "bytes", "global.json input in environment analysis."},
    {"environments.input_bytes", kMaxInputBytes, "bytes", "Total input of requested environment analysis."},
    {"environments.requirements", kMaxRequirements, "requirements", "Retained requirements of environment analysis."},
    {"environments.contexts", kMaxContexts, "contexts", "Retained contexts of environment analysis."},
    {"environments.output_bytes", kMaxOutputBytes, "bytes", "Serialised environment report."},
};

}  // namespace tovrik::environments
