/*
 * Builds the records of two comparison modules from one StructureReport. The structure module
 * yields only an unsupported record carrying the section's status, while HotspotsModule flattens
 * the hotspot groups into one keyed value per group and metric, with the paths of its top spaces
 * as evidence. The rules that shaped the ranking go into the record's policy, and run-wide counts
 * into its metadata. kCompareModules ties the rows to both builders, which read the same profile
 * section.
 */
#include "structure/compare_module.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "comparison/records.h"
#include "structure/hotspot_report.h"
#include "structure/section.h"

namespace tovrik::structure {
namespace {

using comparison::encoded;
using comparison::ModuleData;

// These names are also the keys that the builder lambda in kCompareModules fills, so a row and its
// table entry have to be renamed together.
constexpr comparison::ModuleRow kRows[] = {
    {"structure", true, comparison::kUnsupportedScope},
    {"hotspots", false,
     "Measured distributions and retained top evidence by language, grammar, syntax cohort and metric; leaving a "
     "ranking does not establish function removal."},
};

ModuleData structureModule(const StructureReport& s) {
  return comparison::unsupportedRecord(s.status, comparison::kNotSupported);
}

// A distribution with its histogram as {bucket, count} objects and its group's population counts added.
json::Value hotspotValue(const HotspotGroup& group, const HotspotDistribution& dist) {
  json::Value out = encoded(dist);
  json::Value histogram = json::Value::Array();
  // The position in the vector is the bucket number, written out so that a reader need not count.
  // By the report's histogram_rule a value of 5 falls in bucket 3, which spans 4 to 7.
  int64_t bucket = 0;
  for (uint64_t c : dist.histogram) {
    json::Value entry = json::Value::Object();
    entry.Set("bucket", json::Value::Int(bucket++));
    entry.Set("count", json::Value::Uint(c));
    histogram.Append(std::move(entry));
  }
  out.Set("histogram", std::move(histogram));
  // These counts belong to the group and repeat in both of its metrics. A group of 3 files gives
  // two values that each say 3, so they must not be summed over keys.
  out.Set("analyzed_files", json::Value::Uint(group.analyzed_files));
  out.Set("total_spaces", json::Value::Uint(group.total_spaces));
  out.Set("invalid_span_spaces", json::Value::Uint(group.invalid_span_spaces));
  return out;
}

}  // namespace

ModuleData HotspotsModule(const StructureReport& s) {
  if (!s.hotspots) return ModuleData();
  const HotspotReport& h = *s.hotspots;
  ModuleData d = comparison::presentRecord(h.status);
  d.observed_only = true;
  d.AddReason("rankings_describe_measured_populations_not_function_identity_or_quality");
  // The first pair names its type because the list's element type can't be deduced from bare
  // braces; the pairs after it convert to that type. The pointers refer into h, which outlives the
  // loop.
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
  for (const HotspotGroup& group : h.groups) {
    for (const HotspotDistribution& dist : group.metrics) {
      std::vector<std::string> evidence;
      for (const HotspotEvidence& top : dist.top) {
        // A withheld path is stored empty and skipped, so evidence can be shorter than the top
        // list. A file holding three top places is pushed three times.
        if (!top.path.empty()) evidence.push_back(top.path);
      }
      // Language and cohort tell groups apart, and the metric tells apart the values within a
      // group.
      d.Add(comparison::key({group.language, group.grammar, group.syntax_cohort, dist.metric}),
            hotspotValue(group, dist), std::move(evidence));
    }
  }
  return d;
}

const comparison::ModuleSource kCompareModules = {
    kRows,
    [](const profile::Report& r, comparison::ModuleTable& t) {
      t["structure"] = comparison::built<StructureReport, structureModule>(r, profile::SectionId::kStructure);
      t["hotspots"] = comparison::built<StructureReport, HotspotsModule>(r, profile::SectionId::kStructure);
    },
    comparison::Population::kInspected};

}  // namespace tovrik::structure
