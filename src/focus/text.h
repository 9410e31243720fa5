// The text form of the focus section and the profile's focused metrics, for `analyze focus` output as text.
#pragma once

#include <iosfwd>

#include "base/error.h"
#include "profile/report.h"

namespace tovrik::focus {

// Writes the focus section of `report` (nothing when it has none): the role, status and scope id, the primary
// project and its population, one line per context entry and per affected-by candidate, the omissions, then the
// focused metrics (per-file rows whenever a metrics report lists files). The first failed write is returned.
base::Error writeFocus(std::ostream& out, const profile::Report& report);

}  // namespace tovrik::focus
