// The analyze road: the one run function behind the root command and every profiler of `analyze`.
#pragma once

#include <string_view>
#include <vector>

#include "base/error.h"
#include "cli/options.h"

namespace tovrik::command {
class Command;
}

namespace tovrik::cli {

// run: checks the flags, scans the path (the single positional argument, else ".") with the named profiler
// and writes its output. The root command runs it with the profiler "languages".
base::Error Run(command::Command& cmd, const std::vector<std::string>& args, Options& options,
                std::string_view profiler);

}  // namespace tovrik::cli
