// The plain-text form of the `assessment` section for a person at a terminal: the inventory, the project and
// relationship counts, the manifest candidate groups, the structural counts and one block per lockfile
// ecosystem, each count followed by its completeness; scopes, definitions, reasons and evidence stay in the JSON.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "assessment/report.h"
#include "base/error.h"

namespace tovrik::assessment {

// Writes nothing for an absent section; returns the first failed write.
base::Error writeAssessment(std::ostream& out, const Report* report);

// "" for no rows or a single primary row; otherwise " [role n, role n]".
std::string roleSummary(const std::vector<RoleCount>& rows);

}  // namespace tovrik::assessment
