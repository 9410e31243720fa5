// The run-wide hotspot aggregate: files grouped by language and syntax cohort, their two distributions merged
// bucket by bucket, and per distribution the ten highest-valued spaces across all files as evidence. Owned by
// the scan's merging task; not safe for concurrent use. Everything is bounded: at most 20 languages times two
// cohorts, two distributions each, 65 buckets and ten evidence entries per distribution.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "profile/section.h"
#include "structure/records.h"

namespace tovrik::structure {

// The words of an evidence row's `path_status`: its path is shown or withheld (then only its digest is).
inline constexpr std::string_view kPathPresent = "present";
inline constexpr std::string_view kPathOmitted = "omitted";

struct HotspotEvidence {
  std::string path;         // empty when withheld
  std::string path_status;  // kPathPresent or kPathOmitted
  std::string path_sha256;
  std::string source_sha256;
  HotspotEntry entry;
  std::string sort_path;  // unwritten: the real path, for ordering
};

struct HotspotDistribution {
  std::string metric, definition, unit, metric_scope;
  uint64_t count = 0;
  std::optional<uint64_t> min, max;
  std::vector<uint64_t> histogram = std::vector<uint64_t>(kHistogramBuckets, 0);
  std::vector<HotspotEvidence> top;
};

struct HotspotGroup {
  std::string language, grammar, syntax_cohort;
  uint64_t analyzed_files = 0;
  uint64_t total_spaces = 0;
  uint64_t invalid_span_spaces = 0;
  std::vector<HotspotDistribution> metrics;
};

struct HotspotReport {
  std::string provider = kEngineIdentity;
  std::string rule = "function-population";
  std::string rule_version = "1.0.0";
  std::string scope = "selected-source-files";
  std::string status{profile::Spell(profile::Status::kComplete)};
  std::string file_coverage_status = "complete";
  std::string population = "all_valid_span_function_spaces_before_retention";
  std::string histogram_rule = "bucket_0_is_zero;bucket_i_is_[2^(i-1),2^i-1]_for_i_1_to_64";
  std::string order = "value_desc_then_path_then_provider_index";
  int64_t limit = 10;
  int64_t path_max_bytes = 1024;
  int64_t name_max_bytes = 256;
  uint64_t analyzed_files = 0;
  uint64_t recovered_files = 0;
  uint64_t total_spaces = 0;
  uint64_t invalid_span_spaces = 0;
  std::map<std::string, int64_t> omissions;
  std::vector<HotspotGroup> groups;

  // Folds one client-validated file in (a file without hotspots is ignored).
  base::Error Add(const FileRecord& file);
  // Closes the aggregate with the structure section's final status and omission counts.
  void Finish(const std::string& section_status, const std::map<std::string, int64_t>& section_omissions);
};

HotspotReport NewHotspotReport();
// Evidence order: higher value first, then path bytewise, then index.
bool CompareHotspot(const HotspotEvidence& a, const HotspotEvidence& b);

// ---- the members of each record, in the order they are written ----

void Fields(json::RecordOf<HotspotEvidence> auto& r) {
  using T = HotspotEvidence;
  r.Opt("path", &T::path).Req("path_status", &T::path_status).Req("path_sha256", &T::path_sha256);
  r.Req("source_sha256", &T::source_sha256).Embed(&T::entry);
}

void Fields(json::RecordOf<HotspotDistribution> auto& r) {
  using T = HotspotDistribution;
  r.Req("metric", &T::metric).Req("definition", &T::definition).Req("unit", &T::unit);
  r.Req("metric_scope", &T::metric_scope).Req("count", &T::count).Req("min", &T::min).Req("max", &T::max);
  r.Req("histogram", &T::histogram).Req("top", &T::top);
}

void Fields(json::RecordOf<HotspotGroup> auto& r) {
  using T = HotspotGroup;
  r.Req("language", &T::language).Req("grammar", &T::grammar).Req("syntax_cohort", &T::syntax_cohort);
  r.Req("analyzed_files", &T::analyzed_files).Req("total_spaces", &T::total_spaces);
  r.Req("invalid_span_spaces", &T::invalid_span_spaces).Req("metrics", &T::metrics);
}

void Fields(json::RecordOf<HotspotReport> auto& r) {
  using T = HotspotReport;
  r.Req("provider", &T::provider).Req("rule", &T::rule).Req("rule_version", &T::rule_version);
  r.Req("scope", &T::scope).Req("status", &T::status).Req("file_coverage_status", &T::file_coverage_status);
  r.Req("population", &T::population).Req("histogram_rule", &T::histogram_rule).Req("order", &T::order);
  r.Req("limit", &T::limit).Req("path_max_bytes", &T::path_max_bytes).Req("name_max_bytes", &T::name_max_bytes);
  r.Req("analyzed_files", &T::analyzed_files).Req("recovered_files", &T::recovered_files);
  r.Req("total_spaces", &T::total_spaces).Req("invalid_span_spaces", &T::invalid_span_spaces);
  r.Req("omissions", &T::omissions).Req("groups", &T::groups);
}

}  // namespace tovrik::structure
