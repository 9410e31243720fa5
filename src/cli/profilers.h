// The profiler table of `analyze`: one row per profiler, read by the command tree (its command, flags and help),
// the option checks (its inputs and the sections it selects), the scan options (its exclusive mode), the report
// completion and the output (its writers). The profiler of a section is the row its folder states
// (`<folder>/profiler_row.h`, reached through the section catalog); the rows here are the profilers that are no
// one section (languages, metrics, the findings lists, all).
//
// A new profiler with a report section of its own touches:
//  1. its folder (`<folder>/CMakeLists.txt` and its tests included): the record (a `profile::Section`), its
//     collector (`scanner::Accumulator`) and constructor (a `scanner::CollectorMaker`), its JSON writer, its text
//     writer (`<folder>/text.h`), in `<folder>/section_row.*` the functions of its catalog row (saved reader, text,
//     saved check, stated source and planner status, as far as it has them), in `<folder>/profiler_row.h` its
//     profiler row (name, help, examples, flag groups, needs, the sections it selects, `all` selector help,
//     exclusive mode, text sections, dependency-context sentence), in `<folder>/compare_module.*` its comparison
//     modules (their rows in the order a comparison lists them, record builder and population role), in
//     `<folder>/limit_rows.h` the fixed bounds the map settings list (when it has such bounds), and the path test
//     per-file analysis asks when its collector reads files of its own;
//  2. `profile/report.h` (its slot) and `profile/sections.{h,cpp}` (its `SectionId`, the section count, and its
//     registry row: key, slot, written and readable versions, scan phase and its make, merge and finish
//     positions, tree-limit form, read-error warning, per-result error prefix, place and heading in the text of
//     `all`, schema text, capability record with the discovery evidence the planner takes, whether the map's scan
//     selects it). The report's document order and schema step, the saved report's and the planner's accepted
//     versions (every step up to the highest written one) and per-section version gate, the scan's collector rows
//     and their three orders, the capability modules and the planner's evidence, and the map's scan selection
//     follow from the row;
//  3. `sections/catalog.cpp` (its row: its folder's functions, profiler row, comparison modules and the place
//     of their modules in a comparison's listing, fixed bounds and their place in the map settings, path test, and
//     where its stated source counts: in the planner's source identity, and at which place a saved-report
//     explanation consults it) and the catalog's dependencies (`sections/CMakeLists.txt`). The scan's collector
//     and path test, the saved report's reader and checks, the text output, the planner's retained status and
//     source identity, the explanation's source identity, its `analyze` command with its flags and help, its
//     `all --<name>` selector, its comparison modules in the comparison's listing and its fixed bounds in the map
//     settings follow from the row;
//  4. only when it has an exclusive mode: `profile::Only` and a row of the exclusive-mode table in
//     `scanner/options.cpp`, and the mode's reduced step in `scanner/fanout.cpp`; only when per-file analysis
//     must hand it candidates: their field of `scanner::result` and its step in `scanner/fanout.cpp`;
//  5. nothing in cli: its command, flags, help, selector and scan option come from its profiler row; a new flag
//     group or input is a new `profile::group` or `profile::Need` bit and its flags in `cli/tree.cpp`;
//  6. in `schemas/data` (the table of texts is made from that folder), as far as it takes part: its schema text;
//     in the profile schema its member and, at a new schema step, the version's enum entries and gates; the
//     comparison and planning schemas' version enums; the comparison schema's module count;
//  7. no other test: the tests that pin the lists it joins (the command tree's and capabilities' listings, the
//     comparison's modules, the scan's orders, the schema names and versions) compare the documented items of
//     those lists, which keep their order, or take their counts and versions from the registry.
// The catalog's `static_assert`s name a missing row, and `SectionRegistry.EveryKeyInEveryList` checks every key
// against every list above that follows from a row (the schema texts' member, versions and module count
// included) and every catalog row against the registry.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string_view>

#include "base/error.h"
#include "cli/options.h"
#include "cli/report_text.h"
#include "profile/profiler_row.h"
#include "profile/report.h"
#include "profile/sections.h"
#include "scanner/options.h"

