/*
 * Writes one fixed error line to standard error and returns 1.
 */
#include "cli/cli.h"

#include <cstdio>

namespace tovrik::cli {

int Main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  std::fputs("Error: not implemented\n", stderr);
  return 1;
}

}  // namespace tovrik::cli
