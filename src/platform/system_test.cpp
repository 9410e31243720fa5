/*
 * Runs the operating-system helpers against the real system rather than a mock: a temporary
 * directory with links, live pipes and freshly mapped pages. No test relies on another's state.
 * Failures are compared by exact errno, so a helper that merely reported "failed" would not pass.
 */
#include "platform/system.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace tovrik::platform {
namespace {

TEST(SystemTest, LookupPathFollowsLinksOnlyWhenAsked) {
  // mkdtemp replaces the X's in place, so the template must be a writable array.
  char tmpl[] = "/tmp/tovrik-system-XXXXXX";
  const std::string dir = ::mkdtemp(tmpl);
  std::ofstream(dir + "/file") << "x";
  std::filesystem::create_symlink(dir, dir + "/to-dir");
  std::filesystem::create_symlink(dir + "/file", dir + "/to-file");
  // The target is never created: the link itself is found, while following it gives ENOENT.
  std::filesystem::create_symlink(dir + "/missing", dir + "/dangling");
  struct Case {
    std::string path;
    bool follow;
    int err;
    bool directory;
    bool regular;
  } cases[] = {
      {dir, false, 0, true, false},
      {dir + "/file", true, 0, false, true},
      {dir + "/file", false, 0, false, true},
      {dir + "/to-file", true, 0, false, true},
      {dir + "/to-file", false, 0, false, false},  // the link itself
      {dir + "/to-dir", true, 0, true, false},
      {dir + "/to-dir", false, 0, false, false},
      {dir + "/dangling", false, 0, false, false},
      {dir + "/dangling", true, ENOENT, false, false},
      {dir + "/missing", false, ENOENT, false, false},
      {dir + "/file/below", true, ENOTDIR, false, false},
      {"/dev/null", true, 0, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + (c.follow ? " followed" : ""));
    const PathLookup got = LookupPath(c.path, c.follow);
    EXPECT_EQ(got.err, c.err);
    EXPECT_EQ(got.directory, c.directory);
    EXPECT_EQ(got.regular, c.regular);
  }
  std::filesystem::remove_all(dir);
}

TEST(SystemTest, ProcessorLimitIsWithinTheOnlineCount) {
  const int n = ProcessorLimit();
  EXPECT_GE(n, 1);
  // hardware_concurrency returns 0 when the count is unknown; n is then compared with itself and
  // the check passes.
  EXPECT_LE(n, static_cast<int>(std::thread::hardware_concurrency() == 0 ? n : std::thread::hardware_concurrency()));
}

TEST(SystemTest, WriteAllFdWritesEverythingOrNamesTheFailure) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const std::string data(200000, 'w');  // more than a pipe holds: the writes are partial while the reader drains
  std::string got;
  // The reader runs beside the writer: with nobody draining it, the pipe would fill and the write
  // would block forever.
  std::thread reader([&] {
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
  });
  EXPECT_EQ(WriteAllFd(fds[1], data.data(), data.size()), 0);
  ::close(fds[1]);
  // The write end is closed before this join, since the reader's loop ends only once read reports
  // end of file.
  reader.join();
  EXPECT_EQ(got, data);
  // A pipe nobody reads: the write's errno (the signal ignored, as a process writing to a closed pipe would).
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  // By default SIGPIPE would end the test process before the errno could be checked.
  auto old = ::signal(SIGPIPE, SIG_IGN);
  EXPECT_EQ(WriteAllFd(fds[1], "x", 1), EPIPE);
  ::signal(SIGPIPE, old);
  ::close(fds[1]);
  EXPECT_EQ(WriteAllFd(-1, "x", 1), EBADF);
}

TEST(SystemTest, AlignedPagesAreZeroedAndWritable) {
  constexpr size_t kSize = size_t{2} << 20;
  // Each round dirties both end bytes before unmapping, so a later round handed stale memory would
  // fail the zero checks.
  for (int i = 0; i < 3; ++i) {
    auto* p = static_cast<unsigned char*>(MapAlignedPages(kSize));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % kSize, 0u);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[kSize - 1], 0);
    p[0] = 1;
    p[kSize - 1] = 2;
    UnmapPages(p, kSize);
  }
}

}  // namespace
}  // namespace tovrik::platform
