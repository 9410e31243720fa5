/*
 * Finds which nodes of a map own a file path. Construction files each node's position under its
 * paths and its root; the queries then walk from a path up through its directories and look each
 * one up. Both sides go through fold, so the index and its queries follow one rule on letter case.
 */
#include <algorithm>
#include <unordered_set>

#include "base/nearest_owner.h"
#include "base/unicode.h"
#include "providerjoin/internal.h"

namespace tovrik::providerjoin::internal {

OwnerIndex::OwnerIndex(std::span<const mapdoc::Node> nodes, bool caseSensitive)
    : nodes_(nodes), caseSensitive_(caseSensitive) {
  byID_.reserve(nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) {
    const mapdoc::Node& n = nodes[i];
    byID_.emplace(n.id, i);
    const auto file = [&](std::string_view p) {
      auto& list = byPath_[fold(mapdoc::normalizePath(p))];
      // Positions arrive in rising order, so comparing with the last entry is enough to list a
      // node once when its root equals one of its paths.
      if (list.empty() || list.back() != i) list.push_back(i);
    };
    for (const std::string& p : n.paths) file(p);
    if (const std::string& root = n.Property("root"); !root.empty()) file(root);
  }
}

std::string OwnerIndex::fold(std::string path) const { return caseSensitive_ ? path : base::unicode::ToLower(path); }

const mapdoc::Node* OwnerIndex::find(const std::string& id) const {
  auto it = byID_.find(id);
  return it == byID_.end() ? nullptr : &nodes_[it->second];
}

void OwnerIndex::owning(const std::string& path, std::vector<size_t>& out) const {
  out.clear();
  base::ForEachDirectoryUp(path, [&](const std::string& dir) {
    if (auto it = byPath_.find(dir); it != byPath_.end()) out.insert(out.end(), it->second.begin(), it->second.end());
    return true;
  });
  // A node can be met at several levels of the walk; sorting restores map order and brings repeats
  // together for unique.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

std::vector<std::string> OwnerIndex::ownersForPaths(const std::vector<std::string>& files) const {
  std::vector<std::string> owners;
  std::unordered_set<size_t> seen;
  std::vector<size_t> found;
  for (const std::string& file : files) {
    owning(fold(file), found);
    for (size_t i : found) {
      const std::string& kind = nodes_[i].kind;
      if ((kind == "component" || kind == "deployable") && seen.insert(i).second) owners.push_back(nodes_[i].id);
    }
  }
  return owners;
}

// For each path the walk ends at the first directory that has a component. Across paths the
// longest such directory wins, "svc/inner" (9) over "svc" (3); a tie keeps the earlier path.
std::string OwnerIndex::nearestOwner(const std::vector<std::string>& paths) const {
  size_t bestLength = 0;
  const mapdoc::Node* best = nullptr;
  for (const std::string& p : paths) {
    if (p == ".") continue;
    base::ForEachDirectoryUp(fold(p), [&](const std::string& dir) {
      auto it = byPath_.find(dir);
      if (it == byPath_.end()) return true;
      auto component =
          std::find_if(it->second.begin(), it->second.end(), [&](size_t i) { return nodes_[i].kind == "component"; });
      if (component == it->second.end()) return true;
      if (dir.size() > bestLength) {
        bestLength = dir.size();
        best = &nodes_[*component];
      }
      return false;
    });
  }
  return best ? best->id : std::string();
}

}  // namespace tovrik::providerjoin::internal
