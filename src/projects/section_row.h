// The projects and graph sections' functions in the section catalog (sections/catalog.h), as this folder
// defines them.
#pragma once

#include <iosfwd>
#include <optional>

#include "base/error.h"
#include "profile/report.h"
#include "profile/source.h"

namespace tovrik::json {
class Value;
struct ReadIn;
}  // namespace tovrik::json

namespace tovrik::projects {

// The projects section of a saved report.
bool ReadSaved(json::ReadIn& in, const json::Value& v, profile::SectionPtr* out);
// The text of the projects section of `report`.
base::Error WriteText(std::ostream& out, const profile::Report& report);

// The graph section of a saved report.
bool ReadSavedGraph(json::ReadIn& in, const json::Value& v, profile::SectionPtr* out);
// The text of the graph section of `report`.
base::Error WriteGraphText(std::ostream& out, const profile::Report& report);
// The mode and tree the projects section of `report` states; none when it is absent.
std::optional<profile::StatedSource> SourceOf(const profile::Report& report);
// Whether the projects section of a saved report (present) holds only what its producer writes.
bool ValidSaved(const profile::Report& report);

}  // namespace tovrik::projects
