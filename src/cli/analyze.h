// The analyze road: the one run function behind the root command and every profiler of `analyze`.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "cli/options.h"

namespace tovrik::command {
class Command;
}
namespace tovrik::profile {
struct Report;
}

namespace tovrik::cli {

// Run: checks the flags, scans the path (the single positional argument, else ".") with the named profiler
// and writes its output. The root command runs it with the profiler "languages".
base::Error Run(command::Command& cmd, const std::vector<std::string>& args, Options& options,
                std::string_view profiler);

// The report's warnings, in order, as "warning: <path>: <message> (<code>)" lines (path and message
// terminal-safe). Language statistics under the automatic source leave out the two codes of a repository
// without a readable HEAD commit ("git_head_not_found", "git_no_commits_or_corrupt_gitdir").
base::Error WriteReportWarnings(std::ostream& err, const profile::Report& report, const Options& options,
                                std::string_view profiler);

}  // namespace tovrik::cli
