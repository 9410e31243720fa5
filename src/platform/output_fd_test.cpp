// Writes that may block for good give up on cancellation: a pipe nobody reads, a socket whose peer never receives.
// The oracle for what went out is the reading end itself.
#include "platform/output_fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "platform/signals.h"
#include "testsupport/test_support.h"

namespace tovrik::platform {
namespace {

// Everything the reading end holds now, without waiting.
std::string Drain(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  std::string out;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::fcntl(fd, F_SETFL, flags);
  return out;
}

std::string Bytes(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
  return s;
}

struct Ends {
  int read = -1;
  int write = -1;
  ~Ends() {
    if (read >= 0) ::close(read);
    if (write >= 0) ::close(write);
  }
};

Ends Pipe() {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  return Ends{fds[0], fds[1]};
}

Ends SocketPair() {
  int fds[2];
  EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  return Ends{fds[0], fds[1]};
}

// A write far larger than the pipe or the socket's buffer, to an end nobody reads: it fills what room there is,
// blocks, and gives up once the context is cancelled from another thread, as a signal's watcher cancels it. What
// went out is exactly what the reading end holds, and nothing more goes out afterwards. The same write with the
// reading end drained on the side goes out whole, byte for byte.
TEST(FdWriter, BlockedWriteGivesUpOnCancellation) {
  const std::string bytes = Bytes(8 << 20);
  for (bool socket : {false, true}) {
    SCOPED_TRACE(socket ? "socket" : "pipe");
    Ends ends = socket ? SocketPair() : Pipe();
    const FdWriter writer(ends.write);
    base::Context ctx = base::Context::WithCancel(base::Context::Background());
    std::thread canceller([&ctx] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      ctx.Cancel();
    });
    const FdWrite w = writer.Write(bytes, ctx);
    canceller.join();
    EXPECT_TRUE(w.cancelled);
    EXPECT_EQ(w.err, 0);
    EXPECT_GT(w.written, 0u);
    EXPECT_LT(w.written, bytes.size());
    const std::string got = Drain(ends.read);
    EXPECT_EQ(got.size(), w.written);
    EXPECT_EQ(got, bytes.substr(0, got.size()));
    // Once cancelled, not one more byte, though there is room again.
    const FdWrite again = writer.Write("more", ctx);
    EXPECT_TRUE(again.cancelled);
    EXPECT_EQ(again.written, 0u);
    EXPECT_EQ(Drain(ends.read), "");

    std::string read;
    std::thread reader([&] {
      char buf[65536];
      while (read.size() < bytes.size()) {
        const ssize_t n = ::read(ends.read, buf, sizeof buf);
        if (n <= 0) break;
        read.append(buf, static_cast<size_t>(n));
      }
    });
    const FdWrite whole = writer.Write(bytes, base::Context::Background());
    reader.join();
    EXPECT_FALSE(whole.cancelled);
    EXPECT_EQ(whole.err, 0);
    EXPECT_EQ(whole.written, bytes.size());
    EXPECT_TRUE(read == bytes);
  }
}

// A reading end that is gone is the system's EPIPE (SIGPIPE ignored, as the process does); a regular file takes
// the bytes whole; a descriptor that is not open is EBADF.
TEST(FdWriter, ClosedReaderFilesAndBadDescriptors) {
  IgnoreBrokenPipe();
  {
    Ends ends = Pipe();
    ::close(ends.read);
    ends.read = -1;
    const FdWrite w = FdWriter(ends.write).Write("x", base::Context::Background());
    EXPECT_EQ(w.err, EPIPE);
    EXPECT_FALSE(w.cancelled);
  }
  {
    testsupport::TempDir d("tovrik-fdwriter");
    const std::string path = d.path() + "/out";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const std::string bytes = Bytes((3 << 20) + 17);
    const FdWrite w = FdWriter(fd).Write(bytes, base::Context::Background());
    ::close(fd);
    EXPECT_EQ(w.err, 0);
    EXPECT_EQ(w.written, bytes.size());
    EXPECT_EQ(testsupport::ReadFile(path), bytes);
  }
  {
    Ends ends = Pipe();
    const int fd = ends.write;
    const FdWriter writer(fd);
    ::close(fd);
    ends.write = -1;
    EXPECT_EQ(writer.Write("x", base::Context::Background()).err, EBADF);
  }
}

}  // namespace
}  // namespace tovrik::platform
