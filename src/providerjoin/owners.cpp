#include <algorithm>
#include <unordered_set>

#include "base/nearest_owner.h"
#include "providerjoin/internal.h"

namespace tovrik::providerjoin::internal {

OwnerIndex::OwnerIndex(std::span<const mapdoc::Node> nodes) : nodes_(nodes) {
  for (size_t i = 0; i < nodes.size(); ++i) {
    const mapdoc::Node& n = nodes[i];
    const bool component = n.kind == "component";
    if (!component && n.kind != "deployable") continue;
    std::vector<std::string> paths = n.paths;
    if (component) {
      auto root = n.properties.find("root");
      if (root != n.properties.end() && !root->second.empty()) paths.push_back(mapdoc::normalizePath(root->second));
    }
    for (const std::string& p : paths) {
      auto& list = byPath_[p];
      if (list.empty() || list.back() != i) list.push_back(i);
      if (component) {
        auto& clist = componentsByPath_[p];
        if (clist.empty() || clist.back() != i) clist.push_back(i);
      }
    }
  }
}

std::vector<std::string> OwnerIndex::ownersForPaths(const std::vector<std::string>& files) const {
  std::vector<std::string> owners;
  std::unordered_set<size_t> seen;
  std::vector<size_t> found;
  for (const std::string& file : files) {
    found.clear();
    base::ForEachDirectoryUp(file, [&](const std::string& dir) {
      if (auto it = byPath_.find(dir); it != byPath_.end())
        found.insert(found.end(), it->second.begin(), it->second.end());
      return true;
    });
    std::sort(found.begin(), found.end());
    for (size_t i : found) {
      if (seen.insert(i).second) owners.push_back(nodes_[i].id);
    }
  }
  return owners;
}

std::string OwnerIndex::nearestOwner(const std::vector<std::string>& paths) const {
  size_t bestLength = 0;
  const mapdoc::Node* best = nullptr;
  for (const std::string& p : paths) {
    if (p == ".") continue;
    base::ForEachDirectoryUp(p, [&](const std::string& dir) {
      auto it = componentsByPath_.find(dir);
      if (it == componentsByPath_.end()) return true;
      if (dir.size() > bestLength) {
        bestLength = dir.size();
        best = &nodes_[it->second.front()];
      }
      return false;
    });
  }
  return best ? best->id : std::string();
}

}  // namespace tovrik::providerjoin::internal
