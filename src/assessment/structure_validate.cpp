// The structural summary's evidence bound and its validation: every count, bound, order and reconciliation rule
// of a summary, freshly built or read from a saved report.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "assessment/entry_points.h"
#include "assessment/internal.h"
#include "assessment/structure.h"
#include "assessment/tables.h"
#include "assessment/validate.h"
#include "base/quote.h"
#include "base/utf8.h"

namespace tovrik::assessment::internal {
namespace {

// Every path kept in the summary must pass this, both when evidence is trimmed and when a summary
// is validated. Using one test in both places keeps the trimmer from retaining a path that
// validation would reject.
bool boundedPath(std::string_view p) { return p.size() <= kEvidencePathBytes && validSelectedPath(p); }
// Used for optional fields such as an edge's evidence or an entry point's project_id, where empty
// means absent.
bool emptyOrBounded(std::string_view p) { return p.empty() || boundedPath(p); }
bool safe(std::string_view s) { return safeStructureText(s, kEvidencePathBytes); }

// Retains an item when the remaining budget covers its cost, and lowers the budget by it.
bool charge(int64_t cost, int64_t& remaining) {
  // A refused item leaves the budget untouched, so a later, cheaper item can still fit. With 10
  // left and costs 6, 5 and 4, the first is kept (4 left), the second refused, and the third kept
  // (0 left). A negative cost is refused, because subtracting it would raise the budget.
  if (cost < 0 || cost > remaining) return false;
  remaining -= cost;
  return true;
}

// Shared by boundGroups and validateStructureGroups, so a member that survives trimming also
// passes the field checks later. A target may be empty, "." or a bounded path.
bool unresolvedValid(const StructureUnresolvedMember& m) {
  return (m.target.empty() || m.target == "." || boundedPath(m.target)) && safe(m.state) && safe(m.resolution) &&
         safe(m.value) && safe(m.reason) && emptyOrBounded(m.evidence);
}

// Rebuilds the list in its original order, which preserves the sorting that
// validateStructureGroups demands. Each dropped item raises an omission counter by one, so
// retained plus omitted still equals the declared count.
void boundGroups(std::vector<StructureGroup>& groups, int64_t& omitted, int64_t& remaining) {
  std::vector<StructureGroup> kept;
  for (StructureGroup& g : groups) {
    // The path test runs first, so a group with an unusable id spends no budget. A dropped group
    // takes all its members with it and counts once, in the group counter only.
    if (!boundedPath(g.id) || !charge(StructureCost(g), remaining)) {
      ++omitted;
      continue;
    }
    std::vector<std::string> members;
    for (std::string& m : g.members) {
      if (boundedPath(m) && charge(CompactLength(m), remaining)) {
        members.push_back(std::move(m));
      } else {
        // Moves one unit from the list size to the omission count. A group with member_count 5
        // that loses 2 ends with 3 members and 2 more omitted, so the sum checked in validation
        // still holds.
        ++g.omitted_members;
      }
    }
    g.members = std::move(members);
    std::vector<StructureUnresolvedMember> unresolved;
    for (StructureUnresolvedMember& m : g.unresolved_members) {
      if (unresolvedValid(m) && charge(StructureCost(m), remaining)) {
        unresolved.push_back(std::move(m));
      } else {
        ++g.omitted_unresolved_members;
      }
    }
    g.unresolved_members = std::move(unresolved);
    kept.push_back(std::move(g));
  }
  groups = std::move(kept);
}

// The fields joined with one NUL byte between them: a composite key compared byte-wise.
std::string joined(std::initializer_list<const std::string*> fields) {
  std::string k;
  bool first = true;
  for (const std::string* f : fields) {
    // The separator keeps field boundaries distinct: {"ab", "c"} and {"a", "bc"} would otherwise
    // both give "abc". NUL also sorts below every other byte, so for fields without NUL the joined
    // keys order just as a field-by-field comparison would.
    if (!first) k += '\0';
    first = false;
    k += *f;
  }
  return k;
}

// Checks each row by itself and against the one before it. Totals over the rows are left to
// validateEntryPointTotals.
base::Error validateEntryPointRows(const std::vector<StructureEntryPoint>& rows) {
  std::string previous;
  for (size_t i = 0; i < rows.size(); ++i) {
    const StructureEntryPoint& e = rows[i];
    std::string key = EntryPointKey(e);
    // Keys must rise strictly, so an equal key is rejected as a duplicate. The test on i lets the
    // first row through, since it has no predecessor.
    if (e.evidence_path.empty() || e.kind.empty() || e.basis.empty() || e.state.empty() || e.ecosystem.empty() ||
        !isProjectRole(e.role) || !boundedPath(e.evidence_path) || !emptyOrBounded(e.project_id) ||
        (i > 0 && key <= previous)) {
      return base::NewError("invalid or unsorted entry point");
    }
    previous = std::move(key);
    // The state decides whether a reason may appear: "declared" and "associated" forbid one,
    // "qualified" and "unassociated" require one. A new state has to be added to one of these
    // branches, or the final else rejects it.
    if (e.state == "declared" || e.state == "associated") {
      if (!e.reason.empty())
        return base::NewError("entry point state " + base::Quote(e.state) + " must not carry a reason");
    } else if (e.state == "qualified" || e.state == "unassociated") {
      if (e.reason.empty())
        return base::NewError("entry point state " + base::Quote(e.state) + " requires a non-empty reason");
    } else {
      return base::NewError("entry point state " + base::Quote(e.state) + " is not in the allowed vocabulary");
    }
  }
  return base::Error();
}

// Checks the declared totals against what the retained rows can prove. Several rows may share one
// identity, so entry points are counted as distinct identities while associations are counted per
// row.
base::Error validateEntryPointTotals(const StructureReport& s) {
  int64_t associations = 0;
  std::unordered_set<std::string> identities;
  for (const StructureEntryPoint& e : s.entry_points) {
    if (!e.project_id.empty()) ++associations;
    identities.insert(EntryPointIdentity(e));
  }
  const int64_t retained = static_cast<int64_t>(identities.size());
  // validateStructure has already rejected a negative value and matched it to the row count before
  // calling here, which the range test below relies on.
  const int64_t o = s.omitted_entry_points;
  // Both upper ends stay in range: o is at most the row count, which is itself a signed 64-bit value.
  auto within = [o](int64_t low, int64_t v) { return v >= low && v - low <= o; };
  // Each omitted row can add at most one association and one identity, so a declared total may
  // exceed the retained one by no more than o. With 3 retained associations and 2 omitted rows, 3,
  // 4 or 5 is accepted. With nothing omitted, the totals must match exactly.
  if (s.entry_point_count < 0 || s.entry_point_association_count < 0 || s.entry_point_row_count < 0 ||
      s.entry_point_row_count < s.entry_point_count || s.entry_point_row_count < s.entry_point_association_count ||
      !within(associations, s.entry_point_association_count) || !within(retained, s.entry_point_count) ||
      (o == 0 && (s.entry_point_association_count != associations || s.entry_point_count != retained))) {
    return base::NewError("entry-point totals do not reconcile");
  }
  return base::Error();
}

// An empty map is valid. A kind that is present must have been seen at least once, so a zero count
// is rejected rather than treated as absent.
base::Error validateExcludedKinds(const std::map<std::string, int64_t>& kinds) {
  if (kinds.size() > kExcludedKinds) {
    return base::NewError("too many excluded non-entry kinds: " + std::to_string(kinds.size()) + " (max 64)");
  }
  for (const auto& [key, count] : kinds) {
    if (!validExcludedKindKey(key) || count < 1) {
      return base::NewError("invalid excluded non-entry kind " + base::Quote(key) + " (count " + std::to_string(count) +
                            ")");
    }
  }
  return base::Error();
}

}  // namespace

// The limit counts bytes, not characters, and empty text passes.
bool safeStructureText(std::string_view s, size_t max) {
  if (s.size() > max || !base::utf8::Valid(s)) return false;
  while (!s.empty()) {
    const base::utf8::Decoded d = base::utf8::DecodeRune(s);
    // Rejects the C0 controls, DEL and the C1 controls. The test works on decoded code points
    // because a continuation byte may have the same value as a C1 control: "À" is encoded as C3 80
    // but decodes to U+00C0 and is accepted, while U+0085 is refused.
    if (d.rune <= 0x1F || (d.rune >= 0x7F && d.rune <= 0x9F)) return false;
    s.remove_prefix(d.width);
  }
  return true;
}

// The key splits at the first colon and both halves must be non-empty. A second colon lands in the
// right half, whose alphabet excludes it, so "a:b:c" fails. An underscore is allowed only on the
// right: "a:b_c" passes and "a_b:c" does not.
bool validExcludedKindKey(std::string_view key) {
  const size_t colon = key.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view left = key.substr(0, colon);
  const std::string_view right = key.substr(colon + 1);
  auto plain = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; };
  return !left.empty() && !right.empty() && std::all_of(left.begin(), left.end(), plain) &&
         std::all_of(right.begin(), right.end(), [&plain](char c) { return plain(c) || c == '_'; });
}

