// The comparison of two saved profile reports.
//
// `Compare` turns a base and a head `savedreport::Snapshot` into the report comparison document: one `Module` per
// kind of observation (languages, projects, declarations, ...), each holding the differences of the two reports'
// module records (policy and coverage metadata, then the entities matched by identity). The document states what
// differs between two reports and how far a difference can be trusted; it never claims that a repository changed.
//
// Every field value is reduced to a `Value`: the SHA-256 and length of its canonical JSON text (members sorted by
// key, array elements sorted by their own canonical text, numbers as their literal text) and that text itself when
// it is at most kFieldValueBytes long. The document is bounded: kChanges kept changes and kChangeBytes of change
// text across all modules (shared first, then split max-min fairly when anything was left out), and kOutputBytes
// for the whole compact text, reached by dropping value data and then halving the module with most changes.
// What was left out is counted (`omitted_changes`) and the document is then "partial".
//
// Nothing is kept between calls; distinct calls may run at once.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "base/vocabulary.h"
#include "comparison/modules.h"
#include "json/value.h"
#include "profile/section.h"
#include "savedreport/savedreport.h"

namespace tovrik::json {
class Writer;
}

namespace tovrik::reportdiff {

inline constexpr std::string_view kSchemaVersion = "1.0.0";
inline constexpr std::string_view kKind = "tovrik-report-comparison";
inline constexpr std::string_view kSourcePairing =
    "caller-selected; repository identity and report authenticity are not verified";

inline constexpr int64_t kChanges = 4096;
inline constexpr int64_t kFieldValueBytes = 2048;
inline constexpr int64_t kOutputBytes = 8388608;
inline constexpr int64_t kChangeBytes = 7340032;
inline constexpr int64_t kEvidencePaths = 16;
inline constexpr int64_t kEvidencePathBytes = 1024;

// The document's vocabularies, each spelled once in the table beside it (base/vocabulary.h).
using base::Spell;
using base::WriteJson;

// What became of one entity from the base report to the head report. An absence from a report whose population is
// not enumerated completely proves nothing, so it is unavailable rather than a removal or an addition.
enum class ChangeStatus : uint8_t { kAdded, kRemoved, kChanged, kUnavailable };
inline constexpr std::string_view kChangeStatuses[] = {"added", "removed", "changed", "unavailable"};
constexpr std::span<const std::string_view> WordsOf(ChangeStatus) { return kChangeStatuses; }

// The outcome of one module: entity changes, else unprovable absences only, else none; unavailable and
// incomparable modules are not compared entity by entity at all.
enum class ModuleStatus : uint8_t { kUnchanged, kChanged, kUnavailable, kIncomparable };
inline constexpr std::string_view kModuleStatuses[] = {"unchanged", "changed", "unavailable", "incomparable"};
constexpr std::span<const std::string_view> WordsOf(ModuleStatus) { return kModuleStatuses; }

// How far a module's differences can be trusted: as comparable observations, only as observed report content,
// or not at all (a side is missing or skipped; the policies differ or an identity is unusable).
enum class Compatibility : uint8_t { kCompatible, kObservedOnly, kUnavailable, kIncomparable };
inline constexpr std::string_view kCompatibilities[] = {"compatible", "observed_only", "unavailable", "incomparable"};
constexpr std::span<const std::string_view> WordsOf(Compatibility) { return kCompatibilities; }

// Whether the document lists every change it found (partial once a bound left one out).
using profile::DocumentStatus;
using profile::kDocumentStatuses;

// A module's side status where that report has no such module.
inline constexpr std::string_view kAbsentModule = "unavailable";

// The canonical form of one field value.
struct Value {
  std::string sha256;               // of the canonical text
  int64_t bytes = 0;                // length of the canonical text
  std::optional<json::Value> data;  // the canonical text as a value, when kept
  bool omitted = false;             // true when data is not kept
};

struct FieldChange {
  std::string field;
  std::optional<Value> base;  // left out when the base has no such field
  std::optional<Value> head;
};

struct Change {
  std::string id;
  ChangeStatus status = ChangeStatus::kChanged;
  std::string basis;
  std::string reason;  // left out when empty
  std::vector<std::string> base_evidence;
  std::vector<std::string> head_evidence;
  int64_t base_evidence_omitted = 0;
  int64_t head_evidence_omitted = 0;
  std::vector<FieldChange> fields;

  // Unserialised: the change's compact JSON length as it stands, and once its values lose their data.
  int64_t encoded_bytes = 0;
  int64_t stripped_bytes = 0;
};

struct Counts {
  int64_t added = 0;
  int64_t removed = 0;
  int64_t changed = 0;
  int64_t unchanged = 0;
  int64_t unavailable = 0;
  int64_t omitted_changes = 0;
};

struct Module {
  std::string name;
  std::string scope;
  ModuleStatus status = ModuleStatus::kUnchanged;
  Compatibility compatibility = Compatibility::kCompatible;
  std::vector<std::string> reasons;
  // Each report's own section status word as it stands, or kAbsentModule for a report without the module; sections
  // add words of their own, so these stay text.
  std::string base_status;
  std::string head_status;
  std::vector<FieldChange> metadata;
  Counts counts;
  std::vector<Change> changes;
};

struct Identity {
  std::string role;  // "base" or "head"
  std::string report_sha256;
  int64_t report_bytes = 0;
  std::string schema_version;
  std::string declared_root;
};

struct Report {
  std::string schema_version{kSchemaVersion};
  std::string kind{kKind};
  DocumentStatus status = DocumentStatus::kComplete;
  std::string source_pairing{kSourcePairing};
  Identity base;
  Identity head;
  std::vector<Module> modules;
};

// Compares two snapshots the saved-report loader validated; anything else is savedreport::kErrInvalid. A
// document that stays above kOutputBytes with no change kept is savedreport::kErrLimits. The context is looked at
// between the modules built from each report and before every entity compared; once it is cancelled the outcome is
// its error.
base::Result<Report> Compare(const base::Context& ctx, const savedreport::Snapshot& base,
                             const savedreport::Snapshot& head);

// The document as compact JSON, without a final newline.
base::Result<std::string> ToJSON(const Report& r);

// Every module a comparison may list, in listing order: those every comparison lists, then those listed only when
// either report has them.
std::vector<std::string_view> ComparisonModules();

// The scope sentence of a module name ("Detailed comparison is not supported for this module." for any name
// without one of its own).
std::string_view comparisonScope(std::string_view module);

// The composite keys the change ids of a module hold, in the order they are tried (none for a name without any).
std::span<const comparison::TextKey> ComparisonTextKeys(std::string_view module);

void WriteJson(json::Writer& w, const Value& v);
void WriteJson(json::Writer& w, const FieldChange& c);
void WriteJson(json::Writer& w, const Change& c);
void WriteJson(json::Writer& w, const Counts& c);
void WriteJson(json::Writer& w, const Module& m);
void WriteJson(json::Writer& w, const Identity& i);
void WriteJson(json::Writer& w, const Report& r);

}  // namespace tovrik::reportdiff
