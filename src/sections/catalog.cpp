/*
 * Builds the constant table that ties each section id to the functions and data handling that
 * section, so that other code can work through a row without naming the section's own namespace.
 * Catalog hands out the whole table for loops, and Functions picks one row by using the id as an
 * index. That lookup relies on the rows standing in id order, which the static assertions enforce
 * at compile time. Every row sets id, read, compare and compare_place; other fields are left out
 * where a section supplies nothing for them, as kGraph does with make, check and source.
 */
#include "sections/catalog.h"

#include <iterator>

#include "profile/id_order.h"

#include "assessment/collector.h"
#include "assessment/compare_module.h"
#include "assessment/profiler_row.h"
#include "assessment/section_row.h"
#include "availability/accumulator.h"
#include "availability/compare_module.h"
#include "availability/profiler_row.h"
#include "availability/section_row.h"
#include "declarations/collector.h"
#include "declarations/compare_module.h"
#include "declarations/profiler_row.h"
#include "declarations/readers.h"
#include "declarations/section_row.h"
#include "discovery/census.h"
#include "discovery/compare_module.h"
#include "discovery/profiler_row.h"
#include "discovery/section_row.h"
#include "environments/accumulator.h"
#include "environments/compare_module.h"
#include "environments/limit_rows.h"
#include "environments/profiler_row.h"
#include "environments/section_row.h"
#include "explain/compare_module.h"
#include "explain/section_row.h"
#include "focus/accumulator.h"
#include "focus/compare_module.h"
#include "focus/profiler_row.h"
#include "focus/section_row.h"
#include "formats/census.h"
#include "formats/compare_module.h"
#include "formats/limit_rows.h"
#include "formats/profiler_row.h"
#include "formats/section_row.h"
#include "lockfiles/accumulator.h"
#include "lockfiles/compare_module.h"
#include "lockfiles/profiler_row.h"
#include "lockfiles/section_row.h"
#include "packageevidence/compare_module.h"
#include "packageevidence/profiler_row.h"
#include "packageevidence/section_row.h"
#include "projects/compare_module.h"
#include "projects/profiler_row.h"
#include "projects/projects.h"
#include "projects/scan.h"
#include "projects/section_row.h"
#include "registries/accumulator.h"
#include "registries/compare_module.h"
#include "registries/limit_rows.h"
#include "registries/profiler_row.h"
#include "registries/registries.h"
#include "registries/section_row.h"
#include "rules/accumulator.h"
#include "rules/compare_module.h"
#include "rules/profiler_row.h"
#include "rules/section_row.h"
#include "structure/compare_module.h"
#include "structure/profiler_row.h"
#include "structure/section.h"
#include "structure/section_row.h"