// Spends one shared budget in a fixed order: workspace groups, solution groups, edges, components,
// then entry points. Earlier lists have first claim, so reordering these blocks changes which
// evidence survives. The caller's remaining value is lowered in place.
void boundStructureEvidence(StructureReport* s, int64_t& remaining) {
  if (s == nullptr) return;
  boundGroups(s->workspace_groups, s->omitted_workspace_groups, remaining);
  boundGroups(s->solution_groups, s->omitted_solution_groups, remaining);
  StructureDependencies& d = s->dependencies;
  std::vector<StructureEdge> edges;
  for (StructureEdge& e : d.edges) {
    // The charge comes last in the condition, so an edge refused for a bad path costs nothing.
    if (boundedPath(e.from) && boundedPath(e.to) && emptyOrBounded(e.evidence) && charge(StructureCost(e), remaining)) {
      edges.push_back(std::move(e));
    } else {
      ++d.omitted_edges;
    }
  }
  d.edges = std::move(edges);
  // A component is charged together with its id project: a record kept without the project it is named by could
  // not be read back, so the two are retained or dropped as one.
  std::vector<StructureConnectedComponent> components;
  for (StructureConnectedComponent& c : d.components) {
    // Must be worked out before the project strings are moved below, since it compares the first
    // of them with the id.
    const bool named = !c.projects.empty() && c.projects.front() == c.id;
    const int64_t record = StructureCost(c);
    const int64_t id = named ? CompactLength(c.id) : 0;
    // Both costs are tested for a negative value before they are added, so one cannot hide behind
    // the other. With a record cost of 40, an id cost of 12 and 50 left, the component is dropped,
    // although the record alone would have fitted.
    if (!boundedPath(c.id) || record < 0 || id < 0 || !charge(record + id, remaining)) {
      ++d.omitted_components;
      continue;
    }
    std::vector<std::string> projects;
    for (size_t i = 0; i < c.projects.size(); ++i) {
      // The id project was paid for with the record, so it is kept without a second charge. The
      // other projects compete for what is left one at a time.
      if ((named && i == 0) || (boundedPath(c.projects[i]) && charge(CompactLength(c.projects[i]), remaining))) {
        projects.push_back(std::move(c.projects[i]));
      } else {
        ++c.omitted_projects;
      }
    }
    c.projects = std::move(projects);
    components.push_back(std::move(c));
  }
  d.components = std::move(components);
  std::vector<StructureEntryPoint> entries;
  for (StructureEntryPoint& e : s->entry_points) {
    // The target is limited in length only; unlike evidence_path, it need not be a valid path.
    if (emptyOrBounded(e.project_id) && boundedPath(e.evidence_path) && e.target.size() <= kEvidencePathBytes &&
        charge(StructureCost(e), remaining)) {
      entries.push_back(std::move(e));
    } else {
      ++s->omitted_entry_points;
    }
  }
  s->entry_points = std::move(entries);
}

