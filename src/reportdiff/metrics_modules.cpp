// The records of the metrics and of the structure section's hotspots. The metrics rows have no writer of their
// own (they are written inside the metrics record), so their values are the rows of the whole record as written,
// read back, matched by position to the typed rows the decisions and identities read.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/writer.h"
#include "profile/report.h"
#include "reportdiff/fields.h"
#include "reportdiff/module_data.h"
#include "reportdiff/section_modules.h"
#include "structure/hotspot_report.h"
#include "structure/section.h"

namespace tovrik::reportdiff {
namespace {

json::Value written(const profile::MetricsReport& m) {
  json::Writer w;
  json::WriteJson(w, m);
  return readBack(w);
}

// What "metrics" and "metrics_files" share: status, observed-only reason, completeness, policy and metadata.
ModuleData metricsBase(const profile::MetricsReport& m, const json::Value& rows) {
  ModuleData d = presentRecord(m.status);
  d.observed_only = true;
  d.AddReason("metrics_classifier_and_full_selection_provenance_unavailable");
  d.complete = d.status == "complete" && m.skipped.empty();
  d.policy = {{"engine", json::Value::String(m.engine)},
              {"engine_version", json::Value::String(m.engine_version)},
              {"source", json::Value::String(m.source)},
              {"scope", json::Value::String(m.scope)},
              {"max_file_bytes", json::Value::Int(m.max_file_bytes)}};
  d.metadata = {{"tree", json::Value::String(m.tree)}, {"skipped", member(rows, "skipped", json::Value::Array())}};
  return d;
}

// A distribution with its histogram as {bucket, count} objects and its group's population counts added.
json::Value hotspotValue(const structure::HotspotGroup& group, const structure::HotspotDistribution& dist) {
  json::Value out = encoded(dist);
  json::Value histogram = json::Value::Array();
  int64_t bucket = 0;
  for (uint64_t c : dist.histogram) {
    json::Value entry = json::Value::Object();
    entry.Set("bucket", json::Value::Int(bucket++));
    entry.Set("count", json::Value::Uint(c));
    histogram.Append(std::move(entry));
  }
  out.Set("histogram", std::move(histogram));
  out.Set("analyzed_files", json::Value::Uint(group.analyzed_files));
  out.Set("total_spaces", json::Value::Uint(group.total_spaces));
  out.Set("invalid_span_spaces", json::Value::Uint(group.invalid_span_spaces));
  return out;
}

}  // namespace

void addMetrics(ModuleData& d, const profile::MetricsReport& m, std::string_view prefix) {
  const json::Value rows = written(m);
  const std::string p(prefix);
  d.Add(p + "totals", at(rows, "totals"), {});
  const std::vector<json::Value>& languages = items(rows, "languages");
  for (size_t i = 0; i < m.languages.size(); ++i) {
    d.Add(p + "language:" + key({m.languages[i].language, m.languages[i].grammar}), languages[i], {});
  }
  const std::vector<json::Value>& directories = items(rows, "directories");
  for (size_t i = 0; i < m.directories.size(); ++i) {
    d.Add(p + "directory:" + m.directories[i].path, directories[i], {m.directories[i].path});
  }
  if (!m.files) return;
  const std::vector<json::Value>& files = items(rows, "files");
  for (size_t i = 0; i < m.files->size(); ++i) {
    d.Add(p + "file:" + (*m.files)[i].path, files[i], {(*m.files)[i].path});
  }
}

ModuleData MetricsModule(const profile::MetricsReport& m) {
  const json::Value rows = written(m);
  ModuleData d = metricsBase(m, rows);
  d.metadata.emplace("file_details_included", json::Value::Bool(m.files.has_value()));
  d.Add("totals", at(rows, "totals"), {});
  const json::Value population = json::Value::String(m.scope);
  const json::Value files = json::Value::Int(m.totals.files);
  const json::Value lines = json::Value::Int(m.totals.lines);
  const std::vector<json::Value>& languages = items(rows, "languages");
  for (size_t i = 0; i < m.languages.size(); ++i) {
    d.Add("language:" + key({m.languages[i].language, m.languages[i].grammar}),
          extended(languages[i],
                   {{"population", population}, {"denominator_files", files}, {"denominator_lines", lines}}),
          {});
  }
  const std::vector<json::Value>& directories = items(rows, "directories");
  for (size_t i = 0; i < m.directories.size(); ++i) {
    d.Add("directory:" + m.directories[i].path, directories[i], paths({m.directories[i].path}));
  }
  return d;
}

ModuleData MetricsFilesModule(const profile::MetricsReport& m) {
  if (!m.files) return ModuleData();
  const json::Value rows = written(m);
  ModuleData d = metricsBase(m, rows);
  const std::vector<json::Value>& files = items(rows, "files");
  for (size_t i = 0; i < m.files->size(); ++i) {
    d.Add((*m.files)[i].path, files[i], paths({(*m.files)[i].path}));
  }
  return d;
}

ModuleData HotspotsModule(const structure::StructureReport& s) {
  if (!s.hotspots) return ModuleData();
  const structure::HotspotReport& h = *s.hotspots;
  ModuleData d = presentRecord(h.status);
  d.observed_only = true;
  d.AddReason("rankings_describe_measured_populations_not_function_identity_or_quality");
  for (const auto& [name, value] : {std::pair<std::string_view, const std::string*>{"provider", &h.provider},
                                    {"rule", &h.rule},
                                    {"rule_version", &h.rule_version},
                                    {"scope", &h.scope},
                                    {"population", &h.population},
                                    {"histogram_rule", &h.histogram_rule},
                                    {"order", &h.order}}) {
    d.policy.emplace(name, json::Value::String(*value));
  }
  d.policy.emplace("limit", json::Value::Int(h.limit));
  d.policy.emplace("name_max_bytes", json::Value::Int(h.name_max_bytes));
  d.policy.emplace("path_max_bytes", json::Value::Int(h.path_max_bytes));
  d.policy.emplace("source", json::Value::String(s.source));
  d.policy.emplace("max_file_bytes", json::Value::Int(s.max_file_bytes));
  d.policy.emplace("supported_languages", encoded(s.supported_languages));
  d.metadata.emplace("tree", json::Value::String(s.tree));
  d.metadata.emplace("file_coverage_status", json::Value::String(h.file_coverage_status));
  d.metadata.emplace("analyzed_files", json::Value::Uint(h.analyzed_files));
  d.metadata.emplace("recovered_files", json::Value::Uint(h.recovered_files));
  d.metadata.emplace("total_spaces", json::Value::Uint(h.total_spaces));
  d.metadata.emplace("invalid_span_spaces", json::Value::Uint(h.invalid_span_spaces));
  d.metadata.emplace("omissions", encoded(h.omissions));
  for (const structure::HotspotGroup& group : h.groups) {
    for (const structure::HotspotDistribution& dist : group.metrics) {
      std::vector<std::string> evidence;
      for (const structure::HotspotEvidence& top : dist.top) {
        if (!top.path.empty()) evidence.push_back(top.path);
      }
      d.Add(key({group.language, group.grammar, group.syntax_cohort, dist.metric}), hotspotValue(group, dist),
            std::move(evidence));
    }
  }
  return d;
}

}  // namespace tovrik::reportdiff
