// Whether an open descriptor is a terminal.
#pragma once

namespace tovrik::platform {

// True only when the descriptor is open, its metadata can be read, it is a character device and that device is
// a terminal (so /dev/null, files and pipes are not).
bool IsTerminalFd(int fd);

}  // namespace tovrik::platform
