// The profile report: the aggregate document a scan returns, and the records it is made of.
//
// `Report` holds the base sections the scan engine fills itself (summary, languages, findings, warnings,
// summarised trees, metrics) and one slot per optional section whose type belongs to the subsystem that fills
// it; such a section implements `Section` (its JSON form and, where its content decides, its schema step).
// `MarshalReport` writes the document: two-space indentation, keys in the fixed order below, absent optional
// sections left out, lists never null, one final newline.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "codemetrics/metrics.h"
#include "json/record.h"

namespace tovrik::profile {

// The run's file counters.
struct Summary {
  int64_t scanned_files = 0;
  int64_t analyzed_files = 0;
  int64_t skipped_files = 0;
  int64_t language_bytes = 0;
  bool operator==(const Summary&) const = default;
};

// One language row.
struct Language {
  std::string name;
  int64_t bytes = 0;
  double percentage = 0;  // bytes * 100 / language_bytes
  int64_t file_count = 0;
  std::vector<std::string> files;  // only when file lists are asked for; left out of the JSON when empty
  std::string first_file;          // unserialised: the byte-wise smallest path counted
  bool files_listed = false;       // unserialised: a saved report's row carried a "files" member, even an empty one
};

inline constexpr std::string_view kKindEcosystem = "ecosystem";
inline constexpr std::string_view kKindFramework = "framework";
inline constexpr std::string_view kKindLayout = "layout";

// One detector finding.
struct Finding {
  std::string kind;  // "ecosystem", "framework" or "layout"
  std::string name;
  std::string root;  // a clean relative directory, "." by default
  std::vector<std::string> evidence;
  std::string detector;
};

// One run warning.
struct Warning {
  std::string path;
  std::string code;
  std::string message;
  bool operator==(const Warning&) const = default;
};

// Line-count totals and the code-metrics section are the line counter's records.
using Counts = codemetrics::Counts;
using MetricsReport = codemetrics::MetricsReport;

// A dependency, virtual-environment, cache or build-output directory counted instead of profiled.
struct SummarizedTree {
  std::string path;
  std::string kind;
  std::string ecosystem;
  std::string marker;
  std::string basis;
  int64_t entries = 0;
  int64_t bytes = 0;
  bool bounded = false;
  bool lower_bound = false;
  std::string reason;
  bool operator==(const SummarizedTree&) const = default;
};

// An optional report section owned by another subsystem.
class Section {
 public:
  virtual ~Section() = default;
  virtual void WriteJson(json::Writer& w) const = 0;
  // The schema minor version the section's content needs beyond its slot's own step (a structure section with
  // function metrics or hotspots); 0 when the slot's step is enough.
  virtual int SchemaMinor() const { return 0; }
};
using SectionPtr = std::shared_ptr<Section>;

// The section of type T in a slot, or nullptr when the slot is empty or holds another type.
template <typename T>
T* SectionAs(const SectionPtr& s) {
  return dynamic_cast<T*>(s.get());
}

struct Report {
  SectionPtr assessment;
  SectionPtr lockfiles;
  SectionPtr environments;
  SectionPtr explanation;
  SectionPtr availability;
  SectionPtr focus;
  SectionPtr focused_metrics;
  SectionPtr formats;
  SectionPtr declarations;
  SectionPtr registries;
  SectionPtr rules;
  SectionPtr package_evidence;
  SectionPtr discovery;
  SectionPtr graph;
  SectionPtr projects;
  SectionPtr structure;
  std::vector<SummarizedTree> summarized_trees;  // left out when empty
  std::string schema_version = "1.0.0";
  std::string root;
  Summary summary;
  std::vector<Language> languages;
  std::vector<Finding> ecosystems;
  std::vector<Finding> frameworks;
  std::vector<Finding> layouts;
  std::vector<Warning> warnings;
  std::optional<MetricsReport> metrics;

  // Unserialised: path -> detection strategy text, kept only when strategies are asked for.
  std::map<std::string, std::string> strategies;
};

// One optional section slot: its JSON key, its member and the schema minor version a report holding it needs.
struct SectionSlot {
  std::string_view key;
  SectionPtr Report::*slot;
  int step;
};
// Every optional slot, in document order: a view of the section registry (profile/sections.h).
std::span<const SectionSlot> SectionSlots();

// A report with "1.0.0", the root, zero counters and empty lists.
Report newReport(std::string root);

// The highest schema step among the sections present: "1.0.0" up to "1.10.0" ("1.9.0" is never produced).
std::string SchemaVersionFor(const Report& r);

// The document: indented JSON with a final newline. `workers` is the run's worker setting: it bounds the spare
// threads of the run's task group that encode the long record lists (json::Writer::EncodeOn; below 1, the group's
// size); the text is the same for any value. So the WriteJson of every record of a report must be safe to run for
// different records at the same time.
base::Result<std::string> MarshalReport(const Report& r, int workers = 0);

// ---- the members of each record, in the order they are written ----

void Fields(json::RecordOf<Summary> auto& r) {
  using S = Summary;
  r.Req("scanned_files", &S::scanned_files).Req("analyzed_files", &S::analyzed_files);
  r.Req("skipped_files", &S::skipped_files).Req("language_bytes", &S::language_bytes);
}

void Fields(json::RecordOf<Finding> auto& r) {
  using F = Finding;
  r.Req("kind", &F::kind).Req("name", &F::name).Req("root", &F::root).Req("evidence", &F::evidence);
  r.Req("detector", &F::detector);
}

void Fields(json::RecordOf<Warning> auto& r) {
  r.Req("path", &Warning::path).Req("code", &Warning::code).Req("message", &Warning::message);
}

void Fields(json::RecordOf<SummarizedTree> auto& r) {
  using T = SummarizedTree;
  r.Req("path", &T::path).Req("kind", &T::kind).Req("ecosystem", &T::ecosystem).Req("marker", &T::marker);
  r.Req("basis", &T::basis).Req("entries", &T::entries).Req("bytes", &T::bytes).Req("bounded", &T::bounded);
  r.Opt("lower_bound", &T::lower_bound).Opt("reason", &T::reason);
}

// Written by hand, as their readers are: a language row's reader records whether a saved row carried its
// (possibly empty) file list, and the report's optional sections are written from the section table.
void WriteJson(json::Writer& w, const Language& l);
void WriteJson(json::Writer& w, const Report& r);

}  // namespace tovrik::profile
