// The environments section's functions in the section catalog (sections/catalog.h), as this folder defines them.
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

namespace tovrik::environments {

// The environments section of a saved report.
bool ReadSaved(json::ReadIn& in, const json::Value& v, profile::SectionPtr* out);
// The text of the environments section of `report`.
base::Error WriteText(std::ostream& out, const profile::Report& report);
// The mode and tree the environments section of `report` states; none when it is absent.
std::optional<profile::StatedSource> SourceOf(const profile::Report& report);
// The retained status of the environments section for the follow-up planner (`projects`: the caller's selection).
profile::Retained RetainedStatus(const profile::Report& report, std::span<const std::string> projects);
// Whether the environments section of a saved report (present) holds only what its producer writes, and states the
// declarations' mode and tree when they are present.
bool ValidSaved(const profile::Report& report);

}  // namespace tovrik::environments
