// The program's command tree: the root (language statistics of one directory or file), `analyze` with its
// profilers, the commands other parts of the front end supply, and every shared flag.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "cli/options.h"
#include "command/choice.h"
#include "command/command.h"

namespace tovrik::cli {

// The root command and its tree, built for one command line. The tree owns its options record (reachable
// through `TreeOptions`); building it has no other effect. `out` and `err` are every command's writers.
std::unique_ptr<command::Command> NewRootCommand(std::string_view name, std::ostream& out, std::ostream& err);

// The options record of the tree that `cmd` belongs to.
Options& TreeOptions(command::Command& cmd);

// The choices of the shared flags that the scanning commands check when they run: --source and --on-error
// (every command), --metrics-scope (the profilers with metrics flags).
const command::Choices& SourceChoices();
const command::Choices& OnErrorChoices();
const command::Choices& MetricsScopeChoices();

// PathArgs: no or one positional argument; two or more fail with "expected at most one directory path,
// received %d" followed by the suggestion suffix of `SubcommandTypoSuffix`.
base::Error PathArgs(command::Command& cmd, const std::vector<std::string>& args);

// SetExtendedCommandHelp: the summary, description and examples of a profiler command; `focus` and unknown
// names are left as they are.
void SetExtendedCommandHelp(command::Command& cmd, std::string_view profiler, std::string_view program_name);

// AddFocusFlags: the focus selection flags and the focus command's help texts.
void AddFocusFlags(command::Command& cmd, Options& options);
// AddPackageFlags: the package-evidence flags of `packages`, `all` and `assessment`.
void AddPackageFlags(command::Command& cmd, Options& options);

// Commands supplied by other parts of the front end. Each returns nullptr while it is not part of the build;
// the tree then goes without it. `newExplainCommand` is added under `analyze` after the profilers;
// `NewMapSettingsCommand`, `NewMapCompareCommand`, `NewMapRouteCommand` and `NewMapLocateCommand` under `map`.
std::unique_ptr<command::Command> NewExplainCommand(Options& options);
std::unique_ptr<command::Command> NewCompareCommand(Options& options);
std::unique_ptr<command::Command> NewPlanCommand(Options& options);
std::unique_ptr<command::Command> NewCapabilitiesCommand(Options& options);
std::unique_ptr<command::Command> NewMapCommand(Options& options);
std::unique_ptr<command::Command> NewMapSettingsCommand(Options& options);
std::unique_ptr<command::Command> NewMapCompareCommand(Options& options);
std::unique_ptr<command::Command> NewMapRouteCommand(Options& options);
std::unique_ptr<command::Command> NewMapLocateCommand(Options& options);

}  // namespace tovrik::cli
