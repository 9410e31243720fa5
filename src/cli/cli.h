// The process entry: program name, signal context, one command line, exit status.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/error.h"

namespace tovrik::cli {

// The program's entry: `name` empty takes the name from the program path (argv[0]). Runs the command line of
// argv[1..], prints at most one "Error: <text>" line on standard error, and returns the exit status (0 success,
// 1 handled error, 3 handled error of `map compare --exit-code`, or a comparison outcome's own code).
int Main(std::string_view name, int argc, char** argv);

// Runs one command line under `name` ("tovrik" or "tovk"; any other name runs as "tovrik") with exactly
// `args`, writing through `out` and `err`. Nil is success. Returns the error of the command, terminal-safe.
base::Error ExecuteAs(const base::Context& ctx, std::string_view name, const std::vector<std::string>& args,
                      std::ostream& out, std::ostream& err);

}  // namespace tovrik::cli
