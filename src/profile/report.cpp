/*
 * Builds, versions and serialises the report. The section registry's rows drive both the version
 * and the leading keys, so the two agree on which sections are present. The version is written as
 * stored in the report, not computed while writing, so it must be set before marshalling.
 */
#include "profile/report.h"

#include <algorithm>

#include "base/task_group.h"
#include "json/writer.h"
#include "profile/sections.h"

namespace tovrik::profile {

Report newReport(std::string root) {
  Report r;
  r.root = std::move(root);
  return r;
}

// Takes the highest minor any present part needs. Metrics alone give "1.1.0"; a section whose row
// says 4 but whose content needs 6 gives "1.6.0"; a highest of 9 becomes "1.10.0".
std::string SchemaVersionFor(const Report& r) {
  int minor = r.metrics.has_value() ? 1 : 0;
  for (const SectionRow& row : SectionRows()) {
    const SectionPtr& s = r.*(row.slot);
    if (s) minor = std::max({minor, row.written, s->SchemaMinor()});
  }
  // 1.9.0 only ever names a saved report with an older assessment section; a fresh report never needs it.
  if (minor == 9) minor = 10;
  return "1." + std::to_string(minor) + ".0";
}

void WriteJson(json::Writer& w, const Language& l) {
  json::ObjectWriter o(w);
  o.Field("name", l.name).Field("bytes", l.bytes).Field("percentage", l.percentage).Field("file_count", l.file_count);
  o.FieldOmitEmpty("files", l.files);
}

void WriteJson(json::Writer& w, const Report& r) {
  json::ObjectWriter o(w);
  // Keys come out in call order, so the registry's row order is part of the document's format.
  for (const SectionRow& row : SectionRows()) {
    if (const SectionPtr& s = r.*(row.slot)) s->WriteJson(o.Key(row.key));
  }
  o.FieldOmitEmpty("summarized_trees", r.summarized_trees);
  o.Field("schema_version", r.schema_version).Field("root", r.root).Field("summary", r.summary);
  o.Field("languages", r.languages).Field("ecosystems", r.ecosystems).Field("frameworks", r.frameworks);
  o.Field("layouts", r.layouts).Field("warnings", r.warnings);
  o.FieldOmitEmpty("metrics", r.metrics);
}

base::Result<std::string> MarshalReport(const Report& r, int workers) {
  json::Writer w(json::Style::kIndent);
  w.EncodeOn(base::TaskGroup::Current(), workers);
  WriteJson(w, r);
  return w.Document();
}

}  // namespace tovrik::profile
