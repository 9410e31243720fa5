// Test support: paths into the source tree. The checkout's location is read at run time (ctest sets
// TOVRIK_SOURCE_DIR) instead of being compiled in, so objects built from one commit are identical in every
// checkout and the compiler cache serves them all.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

namespace tovrik::testing {

// The source tree's root; "." when the variable is missing (a test binary run by hand from the root).
inline std::string SourceDir() {
  const char* d = std::getenv("TOVRIK_SOURCE_DIR");
  return d != nullptr && *d != '\0' ? std::string(d) : std::string(".");
}

// A source file named as the compiler saw it (`__FILE__`: absolute, relative to the root, or relative to the
// build directory with leading "../" steps) as a path that opens from any working directory.
inline std::string SourceFile(std::string_view file) {
  if (!file.empty() && file.front() == '/') return std::string(file);
  while (file.substr(0, 3) == "../" || file.substr(0, 2) == "./")
    file.remove_prefix(file[0] == '.' && file[1] == '/' ? 2 : 3);
  return SourceDir() + "/" + std::string(file);
}

}  // namespace tovrik::testing
