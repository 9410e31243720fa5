/*
 * Connects the generic profile report to the typed discovery Report. The functions that take a
 * whole report fetch the section with SectionAs, and a null result has its own outcome in each: no
 * text, no source, not valid, or a default Retained.
 */
#include "discovery/section_row.h"

#include <ostream>

#include "discovery/census.h"
#include "discovery/text.h"
#include "profile/saved.h"

namespace tovrik::discovery {

bool ReadSaved(json::ReadIn& in, const json::Value& v, profile::SectionPtr* out) {
  return profile::ReadSection<Report>(in, v, out);
}

base::Error WriteText(std::ostream& out, const profile::Report& report) {
  return writeDiscovery(out, profile::SectionAs<Report>(report.discovery));
}

std::optional<profile::StatedSource> SourceOf(const profile::Report& report) {
  const auto* s = profile::SectionAs<Report>(report.discovery);
  if (s == nullptr) return std::nullopt;
  return profile::StatedSource{s->source.mode, s->source.tree};
}

bool ValidSaved(const profile::Report& report) {
  const auto* s = profile::SectionAs<Report>(report.discovery);
  // The null test must stay first, since the two checks after it dereference the section.
  return s != nullptr && profile::ValidSavedStatus(s->status) && profile::ValidSavedMode(s->source.mode);
}

profile::Retained RetainedStatus(const profile::Report& report, std::span<const std::string>) {
  if (const auto* s = profile::SectionAs<Report>(report.discovery)) return profile::Retained{s->status, true};
  return {};
}

}  // namespace tovrik::discovery
