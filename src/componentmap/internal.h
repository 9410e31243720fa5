// The state one call of Build keeps between its steps: the sorted projects, the components with their indexes
// by key and by root, and the record of relationship keys already appended.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "componentmap/componentmap.h"

namespace tovrik::componentmap::internal {

struct Builder {
  ComponentGraph graph;
  std::vector<const declarations::Project*> projects;  // sorted by id
  std::vector<const declarations::Project*> settings;  // the Gradle settings projects, in that order
  std::unordered_map<std::string, size_t> byKey;       // component key -> position in graph.Components
  std::unordered_map<std::string, const declarations::Project*> sourceOf;  // component key -> its project
  std::unordered_map<std::string, size_t> byRoot;                          // cleaned root -> the first component there
  std::unordered_set<std::string> ambiguousRoots;                          // roots holding two or more components
  std::unordered_map<std::string, std::vector<size_t>> gradleByRoot;       // Gradle components per root, in order
  std::unordered_set<std::string> relationshipKeys;  // shared by the references and Maven sibling steps
  std::unordered_set<std::string> syntheticKeys;     // synthetic Gradle settings roots

  // The component with that key, or nullptr.
  const Component* component(const std::string& key) const {
    auto it = byKey.find(key);
    return it == byKey.end() ? nullptr : &graph.Components[it->second];
  }
  // Appends the relationship unless its key was already recorded in `keys`.
  void add(Relationship r, std::unordered_set<std::string>& keys) {
    if (keys.insert(relationshipKey(r)).second) graph.Relationships.push_back(std::move(r));
  }
};

// The Gradle settings step: synthetic roots, "member_of" relationships and qualified references.
void addGradleSettingsMembership(Builder& b);
// The Maven sibling dependency step.
void addMavenSiblingDependencies(Builder& b);

// The reference itself, or a copy in `scratch` that names the manifest as its evidence when it names none: every
// relationship and qualified reference cites a file.
const declarations::Reference& withEvidence(const declarations::Reference& r, const std::string& manifest,
                                            declarations::Reference& scratch);

// The value of the project's first requirement of that kind, whatever its state and condition; "" when none.
std::string mavenRequirement(const declarations::Project& p, std::string_view kind);

}  // namespace tovrik::componentmap::internal
