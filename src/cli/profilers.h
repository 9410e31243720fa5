// The profiler table of `analyze`: one row per profiler, read by the command tree (its command, flags and help),
// the option checks (its inputs and the sections it selects), the scan options (its exclusive mode), the report
// completion and the output (its writers).
//
// A new profiler with a report section of its own touches, today:
//  1. its folder: the record (a `profile::Section`), its collector (`scanner::Accumulator`) and constructor
//     (a `scanner::CollectorMaker`), its JSON writer, its text writer (`<folder>/text.h`), and in
//     `<folder>/section_row.*` the functions of its catalog row: saved reader, text, saved check, stated source
//     and planner status, as far as it has them;
//  2. `profile/report.h` (its slot) and `profile/sections.cpp` (its `SectionId` and registry row: key, slot,
//     written and readable versions, scan phase and positions, schema text, capability record); the report's
//     document order, schema step and the saved report's version gate follow from the row;
//  3. `sections/catalog.cpp` (its row: one line binding its folder's functions) and the catalog's dependencies;
//     the scan's collector, the saved report's reader and checks, the text output and the planner's retained
//     status follow from the row;
//  4. `scanner/options.h` (its selection) and a row in `scanner/report_builder.cpp` (selection, tree-limit form,
//     read-error warning), plus the option checks of `scanner/options.cpp` when it has an exclusive mode, and a
//     path test in `scanner/collectors.h` and `cli/section_readers.*` when per-file analysis must ask one;
//  5. a row and a `section` bit here, its scan option in `cli/analyze_options.cpp`, and a selector in
//     `cli/options.h` for `all`;
//  6. for comparison, planning and schemas, as far as it takes part: its comparison modules in its folder
//     (`<folder>/compare_module.*`: rows, record builder and population role, bound by its catalog row), the
//     discovery evidence its capability module takes in `planning/planning.cpp`, its schema text in
//     `schemas/data` and `schemas/texts.cpp` and its member in the profile schema.
// The catalog's `static_assert`s name a missing row, and `SectionRegistry.EveryKeyInEveryList` checks every key
// against every list above and every catalog row against the registry.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string_view>

#include "base/error.h"
#include "cli/options.h"
#include "cli/report_text.h"
#include "profile/report.h"
#include "profile/sections.h"
#include "scanner/options.h"

namespace tovrik::cli {

// The report sections and scan inputs a profiler selects (a set of bits).
using Sections = uint32_t;
namespace section {
inline constexpr Sections kAssessment = 1u << 0;
inline constexpr Sections kLockfiles = 1u << 1;
inline constexpr Sections kEnvironments = 1u << 2;
inline constexpr Sections kAvailability = 1u << 3;
inline constexpr Sections kDiscovery = 1u << 4;
inline constexpr Sections kFormats = 1u << 5;
inline constexpr Sections kRegistries = 1u << 6;
inline constexpr Sections kProjects = 1u << 7;
inline constexpr Sections kDeclarations = 1u << 8;
inline constexpr Sections kGraph = 1u << 9;       // the .NET project graph, completed from the projects section
inline constexpr Sections kMetrics = 1u << 10;    // the line counter
inline constexpr Sections kStructure = 1u << 11;  // the structural worker
inline constexpr Sections kFocus = 1u << 12;      // the focus request
inline constexpr Sections kDetectors = 1u << 13;  // the built-in detectors (findings)
}  // namespace section

// The flag groups a profiler command declares, in this order.
using FlagGroups = uint32_t;
namespace group {
inline constexpr FlagGroups kFiles = 1u << 0;      // --files
inline constexpr FlagGroups kStructure = 1u << 1;  // --hotspots, --functions, --structural-*
inline constexpr FlagGroups kMetrics = 1u << 2;    // --metrics-scope, --metrics-max-file-bytes
inline constexpr FlagGroups kDiscovery = 1u << 3;  // --discovery
inline constexpr FlagGroups kNpmLocks = 1u << 4;   // --npm-workspace-locks
inline constexpr FlagGroups kSelectors = 1u << 5;  // one --<profiler> flag per row that has a selector
inline constexpr FlagGroups kRulesFile = 1u << 6;  // --rules-file
inline constexpr FlagGroups kFocus = 1u << 7;      // --project, --related-project, --affected-by, --metrics
inline constexpr FlagGroups kPackages = 1u << 8;   // --syft-report and its companions
}  // namespace group

// The input a profiler cannot run without.
enum class Need {
  kNone,
  kRulesFile,   // --rules-file
  kSyftReport,  // --syft-report
  kFocus,       // --project or --affected-by
};

// Behaviour that belongs to one profiler only.
using Traits = uint32_t;
namespace traits {
inline constexpr Traits kSingleFile = 1u << 0;        // a file path is inspected on its own (language statistics)
inline constexpr Traits kQuietWithoutHead = 1u << 1;  // no warning for a repository without a HEAD commit (auto)
inline constexpr Traits kNotInBuild = 1u << 2;        // its section has no builder in this build: refused
}  // namespace traits

struct ProfilerHelp {
  std::string_view summary = {};  // empty: composed from the name (frameworks, ecosystems)
  std::string_view description = {};
  std::span<const std::string_view> examples = {};  // arguments after the program name; empty with a composed summary
};

struct Profiler {
  std::string_view name;
  FlagGroups flags = 0;
  scanner::Only only = scanner::Only::kNone;  // the exclusive scan mode
  Sections sections = 0;                      // what the profiler selects by itself
  Need needs = Need::kNone;
  Traits traits = 0;
  std::optional<profile::SectionId> id = {};  // its report section, when it has one
  // The text output; nullptr: its section's text writer in the section catalog.
  ReportWriter text = nullptr;
  ReportWriter json = nullptr;  // the JSON output; nullptr: the whole report document
  // The `all --<name>` flag that adds this profiler's sections to `all`, and its help line; none when unset.
  bool Options::*selector = nullptr;
  std::string_view selector_help = {};
  ProfilerHelp help = {};  // none for focus, whose flags bring their own help
};

// Every profiler, in the order their commands are added.
std::span<const Profiler> Profilers();
// The row named `name`; nullptr for a name outside the table.
const Profiler* FindProfiler(std::string_view name);
// The row of the root command's language statistics.
const Profiler& LanguagesProfiler();

// The sections a profiler selects under `options`: its own, those of every selector flag set (all), and the
// line counter where the command's --metrics is set.
Sections SelectedSections(const Profiler& p, const Options& options);

}  // namespace tovrik::cli
