/*
 * Connects the formats Report to the calls that the profile makes on a section. ReadSaved fills
 * the section pointer, and the other functions get the typed report back through SectionAs. A null
 * result there gives no text, no source, an invalid saved section or a default Retained.
 */
#include "formats/section_row.h"

#include <ostream>

#include "formats/census.h"
#include "formats/text.h"
#include "profile/saved.h"

namespace tovrik::formats {

bool ReadSaved(json::ReadIn& in, const json::Value& v, profile::SectionPtr* out) {
  return profile::ReadSection<Report>(in, v, out);
}

base::Error WriteText(std::ostream& out, const profile::Report& report) {
  return writeFormats(out, profile::SectionAs<Report>(report.formats));
}

std::optional<profile::StatedSource> SourceOf(const profile::Report& report) {
  const auto* s = profile::SectionAs<Report>(report.formats);
  if (s == nullptr) return std::nullopt;
  return profile::StatedSource{s->source.mode, s->source.tree};
}

bool ValidSaved(const profile::Report& report) {
  const auto* s = profile::SectionAs<Report>(report.formats);
  return s != nullptr && profile::ValidSavedStatus(s->status) && profile::ValidSavedMode(s->source.mode);
}

// The span of names is left unnamed because the answer depends only on the section itself.
profile::Retained RetainedStatus(const profile::Report& report, std::span<const std::string>) {
  if (const auto* s = profile::SectionAs<Report>(report.formats)) return profile::Retained{s->status, true};
  return {};
}

}  // namespace tovrik::formats
