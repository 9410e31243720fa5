// .NET Aspire app hosts: a runs edge from the app host to the component of each project that an
// AddProject<Projects.X> call names, where the app host's own project file settles which project the generated
// type name X stands for. The app host is read, never built or run.
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/path.h"
#include "base/strings.h"
#include "declarations/records.h"
#include "deployables/report.h"
#include "mapbuild/deploy.h"
#include "projects/kinds.h"

namespace tovrik::mapbuild {

namespace kinds = projects::kinds;

namespace {

// Name the rule behind each piece of evidence on a runs edge: the SDK requirement and the project
// reference.
const mapdoc::Producer kAspireSdk{"tovrik/aspire-apphost-sdk", "1.0.0"};
const mapdoc::Producer kProjectReference{"tovrik/dotnet-project-reference", "1.0.0"};

// Accepts the bare SDK name or the name followed by "/" and more text. The slash matters:
// "Aspire.AppHost.SdkExtra" must not match. A conditional requirement does not count, since it may
// not apply.
bool appHostSdk(const projects::Requirement& r) {
  return r.Kind == "dotnet-sdk" && r.State == "declared" && r.Condition.empty() &&
         (r.Value == "Aspire.AppHost.Sdk" || base::HasPrefix(r.Value, "Aspire.AppHost.Sdk/"));
}

// Both pointers lead into the declarations report. The target is null when no single project has
// the referenced ID; valid implies that it is set.
struct Binding {
  const projects::Reference* ref;
  const declarations::Project* target;
  bool valid;
};

}  // namespace

// Takes the file name without its last extension and turns spaces, dashes and dots into
// underscores: "src/My-App.Web.csproj" gives "My_App_Web". Any other character outside ASCII
// letters, digits and underscore gives an empty string, meaning that no name can be stated.
std::string defaultAspireTypeName(std::string_view projectPath) {
  std::string_view base = base::path::Base(projectPath);
  if (size_t dot = base.rfind('.'); dot != std::string_view::npos) base = base.substr(0, dot);
  std::string out;
  for (const char c : base) {
    if (c == ' ' || c == '-' || c == '.') {
      out += '_';
    } else if (base::IsAlnumASCII(c) || c == '_') {
      out += c;
    } else {
      return "";
    }
  }
  return out;
}

// Works by elimination: wherever a host, project, component or type name does not settle on
// exactly one candidate, no edge is made. The component and deployable nodes must already be in
// doc, because edges join only nodes found there.
void addAspireDeclaredRuns(mapdoc::Document& doc, const deployables::Report& report,
                           const declarations::Report* declarations) {
  if (!declarations) return;
  std::vector<const deployables::Definition*> hosts;
  for (const deployables::Definition& d : report.Definitions) {
    if (d.Provider == "aspire-apphost" && !d.Path.empty()) hosts.push_back(&d);
  }
  if (hosts.empty()) return;

  std::map<std::string, std::vector<std::string>> dotnetComponents;  // root -> component ids
  std::unordered_set<std::string> deployableIDs;
  for (const mapdoc::Node& n : doc.nodes) {
    if (n.kind == mapdoc::NodeKind::kComponent && n.Property("ecosystem") == "dotnet") {
      dotnetComponents[n.Property("root")].push_back(n.id);
    }
    if (n.kind == mapdoc::NodeKind::kDeployable) deployableIDs.insert(n.id);
  }
  // Lists rather than single entries, so that a duplicate ID or a shared root shows up as a size
  // other than 1 and is turned down.
  std::map<std::string, std::vector<const declarations::Project*>> byID, dotnetByRoot;
  for (const declarations::Project& p : declarations->Projects) {
    byID[p.ID].push_back(&p);
    if (p.Kind == "dotnet") dotnetByRoot[p.Root].push_back(&p);
  }
  std::unordered_set<std::string> edgeIDs;
  for (const mapdoc::Edge& e : doc.edges) edgeIDs.insert(e.id);

  for (const deployables::Definition* host : hosts) {
    const std::string dir = base::path::Dir(host->Path);
    auto projects = dotnetByRoot.find(dir);
    // With two dotnet projects in the host's directory, nothing tells which one's references the
    // calls go by.
    if (projects == dotnetByRoot.end() || projects->second.size() != 1) continue;
    const declarations::Project& project = *projects->second.front();
    const projects::Requirement* sdk = nullptr;
    for (const projects::Requirement& r : project.Requirements) {
      if (appHostSdk(r)) {
        sdk = &r;
        break;
      }
    }
    if (!sdk) continue;
    auto components = dotnetComponents.find(dir);
    if (components == dotnetComponents.end() || components->second.size() != 1) continue;
    const std::string& hostComponent = components->second.front();
    // One custom name anywhere among the project references drops the host, because names derived
    // from paths then no longer account for all of its types.
    bool customName = false;
    for (const projects::Reference& r : project.References) {
      customName = customName || (r.Kind == kinds::kProjectReference && r.AspireCustomName);
    }
    if (customName) continue;
    // Derived again from the definition, so it must match the id under which the deployable joined
    // the map; without that node there is nothing to start an edge from.
    const std::string hostID = deployableNode(*host, host->Path).id;
    if (!deployableIDs.contains(hostID)) continue;

    // A reference that yields no type name could be the one a call means, so it rules out the
    // whole host and not just itself.
    bool ambiguous = false;
    std::map<std::string, std::vector<Binding>> bindings;
    for (const projects::Reference& r : project.References) {
      if (r.Kind != kinds::kProjectReference) continue;
      const std::string type = r.Target.empty() ? "" : defaultAspireTypeName(r.Target);
      if (type.empty()) {
        ambiguous = true;
        continue;
      }
      const declarations::Project* target = nullptr;
      if (auto it = byID.find(r.Target); it != byID.end() && it->second.size() == 1) target = it->second.front();
      // Requires an unconditional reference to a present dotnet project whose Aspire resource
      // setting is neither "false" nor "unresolved".
      const bool valid = (r.State == "declared" || r.State == "resolved") && r.Condition.empty() &&
                         r.TargetStatus == "present" && !r.AspireCustomName && r.AspireResource != "false" &&
                         r.AspireResource != "unresolved" && target && target->Kind == "dotnet";
      // Invalid bindings are stored too, so that they still count as rivals: "a/My-App.csproj" and
      // "b/My.App.csproj" both give My_App, and a call naming it is then skipped even if only one
      // is valid.
      bindings[type].push_back({&r, target, valid});
    }
    if (ambiguous) continue;

    for (const deployables::Reference& call : host->References) {
      if (call.Kind != "aspire_project" || call.Qualification != "declared" || call.Value.empty()) continue;
      auto bound = bindings.find(call.Value);
      if (bound == bindings.end() || bound->second.size() != 1) continue;
      const Binding& b = bound->second.front();
      // The valid test must come first, since target may be null otherwise.
      if (!b.valid || b.target->ID.empty()) continue;
      const std::string* component = nullptr;
      if (auto it = dotnetComponents.find(b.target->Root); it != dotnetComponents.end() && it->second.size() == 1) {
        component = &it->second.front();
      }
      // A host is not linked to its own component.
      if (!component || *component == hostComponent) continue;
      // All three paths are checked before the edge is made, so an edge never appears with part of
      // its evidence left out.
      if (!evidencePath(sdk->Evidence) || !evidencePath(b.ref->Evidence) || !evidencePath(b.target->ID)) continue;
      mapdoc::Edge e = mapdoc::NewEdge(mapdoc::EdgeType::kRuns, hostID, *component,
                                       "aspire-project:" + call.Value + ":" + *component);
      // A second call naming the same project gives the same id and is dropped.
      if (!edgeIDs.insert(e.id).second) continue;
      // Partial, because the call was read in the source and not seen to run.
      e.coverage = {mapdoc::CoverageStatus::kPartial, {"aspire_static_declaration_not_executed"}};
      e.properties = {{"reason", "aspire_addproject_declares_run"},
                      {"relationship_basis", "apphost-sdk-and-project-reference"}};
      // The four items follow the chain of proof: the call, the host's SDK, the project reference
      // and the target's own project file.
      e.evidence = {declarationEvidence(host->Path, call.Evidence), configEvidence(sdk->Evidence, kAspireSdk),
                    configEvidence(b.ref->Evidence, kProjectReference),
                    configEvidence(b.target->ID, kProjectDeclaration)};
      doc.edges.push_back(std::move(e));
    }
  }
}

}  // namespace tovrik::mapbuild
