// The availability readers on one file, for bench/availability.sh: the whole process (start-up, one read of the
// file, one inspection) is what the script times against git.
//   bench_availability --index FILE        the sparse entries of a Git index
//   bench_availability --gitmodules FILE   the submodule declarations of a .gitmodules file
// Prints what was found, so that the script can check it against git's answer.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "availability/readers.h"

namespace {

std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tovrik::availability;
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_availability --index|--gitmodules FILE\n");
    return 2;
  }
  const std::string mode = argv[1];
  const std::string data = ReadFile(argv[2]);
  const auto size = static_cast<int64_t>(data.size());
  if (mode == "--index") {
    const SparseMetadata m = InspectGitIndex(".git/index", data, size, 0);
    std::printf("%zu indications, %lld omitted, %zu diagnostics\n", m.Indications.size(),
                static_cast<long long>(m.OmittedIndications), m.Diagnostics.size());
    return 0;
  }
  if (mode == "--gitmodules") {
    const GitmodulesResult r = ParseGitmodules(".gitmodules", data, size, 0);
    std::printf("%zu declarations, %zu diagnostics\n", r.Declarations.size(), r.Diagnostics.size());
    return 0;
  }
  std::fprintf(stderr, "unknown mode %s\n", argv[1]);
  return 2;
}
