// Which of a map's nodes own a path, built once per map and asked by every part that needs it: the map builder
// (which components are rooted at a directory), the attached-report joins (every owner of a file, the nearest
// component of a package) and SARIF location annotation (every node owning a location, in any kind).
//
//   const mapdoc::OwnerIndex owners(doc.nodes);
//   owners.componentRoots();                  // root directory -> component ids, for the builder's questions
//   owners.ownersForPaths({"svc/main.go"});  // every component and deployable above the file
//
// A node owns through each of its paths and through its "root" property (a component rooted at "." lists only its
// manifest, yet owns the files beside and below it); a path's owners are found by walking from the path up to the
// root, never by comparing every node with every path. Paths are taken cleaned, with backslashes as slashes, and
// lower-cased for a source that compares without case.
//
// The index reads the nodes it was built from (positions and node references point into them), so they must
// outlive it unchanged; the component-root view holds its own copies of the ids. The path view is made at its
// first question (the map builder asks only for roots); every call is safe from several threads at once.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "mapdoc/mapdoc.h"

namespace tovrik::mapdoc {

class OwnerIndex {
 public:
  // Component root directory -> the ids of the component nodes rooted there, in node order; a component without a
  // root is filed under "", which no clean directory names.
  using ComponentRoots = std::map<std::string, std::vector<std::string>, std::less<>>;

  explicit OwnerIndex(std::span<const Node> nodes, bool caseSensitive = true);

  // The components by their "root" property as written: a component owns the directory it is rooted at, whatever
  // paths it lists.
  const ComponentRoots& componentRoots() const { return roots_; }

  // Every component and deployable owning one of the files, each once, in order of discovery (file by file, then
  // by map order).
  std::vector<std::string> ownersForPaths(const std::vector<std::string>& files) const;
  // The positions of the components and deployables owning one file, a clean relative path as given (folded
  // here), ascending and each once; `out` is replaced. These are the owners ownersForPaths counts for that file.
  void ownerPositions(const std::string& file, std::vector<size_t>& out) const;
  // The component whose owning path is the longest among all paths other than "."; the first found on a tie.
  std::string nearestOwner(const std::vector<std::string>& paths) const;
  // The positions of every node (any kind) owning `path`, a clean relative path in the index's case, ascending
  // and each once; `out` is replaced.
  void owning(const std::string& path, std::vector<size_t>& out) const;
  // The path as the index compares it: lower-cased unless the index is case-sensitive.
  std::string fold(std::string path) const;
  const Node& node(size_t position) const { return nodes_[position]; }
  // The node of an id; nullptr when the map has none.
  const Node* find(const std::string& id) const;

 private:
  struct PathView {
    std::unordered_map<std::string, std::vector<size_t>> byPath;  // owning path -> node positions, ascending
    std::unordered_map<std::string, size_t> byID;
  };
  const PathView& paths() const;

  std::span<const Node> nodes_;
  bool caseSensitive_;
  ComponentRoots roots_;
  mutable std::once_flag pathsMade_;
  mutable PathView paths_;
};

}  // namespace tovrik::mapdoc
