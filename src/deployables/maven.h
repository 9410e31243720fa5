// The Maven packaging reader's property expansion (the reader itself, ReadPomXML, is in readers.h).
#pragma once

#include <functional>
#include <map>
#include <string>

namespace tovrik::deployables::internal {

struct MavenName {
  std::string name;
  bool cut = false;  // the expansion grew past kStringBound + 1 bytes and stopped there
};

// While the name holds "${", at most four passes, each replacing every ${name} whose name is in the table by its
// value (other references stay as written, values holding references are expanded by the next pass). A name
// that grows past kStringBound + 1 bytes is cut there and expanded no further: one POM of mutually referring
// properties would otherwise grow to gigabytes.
MavenName ExpandMavenName(std::string base, const std::map<std::string, std::string, std::less<>>& table);

}  // namespace tovrik::deployables::internal
