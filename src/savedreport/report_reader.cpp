// The base members of the profile report.
#include "profile/section.h"
#include "profile/sections.h"
#include "profile/source.h"
#include "savedreport/internal.h"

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

namespace {}  // namespace

SectionReader ReaderFor(profile::SectionId id) {
  using S = profile::SectionId;
  switch (id) {
    case S::kAssessment: return ReadAssessment;
    case S::kLockfiles: return ReadLockfiles;
    case S::kEnvironments: return ReadEnvironments;
    case S::kExplanation: return ReadExplanation;
    case S::kAvailability: return ReadAvailability;
    case S::kFocus: return ReadFocus;
    case S::kFocusedMetrics: return ReadFocusedMetrics;
    case S::kFormats: return ReadFormats;
    case S::kDeclarations: return ReadDeclarations;
    case S::kRegistries: return ReadRegistries;
    case S::kRules: return ReadRules;
    case S::kPackageEvidence: return ReadPackageEvidence;
    case S::kDiscovery: return ReadDiscovery;
    case S::kGraph: return ReadGraph;
    case S::kProjects: return ReadProjects;
    case S::kStructure: return ReadStructure;
  }
  return nullptr;
}

bool ReadReport(In& in, const json::Value& v, profile::Report* out) {
  using R = profile::Report;
  Rec<R> r(in, v, out);
  for (const profile::SectionRow& row : profile::SectionRows()) {
    const json::Value* m = r.Take(row.key, true);
    if (!m) continue;
    SectionReader read = ReaderFor(row.id);
    // A slot without a reader can only be accepted as absent.
    if (!read) {
      if (!m->is_null()) r.Fail();
      continue;
    }
    if (!read(in, *m, out ? &(out->*(row.slot)) : nullptr)) r.Fail();
  }
  r.Opt("summarized_trees", &R::summarized_trees).Req("schema_version", &R::schema_version).Req("root", &R::root);
  r.Req("summary", &R::summary).Req("languages", &R::languages).Req("ecosystems", &R::ecosystems);
  r.Req("frameworks", &R::frameworks).Req("layouts", &R::layouts).Req("warnings", &R::warnings);
  r.Opt("metrics", &R::metrics);
  return r.Done();
}

}  // namespace tovrik::savedreport::internal
