/*
 * Connects the declarations section to code that handles report sections generically. Report here
 * is this folder's section type, while profile::Report is the whole report that holds it behind a
 * generic pointer. SectionAs recovers the typed section and gives null when there is none, a case
 * the functions here handle or pass on.
 */
#include "declarations/section_row.h"

#include <ostream>

#include "availability/section_row.h"
#include "declarations/records.h"
#include "declarations/text.h"
#include "profile/saved.h"

namespace tovrik::declarations {

bool ReadSaved(json::ReadIn& in, const json::Value& v, profile::SectionPtr* out) {
  return profile::ReadSection<Report>(in, v, out);
}

base::Error WriteText(std::ostream& out, const profile::Report& report) {
  return writeProjectDeclarations(out, profile::SectionAs<Report>(report.declarations));
}

std::optional<profile::StatedSource> SourceOf(const profile::Report& report) {
  const auto* s = profile::SectionAs<Report>(report.declarations);
  if (s == nullptr) return std::nullopt;
  return profile::StatedSource{s->Source, s->Tree};
}

// An absent section is not valid here, although SameSnapshot alone would accept it.
bool ValidSaved(const profile::Report& report) {
  const auto* s = profile::SectionAs<Report>(report.declarations);
  return s != nullptr && profile::ValidSavedStatus(s->Status) && profile::ValidSavedMode(s->Source) &&
         SameSnapshot(report, availability::SourceOf(report));
}

bool SameSnapshot(const profile::Report& report, const std::optional<profile::StatedSource>& stated) {
  const std::optional<profile::StatedSource> own = SourceOf(report);
  return !own || !stated || *own == *stated;
}

// The project selection is left unnamed because the status does not depend on it.
profile::Retained RetainedStatus(const profile::Report& report, std::span<const std::string>) {
  if (const auto* s = profile::SectionAs<Report>(report.declarations)) return profile::Retained{s->Status, true};
  return {};
}

}  // namespace tovrik::declarations
