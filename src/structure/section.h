// The structure section of the profile and its accumulator: analysed and partial file counts, parse counts,
// observation totals, omissions by reason, optional per-file records, the run-wide hotspot aggregate and the
// function population. The scan's workers call `countStructure` (scanner); the merging task folds every result
// in with `addStructure` and closes the section with `finishStructure`.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "profile/report.h"
#include "profile/section.h"
#include "scanner/collectors.h"
#include "structure/capabilities.h"
#include "structure/hotspot_report.h"
#include "structure/records.h"

namespace tovrik::structure {

inline constexpr size_t kFunctionReportLimit = 1024;

struct FunctionEvidence {
  std::string path;
  std::string language;
  std::string source_sha256;
  FunctionEntry entry;
};

struct FunctionReport {
  std::string provider = kEngineIdentity;
  std::string rule = "space-kind-function";
  std::string rule_version = "1.0.0";
  std::string scope = "selected-source-files";
  std::string status{profile::Spell(profile::Status::kComplete)};
  std::string parent_status = "complete";
  std::string metric_scope = "includes_nested_spaces";
  std::vector<std::string> metric_groups = FunctionMetricGroups();
  std::string order = "path_then_provider_preorder";
  int64_t limit = 1024;
  int64_t per_file_limit = 128;
  int64_t name_max_bytes = 256;
  int64_t analyzed_files = 0;
  int64_t partial_files = 0;
  std::map<std::string, int64_t> omissions;
  uint64_t total_spaces = 0;
  uint64_t omitted_spaces = 0;
  uint64_t per_file_omitted_spaces = 0;
  uint64_t report_omitted_spaces = 0;
  uint64_t invalid_span_spaces = 0;
  std::vector<FunctionEvidence> entries;
};

struct StructureReport : profile::Section {
  std::optional<HotspotReport> hotspots;
  std::optional<FunctionReport> functions;
  std::vector<Capability> supported_languages = Capabilities();
  std::map<std::string, int64_t> observation_files;
  std::string engine = "tarnline";
  std::string engine_version = "2.2.0";
  std::string status{profile::Spell(profile::Status::kComplete)};
  std::string scope = "source";
  std::string source = "directory";
  std::string tree;
  int64_t max_file_bytes = 0;
  int64_t analyzed_files = 0;
  int64_t partial_files = 0;
  int64_t parse_count = 0;
  std::map<std::string, int64_t> omissions;
  std::map<std::string, uint64_t> observations;
  std::optional<std::vector<FileRecord>> files;

  void WriteJson(json::Writer& w) const override;
  int SchemaMinor() const override;
};

// Function evidence order: path bytewise, then index.
bool CompareFunction(const FunctionEvidence& a, const FunctionEvidence& b);

// The collector the scan makes when a structural worker client is configured (nullptr without one).
base::Result<std::unique_ptr<scanner::Accumulator>> NewCollector(const scanner::CollectorSetup& setup);

// The accumulator's steps, for tests.
std::shared_ptr<StructureReport> newStructureReport(const scanner::CollectorSetup& setup);
base::Error addStructure(StructureReport& report, const scanner::result& r);
base::Error addFunctions(FunctionReport& report, const FileRecord& record);
void finishStructure(StructureReport& report);

// ---- the members of each record, in the order they are written ----

void Fields(json::RecordOf<FunctionEvidence> auto& r) {
  using T = FunctionEvidence;
  r.Req("path", &T::path).Req("language", &T::language).Req("source_sha256", &T::source_sha256);
  r.Embed(&T::entry);
}

void Fields(json::RecordOf<FunctionReport> auto& r) {
  using T = FunctionReport;
  r.Req("provider", &T::provider).Req("rule", &T::rule).Req("rule_version", &T::rule_version);
  r.Req("scope", &T::scope).Req("status", &T::status).Req("parent_status", &T::parent_status);
  r.Req("metric_scope", &T::metric_scope).Req("metric_groups", &T::metric_groups).Req("order", &T::order);
  r.Req("limit", &T::limit).Req("per_file_limit", &T::per_file_limit).Req("name_max_bytes", &T::name_max_bytes);
  r.Req("analyzed_files", &T::analyzed_files).Req("partial_files", &T::partial_files);
  r.Req("omissions", &T::omissions).Req("total_spaces", &T::total_spaces);
  r.Req("omitted_spaces", &T::omitted_spaces).Req("per_file_omitted_spaces", &T::per_file_omitted_spaces);
  r.Req("report_omitted_spaces", &T::report_omitted_spaces);
  r.Req("invalid_span_spaces", &T::invalid_span_spaces).Req("entries", &T::entries);
}

void Fields(json::RecordOf<StructureReport> auto& r) {
  using T = StructureReport;
  r.Opt("hotspots", &T::hotspots).Opt("functions", &T::functions);
  r.Req("supported_languages", &T::supported_languages).Req("observation_files", &T::observation_files);
  r.Req("engine", &T::engine).Req("engine_version", &T::engine_version).Req("status", &T::status);
  r.Req("scope", &T::scope).Req("source", &T::source).Opt("tree", &T::tree);
  r.Req("max_file_bytes", &T::max_file_bytes).Req("analyzed_files", &T::analyzed_files);
  r.Req("partial_files", &T::partial_files).Req("parse_count", &T::parse_count).Req("omissions", &T::omissions);
  r.Req("observations", &T::observations).Opt("files", &T::files);
}

}  // namespace tovrik::structure
