// The package_evidence section's functions in the section catalog (sections/catalog.h), as this folder defines them.
#pragma once

#include <iosfwd>

#include "base/error.h"
#include "profile/report.h"

namespace tovrik::json {
class Value;
struct ReadIn;
}  // namespace tovrik::json

namespace tovrik::packageevidence {

// The package_evidence section of a saved report.
bool ReadSaved(json::ReadIn& in, const json::Value& v, profile::SectionPtr* out);
// The text of the package_evidence section of `report`.
base::Error WriteText(std::ostream& out, const profile::Report& report);

}  // namespace tovrik::packageevidence
