/*
 * Gives the commands that do not scan their own help layout and refuses scan flags for saved maps.
 * SetSavedReportHelp installs a help function that prints the description and then the text from
 * SavedReportUsage.
 */
#include "cli/saved_input.h"

#include <ostream>
#include <string>

#include "base/strings.h"
#include "cli/diagnostics.h"

namespace tovrik::cli {
namespace {

// Adds a newline only once there is output, so leading blank lines vanish and later ones stay: the
// lines "", "a " and "b" give "a\nb".
std::string TrimLinesRight(std::string_view text) {
  std::string out;
  for (std::string_view line : base::SplitLines(text)) {
    if (!out.empty()) out += '\n';
    out += base::TrimRight(line, " \t\r");
  }
  return out;
}

}  // namespace

std::string SavedReportUsage(const command::Command& cmd) {
  std::string out = "Usage:\n  " + cmd.UseLine() + "\n";
  if (!cmd.example.empty()) out += "\nExamples:\n" + cmd.example + "\n";
  const std::string flags = TrimLinesRight(command::FlagUsages(cmd.LocalFlags()));
  out += "\nFlags:\n";
  if (!flags.empty()) out += flags + "\n";
  out += "\nGlobal Flags:\n  -j, --json   Emit JSON\n";
  return out;
}

void SetSavedReportHelp(command::Command& cmd) {
  cmd.SetHelpFunc([](command::Command& c, std::ostream& out) -> base::Error {
    std::string description(base::TrimRight(c.long_help.empty() ? c.short_help : c.long_help, " \t\r\n"));
    if (!description.empty()) out << description << "\n\n";
    out << SavedReportUsage(c);
    // Buffered output may fail only when flushed, so the flush comes before the stream's state is
    // tested.
    out.flush();
    if (!out) return base::NewError("write help: output failed");
    return base::Error();
  });
}

base::Error RejectMapSavedInputFlags(const command::Command& cmd) {
  for (std::string_view flag : kRefusedScanFlags) {
    if (cmd.Changed(flag)) return base::NewError("--" + std::string(flag) + " does not apply to saved map input");
  }
  return cmd.Context().Err();
}

}  // namespace tovrik::cli
