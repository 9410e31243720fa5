// Commands whose builders are not part of this build yet. Each one's own source replaces its entry here.
#include "cli/map_settings.h"
#include "cli/tree.h"

namespace tovrik::cli {

std::unique_ptr<command::Command> NewExplainCommand(Options&) { return nullptr; }
std::unique_ptr<command::Command> NewCompareCommand(Options&) { return nullptr; }
std::unique_ptr<command::Command> NewPlanCommand(Options&) { return nullptr; }
std::unique_ptr<command::Command> NewCapabilitiesCommand(Options&) { return nullptr; }
// Until the map road itself is built, `map` carries only its `settings` subcommand; the map command's own
// builder attaches `settings` in the same way.
std::unique_ptr<command::Command> NewMapCommand(Options& options) {
  auto map = std::make_unique<command::Command>("map [path]");
  map->short_help = "Map directory content and evidence-backed relationships in one pass";
  map->AddCommand(NewMapSettingsCommand(options));
  return map;
}

}  // namespace tovrik::cli
