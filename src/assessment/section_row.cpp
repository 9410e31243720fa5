/*
 * Reads, prints and cross-checks the assessment section of a profile report. The functions that
 * take a whole report fetch the typed section from it through SectionAs and keep no state between
 * calls. ValidSaved is the strictest path: the assessment is validated by itself, then its source,
 * inventory and manifest counts are compared with the declarations and discovery sections, and
 * last the ids in its structural summary. The comparison helpers accept a difference that gaps in
 * the declarations can explain, so their true means no contradiction was found.
 */
#include "assessment/section_row.h"

#include <algorithm>
#include <ostream>
#include <string_view>
#include <unordered_set>

#include "assessment/report.h"
#include "assessment/tables.h"
#include "assessment/text.h"
#include "assessment/validate.h"
#include "declarations/records.h"
#include "discovery/census.h"
#include "lockfiles/lockfiles.h"
#include "profile/saved.h"
#include "profile/section.h"

namespace tovrik::assessment {
namespace {

// Whether the ids a structural summary names are declared projects (counted ones where the summary counts them),
// checked only against a complete declarations section whose counted projects the summary's graph accounts for.
bool StructureIDsMatch(const Report& a, const declarations::Report& d) {
  // An omitted project could be the very one the summary names, so a gap in the declarations ends
  // the check without objection. An assessment without a structural summary has no ids to compare.
  if (!a.structure || !profile::Is(d.Status, profile::Status::kComplete) || d.Coverage.OmittedFiles != 0 ||
      d.Coverage.OmittedDiagnostics != 0 || !d.Diagnostics.empty()) {
    return true;
  }
  std::unordered_set<std::string_view> counted;
  std::unordered_set<std::string_view> all;
  for (const declarations::Project& p : d.Projects) {
    // `all` also detects repeats, because insert reports false in `second` for an id it already
    // holds. Both sets hold views into d.Projects, which outlives them.
    if (p.ID.empty() || !all.insert(p.ID).second) return false;
    const KindClass kind = classifyDeclarationKind(p.Kind);
    // A kind outside the table leaves the count unknown, and with it what the summary may name.
    if (kind == KindClass::kUnclassified) return true;
    if (kind == KindClass::kCounted) counted.insert(p.ID);
  }
  const StructureReport& s = *a.structure;
  // If the counts differ, say 5 counted here and 4 in the graph, the two sides do not describe the
  // same population and an unknown id proves nothing.
  if (static_cast<int64_t>(counted.size()) != s.dependencies.projects.count) return true;
  auto is_counted = [&counted](const std::string& id) { return counted.count(id) != 0; };
  for (const StructureConnectedComponent& c : s.dependencies.components) {
    // A component's own id has to be a counted project too, not just its listed members.
    if (!is_counted(c.id) || !std::all_of(c.projects.begin(), c.projects.end(), is_counted)) return false;
  }
  for (const StructureEdge& e : s.dependencies.edges) {
    if (!is_counted(e.from) || !is_counted(e.to)) return false;
  }
  for (const StructureEntryPoint& e : s.entry_points) {
    if (!e.project_id.empty() && !is_counted(e.project_id)) return false;
  }
  auto declared = [&all](const std::string& id) { return all.count(id) != 0; };
  // Groups are checked against every declared id, since neither a group's own project nor its
  // members have to be of a counted kind. Unresolved members are not looked up.
  for (const std::vector<StructureGroup>* groups : {&s.workspace_groups, &s.solution_groups}) {
    for (const StructureGroup& g : *groups) {
      if (!declared(g.id) || !std::all_of(g.members.begin(), g.members.end(), declared)) return false;
    }
  }
  return true;
}

// The manifest population of the assessment against the declarations' candidates, allowing for the files the
// declarations left out.
bool ManifestPopulationMatches(const Metric& population, const declarations::Coverage& c) {
  // p is the assessment's count, d the declarations' candidates and o the files they omitted. With
  // p = 10 and d = 8, o has to be at least 2. With p = 8 and d = 10 the assessment is the short
  // side, which is accepted only if it is a lower bound with the reason invalid_utf8_path and o is
  // again at least 2.
  const int64_t p = population.count, d = c.ManifestCandidates, o = c.OmittedFiles;
  if (p == d) return true;
  if (o <= 0) return false;
  if (d < p) return o >= p - d;
  bool invalid_path = false;
  for (const std::string& r : population.reasons) invalid_path = invalid_path || r == "invalid_utf8_path";
  return population.completeness == "lower_bound" && invalid_path && o >= d - p;
}

bool ValidAssessment(const profile::Report& r, const Report& a) {
  if (ValidateReport(&a)) return false;
  const auto* decl = profile::SectionAs<declarations::Report>(r.declarations);
  const auto* disc = profile::SectionAs<discovery::Report>(r.discovery);
  // The lockfiles section only has to be present; nothing in it is compared.
  if (!decl || !disc || !profile::SectionAs<lockfiles::Report>(r.lockfiles)) return false;
  if (a.source.mode != decl->Source || a.source.mode != disc->source.mode) return false;
  if (a.source.tree != decl->Tree || a.source.tree != disc->source.tree) return false;
  if (a.inventory.files.count != disc->inventory.files || a.inventory.bytes.count != disc->inventory.bytes) {
    return false;
  }
  if (!ManifestPopulationMatches(a.manifest_candidate_population, decl->Coverage)) return false;
  return StructureIDsMatch(a, *decl);
}

}  // namespace

// The structural summary's groups and components are written by hand (structure_json.cpp); these are their
// members as read back (in this namespace, where the record reader finds them).
void Fields(json::RecordReader<StructureGroup>& r) {
  using T = StructureGroup;
  r.Req("id", &T::id);
  r.Req("ecosystem", &T::ecosystem);
  r.Req("role", &T::role);
  r.Req("kind", &T::kind);
  r.Req("member_count", &T::member_count);
  r.Req("members", &T::members);
  r.Req("omitted_members", &T::omitted_members);
  r.Req("unresolved_member_count", &T::unresolved_member_count);
  r.Req("unresolved_members", &T::unresolved_members);
  r.Req("omitted_unresolved_members", &T::omitted_unresolved_members);
  r.Req("membership_coverage", &T::membership_coverage);
}

void Fields(json::RecordReader<StructureConnectedComponent>& r) {
  using T = StructureConnectedComponent;
  r.Req("id", &T::id);
  r.Req("project_count", &T::project_count);
  r.Req("edge_count", &T::edge_count);
  r.Req("projects", &T::projects);
  r.Req("omitted_projects", &T::omitted_projects);
}

bool ReadSaved(json::ReadIn& in, const json::Value& v, profile::SectionPtr* out) {
  return profile::ReadSection<Report>(in, v, out);
}

base::Error WriteText(std::ostream& out, const profile::Report& report) {
  return writeAssessment(out, profile::SectionAs<Report>(report.assessment));
}

profile::Retained RetainedStatus(const profile::Report& report, std::span<const std::string>) {
  const auto* s = profile::SectionAs<Report>(report.assessment);
  if (s == nullptr) return {};
  // One metric short of complete makes the whole section partial. The caller's selection of
  // projects has no effect on the answer.
  for (const NamedMetric& m : Metrics(*s)) {
    if (m.Value.completeness != "complete") return profile::Retained{"partial", true};
  }
  return profile::Retained{"complete", true};
}

std::optional<profile::StatedSource> SourceOf(const profile::Report& report) {
  const auto* s = profile::SectionAs<Report>(report.assessment);
  if (s == nullptr) return std::nullopt;
  return profile::StatedSource{s->source.mode, s->source.tree};
}

bool ValidSaved(const profile::Report& report) {
  const auto* a = profile::SectionAs<Report>(report.assessment);
  return a != nullptr && ValidAssessment(report, *a);
}

}  // namespace tovrik::assessment
