// Declared groups (workspaces, module lists, solutions) with their established and unresolved members, and the
// weakly connected groups of a dependency graph.
#include <algorithm>
#include <unordered_set>

#include "assessment/internal.h"
#include "assessment/structure.h"
#include "assessment/tables.h"
#include "base/graph_components.h"
#include "base/unicode.h"
#include "projects/kinds.h"

namespace tovrik::assessment::internal {

namespace kinds = projects::kinds;

namespace {

// Collects one group before output. The set sorts members and drops repeats, while unresolved
// entries may repeat until they are sorted by key.
struct Accumulator {
  std::string id;
  std::string ecosystem;
  std::string role;
  std::string kind;
  std::set<std::string> members;
  std::vector<StructureUnresolvedMember> unresolved;
};

// Serves as both sort order and identity: two entries are the same only if all six texts agree.
// The NUL after each field keeps neighbouring texts from running together.
std::string unresolvedKey(const StructureUnresolvedMember& m) {
  std::string k;
  for (const std::string* f : {&m.target, &m.value, &m.state, &m.resolution, &m.reason, &m.evidence}) {
    k += *f;
    k += '\0';
  }
  return k;
}

}  // namespace

// Tests the project kind first, then the file name, then the npm requirement, and returns an empty
// string for a project that declares no group.
std::string declaredGroupKind(const declarations::Project& p) {
  if (p.Kind == "solution") return "solution";
  if (p.Kind == "go-workspace" || p.Kind == "cargo-workspace" || p.Kind == "python-workspace") return "workspace";
  // Takes the last path segment after dropping trailing slashes, so "a/b/" gives "b", "///" gives
  // "/" and an empty id gives ".".
  std::string_view id = p.ID;
  std::string last;
  if (id.empty()) {
    last = ".";
  } else {
    while (id.size() > 1 && id.back() == '/') id.remove_suffix(1);
    if (id == "/") {
      last = "/";
    } else {
      const size_t slash = id.rfind('/');
      last = std::string(slash == std::string_view::npos ? id : id.substr(slash + 1));
    }
  }
  // The prefix test on the folded name accepts "settings.gradle" as well as "Settings.Gradle.kts".
  if (base::unicode::ToLower(last).starts_with("settings.gradle")) return "workspace";
  for (const declarations::Requirement& r : p.Requirements) {
    if (r.Kind == "npm-workspace-root" && r.State != "missing") return "workspace";
  }
  return "";
}

// Gathers groups from four sources into one map and then writes them out. Relationships give
// members, projects and records make sure that declared groups appear even without members, and
// qualified references add unresolved members.
GroupsResult buildStructureGroups(const declarations::Report& report,
                                  const std::vector<declarations::ProjectRecord>& records, const Reasons& summary,
                                  const ReasonsByEcosystem& membership, const componentmap::ComponentGraph& graph) {
  std::unordered_map<std::string, const componentmap::Component*> components;
  for (const componentmap::Component& c : graph.Components) components[c.Key] = &c;
  std::map<std::string, Accumulator> groups;  // kind NUL id
  // Finds or creates the group and fills its description only once. The id must be a known
  // component, because at() throws otherwise, so each caller checks that first. Map references
  // stay valid while further groups are inserted. One id can have both a solution and a workspace
  // group.
  auto ensure = [&](const std::string& kind, const std::string& id) -> Accumulator& {
    auto [it, inserted] = groups.try_emplace(kind + '\0' + id);
    if (inserted) {
      const componentmap::Component& c = *components.at(id);
      Accumulator& a = it->second;
      a.id = id;
      a.kind = kind;
      a.ecosystem = classifyManifest(c.Manifest).ecosystem;
      if (a.ecosystem == kOtherEcosystem) a.ecosystem = c.Ecosystem;
      a.role = roleOf(c.Manifest);
    }
    return it->second;
  };

  for (const componentmap::Relationship& r : graph.Relationships) {
    if (r.Type != mapdoc::EdgeType::kMemberOf || components.count(r.To) == 0) continue;
    // In a membership relationship the group is the target and the member is the source.
    Accumulator& g = ensure(r.DeclarationKind == kinds::kSolutionMember ? "solution" : "workspace", r.To);
    if (r.Coverage == "complete") {
      g.members.insert(r.From);
      continue;
    }
    StructureUnresolvedMember m;
    m.target = r.From;
    m.evidence = r.Evidence;
    // A condition decides both state and resolution; otherwise an empty state reads "unresolved".
    // Value and reason are not set for entries that come from relationships.
    if (!r.Condition.empty() || r.State == "conditional") {
      m.state = m.resolution = "conditional";
    } else {
      m.state = r.State.empty() ? "unresolved" : r.State;
      m.resolution = "qualified_member";
    }
    g.unresolved.push_back(std::move(m));
  }
  for (const declarations::Project& p : report.Projects) {
    const std::string kind = declaredGroupKind(p);
    if (!kind.empty() && components.count(p.ID) != 0) ensure(kind, p.ID);
  }
  for (const declarations::ProjectRecord& rec : records) {
    // declaredGroupKind has no test for the Maven kind, so module lists are recognised by the flag
    // on the parsed record.
    if (rec.Parsed && rec.WorkspaceDeclared && rec.Project.Kind == "maven" && components.count(rec.Project.ID) != 0) {
      ensure("workspace", rec.Project.ID);
    }
  }
  for (const componentmap::QualifiedReference& q : graph.QualifiedReferences) {
    if (!isWorkspaceReferenceKind(q.DeclarationKind) || components.count(q.From) == 0) continue;
    // Here the group is the source of the reference, the reverse of the membership relationships
    // above.
    Accumulator& g = ensure(q.DeclarationKind == kinds::kSolutionMember ? "solution" : "workspace", q.From);
    g.unresolved.push_back({q.Target, q.Value, q.State.empty() ? "unresolved" : q.State,
                            qualifiedResolution(q.Reason, q.TargetStatus), q.Reason, q.Evidence});
  }

  GroupsResult out;
  for (auto& [key, a] : groups) {  // kind NUL id: solutions before workspaces, each by id
    StructureGroup g;
    g.id = a.id;
    g.ecosystem = a.ecosystem;
    g.role = a.role;
    g.kind = a.kind;
    // Counted before the cap, so the omitted number is the difference to what gets listed.
    g.member_count = static_cast<int64_t>(a.members.size());
    for (const std::string& m : a.members) {
      if (g.members.size() == kGroupMembers) break;
      g.members.push_back(m);
    }
    g.omitted_members = g.member_count - static_cast<int64_t>(g.members.size());
    std::vector<std::pair<std::string, StructureUnresolvedMember*>> keyed;
    keyed.reserve(a.unresolved.size());
    for (StructureUnresolvedMember& m : a.unresolved) keyed.emplace_back(unresolvedKey(m), &m);
    std::sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    // Equal keys are adjacent after sorting, so this leaves one entry for each distinct unresolved
    // member, and the count below is taken from what remains.
    keyed.erase(std::unique(keyed.begin(), keyed.end(),
                            [](const auto& x, const auto& y) { return x.first == y.first; }),
                keyed.end());
    g.unresolved_member_count = static_cast<int64_t>(keyed.size());
    bool untyped = false;
    for (const auto& [k, m] : keyed) {
      // Checked for every entry, including those beyond the listing cap, so that the cap cannot
      // hide a reason; this is why the loop does not stop early.
      if (m->reason == "target_not_a_retained_component") untyped = true;
      if (g.unresolved_members.size() < kGroupMembers) g.unresolved_members.push_back(*m);
    }
    g.omitted_unresolved_members = g.unresolved_member_count - static_cast<int64_t>(g.unresolved_members.size());
    // Combines the shared reasons, those of the group's ecosystem and the untyped member's reason
    // into the coverage entry.
    Reasons reasons = summary;
    if (auto it = membership.find(g.ecosystem); it != membership.end()) {
      reasons.insert(reasons.end(), it->second.begin(), it->second.end());
    }
    if (untyped) reasons.emplace_back("member_project_type_not_retained");
    g.membership_coverage =
        structureCoverageEntry(g.kind == "solution" ? "solution_membership" : "workspace_membership", g.ecosystem,
                               std::move(reasons));
    // Recorded before the group is moved into a list, and also for groups that the caps below
    // leave out.
    out.all.emplace_back(g.kind, g.ecosystem, g.role);
    if (g.kind == "solution") {
      ++out.solution_count;
      // Solutions and workspaces are capped separately, so many of one kind cannot crowd out the
      // other.
      if (out.solution_groups.size() < kStructureGroups) {
        out.solution_groups.push_back(std::move(g));
      } else {
        ++out.omitted_solution;
      }
    } else {
      ++out.workspace_count;
      if (out.workspace_groups.size() < kStructureGroups) {
        out.workspace_groups.push_back(std::move(g));
      } else {
        ++out.omitted_workspace;
      }
    }
  }
  return out;
}

// The ids must be sorted and the links must hold positions in that list. All links shape the
// groups, while the edges only supply the edge count of each listed group.
Components weakComponents(const std::vector<std::string>& vertices, const std::vector<std::pair<size_t, size_t>>& links,
                          const std::vector<StructureEdge>& edges) {
  // Vertex numbers follow the sorted ids, so groups come out in the order of their smallest id, each sorted.
  std::set<std::pair<size_t, size_t>> pairs(links.begin(), links.end());
  const std::vector<std::vector<size_t>> groups =
      base::WeakComponents(base::Digraph::FromEdges(vertices.size(), pairs));
  Components out;
  out.total = static_cast<int64_t>(groups.size());
  // Stays at -1 for vertices of groups beyond the listing cap, which lets the edge loop skip them.
  std::vector<int64_t> group_of(vertices.size(), -1);
  for (size_t g = 0; g < groups.size() && g < kStructureComponents; ++g) {
    StructureConnectedComponent c;
    c.id = vertices[groups[g].front()];
    c.project_count = static_cast<int64_t>(groups[g].size());
    for (size_t v : groups[g]) {
      group_of[v] = static_cast<int64_t>(g);
      // Every vertex gets its group number even when the name list is full, otherwise its edges
      // would go uncounted.
      if (c.projects.size() < kComponentProjects) c.projects.push_back(vertices[v]);
    }
    c.omitted_projects = c.project_count - static_cast<int64_t>(c.projects.size());
    out.listed.push_back(std::move(c));
  }
  // Returns -1 for an id that is not a vertex, so that a near miss from lower_bound is not taken
  // for a match.
  auto index = [&vertices](const std::string& id) -> int64_t {
    auto it = std::lower_bound(vertices.begin(), vertices.end(), id);
    return it == vertices.end() || *it != id ? -1 : static_cast<int64_t>(it - vertices.begin());
  };
  for (const StructureEdge& e : edges) {
    const int64_t f = index(e.from);
    const int64_t t = index(e.to);
    // The group number is tested for -1 before it is used to index the listed groups.
    if (f < 0 || t < 0 || group_of[f] < 0 || group_of[f] != group_of[t]) continue;
    ++out.listed[group_of[f]].edge_count;
  }
  return out;
}

}  // namespace tovrik::assessment::internal
