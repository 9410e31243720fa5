// A root of a forest document for tests: a resolved Git work tree whose map was built.
#pragma once

#include <string>
#include <utility>

#include "maprun/forest_document.h"

namespace tovrik::maprun {

inline ForestRoot TestRoot(std::string path, std::string head) {
  ForestRoot r;
  r.identity.Path = std::move(path);
  r.identity.Kind = "git_worktree";
  r.identity.HEAD = std::move(head);
  r.identity.IdentityStatus = "resolved";
  r.mapStatus = "ok";
  return r;
}

}  // namespace tovrik::maprun
