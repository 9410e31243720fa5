#include "profile/report.h"

#include <algorithm>

#include "json/writer.h"
#include "profile/sections.h"

namespace tovrik::profile {

Report newReport(std::string root) {
  Report r;
  r.root = std::move(root);
  return r;
}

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

void WriteJson(json::Writer& w, const Summary& s) {
  json::ObjectWriter o(w);
  o.Field("scanned_files", s.scanned_files)
      .Field("analyzed_files", s.analyzed_files)
      .Field("skipped_files", s.skipped_files)
      .Field("language_bytes", s.language_bytes);
}

void WriteJson(json::Writer& w, const Language& l) {
  json::ObjectWriter o(w);
  o.Field("name", l.name).Field("bytes", l.bytes).Field("percentage", l.percentage).Field("file_count", l.file_count);
  o.FieldOmitEmpty("files", l.files);
}

void WriteJson(json::Writer& w, const Finding& f) {
  json::ObjectWriter o(w);
  o.Field("kind", f.kind).Field("name", f.name).Field("root", f.root).Field("evidence", f.evidence);
  o.Field("detector", f.detector);
}

void WriteJson(json::Writer& w, const Warning& x) {
  json::ObjectWriter o(w);
  o.Field("path", x.path).Field("code", x.code).Field("message", x.message);
}

void WriteJson(json::Writer& w, const SummarizedTree& t) {
  json::ObjectWriter o(w);
  o.Field("path", t.path).Field("kind", t.kind).Field("ecosystem", t.ecosystem).Field("marker", t.marker);
  o.Field("basis", t.basis).Field("entries", t.entries).Field("bytes", t.bytes).Field("bounded", t.bounded);
  o.FieldOmitEmpty("lower_bound", t.lower_bound).FieldOmitEmpty("reason", t.reason);
}

namespace {

void CountFields(json::ObjectWriter& o, const Counts& c) {
  o.Field("files", c.files).Field("bytes", c.bytes).Field("lines", c.lines).Field("code", c.code);
  o.Field("comment", c.comment).Field("blank", c.blank).Field("complexity", c.complexity);
}

void OptionalSection(json::ObjectWriter& o, std::string_view name, const SectionPtr& s) {
  if (s) s->WriteJson(o.Key(name));
}

}  // namespace

void WriteCounts(json::Writer& w, const Counts& c) {
  json::ObjectWriter o(w);
  CountFields(o, c);
}

void WriteMetricsReport(json::Writer& w, const MetricsReport& m) {
  json::ObjectWriter o(w);
  o.Field("engine", m.engine).Field("engine_version", m.engine_version).Field("status", m.status);
  o.Field("scope", m.scope).Field("max_file_bytes", m.max_file_bytes).Field("source", m.source);
  o.FieldOmitEmpty("tree", m.tree);
  WriteCounts(o.Key("totals"), m.totals);
  json::Writer& lw = o.Key("languages");
  lw.BeginArray();
  for (const auto& row : m.languages) {
    json::ObjectWriter ro(lw);
    ro.Field("language", row.language).Field("grammar", row.grammar);
    CountFields(ro, row.counts);
  }
  lw.EndArray();
  json::Writer& dw = o.Key("directories");
  dw.BeginArray();
  for (const auto& row : m.directories) {
    json::ObjectWriter ro(dw);
    ro.Field("path", row.path);
    CountFields(ro, row.counts);
  }
  dw.EndArray();
  json::Writer& sw = o.Key("skipped");
  sw.BeginArray();
  for (const auto& row : m.skipped) {
    json::ObjectWriter ro(sw);
    ro.Field("reason", row.reason);
    if (row.files) ro.Field("files", *row.files);
  }
  sw.EndArray();
  if (m.files) {
    json::Writer& fw = o.Key("files");
    fw.BeginArray();
    for (const auto& row : *m.files) {
      json::ObjectWriter ro(fw);
      ro.Field("path", row.path).FieldOmitEmpty("language", row.language).FieldOmitEmpty("grammar", row.grammar);
      ro.Field("status", row.status).FieldOmitEmpty("reason", row.reason);
      if (row.counts) WriteCounts(ro.Key("counts"), *row.counts);
    }
    fw.EndArray();
  }
}

void WriteJson(json::Writer& w, const Report& r) {
  json::ObjectWriter o(w);
  for (const SectionRow& row : SectionRows()) OptionalSection(o, row.key, r.*(row.slot));
  o.FieldOmitEmpty("summarized_trees", r.summarized_trees);
  o.Field("schema_version", r.schema_version).Field("root", r.root).Field("summary", r.summary);
  o.Field("languages", r.languages).Field("ecosystems", r.ecosystems).Field("frameworks", r.frameworks);
  o.Field("layouts", r.layouts).Field("warnings", r.warnings);
  if (r.metrics) WriteMetricsReport(o.Key("metrics"), *r.metrics);
}

base::Result<std::string> MarshalReport(const Report& r) {
  json::Writer w(json::Style::kIndent);
  WriteJson(w, r);
  return w.Document();
}

}  // namespace tovrik::profile
