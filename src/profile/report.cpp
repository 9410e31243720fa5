#include "profile/report.h"

#include <algorithm>

#include "json/writer.h"

namespace tovrik::profile {

Report newReport(std::string root) {
  Report r;
  r.root = std::move(root);
  return r;
}

std::string SchemaVersionFor(const Report& r) {
  int minor = 0;
  auto raise = [&minor](bool present, int step) {
    if (present) minor = std::max(minor, step);
  };
  raise(r.metrics.has_value(), 1);
  raise(r.projects != nullptr || r.structure != nullptr, 2);
  raise(r.registries != nullptr || r.rules != nullptr || r.discovery != nullptr || r.graph != nullptr ||
            r.package_evidence != nullptr,
        3);
  raise(r.declarations != nullptr, 4);
  raise(r.formats != nullptr, 5);
  raise(r.availability != nullptr || r.explanation != nullptr || r.focus != nullptr || r.focused_metrics != nullptr, 6);
  raise(r.environments != nullptr, 7);
  raise(r.lockfiles != nullptr, 8);
  raise(r.assessment != nullptr, 10);
  for (const SectionPtr* s : {&r.assessment, &r.lockfiles, &r.environments, &r.explanation, &r.availability, &r.focus,
                              &r.focused_metrics, &r.formats, &r.declarations, &r.registries, &r.rules,
                              &r.package_evidence, &r.discovery, &r.graph, &r.projects, &r.structure}) {
    if (*s) minor = std::max(minor, (*s)->SchemaMinor());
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
  OptionalSection(o, "assessment", r.assessment);
  OptionalSection(o, "lockfiles", r.lockfiles);
  OptionalSection(o, "environments", r.environments);
  OptionalSection(o, "explanation", r.explanation);
  OptionalSection(o, "availability", r.availability);
  OptionalSection(o, "focus", r.focus);
  OptionalSection(o, "focused_metrics", r.focused_metrics);
  OptionalSection(o, "formats", r.formats);
  OptionalSection(o, "declarations", r.declarations);
  OptionalSection(o, "registries", r.registries);
  OptionalSection(o, "rules", r.rules);
  OptionalSection(o, "package_evidence", r.package_evidence);
  OptionalSection(o, "discovery", r.discovery);
  OptionalSection(o, "graph", r.graph);
  OptionalSection(o, "projects", r.projects);
  OptionalSection(o, "structure", r.structure);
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
