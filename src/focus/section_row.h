// The focus and focused metrics sections' functions in the section catalog (sections/catalog.h), as this folder
// defines them (the focus text carries the focused metrics).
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

namespace tovrik::focus {

// The focus section of a saved report.
bool ReadSaved(json::ReadIn& in, const json::Value& v, profile::SectionPtr* out);
// The focused metrics section of a saved report.
bool ReadSavedFocusedMetrics(json::ReadIn& in, const json::Value& v, profile::SectionPtr* out);
// The text of the focus section of `report`, with its focused metrics.
base::Error WriteText(std::ostream& out, const profile::Report& report);
// The mode and tree the focus section of `report` states; none when it is absent.
std::optional<profile::StatedSource> SourceOf(const profile::Report& report);
// The retained status of the focus section for the follow-up planner (`projects`: the caller's selection).
profile::Retained RetainedStatus(const profile::Report& report, std::span<const std::string> projects);
// Whether the focus section of a saved report (present) holds only what its producer writes: its provider, its
// scope identity and the projects it names.
bool ValidSaved(const profile::Report& report);
// Whether the focused metrics of a saved report (present) belong to its focus section's project scope.
bool ValidSavedFocusedMetrics(const profile::Report& report);

}  // namespace tovrik::focus
