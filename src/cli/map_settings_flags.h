// The settings flags that `map` and `map settings` share, and their resolution against the command line.
#pragma once

#include <string>

#include "base/error.h"
#include "cli/options.h"
#include "command/command.h"
#include "maprun/settings.h"

namespace tovrik::cli {

// The default of `map --budget-files`, the inventory budget `map settings` resolves with.
inline constexpr int kDefaultBudgetFiles = 100000;

// Adds --preset, --set, --cpu-limit and --memory-limit to `cmd` as its own flags, bound to `flags`.
void AddMapSettingsFlags(command::Command& cmd, maprun::MapSettingsFlags& flags, const std::string& display_name);

// The effective settings of a run of `cmd`: the settings flags, then the named flags that were given on its
// command line (--workers, --tree-size, --budget-files with `budget_files`, --max-file-bytes, --cpu-limit,
// --memory-limit), read from the shared options.
base::Result<maprun::ResolvedMapSettings> ResolveMapSettings(const command::Command& cmd, const Options& options,
                                                             int budget_files, const maprun::MapSettingsFlags& flags);

}  // namespace tovrik::cli
