// Shared inside the map document package.
#pragma once

#include <string_view>

#include "base/error.h"

namespace tovrik::mapdoc::internal {

// "invalid map document: <detail>", wrapping kErrInvalidMapDocument.
base::Error Invalid(std::string_view detail);

}  // namespace tovrik::mapdoc::internal
