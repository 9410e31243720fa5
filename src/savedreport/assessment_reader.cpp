// Reads the assessment section back, in its "1.0.0" form and in its "1.1.0" form with the structural summary.
#include <algorithm>
#include <unordered_set>

#include "assessment/report.h"
#include "assessment/tables.h"
#include "declarations/records.h"
#include "savedreport/internal.h"

namespace tovrik::savedreport::internal {

// The unresolved members have a list, a count and an omitted number of their own, apart from those
// of the resolved members.
void Fields(Rec<assessment::StructureGroup>& r) {
  using T = assessment::StructureGroup;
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

void Fields(Rec<assessment::StructureConnectedComponent>& r) {
  using T = assessment::StructureConnectedComponent;
  r.Req("id", &T::id);
  r.Req("project_count", &T::project_count);
  r.Req("edge_count", &T::edge_count);
  r.Req("projects", &T::projects);
  r.Req("omitted_projects", &T::omitted_projects);
}

// Checks that the ids named by the structural summary exist among the declared projects. False
// means a proven contradiction; true also covers the cases where the two sections cannot be
// compared.
bool AssessmentStructureIDsMatch(const assessment::Report& a, const declarations::Report& d) {
  // With an incomplete declarations section, an unknown id may belong to a project that was left
  // out, so nothing can be concluded.
  if (!a.structure || d.Status != "complete" || d.Coverage.OmittedFiles != 0 || d.Coverage.OmittedDiagnostics != 0 ||
      !d.Diagnostics.empty()) {
    return true;
  }
  // Both sets hold views into the strings of d, which must stay unchanged while they are used.
  std::unordered_set<std::string_view> counted;
  std::unordered_set<std::string_view> all;
  for (const declarations::Project& p : d.Projects) {
    if (p.ID.empty() || !all.insert(p.ID).second) return false;
    const assessment::KindClass kind = assessment::classifyDeclarationKind(p.Kind);
    // A kind outside the table leaves the count unknown, and with it what the summary may name.
    if (kind == assessment::KindClass::kUnclassified) return true;
    if (kind == assessment::KindClass::kCounted) counted.insert(p.ID);
  }
  const assessment::StructureReport& s = *a.structure;
  // Ids are compared only when the totals agree. With three counted projects here and a stated
  // count of four, the check ends without a verdict.
  if (static_cast<int64_t>(counted.size()) != s.dependencies.projects.count) return true;
  auto is_counted = [&counted](const std::string& id) { return counted.count(id) != 0; };
  for (const assessment::StructureConnectedComponent& c : s.dependencies.components) {
    // A component's own id must be a counted project too, not just its members.
    if (!is_counted(c.id) || !std::all_of(c.projects.begin(), c.projects.end(), is_counted)) return false;
  }
  for (const assessment::StructureEdge& e : s.dependencies.edges) {
    if (!is_counted(e.from) || !is_counted(e.to)) return false;
  }
  for (const assessment::StructureEntryPoint& e : s.entry_points) {
    // An entry point may belong to no project, so an empty id is accepted.
    if (!e.project_id.empty() && !is_counted(e.project_id)) return false;
  }
  // Groups are held to the wider set: a declared project of an uncounted kind may be a group or a
  // member, but not the end of an edge.
  auto declared = [&all](const std::string& id) { return all.count(id) != 0; };
  for (const std::vector<assessment::StructureGroup>* groups : {&s.workspace_groups, &s.solution_groups}) {
    for (const assessment::StructureGroup& g : *groups) {
      if (!declared(g.id) || !std::all_of(g.members.begin(), g.members.end(), declared)) return false;
    }
  }
  return true;
}

bool ReadAssessment(In& in, const json::Value& v, profile::SectionPtr* out) {
  return ReadSectionAs<assessment::Report>(in, v, out);
}

}  // namespace tovrik::savedreport::internal
