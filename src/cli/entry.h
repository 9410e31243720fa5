// The process entry's rules: the program name from the program path, the last steps of a run with its exit
// status (cli/exit_status.h), and the exit-code probe of `map compare`.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "cli/exit_status.h"
#include "cli/program_name.h"

namespace tovrik::command {
class Command;
}

namespace tovrik::platform {
class SignalWatcher;
}

namespace tovrik::cli {

using platform::SignalWatcher;

// DetectNameForOS: `tovk` or `tovrik` from a program path. Both "/" and "\" separate path elements and a
// drive prefix ("C:") is not part of the name; a final ".exe" (any letter case) is dropped; on "windows" the
// rest is compared with "tovk" ignoring letter case, elsewhere exactly.
std::string DetectNameForOS(std::string_view program_path, std::string_view os);

// The process's last steps after a run: flushes `out` (a failed flush is the run's error when it had none), writes
// the one "Error: ..." line on `errout` when the status asks for it, releases `signals` (may be null) and returns
// the exit status.
int FinishRun(base::Error err, std::ostream& out, std::ostream& errout, SignalWatcher* signals);

// Runs one command line on a tree built by `NewRootCommand` (steps after building it): the command's error made
// terminal-safe, marked as a `comparisonErrorExit` when it belongs to `map compare --exit-code`.
base::Error RunTree(command::Command& root, const std::vector<std::string>& args);

// MapCompareExitCodesSelected: whether `--exit-code` was asked for on a `map compare` command line, even when
// the command's own flag parsing failed: a probe parse over copies of the command's flags (unknown flags
// skipped) finds it set to true, or fails with an error that names "--exit-code".
bool MapCompareExitCodesSelected(command::Command& cmd, const std::vector<std::string>& args);

}  // namespace tovrik::cli
