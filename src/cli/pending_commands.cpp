// Commands whose builders are not part of this build yet. Each one's own source replaces its entry here.
#include "cli/map_command.h"
#include "cli/tree.h"

namespace tovrik::cli {


}  // namespace tovrik::cli
