/*
 * Connects the two focus sections to saved reports: it reads them from JSON, checks that their
 * contents agree, and answers what the focus section states. Reading and checking are separate
 * steps, so the checks work on sections already stored in the report. The focused metrics are
 * checked against the focus section of the same report, which must therefore be read by then. An
 * absent section gives an empty answer or false.
 */
#include "focus/section_row.h"

#include <ostream>
#include <set>
#include <string_view>

#include "focus/accumulator.h"
#include "focus/focus.h"
#include "focus/internal.h"
#include "focus/text.h"
#include "profile/saved.h"

namespace tovrik::focus {
namespace {

// Recomputes the scope id, so a changed source, tree or scope member with the old id is refused.
// The remaining checks tie the listed projects and files to that scope.
bool ValidFocusIdentity(const Report& f) {
  if (f.Provider != "tovrik" || f.ProviderVersion != "1.0.0" || !profile::ValidSavedMode(f.Source)) return false;
  // A git source needs a tree and any other source must have none: the two tests being equal, as
  // for git with an empty tree, means refusal.
  if (f.Tree.empty() == (f.Source == "git") || f.Scope.Algorithm != "sha256") return false;
  if (f.Scope.ID != internal::scopeID(f.Source, f.Tree, f.Scope)) return false;
  const bool project = f.Scope.Role == "project";
  if (!project && f.Scope.Role != "affected-by") return false;
  std::set<std::string_view> seen;
  if (project) {
    if (!f.PrimaryProject || f.Scope.PrimaryProject.empty() || f.Scope.PrimaryProject != f.PrimaryProject->ID) {
      return false;
    }
    // With the primary already in the set, a related entry that repeats it fails as a duplicate.
    seen.insert(f.Scope.PrimaryProject);
  }
  for (const RelatedPopulation& rel : f.Related) {
    if (rel.Project.ID.empty() || !seen.insert(rel.Project.ID).second) return false;
    for (const PopulationFile& file : rel.Files) {
      if (file.ProjectID != rel.Project.ID) return false;
    }
  }
  // The checks below compare with the primary project and the scope's related list, which are
  // required of the project role only.
  if (!project) return true;
  if (f.Scope.RelatedProjects.size() != f.Related.size()) return false;
  for (const std::string& id : f.Scope.RelatedProjects) {
    bool named = false;
    for (const RelatedPopulation& rel : f.Related) named = named || rel.Project.ID == id;
    if (!named || id == f.Scope.PrimaryProject) return false;
  }
  for (const PopulationFile& file : f.Primary) {
    if (file.ProjectID != f.Scope.PrimaryProject) return false;
  }
  return true;
}

bool SameSource(const codemetrics::MetricsReport& m, const Report& f) {
  return m.source == f.Source && m.tree == f.Tree;
}

// Requires exactly one row for each related project. For projects b and c, rows b, b fail on the
// repeated insert and a lone row b fails on the final count. All metrics must also state the focus
// section's source and tree.
bool ValidFocusedMetrics(const profile::Report& r, const FocusedMetrics& m) {
  const auto* f = profile::SectionAs<Report>(r.focus);
  if (!f || f->Scope.Role != "project" || !f->PrimaryProject || m.ScopeID != f->Scope.ID) return false;
  if (!m.Primary || !SameSource(*m.Primary, *f)) return false;
  const std::vector<std::string>& related = f->Scope.RelatedProjects;
  std::set<std::string_view> names;
  for (const std::string& id : related) {
    if (!names.insert(id).second || id == f->Scope.PrimaryProject) return false;
  }
  std::set<std::string_view> rows;
  for (const FocusedProjectMetrics& row : m.Related) {
    if (!names.count(row.Project) || !rows.insert(row.Project).second || !SameSource(row.Metrics, *f)) return false;
  }
  return m.Related.size() == related.size();
}

}  // namespace

// The focused metrics are written by hand (FocusedMetrics::WriteJson); these are their members as read back
// (in this namespace, where the record reader finds them).
void Fields(json::RecordReader<FocusedProjectMetrics>& r) {
  using T = FocusedProjectMetrics;
  r.Req("project", &T::Project).Req("metrics", &T::Metrics);
}

void Fields(json::RecordReader<FocusedMetrics>& r) {
  using T = FocusedMetrics;
  // The primary may be absent when read; ValidFocusedMetrics is what refuses a project scope
  // without it.
  r.Req("scope_id", &T::ScopeID).Opt("primary", &T::Primary).Req("related", &T::Related);
}

bool ReadSaved(json::ReadIn& in, const json::Value& v, profile::SectionPtr* out) {
  return profile::ReadSection<Report>(in, v, out);
}

bool ReadSavedFocusedMetrics(json::ReadIn& in, const json::Value& v, profile::SectionPtr* out) {
  return profile::ReadSection<FocusedMetrics>(in, v, out);
}

base::Error WriteText(std::ostream& out, const profile::Report& report) { return writeFocus(out, report); }

std::optional<profile::StatedSource> SourceOf(const profile::Report& report) {
  const auto* s = profile::SectionAs<Report>(report.focus);
  if (s == nullptr) return std::nullopt;
  return profile::StatedSource{s->Source, s->Tree};
}

profile::Retained RetainedStatus(const profile::Report& report, std::span<const std::string> projects) {
  const auto* s = profile::SectionAs<Report>(report.focus);
  if (s == nullptr) return {};
  // A match needs one selected project that is the primary, and no related projects: a report on
  // the same primary with related entries does not match.
  const bool match = projects.size() == 1 && s->PrimaryProject.has_value() &&
                     s->PrimaryProject->ID == projects.front() && s->Related.empty();
  return profile::Retained{s->Status, match};
}

bool ValidSaved(const profile::Report& report) {
  const auto* f = profile::SectionAs<Report>(report.focus);
  return f != nullptr && ValidFocusIdentity(*f);
}

bool ValidSavedFocusedMetrics(const profile::Report& report) {
  const auto* m = profile::SectionAs<FocusedMetrics>(report.focused_metrics);
  return m != nullptr && ValidFocusedMetrics(report, *m);
}

}  // namespace tovrik::focus
