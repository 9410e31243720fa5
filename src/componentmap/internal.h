// The state one call of Build keeps between its steps: the sorted projects, the components with their indexes
// by key and by root, and the record of relationship keys already appended.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "componentmap/componentmap.h"

namespace tovrik::componentmap::internal {

struct Builder {
  ComponentGraph graph;
  std::vector<const declarations::Project*> projects;  // sorted by id
  std::vector<const declarations::Project*> settings;  // the Gradle settings projects, in that order
  // The indexes' keys are views of the report's ids and of the components' roots: the report is not changed and
  // graph.Components never grows past the reserved size (one component at most per project) while they are in use.
  struct Keyed {
    size_t at;                            // position in graph.Components
    const declarations::Project* source;  // the project it was made from
  };
  std::unordered_map<std::string_view, Keyed> byKey;
  struct Rooted {
    size_t at;               // the first component at the root
    bool ambiguous = false;  // two or more components stand there
  };
  std::unordered_map<std::string_view, Rooted> byRoot;
  std::unordered_map<std::string_view, std::vector<size_t>> gradleByRoot;  // Gradle components per root, in order
  // Which record of relationship keys each relationship of graph.Relationships was appended under: a relationship
  // whose key its record already holds is dropped when the list is sorted (the first appended stays).
  std::vector<char> records;

  void reserve(size_t projects) {
    graph.Components.reserve(projects);
    byKey.reserve(projects);
    byRoot.reserve(projects);
    graph.Relationships.reserve(4 * projects);
    records.reserve(4 * projects);
  }
  // The project a component was made from, or nullptr.
  const declarations::Project* source(std::string_view key) const {
    auto it = byKey.find(key);
    return it == byKey.end() ? nullptr : it->second.source;
  }
  // The component with that key, or nullptr.
  const Component* component(std::string_view key) const {
    auto it = byKey.find(key);
    return it == byKey.end() ? nullptr : &graph.Components[it->second.at];
  }
  // The records: containment is never tested for duplicates; Gradle settings membership keeps its own record; the
  // references and Maven sibling steps share one.
  static constexpr char kUnrecorded = '0', kGradleRecord = '1', kSharedRecord = '2';
  void add(Relationship r, char record) {
    graph.Relationships.push_back(std::move(r));
    records.push_back(record);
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

}  // namespace tovrik::componentmap::internal
