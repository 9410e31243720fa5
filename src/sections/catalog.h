// The section catalog: one row per `SectionId` binding the functions each section's own folder defines, so that a
// section is its folder and one row. The registry (profile/sections.h) states a section's identity and its place
// in every road; this catalog, which sits above every section folder, holds what the registry cannot: the
// functions of the layers above `profile`. The scan builds its collectors, the saved report reads its sections,
// the text output writes them and the saved report checks them, per-file analysis asks its path test, the
// command tree adds its profiler, the comparison lists its modules and the map settings list its fixed bounds,
// each through the row of the section's id; where those join an order, the row gives their place in it.
//
// Every function has one signature for all sections; a section without one of them leaves it null. The
// registry's `SectionRegistry.EveryKeyInEveryList` test checks every row against the registry.
#pragma once

#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"
#include "comparison/modules.h"
#include "json/value.h"
#include "profile/limit_row.h"
#include "profile/profiler_row.h"
#include "profile/report.h"
#include "profile/saved.h"
#include "profile/sections.h"
#include "profile/source.h"
#include "scanner/collectors.h"

namespace tovrik::sections {

// Reads the section back from a saved report into `out` (null: the shape only); null decodes as absent.
using SavedReader = bool (*)(json::ReadIn& in, const json::Value& v, profile::SectionPtr* out);
// Writes the section of `report` as text; nothing for an absent section; the first failed write.
using TextWriter = base::Error (*)(std::ostream& out, const profile::Report& report);
// Whether the decoded section of a saved report holds only what its producer writes (called when present).
using SavedCheck = bool (*)(const profile::Report& report);
// The mode and tree the section of `report` states of its snapshot; none when it is absent.
using StatedSource = std::optional<profile::StatedSource> (*)(const profile::Report& report);
// Whether per-file analysis hands the file at `path` to the section's collector for a read of its own.
using PathTest = bool (*)(std::string_view path);
// What the follow-up planner finds of the section's capability module in `report`, for the caller's projects.
using RetainedStatus = profile::Retained (*)(const profile::Report& report, std::span<const std::string> projects);
// The section's comparison modules: their rows and the function that writes their records of a report.
using CompareModules = const comparison::ModuleSource*;

// Where the snapshot a section states takes part in a saved report's source identity: in the follow-up
// planner's (`plan`), and in a saved-report explanation's, which consults the sections in increasing
// `explain` order, the line counter at kExplainMetricsOrder among them (0: not consulted).
struct SourceUse {
  bool plan = false;
  int explain = 0;
};
inline constexpr int kExplainMetricsOrder = 5;

// A comparison lists the modules every comparison lists first, then the others; each part holds the modules of
// each source in increasing place, each source's in the order it declares them. The report's base members are
// two sources: the languages, summary and findings at place 0, before every section's, and the line counter at
// kCompareMetricsPlace among the sections' `compare_place`.
inline constexpr int kCompareMetricsPlace = 6;

// The map settings list their fixed bounds in increasing place: the Git object-storage bounds first, each
// section's `limits` at its `limits_place`, the scan's manifest bound at kManifestLimitsPlace among them, then the
// bounds of the parts of the map that are no section (maprun/settings.cpp).
inline constexpr int kManifestLimitsPlace = 2;

// A section's row. Each field a row leaves out is null, empty or 0: a row states only what the section has.
struct SectionFunctions {
  profile::SectionId id;
  scanner::CollectorMaker make = nullptr;          // its collector; null: the scan does not accumulate it
  SavedReader read = nullptr;                      // never null: every section is read back
  TextWriter text = nullptr;                       // null: no text of its own
  SavedCheck check = nullptr;                      // null: nothing to check beyond its shape
  StatedSource source = nullptr;                   // null: it states no snapshot of its own
  const profile::ProfilerRow* profiler = nullptr;  // its `analyze` profiler; null: none of its own
  PathTest reads = nullptr;                        // null: per-file analysis asks it about no path
  RetainedStatus retained = nullptr;               // null: no capability module, or one the planner finds nothing of
  CompareModules compare = nullptr;                // never null: every section has its comparison modules
  int compare_place = 0;  // the place of its modules in a comparison's listing (see above), from 1
  std::span<const profile::LimitRow> limits = {};  // its fixed bounds in the map settings; empty: none
  int limits_place = 0;                            // their place in the map settings (see above); 0: none
  SourceUse source_use = {};                       // where its stated source counts; nothing without `source`
};

// Every row, in id order (the row of id i is element i).
std::span<const SectionFunctions> Catalog();
// The row of `id`.
const SectionFunctions& Functions(profile::SectionId id);

}  // namespace tovrik::sections
