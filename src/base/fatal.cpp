#include "base/fatal.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tovrik::base {

void Fatal(std::string_view message) {
  std::string line(message);
  line += '\n';
  // The process ends here: a failed write has nowhere left to be reported.
  (void)std::fwrite(line.data(), 1, line.size(), stderr);
  (void)std::fflush(stderr);
  std::_Exit(2);
}

}  // namespace tovrik::base
