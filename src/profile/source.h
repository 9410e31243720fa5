// The source block of a section whose own fields add nothing to it: the snapshot's mode ("git" or
// "directory"), its tree (40 lower-case hexadecimal digits, left out when empty) and the read consistency the
// section promises ("selected_git_tree", or its own word for live directory reads).
#pragma once

#include <string>
#include <string_view>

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

// The mode and tree a section states of the snapshot it describes, whatever its own source block looks like
// (views into the section).
struct StatedSource {
  std::string_view mode;
  std::string_view tree;
  bool operator==(const StatedSource&) const = default;
};

}  // namespace tovrik::profile
