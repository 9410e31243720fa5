// The component graph: which declared projects of a scanned tree are components and how they relate, derived
// from the declarations section of one scan, and its map form.
//
//   const auto* decl = profile::SectionAs<declarations::Report>(report.declarations);
//   componentmap::ComponentGraph g = componentmap::Build(decl);      // nullptr: the unknown graph
//   componentmap::MapResult m = componentmap::MapFacts(g);           // component nodes and relationship edges
//
// Components are the projects of a component kind, keyed by their manifest path. Relationships are "contains"
// (directory nesting: From is the parent), "member_of" (From is the member, To the component whose manifest lists
// it) and "depends_on_local" (From depends on To). A local reference that does not become a definite
// relationship is kept as a qualified reference with a reason. Gradle settings files give "member_of"
// relationships to the build's root component (a synthetic one keyed by the settings file when no single Gradle
// build stands beside it); Maven parents are checked against the coordinates of the project they resolve to, and
// Maven dependencies on a sibling's coordinates link the two.
//
// Everything here is a pure function of its arguments: no state survives a call, and calls may run on several
// threads at once. Nothing fails; what cannot be settled is qualified, and what the map cannot hold is omitted
// and counted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "declarations/records.h"
#include "mapdoc/mapdoc.h"

namespace tovrik::componentmap {

// One package requirement of a component. Serialised names: kind, value, state, evidence, condition (omitted when
// empty).
struct DeclaredRequirement {
  std::string Kind;
  std::string Value;
  std::string State;
  std::string Evidence;  // the declaring file; the manifest when the declaration names none
  std::string Condition;
  bool operator==(const DeclaredRequirement&) const = default;
};

// Serialised names: key, root, manifest, ecosystem, kind, name and version (omitted when empty), coverage,
// requirements.
struct Component {
  std::string Key;  // the manifest path; for a synthetic Gradle settings root, the settings file's path
  std::string Root;
  std::string Manifest;  // always equal to Key
  std::string Ecosystem;
  std::string Kind;
  std::string Name;
  std::string Version;
  std::string Coverage;  // "complete" or "partial"
  std::vector<DeclaredRequirement> Requirements;
  bool gradleSettingsRoot = false;  // not serialised
  bool operator==(const Component&) const = default;
};

// Serialised names: type, from, to, declaration_kind, evidence, state, condition (omitted when empty), coverage.
struct Relationship {
  mapdoc::EdgeType Type = mapdoc::EdgeType::kContains;  // contains, member_of or depends_on_local
  std::string From;
  std::string To;
  std::string DeclarationKind;  // the reference kind, "root-containment" or "maven-sibling-dependency"
  std::string Evidence;
  std::string State;
  std::string Condition;
  std::string Coverage;
  bool gradleSettingsEvidence = false;  // not serialised
  bool operator==(const Relationship&) const = default;
};

// Serialised names: from, declaration_kind, value, target and target_status (omitted when empty), evidence,
// state, condition (omitted when empty), reason.
struct QualifiedReference {
  std::string From;
  std::string DeclarationKind;
  std::string Value;
  std::string Target;
  std::string TargetStatus;
  std::string Evidence;
  std::string State;
  std::string Condition;
  std::string Reason;
  bool gradleSettingsEvidence = false;  // not serialised
  bool operator==(const QualifiedReference&) const = default;
};

struct ComponentGraph {
  std::vector<Component> Components;                    // sorted by Key
  std::vector<Relationship> Relationships;              // sorted by relationshipKey
  std::vector<QualifiedReference> QualifiedReferences;  // sorted by the qualified-reference key
  std::string Status;                                   // "complete", "partial" or "unknown"
  std::string DeclarationsStatus;                       // the report's status, or "unavailable"
  int64_t ComponentCount = 0;
  int64_t RelationshipCount = 0;
  int64_t QualifiedReferenceCount = 0;
  bool operator==(const ComponentGraph&) const = default;
};

// The graph of one declarations report; nullptr gives the unknown graph (empty lists, status "unknown",
// declarations status "unavailable"). The report is only read.
ComponentGraph Build(const declarations::Report* report);

// Whether a child POM's parent declaration agrees with the project it resolved to: "" when consistent (or when
// the child names no parent), else "parent_coordinates_unresolved", "parent_coordinates_mismatch" or
// "parent_version_mismatch".
std::string MavenParentCheck(const declarations::Project& child, const declarations::Project& parent);

// What MapFacts could not carry into the map, and why. Repository text that the map refuses (an absolute-looking
// value, control characters, a path that is not root-relative, documentation named as evidence) is withheld
// here instead of failing the whole map.
struct MapOmissions {
  int64_t Components = 0;      // components whose manifest path the map cannot hold (their node is left out)
  int64_t Relationships = 0;   // relationships left out because an end has no node
  int64_t References = 0;      // qualified references left out because their component has no node
  int64_t EvidencePaths = 0;   // evidence paths replaced by the component's manifest
  int64_t Roots = 0;           // roots left out of a node's paths and properties
  int64_t WithheldValues = 0;  // names, versions and property values withheld
  bool operator==(const MapOmissions&) const = default;
};

struct MapResult {
  std::vector<mapdoc::Node> Nodes;  // in the order of the graph's components
  std::vector<mapdoc::Edge> Edges;  // in the order of its relationships
  MapOmissions Omitted;
};

// The component nodes (with requirement and qualified-reference facts) and relationship edges of a graph, each
// with its coverage and evidence. Every node and edge passes mapdoc::Validate whatever the repository held.
MapResult MapFacts(const ComponentGraph& graph);

namespace internal {

// "" and "/" give "."; anything else is cleaned lexically as a slash path.
std::string cleanRoot(std::string_view path);
std::string relationshipKey(const Relationship& r);
bool isDefiniteRelationship(std::string_view kind, std::string_view state, std::string_view condition);
std::string ecosystem(std::string_view kind);
bool componentKind(std::string_view kind);
// The relationship type of a reference kind, or none when the kind yields none.
std::optional<mapdoc::EdgeType> relationshipKind(std::string_view kind);
bool isGradleSettingsManifest(std::string_view path);
std::string primaryProjectLanguage(std::string_view manifest);
QualifiedReference qualified(const std::string& from, const declarations::Reference& r, bool resolved);

}  // namespace internal

}  // namespace tovrik::componentmap
