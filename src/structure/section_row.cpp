/*
 * Connects the structure section to the profile's general handling of sections: reading a saved
 * one, writing it as text, and stating its source and retained status. The last two look for a
 * StructureReport in the profile report and return an empty or default value when there is none.
 */
#include "structure/section_row.h"

#include <ostream>

#include "profile/saved.h"
#include "structure/section.h"
#include "structure/text.h"

namespace tovrik::structure {

bool ReadSaved(json::ReadIn& in, const json::Value& v, profile::SectionPtr* out) {
  return profile::ReadSection<StructureReport>(in, v, out);
}

base::Error WriteText(std::ostream& out, const profile::Report& report) {
  return WriteStructure(out, StructureSection(report.structure));
}

std::optional<profile::StatedSource> SourceOf(const profile::Report& report) {
  const auto* s = profile::SectionAs<StructureReport>(report.structure);
  if (s == nullptr) return std::nullopt;
  return profile::StatedSource{s->source, s->tree};
}

profile::Retained RetainedStatus(const profile::Report& report, std::span<const std::string>) {
  if (const auto* s = profile::SectionAs<StructureReport>(report.structure)) return profile::Retained{s->status, true};
  return {};
}

}  // namespace tovrik::structure
