// The local dependency graph of the counted projects: definite edges, the tally of every local reference that
// falls short of one, the connected groups without and with those references, and the per-ecosystem reasons that
// make the dependency coverage rows partial. Every lookup goes through an index keyed by id or coordinate.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "assessment/internal.h"
#include "assessment/structure.h"
#include "base/strings.h"
#include "base/unicode.h"
#include "projects/kinds.h"

namespace tovrik::assessment::internal {

namespace kinds = projects::kinds;

namespace {

// The four scope texts are copied into the metrics built below, where each tells a reader what its
// count covers.
constexpr std::string_view kScopeProjects = "counted parsed projects used as dependency graph vertices";
constexpr std::string_view kScopeEdges =
    "unique unconditional local dependency edges between counted parsed projects with present parsed targets; "
    "observed declarations only";
constexpr std::string_view kScopeGroups =
    "weakly connected groups in the retained observed dependency graph, including isolated counted projects";
constexpr std::string_view kScopeQualified =
    "weakly connected groups when definite edges are joined by every qualified local reference whose target is one "
    "retained project; with connected_groups it brackets the true count when the only missing dependency evidence "
    "is those references";
// The declaration kind of a sibling relationship in the graph. The requirement scan reuses it as
// the tally kind and edge kind for dependencies it finds itself, so both sources land in the same
// rows.
constexpr std::string_view kSibling = "maven-sibling-dependency";

// The local dependency kinds, and a child's reference to its parent project.
bool localReferenceKind(std::string_view kind) { return kind == kinds::kParent || isLocalDependencyKind(kind); }

// Works on relationships, requirements and references alike. Either sign is enough: a condition
// text with state "declared" is still conditional.
template <typename T>
bool isConditional(const T& item) {
  return !item.Condition.empty() || item.State == "conditional";
}

// A condition outranks the recorded state, and the fallback applies only to an empty state without
// a condition. Callers pass "declared" for references read from declarations and "unresolved" for
// incomplete relationships.
template <typename T>
std::string stateOr(const T& item, std::string_view fallback) {
  if (isConditional(item)) return "conditional";
  return item.State.empty() ? std::string(fallback) : item.State;
}

// The NUL keeps different pairs apart: "a" with "bc" and "ab" with "c" would otherwise share the
// key "abc". In an ordered map it also sorts keys by the first id and then by the second.
std::string pairKey(const std::string& a, const std::string& b) { return a + '\0' + b; }

Metric metric(int64_t count, std::string_view scope, std::string_view completeness, Reasons reasons) {
  Metric m;
  m.count = count;
  m.scope = std::string(scope);
  m.completeness = std::string(completeness);
  m.reasons = std::move(reasons);
  return m;
}

// Holds pointers into the counted vector, which must outlive the table and not be resized
// meanwhile. Projects with the same id collapse to the last one, so the map's size is the number
// of distinct vertices.
struct ProjectTable {
  std::unordered_map<std::string, const declarations::Project*> by_id;
  explicit ProjectTable(const std::vector<declarations::Project>& counted) {
    for (const declarations::Project& p : counted) by_id[p.ID] = &p;
  }
  const declarations::Project* find(const std::string& id) const {
    auto it = by_id.find(id);
    return it == by_id.end() ? nullptr : it->second;
  }
};

// Pairs are collected whatever their coverage, because the requirement scan uses them only to tell
// which dependencies the graph already holds.
std::unordered_set<std::string> siblingPairs(const componentmap::ComponentGraph& graph) {
  std::unordered_set<std::string> out;
  for (const componentmap::Relationship& r : graph.Relationships) {
    if (r.Type == mapdoc::EdgeType::kDependsOnLocal && r.DeclarationKind == kSibling) out.insert(pairKey(r.From, r.To));
  }
  return out;
}

// A reference whose target is recorded as missing or external does not count as pointing at the
// project, even when the target text equals its id.
bool selfReference(const declarations::Project& p, const declarations::Reference& f) {
  return f.Target == p.ID && localReferenceKind(f.Kind) && f.TargetStatus != "missing" && f.TargetStatus != "external";
}

}  // namespace

// Turns the same findings that buildStructureDependencies tallies into reason codes per ecosystem.
// The graph's relationships come first, then the Maven requirements that have no sibling
// relationship, then self references and assembly names.
ReasonsByEcosystem structuralDependencyQualifications(const std::vector<declarations::Project>& counted,
                                                      const componentmap::ComponentGraph& graph) {
  ReasonsByEcosystem out;
  const MavenReactors reactors(graph);
  const MavenCoordinateIndex index(counted);
  const ProjectTable table(counted);
  for (const componentmap::Relationship& r : graph.Relationships) {
    if (r.Type != mapdoc::EdgeType::kDependsOnLocal) continue;
    const declarations::Project* from = table.find(r.From);
    // Both ends must be counted projects, since a relationship leading out of the counted set says
    // nothing about an edge between two vertices. The code is filed under the ecosystem of the
    // depending project.
    if (r.Coverage != "complete" && from != nullptr && table.find(r.To) != nullptr) {
      // The first match wins, so a Gradle module keeps its own code even when it is also
      // conditional.
      const char* code = r.DeclarationKind == kinds::kGradleModule ? "build_declarations_require_evaluation"
                         : r.DeclarationKind == kinds::kProjectReference && isConditional(r)
                             ? "conditional_project_reference"
                         : isConditional(r) ? "conditional_local_dependency_reference"
                                            : "qualified_local_dependency_reference";
      out[projectEcosystem(*from)].emplace_back(code);
    }
    // Runs in addition to the coverage test above, so a sibling relationship with complete
    // coverage can still add a reason. Spelling is tested before the common reactor, and the
    // version only once both hold.
    if (r.DeclarationKind == kSibling) {
      if (index.CaseMismatch(r.From, r.To)) {
        out["maven"].emplace_back("coordinate_case_mismatch");
      } else if (reactors.Contains(r.From, r.To)) {
        const MavenQualification q = qualifyMavenRelationship(index, r);
        if (q.qualified) out["maven"].push_back(q.reason);
      } else {
        out["maven"].emplace_back("coordinate_match_without_declared_reactor");
      }
    }
  }
  for (const componentmap::QualifiedReference& q : graph.QualifiedReferences) {
    if (q.DeclarationKind == kinds::kGoLocalReplacement && q.Reason == "go_replacement_activation_unresolved") {
      // Codes are appended once per finding; the uniqueSort pass at the end covers every
      // ecosystem's list.
      out["go"].emplace_back("go_replacement_activation_unresolved");
    }
  }
  const std::unordered_set<std::string> siblings = siblingPairs(graph);
  for (const declarations::Project& p : counted) {
    if (p.Kind != "maven") continue;
    for (const declarations::Requirement& d : p.Requirements) {
      if (d.Kind != kinds::kMavenDependency) continue;
      // Projects without a coordinate are not in the index, so an empty coordinate finds no exact
      // match, and the test further down keeps it out of the folded lookup.
      const std::string ga = mavenDependencyGA(d.Value);
      const std::vector<std::string>& exact = index.ByCoordinate(ga);
      if (exact.size() >= 2) {
        out["maven"].emplace_back("ambiguous_coordinate_match");
      } else if (exact.size() == 1) {
        const std::string& t = exact.front();
        // The relationship loop has already judged this pair.
        if (siblings.count(pairKey(p.ID, t)) != 0) continue;
        if (!reactors.Contains(p.ID, t)) {
          out["maven"].emplace_back("coordinate_match_without_declared_reactor");
        } else if (mavenDependencyVersion(d.Value).empty() || index.DeclaredVersion(t).empty()) {
          // Equality can be judged only when both versions are known. A declared, unconditional
          // dependency with two known versions adds no reason here, whether they agree or not.
          out["maven"].emplace_back("maven_dependency_version_unresolved");
        } else if (d.State != "declared" || !d.Condition.empty()) {
          out["maven"].emplace_back("qualified_maven_dependency_reference");
        }
      } else if (!ga.empty()) {
        // Folding is tried only after the exact spelling found nothing. A dependency on "Org:Lib"
        // meets a project "org:lib" here and is reported as a case mismatch.
        const std::vector<std::string>& folded = index.ByFoldedCoordinate(base::unicode::ToLower(ga));
        if (folded.size() >= 2) {
          out["maven"].emplace_back("ambiguous_coordinate_match");
        } else if (folded.size() == 1 && siblings.count(pairKey(p.ID, folded.front())) == 0) {
          out["maven"].emplace_back("coordinate_case_mismatch");
        }
      }
    }
  }
  for (const declarations::Project& p : counted) {
    if (std::any_of(p.References.begin(), p.References.end(),
                    [&p](const declarations::Reference& f) { return selfReference(p, f); })) {
      out[projectEcosystem(p)].emplace_back("self_reference_qualified");
    }
  }
  const AssemblyNameIndex assemblies(counted);
  for (const declarations::Project& p : counted) {
    if (std::any_of(p.Requirements.begin(), p.Requirements.end(), [&](const declarations::Requirement& a) {
          // One local match is enough for the reason, and so are several; the project itself is
          // not among the matches.
          return a.Kind == kinds::kAssemblyReference && !assemblies.Matches(p.ID, a.Value).empty();
        })) {
      out[projectEcosystem(p)].emplace_back("assembly_name_references_to_local_projects");
    }
  }
  for (auto& [e, codes] : out) uniqueSort(codes);
  return out;
}

// Runs in a fixed order. The relationship pass fills the sibling pairs that the requirement scan
// consults, all passes feed edges, tally and joins, and only then are vertices numbered and groups
// computed, first from definite edges and then with the joins added.
StructureDependencies buildStructureDependencies(const std::vector<declarations::Project>& counted,
                                                 std::string_view projects_completeness,
                                                 const Reasons& projects_reasons,
                                                 const componentmap::ComponentGraph& graph,
                                                 const Reasons& graph_reasons) {
  StructureDependencies out;
  const ProjectTable table(counted);
  const MavenCoordinateIndex index(counted);
  const MavenReactors reactors(graph);
  out.projects =
      metric(static_cast<int64_t>(table.by_id.size()), kScopeProjects, projects_completeness, projects_reasons);

  std::unordered_set<std::string> siblings;
  std::map<std::string, StructureEdge> edges;  // from NUL to
  std::map<std::string, int64_t> tally;        // ecosystem NUL kind NUL state NUL resolution
  // Pairs that would be connected if their qualified reference proved real. They stay apart from
  // the edges so that the definite group count is not affected.
  std::vector<std::pair<std::string, std::string>> joins;
  // Builds the four-part key that is split again when the tally is written out. An ambiguous Maven
  // dependency, for instance, adds one to the row maven, maven-sibling-dependency, declared,
  // ambiguous_coordinate_match.
  auto count = [&tally](std::string_view e, std::string_view k, std::string_view s, std::string_view r) {
    std::string key(e);
    for (std::string_view part : {k, s, r}) {
      key += '\0';
      key += part;
    }
    ++tally[key];
  };
  // Both ends must be counted, because vertex() below would give an unknown id the position of its
  // neighbour or one past the end.
  auto join = [&](const std::string& a, const std::string& b) {
    if (a != b && table.find(a) != nullptr && table.find(b) != nullptr) joins.emplace_back(a, b);
  };
  // A relationship whose two ends are the same project is never an edge: the graph's edges join two projects.
  auto store = [&edges](StructureEdge e) {
    if (e.from == e.to) return;
    // One edge is kept per pair, the one with the smallest kind and then evidence, so the result
    // does not depend on the order of the relationships.
    auto [it, inserted] = edges.try_emplace(pairKey(e.from, e.to), e);
    if (!inserted && e.kind + '\0' + e.evidence < it->second.kind + '\0' + it->second.evidence) it->second = e;
  };

  for (const componentmap::Relationship& r : graph.Relationships) {
    if (r.Type != mapdoc::EdgeType::kDependsOnLocal) continue;
    const std::string& k = r.DeclarationKind;
    // Recorded before any test can skip the relationship, so the requirement scan does not take up
    // the same dependency a second time.
    if (k == kSibling) siblings.insert(pairKey(r.From, r.To));
    const declarations::Project* from = table.find(r.From);
    const declarations::Project* to = table.find(r.To);
    if (from == nullptr || to == nullptr) continue;
    const std::string e = projectEcosystem(*from);
    // A spelling that differs only in case is tallied but not joined, unlike the missing reactor
    // below, where the coordinate itself agrees.
    if (k == kSibling && index.CaseMismatch(r.From, r.To)) {
      count(e, k, stateOr(r, "declared"), "coordinate_case_mismatch");
      continue;
    }
    if (k == kSibling && !reactors.Contains(r.From, r.To)) {
      count(e, k, stateOr(r, "declared"), "coordinate_match_without_declared_reactor");
      join(r.From, r.To);
      continue;
    }
    if (k == kSibling) {
      const MavenQualification q = qualifyMavenRelationship(index, r);
      // An unqualified result means the declared versions are equal. It falls through to the
      // coverage test, which still decides whether the relationship becomes an edge.
      if (q.qualified) {
        count(e, k, q.state, q.resolution);
        // A declared version that disagrees with the sibling's still names that sibling by its coordinate inside
        // a common reactor: the reference would connect the two once its version is settled, so it joins them.
        join(r.From, r.To);
        continue;
      }
    }
    if (k == kinds::kParent && !isConditional(r)) {
      const declarations::Project* child = index.Project(r.From);
      const declarations::Project* parent = index.Project(r.To);
      // Neither pointer is null: both ids were found among the counted projects, and the index
      // registers every one of those whatever its kind. A non-empty reason becomes the resolution
      // in the tally, with no join.
      const std::string reason = componentmap::MavenParentCheck(*child, *parent);
      if (!reason.empty()) {
        count(e, kinds::kParent, r.State.empty() ? "unresolved" : r.State, reason);
        continue;
      }
    }
    if (r.Coverage == "complete") {
      store({r.From, r.To, e, k, r.Evidence});
      continue;
    }
    // What is left has a counted target but incomplete coverage, so it counts as qualified and may
    // connect the two projects in the wider grouping.
    count(e, k, stateOr(r, "unresolved"), "qualified_target");
    join(r.From, r.To);
  }

  // Picks up Maven dependencies for which the graph holds no sibling relationship, by matching
  // their coordinates against the counted projects.
  for (const declarations::Project& p : counted) {
    if (p.Kind != "maven") continue;
    for (const declarations::Requirement& d : p.Requirements) {
      if (d.Kind != kinds::kMavenDependency) continue;
      const std::string ga = mavenDependencyGA(d.Value);
      const std::string s = stateOr(d, "declared");
      const std::vector<std::string>& exact = index.ByCoordinate(ga);
      if (exact.size() == 1) {
        const std::string& t = exact.front();
        if (t == p.ID || siblings.count(pairKey(p.ID, t)) != 0) continue;
        if (!reactors.Contains(p.ID, t)) {
          count("maven", kSibling, s, "coordinate_match_without_declared_reactor");
          join(p.ID, t);
          continue;
        }
        const std::string v = mavenDependencyVersion(d.Value);
        const std::string& w = index.DeclaredVersion(t);
        // Two known but different versions rule the candidate out: 1.0 against 2.0 leaves neither
        // a tally row nor a join. An unknown version on either side goes on to the tests below.
        if (!v.empty() && !w.empty() && v != w) continue;
        // If both versions are known here, they are equal. The edge is assigned directly and
        // replaces whatever the pair held, whereas store would compare kind and evidence first.
        if (d.State == "declared" && d.Condition.empty() && !v.empty() && !w.empty()) {
          StructureEdge edge{p.ID, t, "maven", std::string(kSibling), d.Evidence};
          edges[pairKey(p.ID, t)] = std::move(edge);
          continue;
        }
        // Reached with an unknown version, a state other than "declared" or a condition; the
        // resolution separates only the conditional case from the rest.
        count("maven", kSibling, s, isConditional(d) ? "conditional" : "qualified_target");
        join(p.ID, t);
      } else if (exact.size() >= 2) {
        // With several candidates there is no single target, so nothing can be joined.
        count("maven", kSibling, s, "ambiguous_coordinate_match");
      } else if (!ga.empty()) {
        const std::vector<std::string>& folded = index.ByFoldedCoordinate(base::unicode::ToLower(ga));
        if (folded.size() == 1 && siblings.count(pairKey(p.ID, folded.front())) == 0) {
          count("maven", kSibling, s, "coordinate_case_mismatch");
        } else if (folded.size() >= 2) {
          count("maven", kSibling, s, "ambiguous_coordinate_match");
        }
      }
    }
  }

  const AssemblyNameIndex assemblies(counted);
  for (const declarations::Project& p : counted) {
    const std::string e = projectEcosystem(p);
    for (const declarations::Requirement& a : p.Requirements) {
      if (a.Kind != kinds::kAssemblyReference) continue;
      const std::vector<std::string> m = assemblies.Matches(p.ID, a.Value);
      // A name match never becomes a definite edge. A single match is tallied and joined, several
      // are tallied only, and none leaves no trace.
      if (m.size() == 1) {
        count(e, kinds::kAssemblyReference, stateOr(a, "declared"), "assembly_name_match");
        join(p.ID, m.front());
      } else if (m.size() >= 2) {
        count(e, kinds::kAssemblyReference, stateOr(a, "declared"), "ambiguous_assembly_name_match");
      }
    }
    for (const declarations::Reference& f : p.References) {
      // Each self reference is counted here, while the reasons above record the code once per
      // project.
      if (selfReference(p, f)) count(e, f.Kind, stateOr(f, "declared"), "self_reference");
    }
  }

  for (const componentmap::QualifiedReference& q : graph.QualifiedReferences) {
    if (!localReferenceKind(q.DeclarationKind)) continue;
    const declarations::Project* from = table.find(q.From);
    if (from == nullptr) continue;
    count(projectEcosystem(*from), q.DeclarationKind, q.State.empty() ? "unresolved" : q.State,
          qualifiedResolution(q.Reason, q.TargetStatus));
    // This is the only qualified reference that joins its ends; join drops it when the target is
    // not a counted project.
    if (q.DeclarationKind == kinds::kGoLocalReplacement && q.Reason == "go_replacement_activation_unresolved") {
      join(q.From, q.Target);
    }
  }

  // Vertices in id order; edges in key order.
  std::vector<std::string> vertices;
  vertices.reserve(table.by_id.size());
  for (const auto& [id, p] : table.by_id) vertices.push_back(id);
  std::sort(vertices.begin(), vertices.end());
  // Gives an id's position in the sorted list. The id must be present, which holds because edges
  // and joins are limited to counted projects.
  auto vertex = [&vertices](const std::string& id) {
    return static_cast<size_t>(std::lower_bound(vertices.begin(), vertices.end(), id) - vertices.begin());
  };
  std::vector<StructureEdge> sorted;
  sorted.reserve(edges.size());
  std::vector<std::pair<size_t, size_t>> links;
  for (auto& [key, e] : edges) {
    // The ends are read before the edge is moved out of the map on the next line.
    links.emplace_back(vertex(e.from), vertex(e.to));
    sorted.push_back(std::move(e));
  }
  // Missing graph evidence can hide edges, so the count is then reported as a lower bound together
  // with the reasons.
  out.definite_edges = graph_reasons.empty()
                           ? metric(static_cast<int64_t>(sorted.size()), kScopeEdges, kComplete, {})
                           : metric(static_cast<int64_t>(sorted.size()), kScopeEdges, kLowerBound, graph_reasons);

  for (const auto& [key, n] : tally) {
    // The separator needs its explicit length, since a view made from the plain literal would stop
    // at the NUL and be empty.
    const std::vector<std::string_view> parts = base::Split(key, std::string_view("\0", 1));
    out.qualified_reference_count += n;
    ++out.qualified_reference_group_count;
    // The totals above include every row and only the listing is capped, so the listed counts plus
    // the omitted count equal the total.
    if (out.qualified_references.size() < kQualifiedTallies) {
      out.qualified_references.push_back(
          {std::string(parts[0]), std::string(parts[1]), std::string(parts[2]), std::string(parts[3]), n});
    } else {
      ++out.omitted_qualified_reference_groups;
      out.omitted_qualified_reference_count += n;
    }
  }

  Components groups = weakComponents(vertices, links, sorted);
  out.components = std::move(groups.listed);
  out.omitted_components = groups.total - static_cast<int64_t>(out.components.size());
  const bool complete = projects_completeness == kComplete;
  Reasons both = projects_reasons;
  both.insert(both.end(), graph_reasons.begin(), graph_reasons.end());
  uniqueSort(both);
  // A missed edge can only merge groups. Four projects with one known edge form three groups, and
  // another edge leaves three or makes two, so incomplete edges give an upper bound. An incomplete
  // project set could also add groups, so then the count bounds nothing.
  if (complete && graph_reasons.empty()) {
    out.connected_groups = metric(groups.total, kScopeGroups, kComplete, {});
  } else if (complete) {
    out.connected_groups = metric(groups.total, kScopeGroups, kUpperBound, graph_reasons);
  } else {
    out.connected_groups = metric(groups.total, kScopeGroups, kObservedOnly, both);
  }
  // Added only after the definite groups are computed. With A and B linked and C alone there are
  // two groups; a join of B and C brings this count to one. No edges are passed, as only the total
  // is used.
  for (const auto& [a, b] : joins) links.emplace_back(vertex(a), vertex(b));
  const int64_t joined = weakComponents(vertices, links, {}).total;
  out.connected_groups_with_qualified = complete && graph_reasons.empty()
                                            ? metric(joined, kScopeQualified, kComplete, {})
                                            : metric(joined, kScopeQualified, kObservedOnly, both);

  // Edges are moved out last, because the grouping above still read their ids. The cap shortens
  // the list but not the count.
  for (StructureEdge& e : sorted) {
    if (out.edges.size() == kStructureEdges) break;
    out.edges.push_back(std::move(e));
  }
  out.omitted_edges = out.definite_edges.count - static_cast<int64_t>(out.edges.size());
  return out;
}

}  // namespace tovrik::assessment::internal
