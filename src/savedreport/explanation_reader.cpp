// Reads the explanation section back. Whether the document is the one its builder makes of its own members is
// the question of its folder's saved check (explain::ValidSaved).
#include "explain/explain.h"
#include "savedreport/internal.h"

namespace tovrik::savedreport::internal {

void Fields(Rec<explain::Source>& r) {
  using T = explain::Source;
  r.Req("mode", &T::mode).Opt("tree", &T::tree).Req("consistency", &T::consistency);
  r.Opt("report_sha256", &T::report_sha256);
}

void Fields(Rec<explain::Query>& r) {
  using T = explain::Query;
  r.Req("kind", &T::kind).Req("path", &T::path);
}

void Fields(Rec<explain::Scope>& r) {
  using T = explain::Scope;
  r.Req("module", &T::module).Req("engine", &T::engine).Req("evidence", &T::evidence);
  r.Req("inventory", &T::inventory).Req("content", &T::content);
}

void Fields(Rec<explain::Extent>& r) {
  using T = explain::Extent;
  r.Req("file_bytes", &T::file_bytes).Req("read_bytes", &T::read_bytes);
  r.Req("classified_bytes", &T::classified_bytes).Req("content_complete", &T::content_complete);
}

void Fields(Rec<explain::Limits>& r) {
  using T = explain::Limits;
  r.Req("classification_bytes", &T::classification_bytes).Req("steps", &T::steps).Req("overrides", &T::overrides);
  r.Req("facts", &T::facts).Req("string_bytes", &T::string_bytes);
}

void Fields(Rec<explain::Override>& r) {
  using T = explain::Override;
  r.Req("attribute", &T::attribute).Req("value", &T::value).Opt("source", &T::source).Opt("line", &T::line);
  r.Req("provenance", &T::provenance);
}

void Fields(Rec<explain::Fact>& r) {
  using T = explain::Fact;
  r.Req("kind", &T::kind).Req("state", &T::state).Opt("project", &T::project).Opt("target", &T::target);
  r.Opt("evidence", &T::evidence).Opt("condition", &T::condition).Opt("detail", &T::detail);
}

void Fields(Rec<explain::Step>& r) {
  using T = explain::Step;
  r.Req("rule", &T::rule).Req("provider", &T::provider).Req("outcome", &T::outcome).Opt("evidence", &T::evidence);
}

void Fields(Rec<explain::Decision>& r) {
  using T = explain::Decision;
  r.Req("status", &T::status).Req("reason", &T::reason).Opt("detected_language", &T::detected_language);
  r.Opt("reported_language", &T::reported_language).Opt("strategy", &T::strategy);
}

void Fields(Rec<explain::Omission>& r) {
  using T = explain::Omission;
  r.Req("reason", &T::reason).Req("count", &T::count);
}

void Fields(Rec<explain::Report>& r) {
  using T = explain::Report;
  r.Req("schema_version", &T::schema_version).Req("provider", &T::provider);
  r.Req("provider_version", &T::provider_version).Req("observation_id", &T::observation_id);
  r.Req("status", &T::status).Req("source", &T::source).Req("query", &T::query).Req("scope", &T::scope);
  r.Req("extent", &T::extent).Req("limits", &T::limits).Req("overrides", &T::overrides).Req("facts", &T::facts);
  r.Req("steps", &T::steps).Req("decision", &T::decision).Req("omissions", &T::omissions);
}

bool ReadExplanation(In& in, const json::Value& v, profile::SectionPtr* out) {
  return ReadSectionAs<explain::Report>(in, v, out);
}

}  // namespace tovrik::savedreport::internal
