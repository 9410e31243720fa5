// The process's standard output as a stream. A write that finds the reading end closed (EPIPE) ends the
// process at once with status 141, the documented status for a closed output pipe; SIGPIPE itself is ignored.
//
// Every write to it honours the run's context (BindStdoutContext): the bytes go out in bounded pieces with the
// context looked at between them, and a write blocked for want of room (a pipe nobody reads) gives up once the
// context is cancelled. From then on nothing more reaches standard output, and the failure is the context's error.
#pragma once

#include <iosfwd>
#include <string_view>

#include "base/context.h"
#include "base/error.h"

namespace tovrik::cli {

inline constexpr int kClosedPipeStatus = 141;

// Buffered; flushed by the entry before it exits.
std::ostream& StdoutStream();

// The context that writes to the process's standard output honour; the background context until it is bound.
void BindStdoutContext(const base::Context& ctx);

// Writes `text` whole: to the process's standard output after what is buffered (a closed pipe ends the process as
// above; a cancelled context stops it, with the context's error), to any other stream as one insertion. A failed
// write is the error.
base::Error WriteWhole(std::ostream& out, std::string_view text);

// Why `out` failed: for the process's standard output the error of its first failed write (the context's error
// when cancellation stopped it), else a generic write failure.
base::Error OutputFailure(const std::ostream& out);

// The error of the first failed write to the process's standard output, or nil while none failed.
base::Error StdoutWriteFailure();

// Whether `out` is the process's standard output and that is a terminal.
bool TerminalOutput(const std::ostream& out);

}  // namespace tovrik::cli