namespace tovrik::sections {
namespace {

using S = profile::SectionId;

// The rows, in id order.
constexpr SectionFunctions kRows[] = {
    {.id = S::kAssessment,
     .make = assessment::NewScanCollector,
     .read = assessment::ReadSaved,
     .text = assessment::WriteText,
     .check = assessment::ValidSaved,
     .source = assessment::SourceOf,
     .profiler = &assessment::kProfilerRow,
     .retained = assessment::RetainedStatus,
     .compare = &assessment::kCompareModules,
     .compare_place = 17},
    {.id = S::kLockfiles,
     .make = lockfiles::NewAccumulator,
     .read = lockfiles::ReadSaved,
     .text = lockfiles::WriteText,
     .check = lockfiles::ValidSaved,
     .source = lockfiles::SourceOf,
     .profiler = &lockfiles::kProfilerRow,
     .retained = lockfiles::RetainedStatus,
     .compare = &lockfiles::kCompareModules,
     .compare_place = 16,
     .source_use = {.plan = true}},
    {.id = S::kEnvironments,
     .make = environments::NewAccumulator,
     .read = environments::ReadSaved,
     .text = environments::WriteText,
     .check = environments::ValidSaved,
     .source = environments::SourceOf,
     .profiler = &environments::kProfilerRow,
     .retained = environments::RetainedStatus,
     .compare = &environments::kCompareModules,
     .compare_place = 15,
     .limits = environments::kLimitRows,
     .limits_place = 4,
     .source_use = {.plan = true}},
    {.id = S::kExplanation,
     .read = explain::ReadSaved,
     .check = explain::ValidSaved,
     .source = explain::SourceOf,
     .compare = &explain::kCompareModules,
     .compare_place = 14,
     .source_use = {.explain = 4}},
    {.id = S::kAvailability,
     .make = availability::NewAccumulator,
     .read = availability::ReadSaved,
     .text = availability::WriteText,
     .check = availability::ValidSaved,
     .source = availability::SourceOf,
     .profiler = &availability::kProfilerRow,
     .retained = availability::RetainedStatus,
     .compare = &availability::kCompareModules,
     .compare_place = 13,
     .source_use = {.plan = true, .explain = 3}},
    {.id = S::kFocus,
     .make = focus::NewAccumulator,
     .read = focus::ReadSaved,
     .text = focus::WriteText,
     .check = focus::ValidSaved,
     .source = focus::SourceOf,
     .profiler = &focus::kProfilerRow,
     .retained = focus::RetainedStatus,
     .compare = &focus::kCompareModules,
     .compare_place = 11,
     .source_use = {.plan = true, .explain = 2}},
    {.id = S::kFocusedMetrics,
     .read = focus::ReadSavedFocusedMetrics,
     .check = focus::ValidSavedFocusedMetrics,
     .compare = &focus::kFocusedMetricsCompareModules,
     .compare_place = 12},
    {.id = S::kFormats,
     .make = formats::NewCensus,
     .read = formats::ReadSaved,
     .text = formats::WriteText,
     .check = formats::ValidSaved,
     .source = formats::SourceOf,
     .profiler = &formats::kProfilerRow,
     .retained = formats::RetainedStatus,
     .compare = &formats::kCompareModules,
     .compare_place = 9,
     .limits = formats::kLimitRows,
     .limits_place = 1,
     .source_use = {.plan = true, .explain = 7}},
    {.id = S::kDeclarations,
     .make = declarations::NewScanCollector,
     .read = declarations::ReadSaved,
     .text = declarations::WriteText,
     .check = declarations::ValidSaved,
     .source = declarations::SourceOf,
     .profiler = &declarations::kProfilerRow,
     .reads = declarations::IsManifest,
     .retained = declarations::RetainedStatus,
     .compare = &declarations::kCompareModules,
     .compare_place = 2,
     .source_use = {.plan = true, .explain = 1}},
    {.id = S::kRegistries,
     .make = registries::NewAccumulator,
     .read = registries::ReadSaved,
     .text = registries::WriteText,
     .check = registries::ValidSaved,
     .source = registries::SourceOf,
     .profiler = &registries::kProfilerRow,
     .reads = registries::IsConfiguration,
     .compare = &registries::kCompareModules,
     .compare_place = 4,
     .limits = registries::kLimitRows,
     .limits_place = 3,
     .source_use = {.explain = 9}},
    {.id = S::kRules,
     .make = rules::NewAccumulator,
     .read = rules::ReadSaved,
     .text = rules::WriteText,
     .source = rules::SourceOf,
     .profiler = &rules::kProfilerRow,
     .compare = &rules::kCompareModules,
     .compare_place = 7,
     .source_use = {.explain = 10}},
    {.id = S::kPackageEvidence,
     .read = packageevidence::ReadSaved,
     .text = packageevidence::WriteText,
     .profiler = &packageevidence::kProfilerRow,
     .compare = &packageevidence::kCompareModules,
     .compare_place = 5},
    {.id = S::kDiscovery,
     .make = discovery::NewCensus,
     .read = discovery::ReadSaved,
     .text = discovery::WriteText,
     .check = discovery::ValidSaved,
     .source = discovery::SourceOf,
     .profiler = &discovery::kProfilerRow,
     .retained = discovery::RetainedStatus,
     .compare = &discovery::kCompareModules,
     .compare_place = 3,
     .source_use = {.plan = true, .explain = 8}},
    {.id = S::kGraph,
     .read = projects::ReadSavedGraph,
     .text = projects::WriteGraphText,
     .profiler = &projects::kGraphProfilerRow,
     .compare = &projects::kGraphCompareModules,
     .compare_place = 8},
    {.id = S::kProjects,
     .make = projects::NewScanCollector,
     .read = projects::ReadSaved,
     .text = projects::WriteText,
     .check = projects::ValidSaved,
     .source = projects::SourceOf,
     .profiler = &projects::kProfilerRow,
     .reads = projects::IsManifest,
     .compare = &projects::kCompareModules,
     .compare_place = 1,
     .source_use = {.plan = true, .explain = 6}},
    {.id = S::kStructure,
     .make = structure::NewCollector,
     .read = structure::ReadSaved,
     .text = structure::WriteText,
     .source = structure::SourceOf,
     .profiler = &structure::kProfilerRow,
     .retained = structure::RetainedStatus,
     .compare = &structure::kCompareModules,
     .compare_place = 10,
     .source_use = {.plan = true, .explain = 11}},
};
// kRows has no written bound, so its size is the number of rows listed, and a section counted in
// kSectionCount without a row here stops the build. The order check below cannot replace this one:
// a table lacking just its last row would still be in order, yet Functions would index past the
// end for that id. Adding a section therefore means adding its row in the same change, at the
// position its id dictates.
static_assert(std::size(kRows) == profile::kSectionCount, "one row per section");
// Swapping two rows keeps the count right, so the order needs its own check. With kAssessment and
// kLockfiles exchanged, Functions would answer a request for one with the readers and writers of
// the other. The check can run at compile time because kRows is constexpr, which in turn requires
// each entry to be a constant expression: functions, or objects with static storage such as the
// profiler rows and compare modules whose addresses are taken.
static_assert(profile::InIdOrder(kRows), "the row of id i is element i");

}  // namespace

// The span views the static table, so nothing is copied and it stays valid for the whole run.
// Iteration follows id order, which is not the order given by the place fields: kAssessment comes
// first here but has compare_place 17, while kProjects, near the end, has 1. No two rows share a
// compare_place, and the numbers have a gap, so they serve for ordering and not as indexes. A loop
// must also expect omitted fields; kExplanation, for example, sets no make, text or profiler.
std::span<const SectionFunctions> Catalog() { return kRows; }

// The id is cast straight to an index, so the lookup takes constant time and kAssessment yields
// element 0. There is no range check: the argument must be the id of one of the rows, and a number
// read from elsewhere has to be compared with profile::kSectionCount before it is turned into a
// SectionId. The result refers into the static table, so callers may keep the reference, and two
// calls with the same id return the same object.
const SectionFunctions& Functions(profile::SectionId id) { return kRows[static_cast<size_t>(id)]; }

}  // namespace tovrik::sections
