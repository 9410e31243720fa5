// The source block of a section whose own fields add nothing to it: the snapshot's mode ("git" or
// "directory"), its tree (40 lower-case hexadecimal digits, left out when empty) and the read consistency the
// section promises ("selected_git_tree", or its own word for live directory reads).
#pragma once

#include <string>

namespace tovrik::json {
class Writer;
}

namespace tovrik::profile {

struct SectionSource {
  std::string mode;
  std::string tree;
  std::string consistency;
  bool operator==(const SectionSource&) const = default;
};

void WriteJson(json::Writer& w, const SectionSource& s);

}  // namespace tovrik::profile
