// The `map settings` command: the settings report of the map road, printed without scanning anything.
#include <memory>
#include <string>

#include "base/quote.h"
#include "base/stream.h"
#include "cli/diagnostics.h"
#include "cli/map_settings_flags.h"
#include "cli/saved_input.h"
#include "cli/tree.h"

namespace tovrik::cli {
namespace {

// The command owns its settings flags, which live as long as the tree.
class MapSettingsCommand : public command::Command {
 public:
  using Command::Command;
  maprun::MapSettingsFlags flags;
};

// Reports the first stray argument and ignores the rest. The argument passes through
// DiagnosticValue before it is quoted into the message.
base::Error NoArgs(command::Command& cmd, const command::Args& args) {
  if (args.empty()) return base::Error();
  return base::NewError("unknown command " + base::Quote(DiagnosticValue(args[0])) + " for " +
                        base::Quote(cmd.CommandPath()));
}

base::Error RunMapSettings(command::Command& cmd, const Options& options, const maprun::MapSettingsFlags& flags) {
  // With several refused flags on the command line, the one named is the first in the list's
  // order, not the first typed. A flag counts when it was given, even with its default value.
  for (std::string_view flag : kRefusedScanFlags) {
    if (cmd.Changed(flag)) {
      return base::NewError("--" + std::string(flag) +
                            " does not apply to settings introspection; use --set NAME=VALUE");
    }
  }
  // The budget passed here has no effect unless the command line carries --budget-files, because
  // the resolver copies it under that condition.
  TOVRIK_ASSIGN_OR_RETURN(maprun::ResolvedMapSettings settings,
                          ResolveMapSettings(cmd, options, kDefaultBudgetFiles, flags));
  const std::string text =
      options.json ? maprun::MapSettingsJSON(settings.Report) : maprun::MapSettingsText(settings.Report);
  return base::Put(cmd.OutOrDiscard(), text);
}

}  // namespace

std::unique_ptr<command::Command> NewMapSettingsCommand(Options& options) {
  auto cmd = std::make_unique<MapSettingsCommand>("settings");
  cmd->short_help = "Show effective map resource settings";
  cmd->long_help =
      "Resolve a map preset and fine-grained overrides without scanning. Categories distinguish "
      "answer-preserving execution controls from coverage-affecting limits. No preset claims a hard memory or CPU "
      "ceiling.";
  const std::string& name = options.displayName;
  cmd->example = "  " + name + " map settings --preset low-memory\n  " + name +
                 " map settings --set workers=8 --set git.object_cache_bytes=128MiB --json\n  " + name +
                 " map settings --cpu-limit 2 --memory-limit 512MiB --json";
  cmd->args = NoArgs;
  AddMapSettingsFlags(*cmd, cmd->flags, name);
  // Refers to a member of the heap-allocated command, so the callback's reference stays valid when
  // the unique_ptr is returned and moved. The callback lives in that same object and must not be
  // copied out to outlive it.
  const maprun::MapSettingsFlags& flags = cmd->flags;
  cmd->run = [&options, &flags](command::Command& c, const command::Args&) {
    return RunMapSettings(c, options, flags);
  };
  SetSavedReportHelp(*cmd);
  return cmd;
}

}  // namespace tovrik::cli
