// The text form of the structure section: the section's counts, its per-file records, the function population
// and the hotspots. Each writer prints nothing for an absent report and returns the first write error.
#pragma once

#include <iosfwd>

#include "base/error.h"
#include "profile/report.h"

namespace tovrik::structure {

struct StructureReport;
struct FunctionReport;
struct HotspotReport;

base::Error WriteStructure(std::ostream& out, const structure::StructureReport* report);
base::Error WriteFunctions(std::ostream& out, const structure::FunctionReport* report);
base::Error WriteHotspots(std::ostream& out, const structure::HotspotReport* report);
// The structure slot of a report, when it holds a structure section.
const structure::StructureReport* StructureSection(const profile::SectionPtr& section);

}  // namespace tovrik::structure
