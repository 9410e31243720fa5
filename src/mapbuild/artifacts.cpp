// Prebuilt library files that a project manifest points at (a .NET HintPath to a ".dll", a ".jar"): a content
// node for each such file the snapshot holds, a fact on the declaring project's component for every reference,
// and a references_artifact edge from the component to the file's node when both exist.
#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/path.h"
#include "base/strings.h"
#include "componentmap/componentmap.h"
#include "declarations/records.h"
#include "mapbuild/observers.h"
#include "projects/kinds.h"

namespace tovrik::mapbuild {

namespace kinds = projects::kinds;

namespace {

// Turns the target status into a coverage. Even a present target is only partial, because the path
// was found but the type selected from the file was not verified.
mapdoc::Coverage referenceCoverage(const declarations::Reference& r) {
  mapdoc::Coverage c;
  if (r.TargetStatus == "present") {
    c = {mapdoc::CoverageStatus::kPartial, {"artifact_path_selected_type_unverified"}};
  } else if (r.TargetStatus == "missing") {
    c = {mapdoc::CoverageStatus::kPartial, {"artifact_target_missing"}};
  } else if (r.TargetStatus == "unknown") {
    c = {mapdoc::CoverageStatus::kUnknown, {"artifact_inventory_incomplete"}};
  } else {
    c = {mapdoc::CoverageStatus::kUnknown, {"artifact_target_unresolved"}};
  }
  // A condition sets the status to partial whatever the target status gave, and its reason is
  // added to the first one: an "unknown" target with a condition ends as partial with both
  // artifact_inventory_incomplete and conditional_artifact_reference.
  if (!r.Condition.empty() || r.State == "conditional") {
    c.status = mapdoc::CoverageStatus::kPartial;
    c.reasons.push_back("conditional_artifact_reference");
  }
  return c;
}

}  // namespace

// Only the last extension counts, in any letter case: "LIB/VENDOR.DLL" is a binary, while
// "x.dll.bak" gives an empty pair, which callers read as "no node".
std::pair<std::string, std::string> artifactContentKind(std::string_view path) {
  const std::string ext = base::ToLowerASCII(base::path::Ext(path));
  if (ext == ".dll") return {"binary", "dotnet_or_native_library"};
  if (ext == ".jar") return {"archive", "java_archive"};
  return {};
}

// Gives one node per distinct present target, however many projects refer to it. A null report
// gives none.
std::vector<mapdoc::Node> artifactReferenceNodes(const declarations::Report* report) {
  std::vector<mapdoc::Node> out;
  if (!report) return out;
  std::set<std::string, std::less<>> made;
  for (const declarations::Project& p : report->Projects) {
    for (const declarations::Reference& r : p.References) {
      if (r.Kind != kinds::kLocalArtifact || r.TargetStatus != "present" || r.Target.empty() ||
          made.contains(r.Target)) {
        continue;
      }
      auto [role, format] = artifactContentKind(r.Target);
      if (role.empty() || !fileNodeRefusal(r.Target, role).empty()) continue;
      made.insert(r.Target);
      // The size comes from the first accepted reference to the target; later ones are skipped
      // through made.
      out.push_back(fileNode(r.Target, role, format, "filename_hint", r.TargetBytes));
    }
  }
  return out;
}

// The content and component nodes must already be in doc, since facts and edges attach only to
// nodes found there. A null report changes nothing, and withheld may be null.
void addArtifactReferenceEdges(mapdoc::Document& doc, const declarations::Report* report, Withheld* withheld) {
  if (!report) return;
  // Positions stay valid because this pass adds facts and edges but no nodes.
  std::unordered_map<std::string, std::vector<size_t>> byRoot;  // component root -> node positions
  std::unordered_map<std::string, std::string> contentByPath;
  for (size_t i = 0; i < doc.nodes.size(); ++i) {
    const mapdoc::Node& n = doc.nodes[i];
    if (n.kind == mapdoc::NodeKind::kComponent) {
      byRoot[n.Property("root")].push_back(i);
    } else if (n.kind == mapdoc::NodeKind::kContent && n.paths.size() == 1) {
      contentByPath[n.paths.front()] = n.id;
    }
  }
  // Seeded with the edges already in doc, so an edge made here can repeat neither those nor one
  // another.
  std::unordered_set<std::string> edgeIDs;
  for (const mapdoc::Edge& e : doc.edges) edgeIDs.insert(e.id);

  for (const declarations::Project& p : report->Projects) {
    // The project's component: rooted at its root, of its ecosystem (a "solution" or "*-workspace" kind names
    // the ecosystem its component carries), and, among several, the one that lists its manifest.
    const std::string ecosystem = componentmap::internal::ecosystem(p.Kind);
    std::vector<size_t> candidates;
    if (auto it = byRoot.find(p.Root); it != byRoot.end()) {
      for (size_t i : it->second) {
        if (doc.nodes[i].Property("ecosystem") == ecosystem) candidates.push_back(i);
      }
    }
    // When App.sln and App.csproj both give a "dotnet" component at ".", the one whose paths hold
    // the project's ID is taken. If none or several list it, the candidates are emptied and the
    // project is skipped, so no fact lands on a doubtful component.
    if (candidates.size() > 1) {
      std::vector<size_t> listing;
      for (size_t i : candidates) {
        const auto& paths = doc.nodes[i].paths;
        if (std::find(paths.begin(), paths.end(), p.ID) != paths.end()) listing.push_back(i);
      }
      candidates = listing.size() == 1 ? listing : std::vector<size_t>{};
    }
    if (candidates.size() != 1) continue;
    const size_t at = candidates.front();

    for (const declarations::Reference& r : p.References) {
      if (r.Kind != kinds::kLocalArtifact) continue;
      // The project's own manifest stands in when the reference's evidence path is not usable. If
      // neither is, the reference gets no fact, only a withheld reason.
      const std::string& declared = evidencePath(r.Evidence) ? r.Evidence : p.ID;
      if (!evidencePath(declared)) {
        if (withheld) withheld->components.insert("artifact_reference_withheld_invalid_evidence");
        continue;
      }
      const mapdoc::Coverage coverage = referenceCoverage(r);
      const bool present = r.TargetStatus == "present" && !r.Target.empty() && mapdoc::ValidPath(r.Target);
      mapdoc::Fact f;
      f.kind = "artifact_reference";
      f.name = r.Kind;
      if (r.TargetStatus == "present") f.value = r.Target;
      f.state = r.TargetStatus;
      // A refused condition is not copied into the map; the reason for the refusal takes its place
      // as a property.
      if (textRefusal(r.Condition).empty()) {
        f.condition = r.Condition;
      } else {
        f.properties["condition_withheld"] = std::string(textRefusal(r.Condition));
      }
      // A refused value is blanked, but the fact stays and still tells the state of the reference.
      if (!textRefusal(f.value).empty()) f.value.clear();
      f.coverage = coverage;
      f.evidence.push_back(configEvidence(declared, kLocalArtifact));
      const bool inventory = present && evidencePath(r.Target);
      // A present target is always partial, so its fact carries two evidence items when its path
      // is usable: the manifest and the file itself.
      if (coverage.status == mapdoc::CoverageStatus::kPartial && inventory)
        f.evidence.push_back(inventoryEvidence(r.Target));
      // Added before the node lookup below, so a reference to "x.so", which gets no artifact node,
      // is still recorded as a fact.
      doc.nodes[at].facts.push_back(std::move(f));

      if (!inventory) continue;
      auto target = contentByPath.find(r.Target);
      if (target == contentByPath.end()) continue;
      mapdoc::Edge e = mapdoc::NewEdge(mapdoc::EdgeType::kReferencesArtifact, doc.nodes[at].id, target->second,
                                       r.Kind + ":" + r.Evidence + ":" + r.Target);
      // The same reference declared twice yields the same edge id, so it gives two facts but one
      // edge.
      if (!edgeIDs.insert(e.id).second) continue;
      e.coverage = coverage;
      e.evidence = {configEvidence(declared, kLocalArtifact), inventoryEvidence(r.Target)};
      doc.edges.push_back(std::move(e));
    }
  }
}

}  // namespace tovrik::mapbuild
