// Procfile processes and GitHub Actions working directories joined to components: a Procfile process runs the
// component whose root is nearest above the one file its command starts, when the ecosystems agree; a workflow
// builds the component that owns each local working directory it declares.
#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/path.h"
#include "base/unicode.h"
#include "deployables/kinds.h"
#include "deployables/report.h"
#include "mapbuild/deploy.h"

namespace tovrik::mapbuild {

namespace {

using deployables::Definition;
using deployables::Reference;

// Builds a throwaway node only to obtain the id, so a definition finds its node in the document
// only if that node was given the same id. Callers skip the definition when the lookup fails.
std::string deployableID(const Definition& d) { return deployableNode(d, d.Path).id; }

// Both passes seed a set from this and insert each new id into it, so one check rejects repeats of
// older edges and of edges added earlier in the same pass.
std::unordered_set<std::string> edgeIDsOf(const mapdoc::Document& doc) {
  std::unordered_set<std::string> ids;
  for (const mapdoc::Edge& e : doc.edges) ids.insert(e.id);
  return ids;
}

// Test the reason first: node 0 is a valid index, and it is also what every refusal returns.
struct Owner {
  size_t node = 0;
  std::string reason;  // "" with an owner
};

// Climbs from the directory of the target and lets the first directory with components decide, for
// good or ill. For "a/b/run.py" it tries "a/b", then "a", then "."; a mismatch at "a" ends the
// search even if "." holds a fitting component.
Owner procfileComponentOwner(const mapdoc::Document& doc, std::string_view target, std::string_view ecosystem,
                             const std::unordered_map<std::string, std::vector<size_t>>& byRoot) {
  std::string dir = base::path::Dir(target);
  for (;;) {
    if (auto it = byRoot.find(dir); it != byRoot.end() && !it->second.empty()) {
      // Counted before ecosystems are compared, so an npm and a python component on one root stay
      // ambiguous even though only one would fit.
      if (it->second.size() > 1) return {0, "ambiguous_procfile_component_owner"};
      const std::string& eco = doc.nodes[it->second.front()].Property("ecosystem");
      // A ".py" target yields "python", while a component may carry "python-uv"; without this
      // second form such components would be refused as a mismatch.
      if (eco == ecosystem || (ecosystem == "python" && eco == "python-uv")) return {it->second.front(), ""};
      return {0, "procfile_component_owner_mismatch"};
    }
    // Comes after the lookup so that components rooted at the top still get their turn.
    if (dir == ".") return {0, "procfile_component_owner_missing"};
    std::string up = base::path::Dir(dir);
    // A path such as "/" is its own parent and never reaches "."; without this exit the loop would
    // not end.
    if (up == dir) return {0, "procfile_component_owner_missing"};
    dir = std::move(up);
  }
}

// Overwrites the coverage of the first process_target fact, so a second call on the same node
// replaces the earlier reason. A node without that fact is left alone.
void markTarget(mapdoc::Node& n, std::string_view reason) {
  for (mapdoc::Fact& f : n.facts) {
    if (f.kind == "deployable_reference" && f.name == "process_target") {
      f.coverage = {mapdoc::CoverageStatus::kPartial, {std::string(reason)}};
      return;
    }
  }
}

}  // namespace

std::string procfileTargetEcosystem(std::string_view target) {
  const std::string ext = base::unicode::ToLower(base::path::Ext(base::path::Base(target)));
  if (ext == ".js" || ext == ".cjs" || ext == ".mjs") return "npm";
  if (ext == ".py") return "python";
  return "";
}

// Each process_target reference of a known process ends as a new edge, a reason on the node's
// fact, or a silently dropped repeat. Success does not touch the fact's coverage.
void addProcfileEdges(mapdoc::Document& doc, const deployables::Report& report) {
  // The lookups below cover every node and edge of the map: not made for a report without a Procfile process.
  if (std::none_of(report.Definitions.begin(), report.Definitions.end(), [](const Definition& d) {
        return d.Provider == deployables::providers::kProcfile && d.Kind == deployables::kinds::kProcess;
      })) {
    return;
  }
  std::unordered_map<std::string, std::vector<size_t>> byRoot;
  // Indexes and references into doc.nodes stay valid throughout, because this function grows only
  // doc.edges. Adding nodes inside the loop would break that.
  std::unordered_map<std::string, size_t> position;
  for (size_t i = 0; i < doc.nodes.size(); ++i) {
    const mapdoc::Node& n = doc.nodes[i];
    position.emplace(n.id, i);
    // Roots are cleaned because the climb looks up directories by exact string.
    if (n.kind == mapdoc::NodeKind::kComponent) byRoot[base::path::Clean(n.Property("root"))].push_back(i);
  }
  std::unordered_set<std::string> edgeIDs = edgeIDsOf(doc);
  for (const Definition& d : report.Definitions) {
    if (d.Provider != deployables::providers::kProcfile || d.Kind != deployables::kinds::kProcess) continue;
    auto at = position.find(deployableID(d));
    if (at == position.end() || doc.nodes[at->second].kind != mapdoc::NodeKind::kDeployable) continue;
    const size_t self = at->second;
    for (const Reference& r : d.References) {
      if (r.Kind != "process_target") continue;
      if (r.Qualification != "local" || r.SourcePath.empty() || !evidencePath(r.SourcePath)) {
        markTarget(doc.nodes[self], "procfile_target_unresolved");
        continue;
      }
      const std::string ecosystem = procfileTargetEcosystem(r.SourcePath);
      if (ecosystem.empty()) {
        markTarget(doc.nodes[self], "procfile_target_unsupported");
        continue;
      }
      const Owner owner = procfileComponentOwner(doc, r.SourcePath, ecosystem, byRoot);
      if (!owner.reason.empty()) {
        markTarget(doc.nodes[self], owner.reason);
        continue;
      }
      const mapdoc::Node& component = doc.nodes[owner.node];
      mapdoc::Edge e = mapdoc::NewEdge(mapdoc::EdgeType::kRuns, doc.nodes[self].id, component.id,
                                       "procfile-process:" + d.Name + ":" + r.SourcePath);
      if (!edgeIDs.insert(e.id).second) continue;
      e.coverage = {mapdoc::CoverageStatus::kPartial, {"procfile_process_target_static"}};
      e.properties = {{"reason", "procfile_literal_target_matches_component"},
                      {"relationship_basis", "selected-source-and-component-root"}};
      // The component's own evidence follows the declaration and the started file, so the edge
      // also shows why the component exists.
      e.evidence.push_back(declarationEvidence(d.Path, r.Evidence));
      e.evidence.push_back(inventoryEvidence(r.SourcePath));
      e.evidence.insert(e.evidence.end(), component.evidence.begin(), component.evidence.end());
      doc.edges.push_back(std::move(e));
    }
  }
}

// Ownership comes from workingDirectoryOwner, which gives a component id instead of a node index.
// Its reason is discarded here: a refused directory and one without an owner both just produce no
// edge.
void addWorkflowComponentEdges(mapdoc::Document& doc, const deployables::Report& report, const RootIndex& index) {
  // Components without a root are filed under "", which no cleaned working directory names.
  if (index.empty() || std::none_of(report.Definitions.begin(), report.Definitions.end(), [](const Definition& d) {
        return d.Provider == deployables::providers::kGitHubActions && d.Kind == deployables::kinds::kWorkflow;
      })) {
    return;
  }
  std::unordered_set<std::string> deployableIDs;
  for (const mapdoc::Node& n : doc.nodes) {
    if (n.kind == mapdoc::NodeKind::kDeployable) deployableIDs.insert(n.id);
  }
  std::unordered_set<std::string> edgeIDs = edgeIDsOf(doc);
  for (const Definition& d : report.Definitions) {
    if (d.Provider != deployables::providers::kGitHubActions || d.Kind != deployables::kinds::kWorkflow) continue;
    const std::string id = deployableID(d);
    if (!deployableIDs.contains(id)) continue;
    for (const Reference& r : d.References) {
      if (r.Kind != "working_directory" || r.Qualification != "local" || base::path::IsExternal(r.Value)) continue;
      // Cleaning turns "./services/api" into "services/api", so both spellings give the same
      // discriminator and edge id, and the insert below drops the second.
      const std::string dir = base::path::Clean(r.Value);
      const std::string component = workingDirectoryOwner(doc, report, index, dir, r).first;
      if (component.empty()) continue;
      // The discriminator keeps the directory as declared and cleaned, including any checkout
      // prefix that the owner lookup strips for itself.
      mapdoc::Edge e =
          mapdoc::NewEdge(mapdoc::EdgeType::kBuilds, id, component, "workflow-workdir:" + dir + ":" + component);
      if (!edgeIDs.insert(e.id).second) continue;
      e.coverage = {mapdoc::CoverageStatus::kPartial, {"workflow_working_directory_association"}};
      e.evidence.push_back(declarationEvidence(d.Path, r.Evidence));
      doc.edges.push_back(std::move(e));
    }
  }
}

}  // namespace tovrik::mapbuild
