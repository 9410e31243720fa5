/*
 * Ties the registries section to the profile report that holds it. The section is read from JSON
 * into a section pointer, and later calls recover the typed Report from there. That lookup can
 * yield null, which each caller handles.
 */
#include "registries/section_row.h"

#include <ostream>

#include "profile/saved.h"
#include "registries/registries.h"
#include "registries/text.h"

namespace tovrik::registries {

bool ReadSaved(json::ReadIn& in, const json::Value& v, profile::SectionPtr* out) {
  return profile::ReadSection<Report>(in, v, out);
}

base::Error WriteText(std::ostream& out, const profile::Report& report) {
  return writeRegistries(out, profile::SectionAs<Report>(report.registries));
}

std::optional<profile::StatedSource> SourceOf(const profile::Report& report) {
  const auto* s = profile::SectionAs<Report>(report.registries);
  if (s == nullptr) return std::nullopt;
  return profile::StatedSource{s->source.mode, s->source.tree};
}

bool ValidSaved(const profile::Report& report) {
  const auto* s = profile::SectionAs<Report>(report.registries);
  // The null test must come first, as the other two dereference s.
  return s != nullptr && profile::ValidSavedStatus(s->status) && profile::ValidSavedMode(s->source.mode);
}

}  // namespace tovrik::registries
