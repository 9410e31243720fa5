#include "structure/records.h"

#include <bit>

#include "json/writer.h"

namespace tovrik::structure {

int BucketOf(uint64_t v) { return static_cast<int>(std::bit_width(v)); }

void WriteJson(json::Writer& w, const FunctionEntry& e) {
  json::ObjectWriter o(w);
  o.Field("index", e.index);
  if (e.name) o.Field("name", *e.name);
  o.Field("name_status", e.name_status).Field("start_line", e.start_line).Field("end_line", e.end_line);
  o.Field("metrics", e.metrics);
}

void WriteJson(json::Writer& w, const FunctionSpaces& f) {
  json::ObjectWriter o(w);
  o.Field("provider", f.provider).Field("rule", f.rule).Field("rule_version", f.rule_version);
  o.Field("scope", f.scope).Field("status", f.status).Field("syntax_errors", f.syntax_errors);
  o.Field("metric_scope", f.metric_scope).Field("order", f.order).Field("limit", f.limit);
  o.Field("name_max_bytes", f.name_max_bytes).Field("total_spaces", f.total_spaces);
  o.Field("omitted_spaces", f.omitted_spaces).Field("invalid_span_spaces", f.invalid_span_spaces);
  o.Field("entries", f.entries);
}

void WriteJson(json::Writer& w, const HotspotEntry& e) {
  json::ObjectWriter o(w);
  o.Field("index", e.index);
  if (e.name) o.Field("name", *e.name);
  o.Field("name_status", e.name_status).Field("start_line", e.start_line).Field("end_line", e.end_line);
  o.Field("value", e.value);
}

void WriteJson(json::Writer& w, const HotspotMetric& m) {
  json::ObjectWriter o(w);
  o.Field("metric", m.metric).Field("count", m.count).Field("min", m.min).Field("max", m.max);
  o.Field("histogram", m.histogram).Field("top", m.top);
}

void WriteJson(json::Writer& w, const FileHotspots& h) {
  json::ObjectWriter o(w);
  o.Field("provider", h.provider).Field("rule", h.rule).Field("rule_version", h.rule_version);
  o.Field("syntax_errors", h.syntax_errors).Field("total_spaces", h.total_spaces);
  o.Field("invalid_span_spaces", h.invalid_span_spaces).Field("metrics", h.metrics);
}

void WriteJson(json::Writer& w, const Provenance& p) {
  json::ObjectWriter o(w);
  o.Field("qelt", p.qelt).Field("tree_sitter", p.tree_sitter).Field("grammar", p.grammar);
}

void WriteJson(json::Writer& w, const FileRecord& r) {
  json::ObjectWriter o(w);
  o.Field("path", r.path);
  if (r.hotspots) o.Field("hotspots", *r.hotspots);
  if (r.functions) o.Field("functions", *r.functions);
  o.FieldOmitEmpty("source_sha256", r.source_sha256);
  o.Field("language", r.language).Field("status", r.status).FieldOmitEmpty("reason", r.reason);
  o.Field("source_bytes", r.source_bytes).Field("parse_count", r.parse_count);
  o.Field("syntax_errors", r.syntax_errors).FieldOmitEmpty("observations", r.observations);
  if (r.metrics) o.Field("metrics", *r.metrics);
  if (r.provenance) o.Field("provenance", *r.provenance);
}

}  // namespace tovrik::structure
