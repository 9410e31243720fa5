/*
 * Exercises whole-or-nothing output files against a real file system, through the one-call helper
 * and through separate create, write and commit steps. The cases run through replacement, refused
 * paths and writes cut short. Besides the returned error, they compare the directory's listing,
 * because a leftover temporary file would show up there as an extra name. The last two cases
 * change process limits or mounts, so they restore the former or confine the latter to a child
 * process.
 */
#include "platform/output_file.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "testsupport/test_support.h"

namespace tovrik::platform {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened yields an empty string, so a match with non-empty text also proves
// that the file exists.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The names in a directory.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // Directory iteration has no defined order; sorting lets callers compare with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(OutputFile, CreatesAndReplacesRegularFilesWhole) {
  testsupport::TempDir dir("tovrik-out");
  const std::string path = dir / "stats.json";
  ASSERT_FALSE(WriteOutputFile(path, "first\n"));
  EXPECT_EQ(Slurp(path), "first\n");
  ASSERT_FALSE(WriteOutputFile(path, "second"));
  EXPECT_EQ(Slurp(path), "second");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"stats.json"});
  // The umask decides the permissions, as for any file the user creates.
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives 0666 &
  // ~022 = 0644.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);

  // Nothing is left when the file is abandoned before its commit.
  {
    auto f = OutputFile::Create(dir / "cpu.pprof");
    ASSERT_TRUE(f.ok());
    ASSERT_FALSE((*f)->Write("partial"));
  }
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"stats.json"});
}

TEST(OutputFile, RefusesLinksDirectoriesPipesAndMissingDirectories) {
  testsupport::TempDir dir("tovrik-out");
  dir.Write("target.txt", "keep");
  dir.Symlink(dir / "target.txt", "link");
  dir.Symlink(dir / "absent", "dangling");
  dir.Mkdir("sub");
  dir.Fifo("pipe");
  struct Case {
    std::string path;
    std::string want;
  };
  const Case cases[] = {
      {dir / "link", "refusing to write through a symbolic link"},
      {dir / "dangling", "refusing to write through a symbolic link"},
      {dir / "sub", "is a directory"},
      {dir / "pipe", "not a regular file"},
      {dir / "missing/out.json", "no such file or directory"},
      {"", "no such file or directory"},
  };
  for (const Case& c : cases) {
    base::Error err = WriteOutputFile(c.path, "data");
    ASSERT_TRUE(err) << c.path;
    EXPECT_EQ(err.message(), c.want) << c.path;
  }
  EXPECT_EQ(Slurp(dir / "target.txt"), "keep");
  EXPECT_FALSE(fs::exists(dir / "absent"));
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"dangling", "link", "pipe", "sub", "target.txt"}));

  // A link put in place after the file was created is replaced, never followed.
  auto f = OutputFile::Create(dir / "late");
  ASSERT_TRUE(f.ok());
  dir.Symlink(dir / "target.txt", "late");
  ASSERT_FALSE((*f)->Write("data"));
  // Commit checks the path a second time, so a link that appeared since Create is refused and its
  // target keeps its text.
  EXPECT_EQ((*f)->Commit().message(), "refusing to write through a symbolic link");
  EXPECT_EQ(Slurp(dir / "target.txt"), "keep");
}

TEST(OutputFile, ShortWriteUnderAFileSizeLimitLeavesNoPartialFile) {
  testsupport::TempDir dir("tovrik-out");
  struct rlimit old;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  struct sigaction ignore = {}, previous = {};
  // By default SIGXFSZ ends the process; once ignored, the write past the limit fails with EFBIG
  // instead.
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous), 0);
  struct rlimit small = old;
  // Only the soft limit drops, so it can be raised again without privilege. The 256 KiB write
  // crosses it after 64 KiB.
  small.rlim_cur = 64 * 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string big(256 * 1024, 'x');
  base::Error err = WriteOutputFile(dir / "out.json", big);
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::sigaction(SIGXFSZ, &previous, nullptr);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.message(), "file too large");
  EXPECT_TRUE(Names(dir.path()).empty());
}

TEST(OutputFile, FullDiskLeavesNoPartialFile) {
  // A 64 KiB tmpfs in a mount namespace of a child process; where the system allows none, the test has nothing
  // to check (the file-size limit above cuts a write short the same way).
  testsupport::TempDir dir("tovrik-out");
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The private remount must come before the tmpfs mount, or the mount could propagate out of
    // the new namespace.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=64k") != 0) {
      ::_exit(77);
    }
    const std::string big(256 * 1024, 'x');
    base::Error err = WriteOutputFile(dir / "out.json", big);
    // Checked in the child, since the parent does not see this mount. Leaving through _exit skips
    // the destructors and exit handlers inherited from the parent.
    bool empty = fs::is_empty(dir.path());
    ::_exit(err && err.message() == "no space left on device" && empty ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no tmpfs mount allowed here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace tovrik::platform
