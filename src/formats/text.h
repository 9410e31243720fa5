// The text form of the formats section, for `analyze` output as text.
#pragma once

#include <iosfwd>

#include "base/error.h"
#include "formats/census.h"

namespace tovrik::formats {

// Writes `report` (nothing when it is null): the source and coverage lines, each observation with its evidence and
// diagnostics, the omission counts in key order and the closing caveat. The first failed write ends the writer and
// is returned; lines already written stay written.
base::Error writeFormats(std::ostream& out, const Report* report);

}  // namespace tovrik::formats
