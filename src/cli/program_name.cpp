/*
 * Looks the name up on every call, so messages follow whatever the command's run context holds.
 */
#include "cli/program_name.h"

#include "command/command.h"

namespace tovrik::cli {

std::string CommandName(const command::Command& cmd) {
  const std::string* name = cmd.Context().Value(kNameContextKey);
  return name == nullptr || name->empty() ? std::string(kFullName) : *name;
}

}  // namespace tovrik::cli
