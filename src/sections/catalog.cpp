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

// A section without fixed bounds in the map settings.
constexpr std::span<const profile::LimitRow> kNoBounds;

// A section whose stated source, if any, takes part in no saved report's source identity.
constexpr SourceUse kNoSource;
constexpr SourceUse Use(bool plan, int explain) { return {plan, explain}; }

// id, collector, saved reader, text writer, saved check, stated source, profiler, path test, planner status,
// comparison modules, fixed bounds, where its stated source counts (planner, explanation order).
constexpr SectionFunctions kRows[] = {
    {S::kAssessment, assessment::NewScanCollector, assessment::ReadSaved, assessment::WriteText, assessment::ValidSaved,
     assessment::SourceOf, &assessment::kProfilerRow, nullptr, assessment::RetainedStatus, &assessment::kCompareModules,
     kNoBounds, kNoSource},
    {S::kLockfiles, lockfiles::NewAccumulator, lockfiles::ReadSaved, lockfiles::WriteText, lockfiles::ValidSaved,
     lockfiles::SourceOf, &lockfiles::kProfilerRow, nullptr, lockfiles::RetainedStatus, &lockfiles::kCompareModules,
     kNoBounds, Use(true, 0)},
    {S::kEnvironments, environments::NewAccumulator, environments::ReadSaved, environments::WriteText,
     environments::ValidSaved, environments::SourceOf, &environments::kProfilerRow, nullptr,
     environments::RetainedStatus, &environments::kCompareModules, environments::kLimitRows, Use(true, 0)},
    {S::kExplanation, nullptr, explain::ReadSaved, nullptr, explain::ValidSaved, explain::SourceOf, nullptr, nullptr,
     nullptr, &explain::kCompareModules, kNoBounds, Use(false, 4)},
    {S::kAvailability, availability::NewAccumulator, availability::ReadSaved, availability::WriteText,
     availability::ValidSaved, availability::SourceOf, &availability::kProfilerRow, nullptr,
     availability::RetainedStatus, &availability::kCompareModules, kNoBounds, Use(true, 3)},
    {S::kFocus, focus::NewAccumulator, focus::ReadSaved, focus::WriteText, focus::ValidSaved, focus::SourceOf,
     &focus::kProfilerRow, nullptr, focus::RetainedStatus, &focus::kCompareModules, kNoBounds, Use(true, 2)},
    {S::kFocusedMetrics, nullptr, focus::ReadSavedFocusedMetrics, nullptr, focus::ValidSavedFocusedMetrics, nullptr,
     nullptr, nullptr, nullptr, &focus::kFocusedMetricsCompareModules, kNoBounds, kNoSource},
    {S::kFormats, formats::NewCensus, formats::ReadSaved, formats::WriteText, formats::ValidSaved, formats::SourceOf,
     &formats::kProfilerRow, nullptr, formats::RetainedStatus, &formats::kCompareModules, formats::kLimitRows,
     Use(true, 7)},
    {S::kDeclarations, declarations::NewScanCollector, declarations::ReadSaved, declarations::WriteText,
     declarations::ValidSaved, declarations::SourceOf, &declarations::kProfilerRow, declarations::IsManifest,
     declarations::RetainedStatus, &declarations::kCompareModules, kNoBounds, Use(true, 1)},
    {S::kRegistries, registries::NewAccumulator, registries::ReadSaved, registries::WriteText, registries::ValidSaved,
     registries::SourceOf, &registries::kProfilerRow, registries::IsConfiguration, nullptr,
     &registries::kCompareModules, registries::kLimitRows, Use(false, 9)},
    {S::kRules, rules::NewAccumulator, rules::ReadSaved, rules::WriteText, nullptr, rules::SourceOf,
     &rules::kProfilerRow, nullptr, nullptr, &rules::kCompareModules, kNoBounds, Use(false, 10)},
    {S::kPackageEvidence, nullptr, packageevidence::ReadSaved, packageevidence::WriteText, nullptr, nullptr,
     &packageevidence::kProfilerRow, nullptr, nullptr, &packageevidence::kCompareModules, kNoBounds, kNoSource},
    {S::kDiscovery, discovery::NewCensus, discovery::ReadSaved, discovery::WriteText, discovery::ValidSaved,
     discovery::SourceOf, &discovery::kProfilerRow, nullptr, discovery::RetainedStatus, &discovery::kCompareModules,
     kNoBounds, Use(true, 8)},
    {S::kGraph, nullptr, projects::ReadSavedGraph, projects::WriteGraphText, nullptr, nullptr,
     &projects::kGraphProfilerRow, nullptr, nullptr, &projects::kGraphCompareModules, kNoBounds, kNoSource},
    {S::kProjects, projects::NewScanCollector, projects::ReadSaved, projects::WriteText, projects::ValidSaved,
     projects::SourceOf, &projects::kProfilerRow, projects::IsManifest, nullptr, &projects::kCompareModules, kNoBounds,
     Use(true, 6)},
    {S::kStructure, structure::NewCollector, structure::ReadSaved, structure::WriteText, nullptr, structure::SourceOf,
     &structure::kProfilerRow, nullptr, structure::RetainedStatus, &structure::kCompareModules, kNoBounds,
     Use(true, 11)},
};
static_assert(std::size(kRows) == profile::kSectionCount, "one row per section");
static_assert(profile::InIdOrder(kRows), "the row of id i is element i");

}  // namespace

std::span<const SectionFunctions> Catalog() { return kRows; }

const SectionFunctions& Functions(profile::SectionId id) { return kRows[static_cast<size_t>(id)]; }

}  // namespace tovrik::sections