namespace tovrik::cli {

// The report sections and scan inputs a profiler selects (a set of bits): a report section is its registry bit
// (`profile::Bit`), the line counter and the built-in detectors are the two bits past the last section.
using Sections = profile::SectionSet;
namespace section {
using profile::SectionId;
inline constexpr Sections kAssessment = profile::Bit(SectionId::kAssessment);
inline constexpr Sections kLockfiles = profile::Bit(SectionId::kLockfiles);
inline constexpr Sections kEnvironments = profile::Bit(SectionId::kEnvironments);
inline constexpr Sections kAvailability = profile::Bit(SectionId::kAvailability);
inline constexpr Sections kDiscovery = profile::Bit(SectionId::kDiscovery);
inline constexpr Sections kFormats = profile::Bit(SectionId::kFormats);
inline constexpr Sections kRegistries = profile::Bit(SectionId::kRegistries);
inline constexpr Sections kProjects = profile::Bit(SectionId::kProjects);
inline constexpr Sections kDeclarations = profile::Bit(SectionId::kDeclarations);
inline constexpr Sections kGraph = profile::Bit(SectionId::kGraph);          // completed from the projects section
inline constexpr Sections kStructure = profile::Bit(SectionId::kStructure);  // the structural worker
inline constexpr Sections kFocus = profile::Bit(SectionId::kFocus);          // the focus request
inline constexpr Sections kMetrics = Sections{1} << profile::kSectionCount;  // the line counter
inline constexpr Sections kDetectors = kMetrics << 1;                        // the built-in detectors (findings)
static_assert(profile::kSectionCount + 2 <= sizeof(Sections) * 8);
}  // namespace section

// The flag groups a profiler command declares, the input it cannot run without and its help: the section
// folders' row vocabulary (profile/profiler_row.h).
using profile::FlagGroups;
namespace group = profile::group;
using profile::Need;
using profile::ProfilerHelp;

// Behaviour that belongs to one profiler only.
using Traits = uint32_t;
namespace traits {
inline constexpr Traits kSingleFile = 1u << 0;        // a file path is inspected on its own (language statistics)
inline constexpr Traits kQuietWithoutHead = 1u << 1;  // no warning for a repository without a HEAD commit (auto)
inline constexpr Traits kNotInBuild = 1u << 2;        // its section has no builder in this build: refused
}  // namespace traits

struct Profiler {
  std::string_view name;
  FlagGroups flags = 0;
  scanner::Only only = scanner::Only::kNone;  // the exclusive scan mode
  Sections sections = 0;                      // what the profiler selects by itself
  Need needs = Need::kNone;
  Traits traits = 0;
  std::optional<profile::SectionId> id = {};  // its report section, when it has one
  // The text output; nullptr: the text writers of `text_sections` (empty: its own section's) in the catalog.
  ReportWriter text = nullptr;
  std::span<const profile::SectionId> text_sections = {};
  ReportWriter json = nullptr;  // the JSON output; nullptr: the whole report document
  // The `all --<name>` flag that adds this profiler's sections to `all`, and its help line; none when the help
  // is empty. The flag sets `selector` of the options record, or for a profiler of a section (selector unset)
  // the section's bit of `Options::selected`.
  bool Options::*selector = nullptr;
  std::string_view selector_help = {};
  ProfilerHelp help = {};  // none for focus, whose flags bring their own help
};

// Every profiler, in the order their commands are added: the language statistics, the profiler of every
// section that has one (in the section catalog's order), then the line counter, the findings lists and `all`.
std::span<const Profiler> Profilers();
// The row named `name`; nullptr for a name outside the table.
const Profiler* FindProfiler(std::string_view name);
// The row of the root command's language statistics.
const Profiler& LanguagesProfiler();

// Whether the `all --<name>` selector of `p` is set in `options` (false for a profiler without one).
bool SelectorSet(const Profiler& p, const Options& options);

// The sections a profiler selects under `options`: its own, those of every selector flag set (all), and the
// line counter where the command's --metrics is set.
Sections SelectedSections(const Profiler& p, const Options& options);

// The text form of a scanned report for `profiler`: its row's writer, else the catalog's text writers of its
// sections; a section without a writer in this build is refused when present. A writer of an absent section
// writes nothing.
base::Error WriteProfilerText(std::ostream& out, const profile::Report& report, const Options& options,
                              std::string_view profiler);

}  // namespace tovrik::cli
