// The records of the base modules compared field by field, built from the report's own members: decisions read
// the typed members, and every entity value is the row as its own writer writes it into the report.
#include <string>
#include <string_view>
#include <vector>

#include "comparison/fields.h"
#include "comparison/module_data.h"
#include "profile/report.h"
#include "profile/section.h"
#include "reportdiff/base_modules.h"

namespace tovrik::reportdiff {
namespace {

using comparison::encoded;
using comparison::ModuleData;
using comparison::textValue;

// The record of a base section that every report has.
ModuleData alwaysPresent(std::string_view reason) {
  ModuleData d;
  d.present = true;
  d.status = profile::Spell(profile::Status::kComplete);
  d.observed_only = true;
  d.AddReason(reason);
  return d;
}

}  // namespace

ModuleData LanguagesModule(const profile::Report& r) {
  ModuleData d = alwaysPresent("language_provider_and_selection_provenance_unavailable");
  d.complete =
      r.warnings.empty() && (!r.languages.empty() || r.summary.analyzed_files > 0 || r.summary.language_bytes > 0);
  d.metadata.emplace("warnings", encoded(r.warnings));
  const json::Value denominator = json::Value::Int(r.summary.language_bytes);
  for (const profile::Language& row : r.languages) {
    d.Add(row.name,
          comparison::extended(encoded(row), {{"population", textValue("included_language_statistics")},
                                              {"denominator_language_bytes", denominator}}),
          row.files);
  }
  return d;
}

ModuleData SummaryModule(const profile::Report& r) {
  ModuleData d = alwaysPresent("summary_source_and_selection_provenance_unavailable");
  d.complete = r.warnings.empty();
  d.metadata.emplace("warnings", encoded(r.warnings));
  d.Add("inventory", encoded(r.summary), {});
  return d;
}

ModuleData FindingsModule(const std::vector<profile::Finding>& findings) {
  ModuleData d = alwaysPresent("finding_provider_version_and_selection_provenance_unavailable");
  for (const profile::Finding& f : findings) {
    d.Add(comparison::key({f.kind, f.name, f.root, f.detector}), encoded(f), f.evidence);
  }
  return d;
}

}  // namespace tovrik::reportdiff
