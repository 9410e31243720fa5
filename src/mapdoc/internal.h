// Shared inside the map document package.
#pragma once

#include <string_view>

#include "base/error.h"

namespace tovrik::mapdoc::internal {

// "invalid map document: <detail>", wrapping kErrInvalidMapDocument.
base::Error Invalid(std::string_view detail);

// True when normalizePath would return the path unchanged (checked without building anything).
bool IsCleanPath(std::string_view path);

}  // namespace tovrik::mapdoc::internal
