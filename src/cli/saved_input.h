// What the scan-free commands (capabilities, plan, compare, map compare, map route, map locate, map settings)
// share on the command line: one help layout whose only global flag is --json, and the refusal of the scan
// flags by the commands that read saved maps.
#pragma once

#include "base/error.h"
#include "command/command.h"

namespace tovrik::cli {

// The help text of a scan-free command: its description, then "Usage:" with the use line, "Examples:" when it
// has any, "Flags:" with its own flags, and "Global Flags:" with the single line "  -j, --json   Emit JSON".
// The inherited scan flags are never listed.
std::string SavedReportUsage(const command::Command& cmd);

// Makes SavedReportUsage the help output of `cmd`.
void SetSavedReportHelp(command::Command& cmd);

// "--<flag> does not apply to saved map input" for the first of the nine scan flags given on the command line;
// else the cancellation error of the command's context, if any.
base::Error RejectMapSavedInputFlags(const command::Command& cmd);

}  // namespace tovrik::cli
