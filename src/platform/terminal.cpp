/*
 * Checks for a character device before asking isatty, so files and pipes answer early.
 */
#include "platform/terminal.h"

#include <sys/stat.h>
#include <unistd.h>

namespace tovrik::platform {

bool IsTerminalFd(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  return ::isatty(fd) == 1;
}

}  // namespace tovrik::platform
