/*
 * Answers ownership questions from lookup maps whose values are positions in the caller's node
 * span. The constructor fills only the component-root map; the first query that needs paths or ids
 * builds the other two through paths(). Path queries then walk up the directories of a folded path
 * and look each one up, either gathering every hit or stopping at the nearest component.
 */
#include "mapdoc/owner_index.h"

#include <algorithm>
#include <unordered_set>

#include "base/nearest_owner.h"
#include "base/unicode.h"

namespace tovrik::mapdoc {

OwnerIndex::OwnerIndex(std::span<const Node> nodes, bool caseSensitive) : nodes_(nodes), caseSensitive_(caseSensitive) {
  for (const Node& n : nodes) {
    if (n.kind == NodeKind::kComponent) roots_[n.Property("root")].push_back(n.id);
  }
}

const OwnerIndex::PathView& OwnerIndex::paths() const {
  // Concurrent first callers wait here until both maps are complete; afterwards they are only
  // read, so references to them need no lock.
  std::call_once(pathsMade_, [this] {
    paths_.byID.reserve(nodes_.size());
    for (size_t i = 0; i < nodes_.size(); ++i) {
      const Node& n = nodes_[i];
      // emplace ignores a repeated id, so find returns the earliest node bearing it.
      paths_.byID.emplace(n.id, i);
      const auto file = [&](std::string_view p) {
        auto& list = paths_.byPath[fold(normalizePath(p))];
        // Nodes are visited in ascending position, so checking the last entry is enough to stop
        // one node's paths "A" and "a" being filed twice when folded.
        if (list.empty() || list.back() != i) list.push_back(i);
      };
      for (const std::string& p : n.paths) file(p);
      if (const std::string& root = n.Property("root"); !root.empty()) file(root);
    }
  });
  return paths_;
}

std::string OwnerIndex::fold(std::string path) const { return caseSensitive_ ? path : base::unicode::ToLower(path); }

const Node* OwnerIndex::find(const std::string& id) const {
  const auto& byID = paths().byID;
  auto it = byID.find(id);
  return it == byID.end() ? nullptr : &nodes_[it->second];
}

void OwnerIndex::owning(const std::string& path, std::vector<size_t>& out) const {
  out.clear();
  const auto& byPath = paths().byPath;
  base::ForEachDirectoryUp(path, [&](const std::string& dir) {
    if (auto it = byPath.find(dir); it != byPath.end()) out.insert(out.end(), it->second.begin(), it->second.end());
    return true;
  });
  // Lists from different levels may interleave and overlap: {2,5} then {1,5} becomes 1, 2, 5.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

void OwnerIndex::ownerPositions(const std::string& file, std::vector<size_t>& out) const {
  owning(fold(file), out);
  std::erase_if(out, [&](size_t i) {
    const NodeKind kind = nodes_[i].kind;
    return kind != NodeKind::kComponent && kind != NodeKind::kDeployable;
  });
}

std::vector<std::string> OwnerIndex::ownersForPaths(const std::vector<std::string>& files) const {
  std::vector<std::string> owners;
  std::unordered_set<size_t> seen;
  std::vector<size_t> found;
  for (const std::string& file : files) {
    ownerPositions(file, found);
    for (size_t i : found) {
      if (seen.insert(i).second) owners.push_back(nodes_[i].id);
    }
  }
  return owners;
}

std::string OwnerIndex::nearestOwner(const std::vector<std::string>& paths) const {
  size_t bestLength = 0;
  const Node* best = nullptr;
  const auto& byPath = this->paths().byPath;
  for (const std::string& p : paths) {
    if (p == ".") continue;
    base::ForEachDirectoryUp(fold(p), [&](const std::string& dir) {
      auto it = byPath.find(dir);
      if (it == byPath.end()) return true;
      auto component = std::find_if(it->second.begin(), it->second.end(),
                                    [&](size_t i) { return nodes_[i].kind == NodeKind::kComponent; });
      if (component == it->second.end()) return true;
      if (dir.size() > bestLength) {
        bestLength = dir.size();
        best = &nodes_[*component];
      }
      // Directories come longest first, so nothing higher up could beat this one for the same
      // path.
      return false;
    });
  }
  return best ? best->id : std::string();
}

}  // namespace tovrik::mapdoc
