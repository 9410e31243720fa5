// The command tree and the process entry's hand-over point.
#pragma once

namespace tovrik::cli {

// Runs the program with the process's arguments and returns the exit status.
int Main(int argc, char** argv);

}  // namespace tovrik::cli
