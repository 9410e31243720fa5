// The intent map's observations in the map: the interfaces and capabilities questions, one capability node per
// capability name and project, one interface node per distinct interface or configuration entry point, their
// uses_capability and declares edges, protocol-definition files joined to the services they declare, and the
// build metadata of component nodes. Import observations are not mapped.
#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/strings.h"
#include "intentmap/observation.h"
#include "mapbuild/observers.h"
#include "pathrole/pathrole.h"
#include "projects/kinds.h"

namespace tovrik::mapbuild {

namespace kinds = projects::kinds;

namespace {

using intentmap::Observation;

// Caps the paths and evidence kept for one capability. The number of distinct paths is still
// counted in full, so evidence_path_count can exceed what the node lists.
constexpr size_t kCapabilityPaths = 20;

// Returns a reference into the map, or to a static empty string when the key is missing; callers
// therefore cannot tell a missing key from an empty value, and the map must outlive the result.
const std::string& prop(const std::map<std::string, std::string>& props, const std::string& key) {
  static const std::string kEmpty;
  auto it = props.find(key);
  return it == props.end() ? kEmpty : it->second;
}

mapdoc::Evidence observationEvidence(const Observation& o) {
  mapdoc::Evidence e;
  // Imports are read from code but the capability is concluded from them, hence rule_inferred; a
  // basis not named here falls through to declared configuration.
  if (o.Basis == "code_syntax" || o.Basis == "declared_contract") {
    e.basis = "code_syntax";
    e.source_kind = "code";
  } else if (o.Basis == "imported") {
    e.basis = "rule_inferred";
    e.source_kind = "code";
  } else {
    e.basis = "declared_config";
    e.source_kind = "configuration";
  }
  e.path = o.Path;
  e.rule = mapdoc::Producer{std::string(kIntentRulePrefix) + o.Basis, std::string(kIntentRuleVersion)};
  // Without a positive start line there is no span. The end is raised to the start if it lies
  // before it: start 12 with end 0 gives 12 to 12.
  if (o.StartLine > 0) e.span = mapdoc::Span{o.StartLine, 0, std::max(o.StartLine, o.EndLine), 0};
  return e;
}

// Why an observation cannot become part of the map at all: its path cannot be a node path or its evidence.
std::string_view observationRefusal(const Observation& o) {
  // The root path "." is refused here by name, whether or not ValidPath would let it pass.
  if (!mapdoc::ValidPath(o.Path) || o.Path == ".") return "observation_withheld_invalid_path";
  if (mapdoc::DocumentationPath(o.Path)) return "observation_withheld_documentation_path";
  return "";
}

// Gathers what is known of one capability in one project while the observations are read; the node
// is built only once all have been merged. The flags only ever turn on, so they do not depend on
// observation order.
struct CapGroup {
  std::string name;
  std::string projectID;
  std::string attribution;
  std::string state;
  std::string basis;
  int64_t pathCount = 0;
  std::unordered_set<std::string> seenPaths;
  // Grows in step with evidence, one entry per observation, so a file observed twice appears twice
  // here but once in pathCount.
  std::vector<std::string> paths;
  std::vector<mapdoc::Evidence> evidence;
  std::map<std::string, std::string> properties;
  bool testEvidence = false;
  bool nonTestEvidence = false;
  bool typeOnlyImport = false;
  bool nonTypeImport = false;
  bool otherEvidence = false;
  // Set once an observation counts as real runtime use; from then on a conditional observation can
  // no longer lower the state.
  bool runtimeImportEvidence = false;

