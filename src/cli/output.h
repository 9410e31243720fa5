// The process's standard output as a stream. A write that finds the reading end closed (EPIPE) ends the
// process at once with status 141, the documented status for a closed output pipe; SIGPIPE itself is ignored.
#pragma once

#include <iosfwd>
#include <string_view>

#include "base/error.h"

namespace tovrik::cli {

inline constexpr int kClosedPipeStatus = 141;

// Buffered; flushed by the entry before it exits.
std::ostream& StdoutStream();

// Writes `text` whole: to the process's standard output as one write request after what is buffered (a closed
// pipe ends the process as above), to any other stream as one insertion. A failed write is the error.
base::Error WriteWhole(std::ostream& out, std::string_view text);

// Whether `out` is the process's standard output and that is a terminal.
bool TerminalOutput(const std::ostream& out);

}  // namespace tovrik::cli
