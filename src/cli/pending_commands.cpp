// Commands whose builders are not part of this build yet. Each one's own source replaces its entry here.
#include "cli/map_command.h"
#include "cli/tree.h"

namespace tovrik::cli {

std::unique_ptr<command::Command> NewExplainCommand(Options&) { return nullptr; }
std::unique_ptr<command::Command> NewCompareCommand(Options&) { return nullptr; }
std::unique_ptr<command::Command> NewPlanCommand(Options&) { return nullptr; }
// Forest mode is not part of this build yet: `map --forest` says so.
base::Error RunForest(command::Command&, const std::string&, bool, const Options&, const maprun::ResolvedMapSettings&) {
  return base::NewError("map --forest is not available in this build");
}

}  // namespace tovrik::cli
