// The declarations section's functions in the section catalog (sections/catalog.h), as this folder defines them.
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

namespace tovrik::declarations {

// The declarations section of a saved report.
bool ReadSaved(json::ReadIn& in, const json::Value& v, profile::SectionPtr* out);
// The text of the declarations section of `report`.
base::Error WriteText(std::ostream& out, const profile::Report& report);
// The mode and tree the declarations section of `report` states; none when it is absent.
std::optional<profile::StatedSource> SourceOf(const profile::Report& report);
// Whether the declarations section of a saved report (present) holds only what its producer writes, and the
// section built from its missing references (when present) states its mode and tree.
bool ValidSaved(const profile::Report& report);
// Whether a section built on the declarations, stating `stated` of its snapshot, states the declarations' mode
// and tree; true when either is absent.
bool SameSnapshot(const profile::Report& report, const std::optional<profile::StatedSource>& stated);
// The retained status of the declarations section for the follow-up planner (`projects`: the caller's selection).
profile::Retained RetainedStatus(const profile::Report& report, std::span<const std::string> projects);

}  // namespace tovrik::declarations
