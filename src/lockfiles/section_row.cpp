/*
 * Connects the typed lockfiles Report to callers that hold a whole profile::Report: it reads the
 * section from JSON, prints it, and answers for its source, status and validity. The functions
 * that take a profile report get the section through SectionAs, where a null pointer stands for an
 * absent section.
 */
#include "lockfiles/section_row.h"

#include <ostream>

#include "declarations/section_row.h"
#include "lockfiles/lockfiles.h"
#include "lockfiles/text.h"
#include "profile/saved.h"

namespace tovrik::lockfiles {

bool ReadSaved(json::ReadIn& in, const json::Value& v, profile::SectionPtr* out) {
  return profile::ReadSection<Report>(in, v, out);
}

base::Error WriteText(std::ostream& out, const profile::Report& report) {
  return writeLockfiles(out, profile::SectionAs<Report>(report.lockfiles));
}

std::optional<profile::StatedSource> SourceOf(const profile::Report& report) {
  const auto* s = profile::SectionAs<Report>(report.lockfiles);
  if (s == nullptr) return std::nullopt;
  return profile::StatedSource{s->Source, s->Tree};
}

profile::Retained RetainedStatus(const profile::Report& report, std::span<const std::string>) {
  if (const auto* s = profile::SectionAs<Report>(report.lockfiles)) return profile::Retained{s->Status, true};
  return {};
}

// An absent section is invalid here, although WriteText accepts one. ValidateReport returns an
// error that tests true on failure, hence the negation, and the snapshot comparison runs only
// after the section itself has passed.
bool ValidSaved(const profile::Report& report) {
  const auto* s = profile::SectionAs<Report>(report.lockfiles);
  return s != nullptr && !ValidateReport(s) && declarations::SameSnapshot(report, SourceOf(report));
}

}  // namespace tovrik::lockfiles
