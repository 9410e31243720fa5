/*
 * Reduces a finished project inventory to its .NET projects, numbers them in id order and turns
 * their project references into classified edge records. Only the included records reach the
 * digraph that yields fan counts, components and cycles. A node's position in g.Nodes is the key
 * shared by `index`, the pairs and the digraph, so that list must not be reordered once `index` is
 * filled. Ambiguous ids are settled for all projects before the first edge is read, because the
 * class of an edge depends on both of its ends.
 */
#include "projects/graph.h"

#include <algorithm>
#include <set>
#include <tuple>
#include <unordered_map>

#include "base/graph_components.h"
#include "base/path.h"
#include "base/strings.h"
#include "json/writer.h"
#include "profile/section.h"
#include "projects/dotnet_xml.h"
#include "projects/internal.h"
#include "projects/kinds.h"

namespace tovrik::projects {
namespace {

std::string Slashed(std::string_view s) {
  std::string out(s);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

auto EdgeKey(const GraphEdge& e) {
  return std::tie(e.source, e.target, e.evidence, e.value, e.condition, e.state, e.target_status, e.certainty,
                  e.resolution);
}

// The order covers all ten members of GraphEdge, so the set merges two records only when they are
// equal throughout. A member added to GraphEdge but not here would let records that differ only in
// it collapse into one.
struct EdgeLess {
  bool operator()(const GraphEdge& a, const GraphEdge& b) const {
    return std::tuple_cat(EdgeKey(a), std::tie(a.included)) < std::tuple_cat(EdgeKey(b), std::tie(b.included));
  }
};

}  // namespace

void GraphReport::WriteJson(json::Writer& w) const { json::WriteJson(w, *this); }

bool graphLocalPath(std::string_view p) {
  using Rule = base::path::RelativeRule;
  return base::path::IsRootRelative(p, {.controls = Rule::Controls::kNulAndLineBreaks, .colon = Rule::Colon::kRefused});
}

bool graphExternal(std::string_view source_id, std::string_view value) {
  const std::string v = Slashed(internal::Trim(value));
  // Wildcards and expansions have no known destination, so they are not called external. The
  // length 8 keeps the NUL and what follows it in the set.
  if (dotnetDynamic(v) || v.find_first_of(std::string_view("*?%[]\0\r\n", 8)) != std::string::npos) return false;
  if (base::HasPrefix(v, "/") || base::Contains(v, ":")) return true;
  // From "app/app.csproj" the value "..\..\x\x.csproj" cleans to "../x/x.csproj", which leaves the
  // root and is external.
  return base::path::ClimbsOut(base::path::Clean(internal::DirOf(source_id) + "/" + v));
}

// A target is already relative to the inventory root, so unlike a raw value it is not joined to
// the directory of its source.
bool graphExternalTarget(std::string_view target) {
  if (target.empty() || dotnetDynamic(target)) return false;
  const std::string t = base::path::Clean(Slashed(target));
  return base::HasPrefix(t, "/") || base::Contains(t, ":") || base::path::ClimbsOut(t);
}

std::shared_ptr<GraphReport> AnalyzeGraph(const Report* in) {
  auto out = std::make_shared<GraphReport>();
  GraphReport& g = *out;
  // The first reason stays; later calls change nothing in it, so the order of the checks below
  // decides which one is reported.
  auto partial = [&](std::string_view reason) {
    g.Status = profile::Spell(profile::Status::kPartial);
    if (g.Reason.empty()) g.Reason = std::string(reason);
  };
  if (!in) {
    g.Status = profile::Spell(profile::Status::kSkipped);
    g.Reason = "project_inventory_unavailable";
    return out;
  }
  g.Source = in->Source;
  g.Tree = in->Tree;
  g.InputStatus = in->Status;
  g.Coverage.input_omitted_files = in->OmittedFiles;
  g.Diagnostics = in->Diagnostics;
  if (profile::Is(in->Status, profile::Status::kSkipped)) {
    g.Status = profile::Spell(profile::Status::kSkipped);
    g.Reason = "project_inventory_skipped";
    return out;
  }
  if (!profile::Is(in->Status, profile::Status::kComplete) || in->OmittedFiles > 0 || !in->Diagnostics.empty()) {
    partial("incomplete_project_inventory");
  }

  // Nodes: the .NET projects with a usable id.
  std::vector<const Project*> selected;
  for (const Project& p : in->Projects) {
    if (p.Kind != "dotnet") {
      g.Coverage.excluded_project_kinds[p.Kind] += 1;
      continue;
    }
    if (!graphLocalPath(p.ID)) {
      // Projects with a bad id share this map with the real kinds, under a name of their own.
      g.Coverage.excluded_project_kinds["invalid_manifest_path"] += 1;
      partial("invalid_project_identity");
      g.Diagnostics.push_back(
          {".", "invalid-graph-project-id", "A project ID is not a normalized path within the inventory."});
      continue;
    }
    selected.push_back(&p);
  }
  // Sorting before numbering makes node numbers follow the ids, and for a repeated id it makes the
  // smallest root the one that is kept.
  std::stable_sort(selected.begin(), selected.end(), [](const Project* a, const Project* b) {
    return std::tie(a->ID, a->Root) < std::tie(b->ID, b->Root);
  });
  std::unordered_map<std::string, size_t> index;
  for (const Project* p : selected) {
    // The size is read before the node is pushed, so it equals the position the node will get. Ids
    // a, b, b give a = 0 and b = 1; the second b finds the first and marks it ambiguous.
    auto [it, fresh] = index.try_emplace(p->ID, g.Nodes.size());
    if (fresh) {
      GraphNode n;
      n.id = p->ID;
      n.root = p->Root;
      n.evidence = p->Evidence;
      g.Nodes.push_back(std::move(n));
    } else {
      GraphNode& n = g.Nodes[it->second];
      n.ambiguous = true;
      n.evidence.insert(n.evidence.end(), p->Evidence.begin(), p->Evidence.end());
      partial("ambiguous_project_identity");
    }
  }
  for (GraphNode& n : g.Nodes) {
    std::sort(n.evidence.begin(), n.evidence.end());
    n.evidence.erase(std::unique(n.evidence.begin(), n.evidence.end()), n.evidence.end());
    if (n.ambiguous) {
      g.Diagnostics.push_back(
          {n.id, "ambiguous-graph-project-id", "Duplicate project IDs prevent definite reference attribution."});
    }
  }
  g.Coverage.projects = static_cast<int64_t>(g.Nodes.size());
  // Only a complete status is replaced. With an incomplete inventory the result stays partial,
  // because the omitted part could have held .NET projects.
  if (g.Nodes.empty() && profile::Is(g.Status, profile::Status::kComplete)) {
    g.Status = "not_applicable";
    g.Reason = "no_dotnet_projects";
  }

  // Edge records.
  std::set<GraphEdge, EdgeLess> recorded;
  // The walk goes over `selected` rather than the nodes, so references of all projects sharing an
  // id are recorded under that id.
  for (const Project* p : selected) {
    const bool source_ambiguous = g.Nodes[index.at(p->ID)].ambiguous;
    for (const Reference& ref : p->References) {
      if (ref.Kind != kinds::kProjectReference) {
        g.Coverage.excluded_reference_kinds[ref.Kind] += 1;
        continue;
      }
      GraphEdge e;
      e.source = p->ID;
      e.value = ref.Value;
      e.evidence = ref.Evidence;
      e.condition = ref.Condition;
      e.state = ref.State;
      e.target_status = ref.TargetStatus;
      e.certainty = "unresolved";
      e.resolution = "unresolved";
      if (!ref.Condition.empty() || ref.State == "conditional") {
        e.certainty = "conditional";
      } else if (ref.State == "declared" || ref.State == "resolved" || ref.State == "missing") {
        e.certainty = "unconditional";
      }
      // This test comes last because it outranks the ones above: a conditional reference to
      // "$(Dir)/a.csproj" ends as unresolved. A state of "missing" beside a present target
      // contradicts itself and is treated the same way.
      if ((ref.State == "missing" && ref.TargetStatus == "present") || ref.State == "unresolved" ||
          dotnetDynamic(ref.Value) || source_ambiguous) {
        e.certainty = "unresolved";
      }
      // External is tested first and leaves `target` empty. A local target whose status is neither
      // "missing" nor "present" is recorded but keeps the resolution "unresolved".
      if (graphExternal(p->ID, ref.Value) || graphExternalTarget(ref.Target)) {
        e.resolution = "external";
      } else if (!ref.Target.empty() && graphLocalPath(ref.Target)) {
        e.target = ref.Target;
        if (ref.TargetStatus == "missing") {
          e.resolution = "missing";
        } else if (ref.TargetStatus == "present") {
          auto node = index.find(ref.Target);
          e.resolution = node == index.end()               ? "unrecognized_target"
                         : g.Nodes[node->second].ambiguous ? "ambiguous_target"
                                                           : "in_scope";
        }
      }
      // An ambiguous source has already spoiled the certainty and an ambiguous target the
      // resolution, so an included edge joins two nodes with unique ids.
      e.included = e.certainty == "unconditional" && e.resolution == "in_scope";
      if (!recorded.insert(e).second) g.Coverage.duplicate_observations += 1;
    }
  }
  for (const Configuration& c : in->Configurations) {
    bool project_refs = false;
    for (const Reference& ref : c.References) {
      g.Coverage.excluded_reference_kinds["configuration:" + ref.Kind] += 1;
      if (ref.Kind == kinds::kProjectReference) project_refs = true;
    }
    // The node check also keeps `partial` from overwriting "not_applicable" when there are no .NET
    // projects.
    if (project_refs && !g.Nodes.empty()) {
      partial("unattributed_configuration_references");
      g.Diagnostics.push_back({c.Path, "unattributed-project-references",
                               "Shared configuration declares ProjectReferences whose source projects require "
                               "import evaluation."});
    }
  }
  g.Edges.assign(recorded.begin(), recorded.end());
  g.Coverage.reference_observations = static_cast<int64_t>(g.Edges.size());

  const size_t n = g.Nodes.size();
  std::set<std::pair<size_t, size_t>> pairs;
  // These counters overlap: one edge can be both conditional and missing, so they do not add up to
  // the number of edges.
  for (const GraphEdge& e : g.Edges) {
    if (e.certainty == "unresolved") g.Coverage.unresolved_edges += 1;
    if (e.certainty == "conditional") g.Coverage.conditional_edges += 1;
    if (e.resolution == "missing") g.Coverage.missing_targets += 1;
    if (e.resolution == "external") g.Coverage.external_targets += 1;
    if (e.resolution == "ambiguous_target") g.Coverage.ambiguous_targets += 1;
    if (e.resolution == "unrecognized_target") g.Coverage.unrecognized_targets += 1;
    if (!e.included) {
      partial("excluded_reference_observations");
      continue;
    }
    g.Coverage.included_observations += 1;
    // Both lookups succeed because an included edge has its target in `index`. Two declarations of
    // a to b with different evidence count as two included observations but one unique edge.
    pairs.emplace(index.at(e.source), index.at(e.target));
  }
  g.Coverage.unique_edges = static_cast<int64_t>(pairs.size());
  const base::Digraph graph = base::Digraph::FromEdges(n, pairs);
  for (size_t i = 0; i < n; ++i) {
    g.Nodes[i].fan_out = static_cast<int64_t>(graph.outgoing[i].size());
    g.Nodes[i].fan_in = static_cast<int64_t>(graph.incoming[i].size());
  }

  // Node numbers follow the ids, so both lists come in id order.
  for (const std::vector<size_t>& members : base::WeakComponents(graph)) {
    GraphComponent c;
    c.id = g.Nodes[members.front()].id;
    for (size_t m : members) {
      c.nodes.push_back(g.Nodes[m].id);
      // An edge leaves one node and has both ends in the same weak component, so the fan-outs add
      // up to its edges: a to b, a to c and b to c give 2 + 1 + 0 = 3.
      c.edges += g.Nodes[m].fan_out;
      g.Nodes[m].component = c.id;
    }
    g.Components.push_back(std::move(c));
  }
  for (const std::vector<size_t>& members : base::Cycles(graph)) {
    GraphCycle c;
    c.id = g.Nodes[members.front()].id;
    for (size_t m : members) {
      c.nodes.push_back(g.Nodes[m].id);
      g.Nodes[m].cyclic = true;
    }
    g.Cycles.push_back(std::move(c));
  }

  // Sorted at the end because the inventory's own diagnostics and those added along the way share
  // this list.
  std::stable_sort(g.Diagnostics.begin(), g.Diagnostics.end(), [](const Diagnostic& a, const Diagnostic& b) {
    return std::tie(a.Path, a.Code, a.Message) < std::tie(b.Path, b.Code, b.Message);
  });
  return out;
}

}  // namespace tovrik::projects