// The structure gets only what the four other evidence lists leave of the common budget, so it
// must run once those lists have their final contents. A report without a structure is left alone.
void boundStructureForReport(Report& r) {
  if (!r.structure) return;
  int64_t spent = 0;
  for (const discovery::Candidate& c : r.candidate_evidence) spent += CompactLength(c);
  for (const std::string& root : r.project_root_evidence) spent += CompactLength(root);
  for (const RelationshipEvidence& e : r.workspace_evidence) spent += CompactLength(e);
  for (const RelationshipEvidence& e : r.local_dependency_evidence) spent += CompactLength(e);
  // Clamped so that overspending leaves zero rather than a negative budget. With a budget of 100,
  // lists using 70 leave 30, and lists using 120 leave 0, after which any item with a positive
  // cost is dropped.
  int64_t remaining = std::max<int64_t>(0, kEvidenceBudget - spent);
  boundStructureEvidence(r.structure.get(), remaining);
}

// Called once per list, with the kind that every group in it must carry. Omitted items are
// compared by count only, as their contents are gone.
base::Error validateStructureGroups(const std::vector<StructureGroup>& groups, std::string_view kind, int64_t declared,
                                    int64_t omitted) {
  if (omitted < 0 || declared < 0 || declared != static_cast<int64_t>(groups.size()) + omitted) {
    return base::NewError("negative omitted group count");
  }
  for (size_t i = 0; i < groups.size(); ++i) {
    const StructureGroup& g = groups[i];
    // Members and unresolved members each follow the same rule: the declared count equals the
    // retained size plus the omitted count, and the retained size stays within kGroupMembers.
    if (!boundedPath(g.id) || g.ecosystem.empty() || !isProjectRole(g.role) || g.kind != kind || g.member_count < 0 ||
        g.unresolved_member_count < 0 || g.omitted_members < 0 || g.omitted_unresolved_members < 0 ||
        g.member_count != static_cast<int64_t>(g.members.size()) + g.omitted_members ||
        g.unresolved_member_count != static_cast<int64_t>(g.unresolved_members.size()) + g.omitted_unresolved_members ||
        g.members.size() > kGroupMembers || g.unresolved_members.size() > kGroupMembers) {
      return base::NewError("invalid structure group");
    }
    const StructureCoverage& c = g.membership_coverage;
    // Status and reasons must agree: complete coverage has no reasons and partial coverage has at
    // least one. A group's coverage must also name the group's own ecosystem.
    if (c.ecosystem != g.ecosystem || (c.scope != "workspace_membership" && c.scope != "solution_membership") ||
        !((c.status == kCoverageComplete && c.reasons.empty()) ||
          (c.status == kCoveragePartial && !c.reasons.empty()))) {
      return base::NewError("invalid group membership coverage");
    }
    // Strict order gives uniqueness for free. Every kind already equals the kind argument, so the
    // id decides the order.
    if (i > 0 && joined({&g.kind, &g.id}) <= joined({&groups[i - 1].kind, &groups[i - 1].id})) {
      return base::NewError("structure groups are not sorted and unique");
    }
    for (size_t j = 0; j < g.members.size(); ++j) {
      if (!boundedPath(g.members[j]) || (j > 0 && g.members[j] <= g.members[j - 1])) {
        return base::NewError("invalid group member");
      }
    }
    std::string previous;
    for (size_t j = 0; j < g.unresolved_members.size(); ++j) {
      const StructureUnresolvedMember& m = g.unresolved_members[j];
      if (!unresolvedValid(m)) return base::NewError("invalid unresolved group member");
      // The field order is part of the format. Whatever sorts these members must compare target,
      // value, state, resolution, reason and evidence in this sequence, or validation fails.
      std::string key = joined({&m.target, &m.value, &m.state, &m.resolution, &m.reason, &m.evidence});
      if (j > 0 && key <= previous) return base::NewError("unresolved group members are not sorted and unique");
      previous = std::move(key);
    }
    for (size_t j = 0; j < c.reasons.size(); ++j) {
      if (c.reasons[j].empty() || (j > 0 && c.reasons[j] <= c.reasons[j - 1])) {
        return base::NewError("group membership coverage reasons are invalid");
      }
    }
  }
  return base::Error();
}

