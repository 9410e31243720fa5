// The text form of the availability section, for `analyze` output as text.
#pragma once

#include <iosfwd>

#include "availability/report.h"
#include "base/error.h"

namespace tovrik::availability {

// Writes `report` (nothing when it is null): the status and counts, the coverage flags, the omissions in key
// order, then one line per diagnostic, pointer observation, gitlink and reference correlation (paths quoted).
// Submodule declarations and sparse indications are not printed. The first failed write is returned.
base::Error writeAvailability(std::ostream& out, const Report* report);

}  // namespace tovrik::availability
