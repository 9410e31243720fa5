// The base members of the profile report and the metrics records.
#include "profile/section.h"
#include "profile/sections.h"
#include "profile/source.h"
#include "savedreport/internal.h"
#include "sections/catalog.h"

namespace tovrik::savedreport::internal {

void Fields(Rec<codemetrics::Counts>& r) {
  using C = codemetrics::Counts;
  r.Req("files", &C::files).Req("bytes", &C::bytes).Req("lines", &C::lines).Req("code", &C::code);
  r.Req("comment", &C::comment).Req("blank", &C::blank).Req("complexity", &C::complexity);
}

void Fields(Rec<codemetrics::LanguageMetrics>& r) {
  using L = codemetrics::LanguageMetrics;
  r.Req("language", &L::language).Req("grammar", &L::grammar).Embed(&L::counts);
}

void Fields(Rec<codemetrics::DirectoryMetrics>& r) {
  using D = codemetrics::DirectoryMetrics;
  r.Req("path", &D::path).Embed(&D::counts);
}

void Fields(Rec<codemetrics::MetricSkip>& r) {
  using S = codemetrics::MetricSkip;
  r.Req("reason", &S::reason).Opt("files", &S::files);
}

void Fields(Rec<codemetrics::FileMetrics>& r) {
  using F = codemetrics::FileMetrics;
  r.Req("path", &F::path).Opt("language", &F::language).Opt("grammar", &F::grammar).Req("status", &F::status);
  r.Opt("reason", &F::reason).Opt("counts", &F::counts);
}

void Fields(Rec<codemetrics::MetricsReport>& r) {
  using M = codemetrics::MetricsReport;
  r.Req("engine", &M::engine).Req("engine_version", &M::engine_version).Req("status", &M::status);
  r.Req("scope", &M::scope).Req("max_file_bytes", &M::max_file_bytes).Req("source", &M::source);
  r.Opt("tree", &M::tree).Req("totals", &M::totals).Req("languages", &M::languages);
  r.Req("directories", &M::directories).Req("skipped", &M::skipped).Opt("files", &M::files);
}

void Fields(Rec<profile::SectionSource>& r) {
  using S = profile::SectionSource;
  r.Req("mode", &S::mode).Opt("tree", &S::tree).Req("consistency", &S::consistency);
}

void Fields(Rec<profile::Diagnostic>& r) {
  using D = profile::Diagnostic;
  r.Req("path", &D::Path).Req("code", &D::Code).Req("message", &D::Message);
}

void Fields(Rec<profile::Summary>& r) {
  using S = profile::Summary;
  r.Req("scanned_files", &S::scanned_files).Req("analyzed_files", &S::analyzed_files);
  r.Req("skipped_files", &S::skipped_files).Req("language_bytes", &S::language_bytes);
}

void Fields(Rec<profile::Language>& r) {
  using L = profile::Language;
  r.Req("name", &L::name).Req("bytes", &L::bytes).Req("percentage", &L::percentage);
  r.Req("file_count", &L::file_count);
  // The writer leaves an empty list out, so only a saved row tells a listed empty list from none.
  const json::Value* files = r.Take("files", true);
  if (files == nullptr) return;
  if (!Read(r.in(), *files, r.out() ? &r.out()->files : nullptr)) r.Fail();
  if (r.out() != nullptr) r.out()->files_listed = true;
}

void Fields(Rec<profile::Finding>& r) {
  using F = profile::Finding;
  r.Req("kind", &F::kind).Req("name", &F::name).Req("root", &F::root).Req("evidence", &F::evidence);
  r.Req("detector", &F::detector);
}

void Fields(Rec<profile::Warning>& r) {
  using W = profile::Warning;
  r.Req("path", &W::path).Req("code", &W::code).Req("message", &W::message);
}

void Fields(Rec<profile::SummarizedTree>& r) {
  using T = profile::SummarizedTree;
  r.Req("path", &T::path).Req("kind", &T::kind).Req("ecosystem", &T::ecosystem).Req("marker", &T::marker);
  r.Req("basis", &T::basis).Req("entries", &T::entries).Req("bytes", &T::bytes).Req("bounded", &T::bounded);
  r.Opt("lower_bound", &T::lower_bound).Opt("reason", &T::reason);
}

bool In::ReadDiagnostic(const json::Value& v, profile::Diagnostic* out) { return Read(*this, v, out); }
bool In::ReadSource(const json::Value& v, profile::SectionSource* out) { return Read(*this, v, out); }
bool In::ReadMetrics(const json::Value& v, profile::MetricsReport* out) { return Read(*this, v, out); }
bool In::ReadExplanation(const json::Value& v, profile::SectionPtr* out) {
  return internal::ReadExplanation(*this, v, out);
}

bool ReadReport(In& in, const json::Value& v, profile::Report* out) {
  using R = profile::Report;
  Rec<R> r(in, v, out);
  for (const profile::SectionRow& row : profile::SectionRows()) {
    const json::Value* m = r.Take(row.key, true);
    if (!m) continue;
    if (!sections::Functions(row.id).read(in, *m, out ? &(out->*(row.slot)) : nullptr)) r.Fail();
  }
  r.Opt("summarized_trees", &R::summarized_trees).Req("schema_version", &R::schema_version).Req("root", &R::root);
  r.Req("summary", &R::summary).Req("languages", &R::languages).Req("ecosystems", &R::ecosystems);
  r.Req("frameworks", &R::frameworks).Req("layouts", &R::layouts).Req("warnings", &R::warnings);
  r.Opt("metrics", &R::metrics);
  return r.Done();
}

}  // namespace tovrik::savedreport::internal
