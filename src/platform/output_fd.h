// Writing to a descriptor that may block for good, standard output above all: a pipe whose reader stopped reading,
// a socket whose peer stopped receiving, a terminal held by flow control. A plain blocking write there never comes
// back, signal or not, so the run could not end when it is cancelled.
//
// `FdWriter` writes in bounded pieces and looks at the run's context between them. Where a write may block, it
// first waits for room with poll(2), waking at short intervals to look at the context, and then writes no more than
// the room it is sure of, so that the write itself does not block: into a pipe, the whole pipe when it is empty,
// else PIPE_BUF bytes (poll reports room for a pipe once a page of it is free); into a socket, what the socket takes
// at once (MSG_DONTWAIT). The descriptor's own flags are left alone: setting O_NONBLOCK on a shared standard output
// would change it for every other process that holds it, the shell included.
//
// A regular file, a block device or a character device that is no terminal (/dev/null) does not block for good;
// it is written in pieces of 1 MiB with the context looked at between them.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/context.h"

namespace tovrik::platform {

// What became of a write. All of it went out (`err` 0, not `cancelled`); the system refused a write (`err` is its
// errno, EPIPE for a pipe whose reader is gone); or the context ended before everything went out (`cancelled`).
// `written` counts the bytes that went out.
struct FdWrite {
  int err = 0;
  bool cancelled = false;
  size_t written = 0;
};

class FdWriter {
 public:
  // Looks once at what the descriptor is.
  explicit FdWriter(int fd);

  // Writes `bytes` whole unless the system refuses or `ctx` ends first; once `ctx` is done no further byte is
  // written. A write blocked for want of room gives up within kWaitMillis of the cancellation.
  FdWrite Write(std::string_view bytes, const base::Context& ctx) const;

  static constexpr int kWaitMillis = 20;

 private:
  enum class Kind { kFile, kPipe, kSocket, kOther };

  int fd_;
  Kind kind_ = Kind::kOther;
  size_t pipeBytes_ = 0;  // the pipe's capacity, when known
};

}  // namespace tovrik::platform
