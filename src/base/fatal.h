// The one way a programming mistake found at run time ends the process: a fault of the program or of its built-in
// data that no input can cause (a built-in pattern the engine refuses, a value outside its enumeration). Anything
// a user's input can cause is an Error instead. This is the one place below the command tree that writes to
// standard error: at this point nothing is left to return a value to.
//
//   if (!re.ok()) base::Fatal("panic: regexp: Compile(" + base::QuotePattern(text) + "): " + re.error());
#pragma once

#include <string_view>

namespace tovrik::base {

// Writes `message` and a newline to standard error and ends the process at once with exit status 2, without
// unwinding or running exit handlers (other threads may still be working).
[[noreturn]] void Fatal(std::string_view message);

}  // namespace tovrik::base
