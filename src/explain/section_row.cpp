/*
 * Adapts the explanation document to the functions a saved report's section needs: reading it,
 * stating its source and checking it, with absence reported as nullopt or false.
 */
#include "explain/section_row.h"

#include "explain/explain.h"
#include "profile/saved.h"

namespace tovrik::explain {

bool ReadSaved(json::ReadIn& in, const json::Value& v, profile::SectionPtr* out) {
  return profile::ReadSection<Report>(in, v, out);
}

std::optional<profile::StatedSource> SourceOf(const profile::Report& report) {
  const auto* s = profile::SectionAs<Report>(report.explanation);
  if (s == nullptr) return std::nullopt;
  return profile::StatedSource{s->source.mode, s->source.tree};
}

bool ValidSaved(const profile::Report& report) {
  const auto* s = profile::SectionAs<Report>(report.explanation);
  // An Error tests true when it holds a failure, hence the negation.
  return s != nullptr && !ValidateReport(s);
}

}  // namespace tovrik::explain
