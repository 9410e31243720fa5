// The per-file records of structural analysis: what one worker call yields once its reply has passed every
// check (`FileRecord`), with the validated function spaces and hotspot populations it may carry. JSON keys are
// written in the order of the fields below.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.h"
#include "json/value.h"

namespace tovrik::structure {

inline constexpr const char* kEngineIdentity = "tarnline@2.2.0";
inline constexpr const char* kTreeSitterVersion = "0.26.12";

// The words of an entry's `name_status`: its name is given, withheld by the name limit, or was never known.
inline constexpr std::string_view kNamePresent = "present";
inline constexpr std::string_view kNameOmitted = "omitted";
inline constexpr std::string_view kNameUnavailable = "unavailable";

struct FunctionEntry {
  uint64_t index = 0;
  std::optional<std::string> name;
  std::string name_status;  // kNamePresent, kNameOmitted or kNameUnavailable
  uint64_t start_line = 0;
  uint64_t end_line = 0;
  json::Value metrics;  // canonical: members sorted at every level
};

struct FunctionSpaces {
  std::string provider, rule, rule_version, scope, status;
  bool syntax_errors = false;
  std::string metric_scope, order;
  int64_t limit = 0;
  int64_t name_max_bytes = 0;
  uint64_t total_spaces = 0;
  uint64_t omitted_spaces = 0;
  uint64_t invalid_span_spaces = 0;
  std::vector<FunctionEntry> entries;
};

struct HotspotEntry {
  uint64_t index = 0;
  std::optional<std::string> name;
  std::string name_status;
  uint64_t start_line = 0;
  uint64_t end_line = 0;
  uint64_t value = 0;
};

inline constexpr size_t kHistogramBuckets = 65;

struct HotspotMetric {
  std::string metric;
  uint64_t count = 0;
  std::optional<uint64_t> min;
  std::optional<uint64_t> max;
  std::vector<uint64_t> histogram;
  std::vector<HotspotEntry> top;
};

struct FileHotspots {
  std::string provider, rule, rule_version;
  bool syntax_errors = false;
  uint64_t total_spaces = 0;
  uint64_t invalid_span_spaces = 0;
  std::vector<HotspotMetric> metrics;
};

struct Provenance {
  std::string qelt;
  std::string tree_sitter;
  std::string grammar;
};

struct FileRecord {
  std::string path;
  std::optional<FileHotspots> hotspots;
  std::optional<FunctionSpaces> functions;
  std::string source_sha256;
  std::string language;
  std::string status;  // "skipped", "complete" or "partial"
  std::string reason;
  int64_t source_bytes = 0;
  int64_t parse_count = 0;
  bool syntax_errors = false;
  std::map<std::string, uint64_t> observations;
  std::optional<json::Value> metrics;
  std::optional<Provenance> provenance;
};

// The bucket of a value: its bit length (0 for 0).
int BucketOf(uint64_t v);

// ---- the members of each record, in the order they are written ----

void Fields(json::RecordOf<FunctionEntry> auto& r) {
  using T = FunctionEntry;
  r.Req("index", &T::index).Opt("name", &T::name).Req("name_status", &T::name_status);
  r.Req("start_line", &T::start_line).Req("end_line", &T::end_line).Req("metrics", &T::metrics);
}

void Fields(json::RecordOf<FunctionSpaces> auto& r) {
  using T = FunctionSpaces;
  r.Req("provider", &T::provider).Req("rule", &T::rule).Req("rule_version", &T::rule_version);
  r.Req("scope", &T::scope).Req("status", &T::status).Req("syntax_errors", &T::syntax_errors);
  r.Req("metric_scope", &T::metric_scope).Req("order", &T::order).Req("limit", &T::limit);
  r.Req("name_max_bytes", &T::name_max_bytes).Req("total_spaces", &T::total_spaces);
  r.Req("omitted_spaces", &T::omitted_spaces).Req("invalid_span_spaces", &T::invalid_span_spaces);
  r.Req("entries", &T::entries);
}

void Fields(json::RecordOf<HotspotEntry> auto& r) {
  using T = HotspotEntry;
  r.Req("index", &T::index).Opt("name", &T::name).Req("name_status", &T::name_status);
  r.Req("start_line", &T::start_line).Req("end_line", &T::end_line).Req("value", &T::value);
}

void Fields(json::RecordOf<HotspotMetric> auto& r) {
  using T = HotspotMetric;
  r.Req("metric", &T::metric).Req("count", &T::count).Req("min", &T::min).Req("max", &T::max);
  r.Req("histogram", &T::histogram).Req("top", &T::top);
}

void Fields(json::RecordOf<FileHotspots> auto& r) {
  using T = FileHotspots;
  r.Req("provider", &T::provider).Req("rule", &T::rule).Req("rule_version", &T::rule_version);
  r.Req("syntax_errors", &T::syntax_errors).Req("total_spaces", &T::total_spaces);
  r.Req("invalid_span_spaces", &T::invalid_span_spaces).Req("metrics", &T::metrics);
}

void Fields(json::RecordOf<Provenance> auto& r) {
  r.Req("qelt", &Provenance::qelt).Req("tree_sitter", &Provenance::tree_sitter).Req("grammar", &Provenance::grammar);
}

void Fields(json::RecordOf<FileRecord> auto& r) {
  using T = FileRecord;
  r.Req("path", &T::path).Opt("hotspots", &T::hotspots).Opt("functions", &T::functions);
  r.Opt("source_sha256", &T::source_sha256).Req("language", &T::language).Req("status", &T::status);
  r.Opt("reason", &T::reason).Req("source_bytes", &T::source_bytes).Req("parse_count", &T::parse_count);
  r.Req("syntax_errors", &T::syntax_errors).Opt("observations", &T::observations).Opt("metrics", &T::metrics);
  r.Opt("provenance", &T::provenance);
}

}  // namespace tovrik::structure
