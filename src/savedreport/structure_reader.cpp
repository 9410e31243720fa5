// Reads the structure section back.
#include "savedreport/internal.h"
#include "structure/section.h"

namespace tovrik::savedreport::internal {

void Fields(Rec<structure::FunctionEvidence>& r) {
  using T = structure::FunctionEvidence;
  r.Req("path", &T::path);
  r.Req("language", &T::language);
  r.Req("source_sha256", &T::source_sha256);
  r.Embed(&T::entry);
}

void Fields(Rec<structure::FunctionReport>& r) {
  using T = structure::FunctionReport;
  r.Req("provider", &T::provider);
  r.Req("rule", &T::rule);
  r.Req("rule_version", &T::rule_version);
  r.Req("scope", &T::scope);
  r.Req("status", &T::status);
  r.Req("parent_status", &T::parent_status);
  r.Req("metric_scope", &T::metric_scope);
  r.Req("metric_groups", &T::metric_groups);
  r.Req("order", &T::order);
  r.Req("limit", &T::limit);
  r.Req("per_file_limit", &T::per_file_limit);
  r.Req("name_max_bytes", &T::name_max_bytes);
  r.Req("analyzed_files", &T::analyzed_files);
  r.Req("partial_files", &T::partial_files);
  r.Req("omissions", &T::omissions);
  r.Req("total_spaces", &T::total_spaces);
  r.Req("omitted_spaces", &T::omitted_spaces);
  r.Req("per_file_omitted_spaces", &T::per_file_omitted_spaces);
  r.Req("report_omitted_spaces", &T::report_omitted_spaces);
  r.Req("invalid_span_spaces", &T::invalid_span_spaces);
  r.Req("entries", &T::entries);
}

void Fields(Rec<structure::StructureReport>& r) {
  using T = structure::StructureReport;
  r.Opt("hotspots", &T::hotspots);
  r.Opt("functions", &T::functions);
  r.Req("supported_languages", &T::supported_languages);
  r.Req("observation_files", &T::observation_files);
  r.Req("engine", &T::engine);
  r.Req("engine_version", &T::engine_version);
  r.Req("status", &T::status);
  r.Req("scope", &T::scope);
  r.Req("source", &T::source);
  r.Opt("tree", &T::tree);
  r.Req("max_file_bytes", &T::max_file_bytes);
  r.Req("analyzed_files", &T::analyzed_files);
  r.Req("partial_files", &T::partial_files);
  r.Req("parse_count", &T::parse_count);
  r.Req("omissions", &T::omissions);
  r.Req("observations", &T::observations);
  r.Opt("files", &T::files);
}

void Fields(Rec<structure::FunctionEntry>& r) {
  using T = structure::FunctionEntry;
  r.Req("index", &T::index);
  r.Opt("name", &T::name);
  r.Req("name_status", &T::name_status);
  r.Req("start_line", &T::start_line);
  r.Req("end_line", &T::end_line);
  r.Req("metrics", &T::metrics);
}

void Fields(Rec<structure::FunctionSpaces>& r) {
  using T = structure::FunctionSpaces;
  r.Req("provider", &T::provider);
  r.Req("rule", &T::rule);
  r.Req("rule_version", &T::rule_version);
  r.Req("scope", &T::scope);
  r.Req("status", &T::status);
  r.Req("syntax_errors", &T::syntax_errors);
  r.Req("metric_scope", &T::metric_scope);
  r.Req("order", &T::order);
  r.Req("limit", &T::limit);
  r.Req("name_max_bytes", &T::name_max_bytes);
  r.Req("total_spaces", &T::total_spaces);
  r.Req("omitted_spaces", &T::omitted_spaces);
  r.Req("invalid_span_spaces", &T::invalid_span_spaces);
  r.Req("entries", &T::entries);
}

void Fields(Rec<structure::HotspotEntry>& r) {
  using T = structure::HotspotEntry;
  r.Req("index", &T::index);
  r.Opt("name", &T::name);
  r.Req("name_status", &T::name_status);
  r.Req("start_line", &T::start_line);
  r.Req("end_line", &T::end_line);
  r.Req("value", &T::value);
}

void Fields(Rec<structure::HotspotMetric>& r) {
  using T = structure::HotspotMetric;
  r.Req("metric", &T::metric);
  r.Req("count", &T::count);
  r.Req("min", &T::min);
  r.Req("max", &T::max);
  r.Req("histogram", &T::histogram);
  r.Req("top", &T::top);
}

void Fields(Rec<structure::FileHotspots>& r) {
  using T = structure::FileHotspots;
  r.Req("provider", &T::provider);
  r.Req("rule", &T::rule);
  r.Req("rule_version", &T::rule_version);
  r.Req("syntax_errors", &T::syntax_errors);
  r.Req("total_spaces", &T::total_spaces);
  r.Req("invalid_span_spaces", &T::invalid_span_spaces);
  r.Req("metrics", &T::metrics);
}

void Fields(Rec<structure::Provenance>& r) {
  using T = structure::Provenance;
  r.Req("qelt", &T::qelt);
  r.Req("tree_sitter", &T::tree_sitter);
  r.Req("grammar", &T::grammar);
}

void Fields(Rec<structure::FileRecord>& r) {
  using T = structure::FileRecord;
  r.Req("path", &T::path);
  r.Opt("hotspots", &T::hotspots);
  r.Opt("functions", &T::functions);
  r.Opt("source_sha256", &T::source_sha256);
  r.Req("language", &T::language);
  r.Req("status", &T::status);
  r.Opt("reason", &T::reason);
  r.Req("source_bytes", &T::source_bytes);
  r.Req("parse_count", &T::parse_count);
  r.Req("syntax_errors", &T::syntax_errors);
  r.Opt("observations", &T::observations);
  r.Opt("metrics", &T::metrics);
  r.Opt("provenance", &T::provenance);
}

void Fields(Rec<structure::HotspotEvidence>& r) {
  using T = structure::HotspotEvidence;
  r.Opt("path", &T::path);
  r.Req("path_status", &T::path_status);
  r.Req("path_sha256", &T::path_sha256);
  r.Req("source_sha256", &T::source_sha256);
  r.Embed(&T::entry);
}

void Fields(Rec<structure::HotspotDistribution>& r) {
  using T = structure::HotspotDistribution;
  r.Req("metric", &T::metric);
  r.Req("definition", &T::definition);
  r.Req("unit", &T::unit);
  r.Req("metric_scope", &T::metric_scope);
  r.Req("count", &T::count);
  r.Req("min", &T::min);
  r.Req("max", &T::max);
  r.Req("histogram", &T::histogram);
  r.Req("top", &T::top);
}

void Fields(Rec<structure::HotspotGroup>& r) {
  using T = structure::HotspotGroup;
  r.Req("language", &T::language);
  r.Req("grammar", &T::grammar);
  r.Req("syntax_cohort", &T::syntax_cohort);
  r.Req("analyzed_files", &T::analyzed_files);
  r.Req("total_spaces", &T::total_spaces);
  r.Req("invalid_span_spaces", &T::invalid_span_spaces);
  r.Req("metrics", &T::metrics);
}

void Fields(Rec<structure::HotspotReport>& r) {
  using T = structure::HotspotReport;
  r.Req("provider", &T::provider);
  r.Req("rule", &T::rule);
  r.Req("rule_version", &T::rule_version);
  r.Req("scope", &T::scope);
  r.Req("status", &T::status);
  r.Req("file_coverage_status", &T::file_coverage_status);
  r.Req("population", &T::population);
  r.Req("histogram_rule", &T::histogram_rule);
  r.Req("order", &T::order);
  r.Req("limit", &T::limit);
  r.Req("path_max_bytes", &T::path_max_bytes);
  r.Req("name_max_bytes", &T::name_max_bytes);
  r.Req("analyzed_files", &T::analyzed_files);
  r.Req("recovered_files", &T::recovered_files);
  r.Req("total_spaces", &T::total_spaces);
  r.Req("invalid_span_spaces", &T::invalid_span_spaces);
  r.Req("omissions", &T::omissions);
  r.Req("groups", &T::groups);
}

void Fields(Rec<structure::Capability>& r) {
  using T = structure::Capability;
  r.Req("language", &T::language);
  r.Req("grammar", &T::grammar);
  r.Req("observations", &T::observations);
  r.Req("metric_groups", &T::metric_groups);
}

bool ReadStructure(In& in, const json::Value& v, profile::SectionPtr* out) {
  return ReadSectionAs<structure::StructureReport>(in, v, out);
}

}  // namespace tovrik::savedreport::internal
