// The base members of the profile report.
#include "profile/sections.h"
#include "savedreport/internal.h"
#include "sections/catalog.h"

namespace tovrik::savedreport::internal {

// The records of the report are read as their descriptions beside their types make them, but for the language
// row, which also notes whether a saved row carried its file list.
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
