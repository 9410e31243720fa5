// The process's standard output as a stream. A write that finds the reading end closed (EPIPE) ends the
// process at once with status 141, the documented status for a closed output pipe; SIGPIPE itself is ignored.
#pragma once

#include <iosfwd>

namespace tovrik::cli {

inline constexpr int kClosedPipeStatus = 141;

// Buffered; flushed by the entry before it exits.
std::ostream& StdoutStream();

}  // namespace tovrik::cli