// Checks run from cheap to costly, and later ones rely on earlier ones: list sizes are capped
// before any loop, metrics are validated before their counts are compared, and edges are checked
// before they are walked as a graph. The first broken rule ends the run with its error.
base::Error validateStructure(const StructureReport* summary, int64_t project_count, int64_t manifest_candidates) {
  if (summary == nullptr) return base::NewError("missing structural summary");
  const StructureReport& s = *summary;
  const StructureDependencies& d = s.dependencies;
  if (s.populations.size() > kStructureRows || s.coverage.size() > kStructureRows ||
      s.workspace_groups.size() > kStructureGroups || s.solution_groups.size() > kStructureGroups ||
      s.entry_points.size() > kEntryPoints || d.edges.size() > kStructureEdges ||
      d.components.size() > kStructureComponents || d.qualified_references.size() > kQualifiedTallies) {
    return base::NewError("structural summary exceeds a retained item limit");
  }
  std::map<std::string, int64_t> totals;
  for (size_t i = 0; i < s.populations.size(); ++i) {
    const StructurePopulation& p = s.populations[i];
    if (p.population.empty() || p.ecosystem.empty() || !isProjectRole(p.role)) {
      return base::NewError("invalid structural population row");
    }
    if (i > 0) {
      const StructurePopulation& q = s.populations[i - 1];
      if (joined({&p.population, &p.ecosystem, &p.role}) <= joined({&q.population, &q.ecosystem, &q.role})) {
        return base::NewError("structural population rows are not sorted and unique");
      }
    }
    TOVRIK_RETURN_IF_ERROR(validateMetric(p.metric));
  }
  // A second pass, so that every metric has been validated before any count is added. Rows of one
  // population are summed across ecosystems and roles.
  for (const StructurePopulation& p : s.populations) {
    int64_t& t = totals[p.population];
    if (!addCount(t, p.metric.count, t)) return base::NewError("structural population totals overflow");
  }
  // Looks up without inserting. A population with no rows counts as 0, so it may be left out only
  // when the matching declared count is 0 too.
  auto total = [&totals](const char* name) {
    auto it = totals.find(name);
    return it == totals.end() ? 0 : it->second;
  };
  // For example, filename_candidates rows of 4 for npm and 3 for go require manifest_candidates to
  // be 7.
  if (total("filename_candidates") != manifest_candidates) {
    return base::NewError("filename candidate population rows do not reconcile");
  }
  if (total("parsed_projects") != project_count)
    return base::NewError("parsed project population rows do not reconcile");
  if (total("workspace_groups") != s.workspace_group_count || total("solution_groups") != s.solution_group_count) {
    return base::NewError("declared group population rows do not reconcile");
  }
  TOVRIK_RETURN_IF_ERROR(
      validateStructureGroups(s.workspace_groups, "workspace", s.workspace_group_count, s.omitted_workspace_groups));
  TOVRIK_RETURN_IF_ERROR(
      validateStructureGroups(s.solution_groups, "solution", s.solution_group_count, s.omitted_solution_groups));
  for (const Metric* m : {&d.projects, &d.definite_edges, &d.connected_groups, &d.connected_groups_with_qualified}) {
    TOVRIK_RETURN_IF_ERROR(validateMetric(*m));
  }
  // Adding links to a graph can merge groups but not split them, so 5 groups may become 3 but not
  // 6. As soon as there is one project, at least one group must remain.
  if (d.connected_groups_with_qualified.count > d.connected_groups.count ||
      (d.projects.count > 0 && d.connected_groups_with_qualified.count <= 0)) {
    return base::NewError("connected groups with qualified references must not exceed connected groups");
  }
  if (d.projects.count != project_count) return base::NewError("dependency vertices do not match project population");
  // Each declared count must equal retained plus omitted: 10 definite edges may be stored as 7
  // edges and 3 omitted.
  if (d.omitted_edges < 0 || d.omitted_components < 0 || d.omitted_qualified_reference_groups < 0 ||
      d.qualified_reference_count < 0 || d.omitted_qualified_reference_count < 0 ||
      d.definite_edges.count != static_cast<int64_t>(d.edges.size()) + d.omitted_edges ||
      d.connected_groups.count != static_cast<int64_t>(d.components.size()) + d.omitted_components ||
      d.qualified_reference_group_count !=
          static_cast<int64_t>(d.qualified_references.size()) + d.omitted_qualified_reference_groups) {
    return base::NewError("dependency samples do not reconcile");
  }
  // The order key is only the from and to pair, so two edges between the same projects in the same
  // direction are refused even if their kinds differ. An edge from a project to itself is refused
  // as well.
  for (size_t i = 0; i < d.edges.size(); ++i) {
    const StructureEdge& e = d.edges[i];
    if (!boundedPath(e.from) || !boundedPath(e.to) || e.from == e.to || e.ecosystem.empty() || e.kind.empty() ||
        !emptyOrBounded(e.evidence) ||
        (i > 0 && joined({&e.from, &e.to}) <= joined({&d.edges[i - 1].from, &d.edges[i - 1].to}))) {
      return base::NewError("invalid or unsorted dependency edge");
    }
  }
  // Stays true only if no component and no project within a component was omitted. The stricter
  // graph checks below depend on it, because a trimmed sample cannot prove that something is
  // missing.
  bool fully_retained = d.omitted_components == 0;
  // Maps each retained project to the index of its component. The keys are views into the
  // summary's own strings, which is sound because the summary is const here and outlives the map.
  std::unordered_map<std::string_view, size_t> component_of;
  int64_t project_sum = 0;
  int64_t edge_sum = 0;
  for (size_t i = 0; i < d.components.size(); ++i) {
    const StructureConnectedComponent& c = d.components[i];
    if (!boundedPath(c.id) || c.project_count <= 0 || c.edge_count < 0 || c.omitted_projects < 0 ||
        c.project_count != static_cast<int64_t>(c.projects.size()) + c.omitted_projects ||
        c.projects.size() > kComponentProjects || (i > 0 && c.id <= d.components[i - 1].id)) {
      return base::NewError("invalid connected component");
    }
    // This is the rule that makes boundStructureEvidence charge a component together with its id
    // project.
    if (std::find(c.projects.begin(), c.projects.end(), c.id) == c.projects.end()) {
      return base::NewError("connected component ID is not in its retained project sample");
    }
    if (!addCount(project_sum, c.project_count, project_sum)) {
      return base::NewError("connected component project totals overflow");
    }
    if (!addCount(edge_sum, c.edge_count, edge_sum)) return base::NewError("connected component edge totals overflow");
    for (size_t j = 0; j < c.projects.size(); ++j) {
      if (!boundedPath(c.projects[j]) || (j > 0 && c.projects[j] <= c.projects[j - 1])) {
        return base::NewError("invalid connected-component members");
      }
      // The emplace fails if an earlier component already claimed the project, so components stay
      // disjoint.
      if (!component_of.emplace(c.projects[j], i).second) {
        return base::NewError("connected-component project appears in multiple groups");
      }
    }
    if (c.omitted_projects > 0) fully_retained = false;
  }
  // Each omitted component must hold at least one project, so that many are set aside. With 10
  // projects and 2 omitted components, the retained ones may claim at most 8.
  if (project_sum > d.projects.count || project_sum > d.projects.count - d.omitted_components ||
      edge_sum > d.definite_edges.count || d.connected_groups.count > d.projects.count) {
    return base::NewError("connected components exceed observed graph vertices or edges");
  }
  if (d.omitted_components == 0 && (project_sum != d.projects.count || edge_sum != d.definite_edges.count)) {
    return base::NewError("fully retained connected components do not account for graph vertices or edges");
  }
  // Two endpoints known to lie in different components contradict the grouping even in a trimmed
  // sample. An unknown endpoint is an error only if every project was retained.
  for (const StructureEdge& e : d.edges) {
    auto f = component_of.find(e.from);
    auto t = component_of.find(e.to);
    if (f != component_of.end() && t != component_of.end() && f->second != t->second) {
      return base::NewError("retained dependency edge crosses connected components");
    }
    if (fully_retained && (f == component_of.end() || t == component_of.end())) {
      return base::NewError("retained dependency edge endpoint is absent from fully retained components");
    }
  }
  // With the whole graph at hand, the grouping can be recomputed rather than only bounded. The
  // at() lookups cannot throw, because the loop above has already rejected any edge with an
  // unknown endpoint.
  if (fully_retained && d.omitted_edges == 0) {
    std::vector<int64_t> from_counts(d.components.size(), 0);
    std::unordered_map<std::string_view, std::vector<std::string_view>> adjacent;
    for (const StructureEdge& e : d.edges) {
      ++from_counts[component_of.at(e.from)];
      // Stored in both directions, as connectivity ignores which project depends on which.
      adjacent[e.from].push_back(e.to);
      adjacent[e.to].push_back(e.from);
    }
    for (size_t i = 0; i < d.components.size(); ++i) {
      const StructureConnectedComponent& c = d.components[i];
      if (from_counts[i] != c.edge_count)
        return base::NewError("connected component edge count does not match retained graph");
      // Walks outward from the id project. The order of visits does not matter, only which
      // projects are reached.
      std::unordered_set<std::string_view> reached = {c.id};
      std::vector<std::string_view> queue = {c.id};
      while (!queue.empty()) {
        const std::string_view v = queue.back();
        queue.pop_back();
        auto it = adjacent.find(v);
        if (it == adjacent.end()) continue;
        for (std::string_view n : it->second) {
          if (reached.insert(n).second) queue.push_back(n);
        }
      }
      // No edge leaves a component, so equal sizes mean every project was reached. Projects a, b
      // and c with the single edge a to b reach 2 of 3 and fail; a lone project without edges
      // reaches itself and passes.
      if (reached.size() != c.projects.size())
        return base::NewError("fully retained connected component is disconnected");
    }
  }
  int64_t tallied = 0;
  for (size_t i = 0; i < d.qualified_references.size(); ++i) {
    const StructureQualifiedCount& q = d.qualified_references[i];
    if (q.ecosystem.empty() || q.kind.empty() || q.state.empty() || q.resolution.empty() || q.count <= 0) {
      return base::NewError("invalid qualified-reference tally");
    }
    if (i > 0) {
      const StructureQualifiedCount& p = d.qualified_references[i - 1];
      if (joined({&q.ecosystem, &q.kind, &q.state, &q.resolution}) <=
          joined({&p.ecosystem, &p.kind, &p.state, &p.resolution})) {
        return base::NewError("invalid qualified-reference tally");
      }
    }
    if (!addCount(tallied, q.count, tallied)) return base::NewError("qualified-reference total overflow");
  }
  // The retained tallies plus the references in omitted groups must give the declared total.
  // Groups and references are reconciled separately, since one group may stand for many
  // references.
  int64_t all_tallied = 0;
  if (!addCount(tallied, d.omitted_qualified_reference_count, all_tallied) ||
      all_tallied != d.qualified_reference_count || d.omitted_qualified_reference_groups < 0 ||
      d.qualified_reference_group_count < 0) {
    return base::NewError("qualified-reference samples do not reconcile");
  }
  TOVRIK_RETURN_IF_ERROR(validateEntryPointRows(s.entry_points));
  if (s.omitted_entry_points < 0 || s.omitted_workspace_groups < 0 || s.omitted_solution_groups < 0) {
    return base::NewError("negative structural omission count");
  }
  // Must come before validateEntryPointTotals, which takes the omitted count as the slack for its
  // ranges.
  if (static_cast<int64_t>(s.entry_points.size()) + s.omitted_entry_points != s.entry_point_row_count) {
    return base::NewError("entry-point row samples do not reconcile");
  }
  TOVRIK_RETURN_IF_ERROR(validateEntryPointTotals(s));
  TOVRIK_RETURN_IF_ERROR(validateExcludedKinds(s.excluded_non_entry_kinds));
  // Records whether the mandatory entry_points/all row was seen; its absence is an error after the
  // loop.
  bool entry_row = false;
  for (size_t i = 0; i < s.coverage.size(); ++i) {
    const StructureCoverage& c = s.coverage[i];
    const std::string key = joined({&c.scope, &c.ecosystem});
    const std::string previous = i == 0 ? "" : joined({&s.coverage[i - 1].scope, &s.coverage[i - 1].ecosystem});
    if (c.scope.empty() || c.ecosystem.empty() || (c.status != kCoverageComplete && c.status != kCoveragePartial) ||
        (i > 0 && key <= previous)) {
      return base::NewError("invalid or unsorted structural coverage row " + base::Quote(c.scope) + "/" +
                            base::Quote(c.ecosystem) + " (" + base::Quote(key) + " after " + base::Quote(previous) +
                            ")");
    }
    if (c.scope == "entry_points" && c.ecosystem == "all") {
      entry_row = true;
      static const std::set<std::string_view> disclosing = {"entry_point_observer_not_run",
                                                            "entry_point_scope_not_established",
                                                            "source_entry_points_not_inspected",
                                                            "entry_point_association_unavailable"};
      // This row may never claim completeness: it has to be partial and give at least one of the
      // listed reasons. Other reasons may stand beside it.
      if (c.status != kCoveragePartial || std::none_of(c.reasons.begin(), c.reasons.end(),
                                                       [](const std::string& r) { return disclosing.count(r) != 0; })) {
        return base::NewError("entry-point coverage must disclose uninspected source entry declarations");
      }
    }
    for (size_t j = 0; j < c.reasons.size(); ++j) {
      if (c.reasons[j].empty() || (j > 0 && c.reasons[j] <= c.reasons[j - 1])) {
        return base::NewError("invalid structural coverage reasons");
      }
    }
    // Complete status and an empty reason list must occur together, so either one without the
    // other is rejected.
    if ((c.status == kCoverageComplete) != c.reasons.empty()) {
      return base::NewError("structural coverage status disagrees with reasons");
    }
  }
  if (!entry_row) return base::NewError("entry-point source-inspection coverage is required");
  for (const std::vector<StructureGroup>* list : {&s.workspace_groups, &s.solution_groups}) {
    for (const StructureGroup& g : *list) {
      if (!isManifestEcosystem(g.ecosystem)) {
        return base::NewError("group " + base::Quote(g.id) + " uses ecosystem " + base::Quote(g.ecosystem) +
                              " outside the manifest vocabulary");
      }
    }
  }
  for (const StructureCoverage& c : s.coverage) {
    // Coverage rows may use "all" to span ecosystems. Groups have no such exception, as each
    // belongs to a single ecosystem.
    if (c.ecosystem != "all" && !isManifestEcosystem(c.ecosystem)) {
      return base::NewError("coverage row " + base::Quote(c.scope) + " uses ecosystem " + base::Quote(c.ecosystem) +
                            " outside the manifest vocabulary");
    }
  }
  return base::Error();
}

}  // namespace tovrik::assessment::internal
