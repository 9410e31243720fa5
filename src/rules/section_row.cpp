/*
 * Links the rules section to the profile report: it reads a saved section back, writes it as text
 * and states its source, with Report as the concrete type.
 */
#include "rules/section_row.h"

#include <ostream>

#include "profile/saved.h"
#include "rules/rules.h"
#include "rules/text.h"

namespace tovrik::rules {

bool ReadSaved(json::ReadIn& in, const json::Value& v, profile::SectionPtr* out) {
  return profile::ReadSection<Report>(in, v, out);
}

base::Error WriteText(std::ostream& out, const profile::Report& report) {
  return writeRules(out, profile::SectionAs<Report>(report.rules));
}

std::optional<profile::StatedSource> SourceOf(const profile::Report& report) {
  const auto* s = profile::SectionAs<Report>(report.rules);
  // Without a rules section there is no source to state.
  if (s == nullptr) return std::nullopt;
  return profile::StatedSource{s->source.kind, s->source.tree};
}

}  // namespace tovrik::rules
