// What a section's folder states of its `analyze` profiler: the command's name, help and flag groups, the
// input it cannot run without, the sections it selects and its exclusive scan mode. Each section folder
// defines its row in `<folder>/profiler_row.h`; the section catalog points to it and the command tree
// (cli/profilers.h) collects every such row beside the profilers that are not one section.
//
// The row is plain data, so that it sits below every section folder and the scan, the command tree and the
// saved report all read one statement of it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "profile/sections.h"

namespace tovrik::profile {

// The exclusive forms of a scan: a profiler that builds one section (or one family of sections) and nothing
// else. Per-file analysis stops at what that section needs; the scan's option checks refuse what it cannot
// run with.
enum class Only {
  kNone,
  kAvailability,  // the source-acquisition section from the selected files, no per-file analysis
  kDiscovery,     // the metadata census
  kFormats,       // the format census
  kDeclarations,  // the declarations and the sections built on them
  kRules,         // the rules program (with the metadata census when requested)
  kRegistries,    // the registry configurations (with the metadata census when requested)
};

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

struct ProfilerHelp {
  std::string_view summary = {};  // empty: composed from the name (frameworks, ecosystems)
  std::string_view description = {};
  std::span<const std::string_view> examples = {};  // arguments after the program name; empty with a composed summary
};

struct ProfilerRow {
  std::string_view name;
  FlagGroups flags = 0;
  Only only = Only::kNone;  // the exclusive scan mode
  SectionSet sections = 0;  // the sections the profiler selects by itself
  bool detectors = false;   // the built-in detectors run beside them
  Need needs = Need::kNone;
  // The sections its text writes, in this order; empty: its own section's text.
  std::span<const SectionId> text = {};
  // The help line of the `all --<name>` flag that adds this profiler's sections to `all`; none when empty.
  std::string_view selector_help = {};
  ProfilerHelp help = {};  // none for focus, whose flags bring their own help
  // What the profiler reports of a repository's passive dependency context, written after its name in the
  // automation guide ("<name> <dependency_context>"); empty: it is not one of those profilers.
  std::string_view dependency_context = {};
};

}  // namespace tovrik::profile
