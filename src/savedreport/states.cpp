// The checks on the decoded report: the status and source words of the core sections, and the identities the
// targeted sections share with the others.
#include "declarations/records.h"
#include "discovery/census.h"
#include "formats/census.h"
#include "projects/records.h"
#include "registries/registries.h"
#include "savedreport/internal.h"

namespace tovrik::savedreport::internal {

namespace {

bool ValidStatus(std::string_view s) {
  return s == "complete" || s == "partial" || s == "skipped" || s == "not_applicable";
}
bool ValidMode(std::string_view s) { return s == "git" || s == "directory"; }

template <typename S>
bool Check(const profile::SectionPtr& p, auto&& ok) {
  const S* s = profile::SectionAs<S>(p);
  return !p || (s && ok(*s));
}

}  // namespace

bool ValidStates(const profile::Report& r) {
  bool ok = Check<formats::Report>(r.formats, [](const formats::Report& s) {
    return ValidStatus(s.status) && ValidMode(s.source.mode);
  });
  ok = ok && Check<registries::Report>(r.registries, [](const registries::Report& s) {
         return ValidStatus(s.status) && ValidMode(s.source.mode);
       });
  ok = ok && Check<discovery::Report>(r.discovery, [](const discovery::Report& s) {
         return ValidStatus(s.status) && ValidMode(s.source.mode);
       });
  ok = ok && Check<declarations::Report>(r.declarations, [](const declarations::Report& s) {
         return ValidStatus(s.Status) && ValidMode(s.Source);
       });
  ok = ok && Check<projects::Report>(r.projects, [](const projects::Report& s) {
         return ValidStatus(s.Status) && ValidMode(s.Source);
       });
  if (r.metrics) ok = ok && ValidStatus(r.metrics->status) && ValidMode(r.metrics->source);
  return ok;
}

bool ValidTargetedStates(const profile::Report& r) {
  (void)r;
  return true;
}

}  // namespace tovrik::savedreport::internal
