// The JSON form of the map records: members in their fixed order, empty optional members left out.
#include "json/writer.h"
#include "mapdoc/internal.h"
#include "mapdoc/mapdoc.h"

namespace tovrik::mapdoc {

void WriteJson(json::Writer& w, const Digest& v) {
  json::ObjectWriter o(w);
  o.Field("algorithm", v.algorithm).Field("scope", v.scope).FieldOmitEmpty("normalization", v.normalization);
  o.Field("value", v.value);
}

void WriteJson(json::Writer& w, const Source& v) {
  json::ObjectWriter o(w);
  o.Field("mode", v.mode).FieldOmitEmpty("revision", v.revision).FieldOmitEmpty("commit", v.commit);
  o.FieldOmitEmpty("tree", v.tree).FieldOmitEmpty("digest", v.digest);
}

void WriteJson(json::Writer& w, const Coverage& v) {
  json::ObjectWriter o(w);
  o.Field("status", v.status).Field("reasons", v.reasons);
}

void WriteJson(json::Writer& w, const QuestionCoverage& v) {
  json::ObjectWriter o(w);
  o.Field("question", v.question).Field("scope", v.scope);
  o.Field("status", v.coverage.status).Field("reasons", v.coverage.reasons);
}

void WriteJson(json::Writer& w, const CoverageLedgerEntry& v) {
  json::ObjectWriter o(w);
  o.Field("tool", v.tool).Field("report_kind", v.report_kind).Field("scope", v.scope).Field("binding", v.binding);
  o.Field("ran", v.ran).Field("covered_files", v.covered_files).Field("state", v.state).Field("reason", v.reason);
}

void WriteJson(json::Writer& w, const AnalyzerCoverageEntry& v) {
  json::ObjectWriter o(w);
  o.Field("component_id", v.component_id).Field("language", v.language).Field("language_basis", v.language_basis);
  o.Field("tool", v.tool).Field("descriptor_version", v.descriptor_version);
  o.Field("descriptor_source", v.descriptor_source).Field("expected_applicable", v.expected_applicable);
  o.Field("ran", v.ran).Field("covered_files", v.covered_files).Field("not_covered", v.not_covered);
  o.Field("reason", v.reason);
}

void WriteJson(json::Writer& w, const AnalyzerBlindSpot& v) {
  json::ObjectWriter o(w);
  o.Field("reason", v.reason).Field("entries", v.entries);
}

void WriteJson(json::Writer& w, const Span& v) {
  json::ObjectWriter o(w);
  o.Field("start_line", v.start_line).FieldOmitEmpty("start_column", v.start_column);
  o.Field("end_line", v.end_line).FieldOmitEmpty("end_column", v.end_column);
}

void WriteJson(json::Writer& w, const Producer& v) {
  json::ObjectWriter o(w);
  o.Field("id", v.id).Field("version", v.version);
}

void WriteJson(json::Writer& w, const Evidence& v) {
  json::ObjectWriter o(w);
  o.Field("basis", v.basis).Field("path", v.path).FieldOmitEmpty("span", v.span);
  o.Field("source_kind", v.source_kind).FieldOmitEmpty("rule", v.rule).FieldOmitEmpty("provider", v.provider);
}

void WriteJson(json::Writer& w, const Fact& v) {
  json::ObjectWriter o(w);
  o.Field("kind", v.kind).FieldOmitEmpty("name", v.name).FieldOmitEmpty("value", v.value);
  o.FieldOmitEmpty("state", v.state).FieldOmitEmpty("condition", v.condition);
  o.FieldOmitEmpty("properties", v.properties).Field("coverage", v.coverage).Field("evidence", v.evidence);
}

void WriteJson(json::Writer& w, const Node& v) {
  json::ObjectWriter o(w);
  o.Field("id", v.id).Field("kind", v.kind).FieldOmitEmpty("name", v.name).Field("paths", v.paths);
  o.FieldOmitEmpty("discriminator", v.discriminator).Field("coverage", v.coverage).Field("evidence", v.evidence);
  o.FieldOmitEmpty("properties", v.properties).FieldOmitEmpty("facts", v.facts);
}

void WriteJson(json::Writer& w, const Edge& v) {
  json::ObjectWriter o(w);
  o.Field("id", v.id).Field("type", v.type).Field("from", v.from).Field("to", v.to);
  o.FieldOmitEmpty("discriminator", v.discriminator).Field("coverage", v.coverage).Field("evidence", v.evidence);
  o.FieldOmitEmpty("properties", v.properties);
}

void WriteJson(json::Writer& w, const Document& v) {
  json::ObjectWriter o(w);
  o.Field("schema_version", v.schema_version).Field("kind", v.kind).Field("status", v.status);
  o.Field("source", v.source).Field("coverage", v.coverage).Field("coverage_ledger", v.coverage_ledger);
  o.Field("analyzer_coverage", v.analyzer_coverage).Field("analyzer_blind_spots", v.analyzer_blind_spots);
  o.Field("nodes", v.nodes).Field("edges", v.edges);
}

std::string CompactJSON(const Evidence& v) { return internal::CompactText(v); }
std::string CompactJSON(const Fact& v) { return internal::CompactText(v); }
std::string CompactJSON(const CoverageLedgerEntry& v) { return internal::CompactText(v); }

std::string JoinKey(std::initializer_list<std::string_view> fields) {
  std::string key;
  bool first = true;
  for (std::string_view f : fields) {
    if (!first) key.push_back('\0');
    key += f;
    first = false;
  }
  return key;
}

base::Result<std::string> Marshal(const Document& doc) {
  TOVRIK_ASSIGN_OR_RETURN(Document canonical, Normalize(doc));
  return MarshalNormalized(canonical);
}

// The text is made in one buffer of its exact size, counted first, so that a large map is never copied while its
// buffer grows.
base::Result<std::string> MarshalNormalized(const Document& doc) {
  json::Writer counter = json::Writer::Counter(json::Style::kIndent);
  WriteJson(counter, doc);
  TOVRIK_RETURN_IF_ERROR(counter.error());
  json::Writer w(json::Style::kIndent);
  w.Reserve(counter.size() + 1);
  WriteJson(w, doc);
  return w.Document();
}

}  // namespace tovrik::mapdoc
