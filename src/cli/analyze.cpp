#include "cli/analyze.h"

#include <string>

#include "command/command.h"

namespace tovrik::cli {

base::Error Run(command::Command& /*cmd*/, const std::vector<std::string>& /*args*/, Options& /*options*/,
                std::string_view profiler) {
  // The scan engine is not part of this build yet: every profiler reports that plainly.
  return base::NewError("analyze " + std::string(profiler) + ": not available in this build");
}

}  // namespace tovrik::cli
