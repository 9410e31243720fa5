/*
 * Connects the environments section to the profile report: it reads a saved section, prints it,
 * and answers for its source, status and validity. The functions that take a report fetch the
 * section through profile::SectionAs, where null stands for an absent section.
 */
#include "environments/section_row.h"

#include <ostream>

#include "declarations/section_row.h"
#include "environments/environments.h"
#include "environments/text.h"
#include "profile/saved.h"

namespace tovrik::environments {

bool ReadSaved(json::ReadIn& in, const json::Value& v, profile::SectionPtr* out) {
  return profile::ReadSection<Report>(in, v, out);
}

base::Error WriteText(std::ostream& out, const profile::Report& report) {
  return writeEnvironments(out, profile::SectionAs<Report>(report.environments));
}

std::optional<profile::StatedSource> SourceOf(const profile::Report& report) {
  const auto* s = profile::SectionAs<Report>(report.environments);
  if (s == nullptr) return std::nullopt;
  return profile::StatedSource{s->source, s->tree};
}

// The project selection has no influence; an absent section gives a default Retained.
profile::Retained RetainedStatus(const profile::Report& report, std::span<const std::string>) {
  if (const auto* s = profile::SectionAs<Report>(report.environments)) return profile::Retained{s->status, true};
  return {};
}

// An absent section is not valid here, and the null test ends the check before the others run.
bool ValidSaved(const profile::Report& report) {
  const auto* s = profile::SectionAs<Report>(report.environments);
  return s != nullptr && !ValidateReport(s) && declarations::SameSnapshot(report, SourceOf(report));
}

}  // namespace tovrik::environments
