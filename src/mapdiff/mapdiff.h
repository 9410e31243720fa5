// The comparison of two map documents, a base and a head, entity by entity through their content-derived ids.
//
//   TOVRIK_ASSIGN_OR_RETURN(mapdiff::Report r, mapdiff::Compare(base, head));
//   std::string json = mapdiff::ToJSON(r);          // compact JSON, as `map compare --json` writes it
//   TOVRIK_RETURN_IF_ERROR(mapdiff::WriteMarkdown(out, r));
//
// Differences of entities that the map's own rules support are `changes` (some of them material); differences of
// entities that only attached analyzer reports support are `provider_changes` (never material); coverage and
// ledger differences are reported beside them. A removal is confirmed only when the head map declares complete
// coverage of the question that covers the removed entity's kind or type; otherwise it is indeterminate.
//
// Every list of a report is sorted by a total key, so the result depends only on the two documents. All functions
// are pure and may run on several threads at once.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "base/vocabulary.h"
#include "mapdoc/mapdoc.h"

namespace tovrik::json {
class Writer;
}

namespace tovrik::mapdiff {

// The report's vocabularies, each spelled once in the table beside it (base/vocabulary.h).
using base::Spell;
using base::WriteJson;

// What became of a node, an edge or a ledger entry from the base map to the head map.
enum class ChangeStatus : uint8_t { kAdded, kRemoved, kChanged };
inline constexpr std::string_view kChangeStatuses[] = {"added", "removed", "changed"};
constexpr std::span<const std::string_view> WordsOf(ChangeStatus) { return kChangeStatuses; }

// The outcome of a comparison: material changes, else indeterminate removals, else none.
enum class ComparisonStatus : uint8_t { kChanged, kIndeterminate, kUnchanged };
inline constexpr std::string_view kComparisonStatuses[] = {"changed", "indeterminate", "unchanged"};
constexpr std::span<const std::string_view> WordsOf(ComparisonStatus) { return kComparisonStatuses; }

// Whether the two maps describe the same snapshot.
enum class SourceComparison : uint8_t { kSame, kDifferent, kUnknown };
inline constexpr std::string_view kSourceComparisons[] = {"same", "different", "unknown"};
constexpr std::span<const std::string_view> WordsOf(SourceComparison) { return kSourceComparisons; }

// What became of the observations only outside analyzers made.
enum class ProviderStatus : uint8_t { kSame, kChanged, kIndeterminate };
inline constexpr std::string_view kProviderStatuses[] = {"same", "changed", "indeterminate"};
constexpr std::span<const std::string_view> WordsOf(ProviderStatus) { return kProviderStatuses; }

struct Counts {
  int64_t added = 0;
  int64_t removed = 0;
  int64_t changed = 0;
  int64_t unchanged = 0;  // ids in both maps, all compared fields equal, provider-only in neither
  int64_t material = 0;   // material changes whose certainty is not "indeterminate"
  int64_t indeterminate_removal = 0;
  bool operator==(const Counts&) const = default;
};

// One node or edge difference.
struct Change {
  std::string entity;  // "node" or "edge"
  std::string id;
  std::string kind;   // the node's kind or the edge's type (head map first); omitted when empty
  std::string label;  // omitted when empty
  ChangeStatus status = ChangeStatus::kChanged;
  std::optional<std::vector<std::string>> fields;  // null for "added" and "removed"
  bool material = false;
  std::string certainty;  // "observed", "confirmed" or "indeterminate"
  std::string reason;     // set on every indeterminate removal; omitted when empty
  bool operator==(const Change&) const = default;
};

// One side of a question coverage difference.
struct CoverageView {
  bool present = false;
  std::optional<mapdoc::CoverageStatus> status;     // set when present
  std::optional<std::vector<std::string>> reasons;  // null when not present
  bool operator==(const CoverageView&) const = default;
};

struct CoverageChange {
  std::string question;
  std::string scope;
  CoverageView base;
  CoverageView head;
  bool operator==(const CoverageChange&) const = default;
};

// One coverage ledger difference, per tool, report kind and scope.
struct LedgerChange {
  std::string tool;
  std::string report_kind;
  std::string scope;
  ChangeStatus status = ChangeStatus::kChanged;
  std::vector<std::string> fields;  // [] for "added" and "removed"
  bool operator==(const LedgerChange&) const = default;
};

// The map comparison document.
struct Report {
  std::string schema_version;  // "1.0.0"
  std::string kind;            // "map_comparison"
  ComparisonStatus status = ComparisonStatus::kUnchanged;
  SourceComparison source_binding = SourceComparison::kUnknown;
  std::string observer_compatibility;  // "same" or "different"
  mapdoc::Source base;
  mapdoc::Source head;
  Counts counts;
  std::vector<Change> changes;
  ProviderStatus provider_status = ProviderStatus::kSame;
  std::vector<Change> provider_changes;
  std::vector<CoverageChange> coverage_changes;
  std::string coverage_ledger_status;  // "same" or "changed"
  std::vector<LedgerChange> coverage_ledger_changes;
  std::vector<std::string> caveats;  // fixed sentences, sorted and unique; never empty
  bool operator==(const Report&) const = default;
};

// Compares normalised copies of the two maps. The errors are their normalisation failures, "base map: %w" and
// "head map: %w" (the cause kept, so it still tests as mapdoc::kErrInvalidMapDocument), and the context's error
// once `ctx` is cancelled: it is looked at after each normalisation, before every node and edge compared and
// before every change labelled.
base::Result<Report> Compare(const base::Context& ctx, const mapdoc::Document& base, const mapdoc::Document& head);

// Whether the comparison `r` of `base` and `head` is uncertain, whatever its observed status: either map's own
// source binding ("source_binding" at ".") is not complete, a removal is indeterminate, the two sources cannot be
// told the same or different, a directory map carries no digest, the observers' rules differ, or coverage
// decreased (CoverageDecreased).
bool Uncertain(const mapdoc::Document& base, const mapdoc::Document& head, const Report& r);

// Whether a question covered in the base map is missing from the head map or covered there at a lower rank
// (complete > partial > unknown).
bool CoverageDecreased(const Report& r);

void WriteJson(json::Writer& w, const Counts& v);
void WriteJson(json::Writer& w, const Change& v);
void WriteJson(json::Writer& w, const CoverageView& v);
void WriteJson(json::Writer& w, const CoverageChange& v);
void WriteJson(json::Writer& w, const LedgerChange& v);
void WriteJson(json::Writer& w, const Report& v);
// The compact JSON text of a report (no final newline).
std::string ToJSON(const Report& r);

// The Markdown architecture diff for review comments: result, binding, counts, material changes by section,
// indeterminate removals, provider coverage and caveats. Repository text in labels, kinds and reasons has its
// control characters replaced and its backticks neutralised, so it cannot forge lines or leave its code span.
// The first failed write ends the output and is returned.
base::Error WriteMarkdown(std::ostream& out, const Report& r);

// The plain-text summary of `map compare`: status lines, counts, caveats and one line per change.
base::Error writeMapComparison(std::ostream& out, const Report& r);

}  // namespace tovrik::mapdiff
