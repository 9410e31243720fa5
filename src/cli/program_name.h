// The program's two names and the name a command line runs under, which every command's messages and examples
// use.
#pragma once

#include <string>
#include <string_view>

#include "base/context.h"

namespace tovrik::command {
class Command;
}

namespace tovrik::cli {

inline constexpr std::string_view kFullName = "tovrik";
inline constexpr std::string_view kShortName = "tovk";

// kNameContextKey: the run-context key under which the program name is stored.
inline constexpr base::ContextKey<std::string> kNameContextKey{"program name"};

// The program name stored in the run context of `cmd`; "tovrik" when there is none or it is empty.
std::string CommandName(const command::Command& cmd);

}  // namespace tovrik::cli
