/*
 * Sends bytes to a descriptor in pieces without getting stuck in one. The constructor settles the
 * descriptor's kind once; Write then loops: check the context, wait for room unless it is a file,
 * choose a piece, write it, move on. Timeouts and interrupted calls go round the loop again, so
 * the context is checked before every retry.
 */
#include "platform/output_fd.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tovrik::platform {
namespace {

constexpr size_t kFilePiece = size_t{1} << 20;

}  // namespace

FdWriter::FdWriter(int fd) : fd_(fd) {
  struct stat st;
  // On failure the kind stays kOther, so a closed descriptor is reported by the poll in Write.
  if (::fstat(fd, &st) != 0) return;
  if (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode) || (S_ISCHR(st.st_mode) && ::isatty(fd) == 0)) {
    kind_ = Kind::kFile;
  } else if (S_ISFIFO(st.st_mode)) {
    kind_ = Kind::kPipe;
    const int size = ::fcntl(fd, F_GETPIPE_SZ);
    if (size > 0) pipeBytes_ = static_cast<size_t>(size);
  } else if (S_ISSOCK(st.st_mode)) {
    kind_ = Kind::kSocket;
  }
}

FdWrite FdWriter::Write(std::string_view bytes, const base::Context& ctx) const {
  FdWrite out;
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while (p < end) {
    if (ctx.Done()) {
      out.cancelled = true;
      return out;
    }
    const size_t left = static_cast<size_t>(end - p);
    size_t piece = std::min(left, kFilePiece);
    if (kind_ != Kind::kFile) {
      struct pollfd pfd {
        fd_, POLLOUT, 0
      };
      const int ready = ::poll(&pfd, 1, kWaitMillis);
      if (ready < 0 && errno != EINTR) {
        out.err = errno;
        return out;
      }
      // Nothing is ready after a timeout or a signal.
      if (ready <= 0) continue;
      if ((pfd.revents & POLLNVAL) != 0) {
        out.err = EBADF;
        return out;
      }
      // POLLERR and POLLHUP fall through to the write, which reports the error itself (EPIPE).
      if (kind_ != Kind::kSocket) {
        piece = std::min<size_t>(left, PIPE_BUF);
        int queued = -1;
        // An empty pipe of 65536 bytes gets up to 65536 at once; with a single byte queued, the
        // piece stays at PIPE_BUF.
        if (kind_ == Kind::kPipe && pipeBytes_ > 0 && ::ioctl(fd_, FIONREAD, &queued) == 0 && queued == 0) {
          piece = std::min(left, pipeBytes_);
        }
      }
    }
    // MSG_NOSIGNAL turns a vanished peer into EPIPE instead of a SIGPIPE.
    const ssize_t w =
        kind_ == Kind::kSocket ? ::send(fd_, p, piece, MSG_DONTWAIT | MSG_NOSIGNAL) : ::write(fd_, p, piece);
    if (w < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      out.err = errno;
      return out;
    }
    p += w;
    out.written += static_cast<size_t>(w);
  }
  return out;
}

}  // namespace tovrik::platform
