// Test support: the built programs a test runs, the program itself and the structural test worker. Their paths
// are read at run time from the variables ctest sets (TOVRIK_BIN, TOVRIK_STRUCTURE_WORKER) instead of being
// compiled in, so objects built from one commit are identical in every build folder and the compiler cache serves
// them all.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tovrik::testing {

// The path in `variable`. A test program run by hand without it stops at once, naming the variable to set.
inline std::string BuiltProgram(const char* variable) {
  const char* path = std::getenv(variable);
  if (path == nullptr || *path == '\0') {
    std::fprintf(stderr, "%s is not set: ctest sets it; by hand, set it to the path of that built program\n", variable);
    std::exit(2);
  }
  return path;
}

// The program under test and the structural test worker this build made.
inline std::string TovrikBin() { return BuiltProgram("TOVRIK_BIN"); }
inline std::string StructureWorker() { return BuiltProgram("TOVRIK_STRUCTURE_WORKER"); }

}  // namespace tovrik::testing
