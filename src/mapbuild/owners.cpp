// Which component owns a declared path: the components rooted at the path itself or, when ancestors count, at the
// nearest directory above it that has any.
#include <string>
#include <string_view>
#include <utility>

#include "base/path.h"
#include "mapbuild/observers.h"

namespace tovrik::mapbuild {

Owners componentAncestorOwners(const RootIndex& index, std::string_view path) {
  Owners out;
  if (base::path::ClimbsOut(path)) return out;
  std::string dir = path.empty() ? std::string(".") : std::string(path);
  for (;;) {
    if (auto it = index.find(dir); it != index.end() && !it->second.empty()) {
      if (it->second.size() == 1) {
        out.owners = it->second;
      } else {
        out.ambiguous = true;
      }
      return out;
    }
    if (dir == ".") return out;
    std::string up = base::path::Dir(dir);
    // A directory that is its own parent ("/", or text the cleaning cannot shorten) ends the walk.
    if (up == dir) return out;
    dir = std::move(up);
  }
}

std::pair<std::string, std::string> localPathOwner(const RootIndex& index, std::string_view path, bool ancestors) {
  if (base::path::ClimbsOut(path)) return {"", "path_outside_repository"};
  std::vector<std::string> owners;
  bool ambiguous = false;
  if (auto it = index.find(path); it != index.end()) owners = it->second;
  if (owners.empty() && ancestors) {
    Owners found = componentAncestorOwners(index, path);
    owners = std::move(found.owners);
    ambiguous = found.ambiguous;
  }
  if (ambiguous || owners.size() > 1) return {"", "ambiguous_component_root"};
  if (owners.size() == 1) return {owners.front(), ""};
  return {"", ""};
}

}  // namespace tovrik::mapbuild
