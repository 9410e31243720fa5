// The static entry points of the structural summary: rows made from the runnable interfaces that manifests declare,
// from the runnable deployables of a map document with the components that build or run them, and from Skaffold
// build contexts; and the installation of a list of rows into a section (order, de-duplication, counts, bound).
//
// Nothing here reads a file: the rows come from reports and documents the caller already holds.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "assessment/report.h"

namespace tovrik::declarations {
class Report;
}
namespace tovrik::deployables {
struct Report;
}
namespace tovrik::mapdoc {
struct Document;
}

namespace tovrik::assessment {

// Installs the rows into the report's structural summary: sorted by the entry-point key, duplicates dropped, the
// first 512 kept, the counts recomputed over every distinct row, the coverage row of the entry points reset to
// "entry_point_scope_not_established", then the evidence bound. Does nothing without a summary.
void SetStructureEntryPoints(Report* report, const std::vector<StructureEntryPoint>& rows);

// Replaces the coverage row of the same scope and ecosystem, and sorts the rows again.
void SetEntryPointCoverage(Report& report, StructureCoverage row);

// Whether a deployable's provider and kind, joined with ":", name something runnable.
bool RunnableDeployablePair(std::string_view pair);
// Whether a manifest interface kind names something runnable.
bool RunnableInterfaceKind(std::string_view kind);

// The rows of the runnable interfaces of the declared projects; none without a report.
std::vector<StructureEntryPoint> ManifestEntryPoints(const declarations::Report* declarations);

struct DeploymentEntryPoints {
  std::vector<StructureEntryPoint> rows;
  std::map<std::string, int64_t> excluded;  // deployable nodes of pairs that are not runnable, by pair
};

// The rows of the runnable deployables of a map document (Skaffold builds excepted), one per owning component.
DeploymentEntryPoints DeploymentEntries(const mapdoc::Document& doc);

// The rows of the Skaffold builds of a deployment report, matched to the components rooted at their build
// context; none without a report.
std::vector<StructureEntryPoint> SkaffoldEntryPoints(const deployables::Report* deployed, const mapdoc::Document& doc);

// The entry-point sort key (ten fields joined by NUL) and identity (path, kind without "builds:"/"runs:", name).
std::string EntryPointKey(const StructureEntryPoint& e);
std::string EntryPointIdentity(const StructureEntryPoint& e);

}  // namespace tovrik::assessment
