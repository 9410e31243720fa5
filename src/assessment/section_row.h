// The assessment section's functions in the section catalog (sections/catalog.h), as this folder defines them.
#pragma once

#include <iosfwd>
#include <optional>
#include <span>
#include <string>

#include "base/error.h"
#include "profile/report.h"
#include "profile/sections.h"
#include "profile/source.h"

namespace tovrik::json {
class Value;
struct ReadIn;
}  // namespace tovrik::json

namespace tovrik::assessment {

// The assessment section of a saved report, in its "1.0.0" form and in its "1.1.0" form with the structural
// summary.
bool ReadSaved(json::ReadIn& in, const json::Value& v, profile::SectionPtr* out);
// The text of the assessment section of `report`.
base::Error WriteText(std::ostream& out, const profile::Report& report);
// The retained status of the assessment section for the follow-up planner (`projects`: the caller's selection).
profile::Retained RetainedStatus(const profile::Report& report, std::span<const std::string> projects);
// The mode and tree the assessment section of `report` states; none when it is absent.
std::optional<profile::StatedSource> SourceOf(const profile::Report& report);
// Whether the assessment of a saved report (present) is valid and agrees with the declarations, discovery and
// lockfiles sections it was measured with.
bool ValidSaved(const profile::Report& report);

}  // namespace tovrik::assessment
