// The members of each map record, named once, in the order they are written: the JSON writer (write.cpp) and
// the strict reader of saved maps (read.cpp) are both made from these descriptions, so they cannot disagree
// about a name, an order or an omission. Opt members are left out when empty (json::IsEmpty).
#pragma once

#include "json/record.h"
#include "mapdoc/mapdoc.h"

namespace tovrik::mapdoc {

// The order of the calls is the order of the members in the text, so moving one changes every
// digest that is written. Only normalization may be missing; an empty value is still written.
void Fields(json::RecordOf<Digest> auto& r) {
  using T = Digest;
  r.Req("algorithm", &T::algorithm).Req("scope", &T::scope).Opt("normalization", &T::normalization);
  r.Req("value", &T::value);
}

// A source without identity, as New makes it, comes out as its mode alone: {"mode":"directory"}.
void Fields(json::RecordOf<Source> auto& r) {
  using T = Source;
  r.Req("mode", &T::mode).Opt("revision", &T::revision).Opt("commit", &T::commit).Opt("tree", &T::tree);
  r.Opt("digest", &T::digest);
}

// Because reasons is Req, complete coverage without reasons still writes "reasons":[].
void Fields(json::RecordOf<Coverage> auto& r) { r.Req("status", &Coverage::status).Req("reasons", &Coverage::reasons); }

// The coverage's own members are written flat, after the question and its scope.
void Fields(json::RecordOf<QuestionCoverage> auto& r) {
  using T = QuestionCoverage;
  r.Req("question", &T::question).Req("scope", &T::scope);
  // The two member pointers reach through the nested coverage. The names are spelled a second time
  // here, so a member renamed or added in Coverage has to be changed in this list too.
  r.Req("status", &T::coverage, &Coverage::status).Req("reasons", &T::coverage, &Coverage::reasons);
}

// The compact text of an entry also serves for sorting, so this order decides how entries with
// equal keys follow each other.
void Fields(json::RecordOf<CoverageLedgerEntry> auto& r) {
  using T = CoverageLedgerEntry;
  r.Req("tool", &T::tool).Req("report_kind", &T::report_kind).Req("scope", &T::scope).Req("binding", &T::binding);
  r.Req("ran", &T::ran).Req("covered_files", &T::covered_files).Req("state", &T::state).Req("reason", &T::reason);
}

void Fields(json::RecordOf<AnalyzerCoverageEntry> auto& r) {
  using T = AnalyzerCoverageEntry;
  r.Req("component_id", &T::component_id).Req("language", &T::language).Req("language_basis", &T::language_basis);
  r.Req("tool", &T::tool).Req("descriptor_version", &T::descriptor_version);
  r.Req("descriptor_source", &T::descriptor_source).Req("expected_applicable", &T::expected_applicable);
  r.Req("ran", &T::ran).Req("covered_files", &T::covered_files).Req("not_covered", &T::not_covered);
  r.Req("reason", &T::reason);
}

void Fields(json::RecordOf<AnalyzerBlindSpot> auto& r) {
  r.Req("reason", &AnalyzerBlindSpot::reason).Req("entries", &AnalyzerBlindSpot::entries);
}

void Fields(json::RecordOf<Span> auto& r) {
  using T = Span;
  r.Req("start_line", &T::start_line).Opt("start_column", &T::start_column);
  r.Req("end_line", &T::end_line).Opt("end_column", &T::end_column);
}

void Fields(json::RecordOf<Producer> auto& r) { r.Req("id", &Producer::id).Req("version", &Producer::version); }

// Evidence is sorted by its compact text, so basis compares before path. That one of rule and
// provider is present is a rule for Validate; here the absent one is just left out.
void Fields(json::RecordOf<Evidence> auto& r) {
  using T = Evidence;
  r.Req("basis", &T::basis).Req("path", &T::path).Opt("span", &T::span);
  r.Req("source_kind", &T::source_kind).Opt("rule", &T::rule).Opt("provider", &T::provider);
}

// An omitted member lets the next one take its place in the sort text: of two facts of the same
// kind, one with only a name sorts after one with neither name nor other optional members, since
// "coverage" comes before "name".
void Fields(json::RecordOf<Fact> auto& r) {
  using T = Fact;
  r.Req("kind", &T::kind).Opt("name", &T::name).Opt("value", &T::value);
  r.Opt("state", &T::state).Opt("condition", &T::condition);
  r.Opt("properties", &T::properties).Req("coverage", &T::coverage).Req("evidence", &T::evidence);
}

// An empty discriminator is left out of the text but still counts in the id, where it is hashed as
// "0:".
void Fields(json::RecordOf<Node> auto& r) {
  using T = Node;
  r.Req("id", &T::id).Req("kind", &T::kind).Opt("name", &T::name).Req("paths", &T::paths);
  r.Opt("discriminator", &T::discriminator).Req("coverage", &T::coverage).Req("evidence", &T::evidence);
  r.Opt("properties", &T::properties).Opt("facts", &T::facts);
}

void Fields(json::RecordOf<Edge> auto& r) {
  using T = Edge;
  r.Req("id", &T::id).Req("type", &T::type).Req("from", &T::from).Req("to", &T::to);
  r.Opt("discriminator", &T::discriminator).Req("coverage", &T::coverage).Req("evidence", &T::evidence);
  r.Opt("properties", &T::properties);
}

// All members are Req, so even the map from New shows its empty lists as [].
void Fields(json::RecordOf<Document> auto& r) {
  using T = Document;
  r.Req("schema_version", &T::schema_version).Req("kind", &T::kind).Req("status", &T::status);
  r.Req("source", &T::source).Req("coverage", &T::coverage).Req("coverage_ledger", &T::coverage_ledger);
  r.Req("analyzer_coverage", &T::analyzer_coverage).Req("analyzer_blind_spots", &T::analyzer_blind_spots);
  r.Req("nodes", &T::nodes).Req("edges", &T::edges);
}

}  // namespace tovrik::mapdoc
