// The checks on the decoded report: the status and source words of the core sections, and the identities the
// targeted sections share with the others.
#include <set>

#include "assessment/report.h"
#include "assessment/validate.h"
#include "availability/report.h"
#include "declarations/records.h"
#include "discovery/census.h"
#include "environments/environments.h"
#include "explain/explain.h"
#include "focus/accumulator.h"
#include "focus/focus.h"
#include "focus/internal.h"
#include "formats/census.h"
#include "lockfiles/lockfiles.h"
#include "projects/records.h"
#include "registries/registries.h"
#include "savedreport/internal.h"

namespace tovrik::savedreport::internal {

namespace {

bool ValidStatus(std::string_view s) {
  return s == "complete" || s == "partial" || s == "skipped" || s == "not_applicable";
}
bool ValidMode(std::string_view s) { return s == "git" || s == "directory"; }

template <typename S>
bool Check(const profile::SectionPtr& p, auto&& ok) {
  const S* s = profile::SectionAs<S>(p);
  return !p || (s && ok(*s));
}

}  // namespace

bool ValidStates(const profile::Report& r) {
  bool ok = Check<formats::Report>(r.formats, [](const formats::Report& s) {
    return ValidStatus(s.status) && ValidMode(s.source.mode);
  });
  ok = ok && Check<registries::Report>(r.registries, [](const registries::Report& s) {
         return ValidStatus(s.status) && ValidMode(s.source.mode);
       });
  ok = ok && Check<discovery::Report>(r.discovery, [](const discovery::Report& s) {
         return ValidStatus(s.status) && ValidMode(s.source.mode);
       });
  ok = ok && Check<declarations::Report>(r.declarations, [](const declarations::Report& s) {
         return ValidStatus(s.Status) && ValidMode(s.Source);
       });
  ok = ok && Check<projects::Report>(r.projects, [](const projects::Report& s) {
         return ValidStatus(s.Status) && ValidMode(s.Source);
       });
  if (r.metrics) ok = ok && ValidStatus(r.metrics->status) && ValidMode(r.metrics->source);
  return ok;
}

namespace {

// The manifest population of the assessment against the declarations' candidates, allowing for the files the
// declarations left out.
bool ManifestPopulationMatches(const assessment::Metric& population, const declarations::Coverage& c) {
  const int64_t p = population.count, d = c.ManifestCandidates, o = c.OmittedFiles;
  if (p == d) return true;
  if (o <= 0) return false;
  if (d < p) return o >= p - d;
  bool invalid_path = false;
  for (const std::string& r : population.reasons) invalid_path = invalid_path || r == "invalid_utf8_path";
  return population.completeness == "lower_bound" && invalid_path && o >= d - p;
}

bool ValidAssessment(const profile::Report& r, const assessment::Report& a) {
  if (assessment::ValidateReport(&a)) return false;
  const auto* decl = profile::SectionAs<declarations::Report>(r.declarations);
  const auto* disc = profile::SectionAs<discovery::Report>(r.discovery);
  if (!decl || !disc || !profile::SectionAs<lockfiles::Report>(r.lockfiles)) return false;
  if (a.source.mode != decl->Source || a.source.mode != disc->source.mode) return false;
  if (a.source.tree != decl->Tree || a.source.tree != disc->source.tree) return false;
  if (a.inventory.files.count != disc->inventory.files || a.inventory.bytes.count != disc->inventory.bytes) {
    return false;
  }
  if (!ManifestPopulationMatches(a.manifest_candidate_population, decl->Coverage)) return false;
  return AssessmentStructureIDsMatch(a, *decl);
}

bool SameIdentity(const profile::Report& r, std::string_view source, std::string_view tree) {
  const auto* decl = profile::SectionAs<declarations::Report>(r.declarations);
  return !decl || (decl->Source == source && decl->Tree == tree);
}

bool ValidAvailability(const profile::Report& r, const availability::Report& a) {
  if (a.provider != "tovrik" || a.provider_version != "1.0.0") return false;
  const availability::Source& s = a.source;
  if (s.mode == "git") {
    if (s.tree.empty() || s.consistency != "selected_git_tree" || s.checkout_metadata != "not_inspected_for_git_tree")
      return false;
  } else if (s.mode == "directory") {
    if (!s.tree.empty() || s.consistency != "live_directory" || s.checkout_metadata != "confined_local_metadata")
      return false;
  } else {
    return false;
  }
  return SameIdentity(r, s.mode, s.tree);
}

bool ValidFocusIdentity(const focus::Report& f) {
  if (f.Provider != "tovrik" || f.ProviderVersion != "1.0.0" || !ValidMode(f.Source)) return false;
  if (f.Tree.empty() == (f.Source == "git") || f.Scope.Algorithm != "sha256") return false;
  if (f.Scope.ID != focus::internal::scopeID(f.Source, f.Tree, f.Scope)) return false;
  const bool project = f.Scope.Role == "project";
  if (!project && f.Scope.Role != "affected-by") return false;
  std::set<std::string_view> seen;
  if (project) {
    if (!f.PrimaryProject || f.Scope.PrimaryProject.empty() || f.Scope.PrimaryProject != f.PrimaryProject->ID) {
      return false;
    }
    seen.insert(f.Scope.PrimaryProject);
  }
  for (const focus::RelatedPopulation& rel : f.Related) {
    if (rel.Project.ID.empty() || !seen.insert(rel.Project.ID).second) return false;
    for (const focus::PopulationFile& file : rel.Files) {
      if (file.ProjectID != rel.Project.ID) return false;
    }
  }
  if (!project) return true;
  if (f.Scope.RelatedProjects.size() != f.Related.size()) return false;
  for (const std::string& id : f.Scope.RelatedProjects) {
    bool named = false;
    for (const focus::RelatedPopulation& rel : f.Related) named = named || rel.Project.ID == id;
    if (!named || id == f.Scope.PrimaryProject) return false;
  }
  for (const focus::PopulationFile& file : f.Primary) {
    if (file.ProjectID != f.Scope.PrimaryProject) return false;
  }
  return true;
}

bool SameSource(const codemetrics::MetricsReport& m, const focus::Report& f) {
  return m.source == f.Source && m.tree == f.Tree;
}

bool ValidFocusedMetrics(const profile::Report& r, const focus::FocusedMetrics& m) {
  const auto* f = profile::SectionAs<focus::Report>(r.focus);
  if (!f || f->Scope.Role != "project" || !f->PrimaryProject || m.ScopeID != f->Scope.ID) return false;
  if (!m.Primary || !SameSource(*m.Primary, *f)) return false;
  const std::vector<std::string>& related = f->Scope.RelatedProjects;
  std::set<std::string_view> names;
  for (const std::string& id : related) {
    if (!names.insert(id).second || id == f->Scope.PrimaryProject) return false;
  }
  std::set<std::string_view> rows;
  for (const focus::FocusedProjectMetrics& row : m.Related) {
    if (!names.count(row.Project) || !rows.insert(row.Project).second || !SameSource(row.Metrics, *f)) return false;
  }
  return m.Related.size() == related.size();
}

}  // namespace

bool ValidTargetedStates(const profile::Report& r) {
  if (r.assessment) {
    const auto* a = profile::SectionAs<assessment::Report>(r.assessment);
    if (!a || !ValidAssessment(r, *a)) return false;
  }
  if (r.environments) {
    const auto* e = profile::SectionAs<environments::Report>(r.environments);
    if (!e || environments::ValidateReport(e) || !SameIdentity(r, e->source, e->tree)) return false;
  }
  if (r.lockfiles) {
    const auto* l = profile::SectionAs<lockfiles::Report>(r.lockfiles);
    if (!l || lockfiles::ValidateReport(l) || !SameIdentity(r, l->Source, l->Tree)) return false;
  }
  if (r.explanation) {
    const auto* x = profile::SectionAs<explain::Report>(r.explanation);
    if (!x || explain::ValidateReport(x)) return false;
  }
  if (r.availability) {
    const auto* a = profile::SectionAs<availability::Report>(r.availability);
    if (!a || !ValidAvailability(r, *a)) return false;
  }
  if (r.focus) {
    const auto* f = profile::SectionAs<focus::Report>(r.focus);
    if (!f || !ValidFocusIdentity(*f)) return false;
  }
  if (r.focused_metrics) {
    const auto* m = profile::SectionAs<focus::FocusedMetrics>(r.focused_metrics);
    if (!m || !ValidFocusedMetrics(r, *m)) return false;
  }
  return true;
}

}  // namespace tovrik::savedreport::internal