  // Folds one more observation into the group's state. Partial and unresolved both become
  // "partial", which nothing later replaces. Otherwise firm observed evidence wins over
  // conditional and declared, and declared wins over conditional. An unknown state is ignored, and
  // can leave the state empty.
  void worstState(const Observation& o) {
    const std::string& s = o.State;
    if (s == "partial" || s == "unresolved") {
      state = "partial";
      return;
    }
    if (state == "partial") return;
    if (s == "conditional") {
      // Conditional replaces an "observed" that rests on weak evidence only. A type-only import
      // followed by an optional dependency ends as "conditional"; after an ordinary import the
      // same dependency leaves "observed" in place.
      if (!runtimeImportEvidence && (state.empty() || state == "observed")) state = "conditional";
      return;
    }
    if (s == "declared") {
      if (state.empty() || state == "conditional") state = "declared";
      return;
    }
    if (s != "observed") return;
    if (o.Basis == "imported" || o.Basis == "code_syntax") {
      // Type-only imports and files on test paths do not show that the program uses the capability
      // when it runs, so they may fill an empty state but not override one.
      const bool weak = prop(o.Properties, "import_qualifier") == "type_only" ||
                        prop(o.Properties, "evidence_scope") == "test_path_convention";
      if (!weak) {
        runtimeImportEvidence = true;
        state = "observed";
      } else if (state.empty()) {
        state = "observed";
      }
      return;
    }
    // An observed state on any other basis is taken as firm, without the weak-import test.
    runtimeImportEvidence = true;
    state = "observed";
  }
};

// Copies properties onto a node, withholding values the map cannot hold; keys it cannot hold are counted.
void copyProperties(mapdoc::Node& n, const std::map<std::string, std::string>& props, bool replace,
                    std::initializer_list<std::string_view> skip = {}) {
  int64_t dropped = 0;
  for (const auto& [key, value] : props) {
    if (std::find(skip.begin(), skip.end(), key) != skip.end()) continue;
    // Without replace, a value already on the node wins, and so does its "_withheld" marker;
    // otherwise a raw property could return next to the note that it was withheld.
    if (!replace && (n.properties.contains(key) || n.properties.contains(key + "_withheld"))) continue;
    if (!setProperty(n.properties, key, value)) ++dropped;
  }
  if (dropped > 0) n.properties["properties_withheld"] = std::to_string(dropped);
}

// A name the map refuses leaves the node in place without it, with the reason recorded as a
// property.
void setName(mapdoc::Node& n, const std::string& name) {
  if (const std::string_view why = textRefusal(name); why.empty()) {
    n.name = name;
  } else {
    n.properties["name_withheld"] = std::string(why);
  }
}

// Replaces the answer for the whole-map scope "." and leaves entries of other scopes alone;
// without such an entry one is appended.
void replaceQuestion(mapdoc::Document& doc, std::string_view question, mapdoc::Coverage c) {
  for (mapdoc::QuestionCoverage& q : doc.coverage) {
    if (q.question == question && q.scope == ".") {
      q.coverage = std::move(c);
      return;
    }
  }
  doc.coverage.push_back({std::string(question), ".", std::move(c)});
}

// Lowers an edge's coverage when the project was assigned merely by the directory the file lies
// in. The coverage is taken by value, so the node keeps its own: a complete node can have a
// partial edge. Reasons are sorted again after the addition to keep their order stable.
mapdoc::Coverage widened(mapdoc::Coverage c, std::string_view attribution) {
  if (attribution != "directory_containment") return c;
  c.reasons.push_back("attributed_by_directory_containment");
  std::sort(c.reasons.begin(), c.reasons.end());
  c.status = mapdoc::CoverageStatus::kPartial;
  return c;
}

}  // namespace

// Components and content nodes must already be in the document, since the lookups are filled from
// it before anything is added. Cancellation returns early and leaves whatever was added so far, so
// a caller has to check the context before using the result. The withheld collector may be null.
void addIntent(const base::Context& ctx, mapdoc::Document& doc, const intentmap::Report& report, Withheld* withheld) {
  const auto note = [withheld](std::string_view why) {
    if (withheld) withheld->intent.insert(std::string(why));
  };

  // 1. The two questions.
  mapdoc::Coverage interfaces{mapdoc::CoverageStatus::kPartial, {"bounded_interface_and_capability_catalog"}};
  if (report.Coverage.Status != "complete")
    interfaces.reasons.push_back("interface_or_capability_observations_incomplete");
  // Copied after the shared reasons are in and before the import reason is added, because an
  // import token limit bears on capabilities but not on interfaces.
  mapdoc::Coverage capabilities = interfaces;
  if (auto it = report.Coverage.Omissions.find(intentmap::kOmitImportTokenLimit);
      it != report.Coverage.Omissions.end() && it->second > 0) {
    capabilities.reasons.push_back("import_token_limit_reached");
  }
  replaceQuestion(doc, mapdoc::questions::kInterfaces, std::move(interfaces));
  replaceQuestion(doc, mapdoc::questions::kCapabilities, std::move(capabilities));

  // Lookups.
  std::unordered_map<std::string, std::string> projectToComponent;
  std::unordered_map<std::string, std::string> contentByPath;
  std::unordered_set<std::string> nodeIDs, edgeIDs;
  // Room for about a node and two edges per observation.
  doc.nodes.reserve(doc.nodes.size() + report.Observations.size());
  doc.edges.reserve(doc.edges.size() + 2 * report.Observations.size());
  nodeIDs.reserve(doc.nodes.size() + report.Observations.size());
  edgeIDs.reserve(doc.edges.size() + 2 * report.Observations.size());
  for (const mapdoc::Node& n : doc.nodes) {
    nodeIDs.insert(n.id);
    if (n.kind == mapdoc::NodeKind::kComponent) {
      const std::string& root = prop(n.properties, "root");
      for (const std::string& p : n.paths) {
        // Every component path other than its root property serves as a project ID. If two
        // components list the same one, the later node takes it.
        if (p != root) projectToComponent[p] = n.id;
      }
    } else if (n.kind == mapdoc::NodeKind::kContent && n.paths.size() == 1 && n.paths.front() != ".") {
      // Only content nodes standing for exactly one file qualify; a node with several paths or the
      // root could not stand for a single .proto file.
      contentByPath[n.paths.front()] = n.id;
    }
  }
  for (const mapdoc::Edge& e : doc.edges) edgeIDs.insert(e.id);
  const auto owner = [&](const std::string& projectID) -> const std::string* {
    if (projectID.empty()) return nullptr;
    auto it = projectToComponent.find(projectID);
    return it == projectToComponent.end() ? nullptr : &it->second;
  };
  const auto addEdge = [&](mapdoc::Edge e) {
    // The first edge with a given ID stays and later ones are dropped silently, including those
    // that match an edge already in the document.
    if (edgeIDs.insert(e.id).second) doc.edges.push_back(std::move(e));
  };

  // 2. Capability groups.
  std::map<std::string, CapGroup> groups;
  for (const Observation& o : report.Observations) {
    if (ctx.Done()) return;
    if (o.Kind != intentmap::kCapability) continue;
    if (const std::string_view why = observationRefusal(o); !why.empty()) {
      note(why);
      continue;
    }
    std::string key = o.Name;
    // The NUL keeps name and project apart: "ab" with "c" and "a" with "bc" would otherwise share
    // a key. The map is ordered, so nodes come out by key and not by the order of observations.
    key.push_back('\0');
    key += o.ProjectID;
    auto [it, fresh] = groups.try_emplace(std::move(key));
    CapGroup& g = it->second;
    // The first observation supplies the attribution and the raw properties for the whole group;
    // later ones change only the state, basis, flags, paths and evidence.
    if (fresh) {
      g.name = o.Name;
      g.projectID = o.ProjectID;
      g.attribution = o.ProjectAttribution;
      g.basis = o.Basis;
      g.properties = o.Properties;
    }
    if (g.seenPaths.insert(o.Path).second) ++g.pathCount;
    // Evidence from outside code, such as configuration, later prevents the node from being marked
    // test-only.
    if (o.Basis != "imported" && o.Basis != "code_syntax") g.otherEvidence = true;
    if (prop(o.Properties, "import_qualifier") == "type_only") {
      g.typeOnlyImport = true;
    } else if (o.Basis == "imported") {
      g.nonTypeImport = true;
    }
    const std::string& scope = prop(o.Properties, "evidence_scope");
    if (scope == "test_path_convention") {
      g.testEvidence = true;
    } else if (scope == "non_test_path_convention") {
      g.nonTestEvidence = true;
    }
    g.worstState(o);
    // Declared configuration takes over from whatever basis came first and is not displaced by
    // later observations.
    if (g.basis.empty() || o.Basis == "declared_config") g.basis = o.Basis;
    if (g.paths.size() < kCapabilityPaths) {
      g.paths.push_back(o.Path);
      g.evidence.push_back(observationEvidence(o));
    }
  }

  // 4. Capability nodes, by group key.
  for (auto& [key, g] : groups) {
    if (ctx.Done()) return;
    const std::string discriminator = "capability:" + g.name + ":" + g.projectID;
    mapdoc::Node n = mapdoc::NewNode(mapdoc::NodeKind::kCapability, g.paths, discriminator);
    // On an ID clash the whole group is skipped, edge included, so no edge can point at a node
    // that holds something else.
    if (!nodeIDs.insert(n.id).second) {
      note("observation_withheld_duplicate_id");
      continue;
    }
    setName(n, g.name);
    n.properties["observation_kind"] = intentmap::kCapability;
    setProperty(n.properties, "state", g.state);
    setProperty(n.properties, "basis", g.basis);
    n.properties["evidence_path_count"] = std::to_string(g.pathCount);
    // The role comes from the first path alone. front() is valid because a group is created only
    // by an observation that also adds its path.
    if (const std::string_view role = pathrole::Of(g.paths.front()); !role.empty()) {
      n.properties["role"] = std::string(role);
      n.properties["role_basis"] = "path_name";
    }
    if (g.testEvidence) n.properties["test_path_evidence"] = "true";
    if (g.nonTestEvidence) n.properties["non_test_path_evidence"] = "true";
    // Test-only needs all three conditions: evidence on a test path, none on a known non-test
    // path, and none from outside code.
    if (g.testEvidence && !g.nonTestEvidence && !g.otherEvidence) {
      n.properties["test_only_evidence"] = "true";
      n.properties["test_evidence_scope_basis"] = "path_name_convention";
    }
    if (g.typeOnlyImport) n.properties["type_only_import_evidence"] = "true";
    if (g.nonTypeImport) n.properties["non_type_only_import_evidence"] = "true";
    // Runs after the derived properties so that those win. The two skipped keys describe only the
    // first observation, whereas the flags above sum up the whole group.
    copyProperties(n, g.properties, false, {"evidence_scope", "import_qualifier"});
    if (g.state == "partial") {
      n.coverage = {mapdoc::CoverageStatus::kPartial, {"observation_partial"}};
    } else if (g.state == "conditional") {
      n.coverage = {mapdoc::CoverageStatus::kPartial, {"optional_dependency"}};
    } else {
      n.coverage = {mapdoc::CoverageStatus::kComplete, {}};
    }
    n.evidence = g.evidence;
    // A project without a known component still gets its capability node, but no owner property
    // and no edge.
    if (const std::string* component = owner(g.projectID)) {
      n.properties["owning_component"] = *component;
      mapdoc::Edge e = mapdoc::NewEdge(mapdoc::EdgeType::kUsesCapability, *component, n.id, discriminator);
      e.evidence = n.evidence;
      e.coverage = widened(n.coverage, g.attribution);
      addEdge(std::move(e));
    }
    doc.nodes.push_back(std::move(n));
  }

  // 5. Build metadata of components.
  std::unordered_map<std::string, size_t> position;
  // Indices are taken after the capability nodes were appended, and step 5 only changes
  // properties, so they stay valid for as long as they are used.
  for (size_t i = 0; i < doc.nodes.size(); ++i) {
    if (doc.nodes[i].kind == mapdoc::NodeKind::kComponent) position[doc.nodes[i].id] = i;
  }
  // The component property each build-metadata interface kind sets; the prerequisites gather into one list.
  static constexpr std::string_view kRuntimeRequirements = "runtime_requirements";
  static constexpr std::pair<std::string_view, std::string_view> kMetadataProperties[] = {
      {kinds::kPrerequisite, kRuntimeRequirements},
      {kinds::kPythonBuildBackend, "build_backend"},
      {kinds::kCargoBuildScript, "build_script"},
  };
  // Returns the property an observation feeds, or an empty view when it is not build metadata. The
  // view points into the static table and so outlives the observation.
  const auto metadataProperty = [](const Observation& o) -> std::string_view {
    if (o.Kind != intentmap::kInterface) return {};
    const std::string& k = prop(o.Properties, "interface_kind");
    for (const auto& [kind, property] : kMetadataProperties) {
      if (kind == k) return property;
    }
    return {};
  };
  // Used again in step 6 to keep build metadata from becoming interface nodes, even when no
  // component was found to carry it.
  const auto isMetadata = [&](const Observation& o) { return !metadataProperty(o).empty(); };
  std::map<size_t, std::vector<std::string>> requirements;
  for (const Observation& o : report.Observations) {
    const std::string_view property = metadataProperty(o);
    if (property.empty()) continue;
    const std::string* component = owner(o.ProjectID);
    if (!component) continue;
    auto at = position.find(*component);
    if (at == position.end()) continue;
    if (property == kRuntimeRequirements) {
      std::string entry = o.Name;
      // Name and target are joined by a space: a name "node" with target ">=18" gives the entry
      // "node >=18".
      if (const std::string& target = prop(o.Properties, "target"); !target.empty()) entry += " " + target;
      requirements[at->second].push_back(std::move(entry));
    } else {
      setProperty(doc.nodes[at->second].properties, property, o.Name);
    }
  }
  for (auto& [at, entries] : requirements) {
    // Sorting makes the joined list the same whatever order the observations came in.
    std::sort(entries.begin(), entries.end());
    setProperty(doc.nodes[at].properties, kRuntimeRequirements, base::Join(entries, "; "));
  }

  // 6. Interface nodes.
  std::unordered_set<std::string> identities;
  for (const Observation& o : report.Observations) {
    if (ctx.Done()) return;
    if (!(o.Kind == intentmap::kInterface || o.Kind == intentmap::kConfigEntryPoint) || isMetadata(o)) continue;
    // The identity holds the path, while the discriminator leaves it out because NewNode receives
    // the path separately. Repeats of one identity are dropped silently below; a clash of node IDs
    // between different identities is noted.
    std::string identity = o.Kind + ":" + o.Path + ":" + o.Name + ":" + o.ProjectID;
    std::string discriminator = o.Kind + ":" + o.Name + ":" + o.ProjectID;
    const std::string& interfaceKind = prop(o.Properties, "interface_kind");
    // One application can be observed under several targets or conditions. Both go into the
    // identity and the discriminator, so each combination gets its own node instead of being
    // dropped as a repeat.
    if (interfaceKind == kinds::kDotnetApplication) {
      const std::string tail = ":" + prop(o.Properties, "target") + ":" + prop(o.Properties, "condition");
      identity += tail;
      discriminator += tail;
    }
    if (!identities.insert(identity).second) continue;
    if (const std::string_view why = observationRefusal(o); !why.empty()) {
      note(why);
      continue;
    }
    mapdoc::Node n = mapdoc::NewNode(mapdoc::NodeKind::kInterface, {o.Path}, discriminator);
    if (!nodeIDs.insert(n.id).second) {
      note("observation_withheld_duplicate_id");
      continue;
    }
    setName(n, o.Name);
    setProperty(n.properties, "observation_kind", o.Kind);
    setProperty(n.properties, "state", o.State);
    setProperty(n.properties, "basis", o.Basis);
    // A role read from the path comes first; the Cargo kinds supply one only when the path says
    // nothing.
    if (const std::string_view role = pathrole::Of(o.Path); !role.empty()) {
      n.properties["role"] = std::string(role);
      n.properties["role_basis"] = "path_name";
    } else if (interfaceKind == "cargo-test" || interfaceKind == "cargo-bench" || interfaceKind == "cargo-example") {
      n.properties["role"] = interfaceKind == "cargo-test"    ? "test"
                             : interfaceKind == "cargo-bench" ? "tooling"
                                                              : "example";
      n.properties["role_basis"] = "interface_kind";
    }
    // Here the observation's own properties replace those set above, unlike for capabilities,
    // since the node stands for a single observation. The owning component is set afterwards and
    // so is not overwritten.
    copyProperties(n, o.Properties, true);
    // A conditional state lowers coverage only for .NET applications; other conditional interfaces
    // count as complete.
    if (o.State == "partial" || o.State == "unresolved" ||
        (o.State == "conditional" && interfaceKind == kinds::kDotnetApplication)) {
      n.coverage = {mapdoc::CoverageStatus::kPartial, {"observation_" + o.State}};
    } else {
      n.coverage = {mapdoc::CoverageStatus::kComplete, {}};
    }
    n.evidence = {observationEvidence(o)};
    // The .proto branch is reached only without a project ID. An observation that names a project
    // unknown to the map gets its node but no declares edge, even if its file is a .proto.
    if (!o.ProjectID.empty()) {
      if (const std::string* component = owner(o.ProjectID)) {
        n.properties["owning_component"] = *component;
        mapdoc::Edge e = mapdoc::NewEdge(mapdoc::EdgeType::kDeclares, *component, n.id, o.Kind + ":" + o.Path);
        e.evidence = n.evidence;
        e.coverage = widened(n.coverage, o.ProjectAttribution);
        addEdge(std::move(e));
      }
    } else if (base::HasSuffix(base::ToLowerASCII(o.Path), ".proto")) {
      std::string contentID;
      if (auto it = contentByPath.find(o.Path); it != contentByPath.end()) {
        // A content node already in the map is reused; otherwise one is made if the path is
        // allowed, and remembered so that further services in the same file attach to it.
        contentID = it->second;
      } else if (fileNodeRefusal(o.Path, "declared_contract").empty()) {
        mapdoc::Node file = fileNode(o.Path, "declared_contract", "protobuf", "parsed_prefix", 0);
        file.coverage = {mapdoc::CoverageStatus::kComplete, {}};
        contentID = file.id;
        contentByPath[o.Path] = file.id;
        // If the ID is already taken the file node is not added again, but the edge below still
        // points to that ID.
        if (nodeIDs.insert(file.id).second) doc.nodes.push_back(std::move(file));
      }
      if (!contentID.empty()) {
        mapdoc::Edge e = mapdoc::NewEdge(mapdoc::EdgeType::kDeclares, contentID, n.id, o.Name);
        e.evidence = n.evidence;
        e.coverage = n.coverage;
        addEdge(std::move(e));
      }
    }
    // Appended last, after any file node created for it, and also when no edge could be drawn.
    doc.nodes.push_back(std::move(n));
  }
}

}  // namespace tovrik::mapbuild
