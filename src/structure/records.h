// The per-file records of structural analysis: what one worker call yields once its reply has passed every
// check (`FileRecord`), with the validated function spaces and hotspot populations it may carry. JSON keys are
// written in the order of the fields below.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json/value.h"

namespace tovrik::json {
class Writer;
}

namespace tovrik::structure {

inline constexpr const char* kEngineIdentity = "tarnline@2.2.0";
inline constexpr const char* kTreeSitterVersion = "0.26.12";

struct FunctionEntry {
  uint64_t index = 0;
  std::optional<std::string> name;
  std::string name_status;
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

void WriteJson(json::Writer& w, const FunctionEntry& e);
void WriteJson(json::Writer& w, const FunctionSpaces& f);
void WriteJson(json::Writer& w, const HotspotEntry& e);
void WriteJson(json::Writer& w, const HotspotMetric& m);
void WriteJson(json::Writer& w, const FileHotspots& h);
void WriteJson(json::Writer& w, const Provenance& p);
void WriteJson(json::Writer& w, const FileRecord& r);

}  // namespace tovrik::structure
