// The records of the metrics. The metrics rows have no writer of their own (they are written inside the metrics
// record), so their values are the rows of the whole record as written, read back, matched by position to the
// typed rows the decisions and identities read.
#include <string>
#include <string_view>
#include <vector>

#include "comparison/fields.h"
#include "comparison/module_data.h"
#include "comparison/records.h"
#include "profile/report.h"
#include "profile/section.h"
#include "reportdiff/base_modules.h"

namespace tovrik::reportdiff {
namespace {

using comparison::at;
using comparison::items;
using comparison::ModuleData;

// What "metrics" and "metrics_files" share: status, observed-only reason, completeness, policy and metadata.
ModuleData metricsBase(const profile::MetricsReport& m, const json::Value& rows) {
  ModuleData d = comparison::presentRecord(m.status);
  d.observed_only = true;
  d.AddReason("metrics_classifier_and_full_selection_provenance_unavailable");
  d.complete = profile::Is(d.status, profile::Status::kComplete) && m.skipped.empty();
  d.policy = {{"engine", json::Value::String(m.engine)},
              {"engine_version", json::Value::String(m.engine_version)},
              {"source", json::Value::String(m.source)},
              {"scope", json::Value::String(m.scope)},
              {"max_file_bytes", json::Value::Int(m.max_file_bytes)}};
  d.metadata = {{"tree", json::Value::String(m.tree)},
                {"skipped", comparison::member(rows, "skipped", json::Value::Array())}};
  return d;
}

}  // namespace

ModuleData MetricsModule(const profile::MetricsReport& m) {
  const json::Value rows = comparison::writtenMetrics(m);
  ModuleData d = metricsBase(m, rows);
  d.metadata.emplace("file_details_included", json::Value::Bool(m.files.has_value()));
  d.Add("totals", at(rows, "totals"), {});
  const json::Value population = json::Value::String(m.scope);
  const json::Value files = json::Value::Int(m.totals.files);
  const json::Value lines = json::Value::Int(m.totals.lines);
  const std::vector<json::Value>& languages = items(rows, "languages");
  for (size_t i = 0; i < m.languages.size(); ++i) {
    d.Add("language:" + comparison::key({m.languages[i].language, m.languages[i].grammar}),
          comparison::extended(
              languages[i], {{"population", population}, {"denominator_files", files}, {"denominator_lines", lines}}),
          {});
  }
  const std::vector<json::Value>& directories = items(rows, "directories");
  for (size_t i = 0; i < m.directories.size(); ++i) {
    d.Add("directory:" + m.directories[i].path, directories[i], comparison::paths({m.directories[i].path}));
  }
  return d;
}

ModuleData MetricsFilesModule(const profile::MetricsReport& m) {
  if (!m.files) return ModuleData();
  const json::Value rows = comparison::writtenMetrics(m);
  ModuleData d = metricsBase(m, rows);
  const std::vector<json::Value>& files = items(rows, "files");
  for (size_t i = 0; i < m.files->size(); ++i) {
    d.Add((*m.files)[i].path, files[i], comparison::paths({(*m.files)[i].path}));
  }
  return d;
}

}  // namespace tovrik::reportdiff
