// The section registry: one row per optional report section, the one place its identity and its place in every
// road are stated. The lists each layer keeps are derived from these rows: the report's slots and schema steps
// (here), the scan's collector order and phases (scanner), the saved report's member gates and reader order
// (savedreport), the capability modules (capabilities), the schema resources (cli) and the map's scan selection
// (maprun). The functions a section's folder defines (its collector, saved reader, text writer, saved check,
// comparison modules, fixed bounds) are bound to its id in the section catalog (sections/catalog.h), with the
// places of what they give in the orders they join; `SectionRegistry` tests check every key against every derived
// or bound list.
//
// The registry sits in `profile`, the lowest library that every one of those layers already uses: a row can
// hold only what `profile` may name (keys, slots, versions, orders, texts), so functions stay in the layer that
// owns them and never make a lower library depend on a higher one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "profile/report.h"

namespace tovrik::profile {

// Every optional section, in document order.
enum class SectionId : uint8_t {
  kAssessment,
  kLockfiles,
  kEnvironments,
  kExplanation,
  kAvailability,
  kFocus,
  kFocusedMetrics,
  kFormats,
  kDeclarations,
  kRegistries,
  kRules,
  kPackageEvidence,
  kDiscovery,
  kGraph,
  kProjects,
  kStructure,
};
inline constexpr size_t kSectionCount = 16;

// A set of sections, one bit per `SectionId`.
using SectionSet = uint32_t;
constexpr SectionSet Bit(SectionId id) { return SectionSet{1} << static_cast<unsigned>(id); }

// When the scan finishes a section it accumulates: before the line counter, after it, or after the language
// explanation; never for a section the scan does not accumulate (it is built from another section or a trace).
enum class ScanPhase : uint8_t { kNone, kFirst, kMain, kLast };

// The discovery evidence the follow-up planner takes for a capability module from a saved report: the discovery
// candidates of these kinds (of these format names, when any are given; only the caller's projects, when `projects`),
// what else of the inventory it counts, and which language rows.
struct PlannerEvidence {
  enum class Inventory : uint8_t {
    kNone,
    kScannedFiles,    // the scanned-files count of the summary
    kWhole,           // the inventory's totals and snapshot
    kDataCandidates,  // the data-candidate categories
  };
  enum class Languages : uint8_t { kNone, kAll, kStructureSupported };
  std::span<const std::string_view> candidate_kinds = {};
  std::span<const std::string_view> candidate_formats = {};
  bool projects = false;
  Inventory inventory = Inventory::kNone;
  Languages languages = Languages::kNone;
};

// What the follow-up planner may propose for a section: its capability module, whose id is the section's key
// and whose first readable schema version is the row's.
struct Capability {
  std::string_view question;
  std::span<const std::string_view> prerequisites = {};
  std::span<const std::string_view> required_inputs = {};
  std::span<const std::string_view> expected_evidence = {};
  std::string_view provider_version;
  std::string_view inspection;  // "metadata", "bounded-content", "metadata-and-bounded-content" or "full-content"
  bool external_process = false;
  PlannerEvidence evidence = {};
};

// When a run that stops at the tree-size limit writes a section's form: with the other sections before the
// tree-size warning exists, after it (the sections that read it, or read one that does), or never (focus
// refuses such a run).
enum class TreeLimit : uint8_t { kNone, kBeforeWarning, kAfterWarning };

// Where the text of `all` writes a section: in document order, before the language statistics or after the
// findings lists, or not at all (a section read from its JSON form).
enum class AllText : uint8_t { kNone, kBeforeLanguages, kAfterFindings };

// What the follow-up planner finds of a capability module in a saved report: the retained section's status
// (empty when it is absent) and whether it answers the request as it stands.
struct Retained {
  std::string status;
  bool match = false;
};

// A section's row. Each field a row leaves out keeps the default written here: a row states only what the section
// has.
struct SectionRow {
  SectionId id;
  std::string_view key;                // the report member
  SectionPtr Report::*slot;            // its slot in `Report`
  int written;                         // the schema minor version a report holding it is written at
  int readable;                        // the lowest schema minor version a saved report may carry it at
  ScanPhase phase = ScanPhase::kNone;  // kNone: the scan has no collector for it
  // The positions of its collector among the accumulated sections (0 when there is none), each column a
  // permutation of 1..N over them: the order the collectors are constructed in (the first constructor error
  // refuses the run), fed in by the merge (the first error of a result ends the run), and finished in.
  int make = 0;
  int merge = 0;
  int finish = 0;
  TreeLimit tree_limit = TreeLimit::kNone;  // when a tree-limit report writes its form
  std::string_view read_error = {};         // the warning of a selected file its collector could not read; empty: none
  std::string_view add_context = {};        // the prefix of an error of its per-result step; empty: the error as it is
  AllText all_text = AllText::kNone;        // its place in the text of `all`
  std::string_view all_heading = {};        // the heading written before it there when it is present; empty: none
  std::string_view schema = {};             // the built-in schema text of the section on its own; empty: none
  const Capability* capability = nullptr;   // its capability module; nullptr: none
  bool map = false;                         // the map's scan selects it
};

// Every row, in document order (the row of id i is element i).
std::span<const SectionRow> SectionRows();
// The row of `id`.
const SectionRow& Row(SectionId id);
// The row whose key is `key`; nullptr for any other text.
const SectionRow* FindSection(std::string_view key);

// The section of `id` in `report` (null when absent).
inline const SectionPtr& SlotOf(const Report& report, SectionId id) { return report.*(Row(id).slot); }

}  // namespace tovrik::profile
