// The explanation section's functions in the section catalog (sections/catalog.h), as this folder defines them.
// The section is built from the scan's language trace (ScanSection) and has no text of its own.
#pragma once

#include <optional>

#include "profile/report.h"
#include "profile/source.h"

namespace tovrik::json {
class Value;
struct ReadIn;
}  // namespace tovrik::json

namespace tovrik::explain {

// The explanation section of a saved report.
bool ReadSaved(json::ReadIn& in, const json::Value& v, profile::SectionPtr* out);
// The mode and tree the explanation section of `report` states; none when it is absent.
std::optional<profile::StatedSource> SourceOf(const profile::Report& report);
// Whether the explanation section of a saved report (present) holds only what its producer writes.
bool ValidSaved(const profile::Report& report);

}  // namespace tovrik::explain
