/*
 * Binds the projects and graph sections to the generic section reader and the text writers by
 * naming the record type behind each: Report for `projects`, GraphReport for `graph`. Reading and
 * viewing a section must name the same type.
 */
#include "projects/section_row.h"

#include <ostream>

#include "profile/saved.h"
#include "projects/graph.h"
#include "projects/records.h"
#include "projects/text.h"

namespace tovrik::projects {

bool ReadSaved(json::ReadIn& in, const json::Value& v, profile::SectionPtr* out) {
  return profile::ReadSection<Report>(in, v, out);
}

// An absent section reaches writeProjects as a null pointer, which writes nothing and counts as
// success.
base::Error WriteText(std::ostream& out, const profile::Report& report) {
  return writeProjects(out, profile::SectionAs<Report>(report.projects));
}

bool ReadSavedGraph(json::ReadIn& in, const json::Value& v, profile::SectionPtr* out) {
  return profile::ReadSection<GraphReport>(in, v, out);
}

base::Error WriteGraphText(std::ostream& out, const profile::Report& report) {
  return writeGraph(out, profile::SectionAs<GraphReport>(report.graph));
}

std::optional<profile::StatedSource> SourceOf(const profile::Report& report) {
  const auto* s = profile::SectionAs<Report>(report.projects);
  if (s == nullptr) return std::nullopt;
  return profile::StatedSource{s->Source, s->Tree};
}

// The null test comes first, so an absent section gives false; beyond that just the status and the
// source mode are checked.
bool ValidSaved(const profile::Report& report) {
  const auto* s = profile::SectionAs<Report>(report.projects);
  return s != nullptr && profile::ValidSavedStatus(s->Status) && profile::ValidSavedMode(s->Source);
}

}  // namespace tovrik::projects
