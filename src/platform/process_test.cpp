#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "gtest/gtest.h"
#include "platform/fs.h"

namespace tovrik::platform {
namespace {

using namespace std::chrono_literals;

std::shared_ptr<Executable> Shell() {
  auto exe = PinExecutable("/bin/sh");
  EXPECT_TRUE(exe.ok()) << exe.error().message();
  return *exe;
}

RunResult Sh(const std::string& script, std::string_view input = {}, base::Context ctx = base::Context(),
             size_t out_limit = 1 << 20, size_t err_limit = 1 << 16, std::chrono::milliseconds grace = 1000ms) {
  RunRequest req;
  req.args = {"-c", script};
  req.input = input;
  req.stdout_limit = out_limit;
  req.stderr_limit = err_limit;
  req.grace = grace;
  return Run(ctx, *Shell(), req);
}

// Whether a process still runs (a zombie counts as gone).
bool Alive(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return false;
  const size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

// The processes the killed tree left must be gone at once; init may take a moment to reap them, which Alive
// does not wait for (a zombie is not alive).
void ExpectGone(const std::string& pids) {
  size_t at = 0;
  int seen = 0;
  while (at < pids.size()) {
    const size_t end = pids.find('\n', at);
    const std::string word = pids.substr(at, end - at);
    at = end == std::string::npos ? pids.size() : end + 1;
    if (word.empty()) continue;
    ++seen;
    EXPECT_FALSE(Alive(std::stoi(word))) << "process " << word << " was left behind";
  }
  EXPECT_GT(seen, 0);
}

TEST(ProcessTest, OutputsStatusAndInput) {
  struct Case {
    std::string script;
    std::string input;
    std::string out, err;
    bool exited;
    int code;
    std::string status;
  };
  const Case cases[] = {
      {"echo out; echo err >&2", "", "out\n", "err\n", true, 0, ""},
      {"cat; exit 3", "request", "request", "", true, 3, "exit status 3"},
      {"kill -TERM $$", "", "", "", false, -1, "signal: terminated"},
      {"exit 0", std::string(8 << 20, 'x'), "", "", true, 0, ""},  // exits without reading 8 MiB: no SIGPIPE
  };
  for (const Case& c : cases) {
    RunResult r = Sh(c.script, c.input);
    EXPECT_TRUE(r.started) << c.script;
    EXPECT_EQ(r.out, c.out) << c.script;
    EXPECT_EQ(r.err, c.err) << c.script;
    EXPECT_EQ(r.exited, c.exited) << c.script;
    if (c.exited) {
      EXPECT_EQ(r.exit_code, c.code) << c.script;
    }
    EXPECT_EQ(r.Status(), c.status) << c.script;
    EXPECT_FALSE(r.killed || r.streams_held || r.context_ended) << c.script;
  }
}

TEST(ProcessTest, LargeInputAndOutputTogetherNeverDeadlock) {
  const std::string input(6 << 20, 'a');
  RunResult r = Sh("cat; cat /dev/null >&2", input, base::Context(), 8 << 20);
  EXPECT_TRUE(r.Success());
  EXPECT_EQ(r.out.size(), input.size());
}

TEST(ProcessTest, StreamCapsKeepWhatFitsAndEndTheRun) {
  // Exactly the limit is read whole; one byte more overflows and ends the process.
  RunResult exact = Sh("head -c 4096 /dev/zero", "", base::Context(), 4096, 4096);
  EXPECT_TRUE(exact.Success());
  EXPECT_EQ(exact.out.size(), 4096u);
  RunResult over = Sh("head -c 4097 /dev/zero; sleep 30", "", base::Context(), 4096, 4096);
  EXPECT_TRUE(over.out_overflow);
  EXPECT_TRUE(over.killed);
  EXPECT_EQ(over.out.size(), 4096u);
  RunResult err = Sh("head -c 70000 /dev/zero >&2; sleep 30", "", base::Context(), 4096, 65536);
  EXPECT_TRUE(err.err_overflow);
  EXPECT_FALSE(err.out_overflow);
  EXPECT_EQ(err.err.size(), 65536u);
}

TEST(ProcessTest, TimeoutKillsTheWholeTree) {
  // The leader's background child stays in the group; the setsid one leaves it but is still a descendant.
  base::Context ctx = base::Context::WithTimeout(base::Context(), 500ms);
  RunResult r = Sh("sleep 30 & echo $!; setsid sleep 30 & echo $!; sleep 30", "", ctx, 1 << 20, 1 << 16, 200ms);
  EXPECT_TRUE(r.context_ended);
  EXPECT_TRUE(r.killed);
  EXPECT_FALSE(r.exited);
  EXPECT_EQ(r.term_signal, SIGKILL);
  ExpectGone(r.out);
}

TEST(ProcessTest, CancellationEndsTheRun) {
  base::Context ctx = base::Context::WithCancel(base::Context());
  ctx.Cancel();
  RunResult cancelled = Sh("sleep 30", "", ctx);
  EXPECT_TRUE(cancelled.context_ended);
  EXPECT_TRUE(cancelled.killed);
}

TEST(ProcessTest, OutputHeldOpenAfterExitIsClosedAndItsHoldersKilled) {
  for (const std::string prefix : {"", "setsid "}) {
    RunResult r = Sh(prefix + "sleep 30 & echo $!; exit 0", "", base::Context(), 1 << 20, 1 << 16, 200ms);
    EXPECT_TRUE(r.exited) << prefix;
    EXPECT_EQ(r.exit_code, 0) << prefix;
    EXPECT_TRUE(r.streams_held) << prefix;
    EXPECT_FALSE(r.Success()) << prefix;
    ExpectGone(r.out);
  }
}

// Whether process `pid` is gone for good: not running, and no zombie of ours left unreaped.
bool Reaped(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return true;
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return true;
  char state = '?';
  int ppid = 0;
  if (std::sscanf(text.c_str() + close + 1, " %c %d", &state, &ppid) != 2) return true;
  return state == 'Z' && ppid != ::getpid();
}

// A descendant that detaches itself (its own session, none of our streams) is reparented to us once its parent
// is gone, out of reach of the group and of the pipes; it is killed and reaped with the run however the run ends.
TEST(ProcessTest, DetachedDescendantsEndWithTheRun) {
  // `orphan`: started by a shell that exits at once, so it is an orphan while the leader still runs; `child`: the
  // leader's own child, orphaned when the leader ends. The leaders that exit give it time to leave their group.
  const std::string orphan = "sh -c 'setsid sleep 4242 </dev/null >/dev/null 2>&1 & echo $!'; ";
  const std::string child = "setsid sleep 4242 </dev/null >/dev/null 2>&1 & echo $!; ";
  struct Case {
    const char* name;
    std::string script;
    std::chrono::milliseconds timeout;  // 0: none
    bool cancel;
    size_t out_limit;
  };
  const Case cases[] = {
      {"time limit", orphan + "sleep 30", 500ms, false, 1 << 20},
      {"time limit, own child", child + "sleep 30", 500ms, false, 1 << 20},
      {"cap", orphan + "sleep 0.2; head -c 70000 /dev/zero; sleep 30", 0ms, false, 65536},
      {"cancellation", orphan + "sleep 30", 0ms, true, 1 << 20},
      {"exit", orphan + "sleep 0.2; exit 0", 0ms, false, 1 << 20},
      {"exit, own child", child + "sleep 0.2; exit 0", 0ms, false, 1 << 20},
      {"failure exit", orphan + "sleep 0.2; exit 3", 0ms, false, 1 << 20},
  };
  for (const Case& c : cases) {
    base::Context ctx = c.timeout.count() > 0 ? base::Context::WithTimeout(base::Context(), c.timeout)
                                              : base::Context::WithCancel(base::Context());
    std::thread canceller;
    if (c.cancel) {
      canceller = std::thread([ctx]() mutable {
        std::this_thread::sleep_for(300ms);
        ctx.Cancel();
      });
    }
    RunResult r = Sh(c.script, "", ctx, c.out_limit, 1 << 16, 200ms);
    if (canceller.joinable()) canceller.join();
    const size_t eol = r.out.find('\n');
    ASSERT_NE(eol, std::string::npos) << c.name << ": " << r.out.substr(0, 64);
    const int pid = std::stoi(r.out.substr(0, eol));
    EXPECT_TRUE(Reaped(pid)) << c.name << ": the detached process " << pid << " outlived the run";
    if (!Reaped(pid)) ::kill(pid, SIGKILL);
  }
}

TEST(ProcessTest, ChildGetsOnlyItsStandardStreams) {
  const int fd = ::open("/dev/null", O_RDONLY);  // inheritable on purpose
  ASSERT_GE(fd, 0);
  const std::string n = std::to_string(fd);
  RunResult r = Sh("if [ -e /proc/$$/fd/" + n + " ]; then echo open; else echo closed; fi");
  ::close(fd);
  EXPECT_EQ(r.out, "closed\n");
}

class PinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tovrik-pin-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::string cmd = "rm -rf " + dir_;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  std::string Write(const std::string& name, const std::string& text, mode_t mode) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path) << text;
    ::chmod(path.c_str(), mode);
    return path;
  }
  std::string dir_;
};

TEST_F(PinTest, RefusesWhatCannotRun) {
  EXPECT_TRUE(base::Is(PinExecutable(dir_).error(), ErrNotRegular));
  EXPECT_TRUE(base::Is(PinExecutable(Write("plain", "x", 0644)).error(), ErrNotExecutable));
  EXPECT_EQ(PinExecutable(dir_ + "/missing").error().message(), "open " + dir_ + "/missing: no such file or directory");
}

TEST_F(PinTest, RunsThePinnedFileEvenWhenThePathIsReplaced) {
  const std::string path = Write("tool", "#!/bin/sh\necho first \"$@\"\n", 0755);
  auto exe = PinExecutable(path);
  ASSERT_TRUE(exe.ok()) << exe.error().message();
  const std::string other = Write("other", "#!/bin/sh\necho second\n", 0755);
  ASSERT_EQ(::rename(other.c_str(), path.c_str()), 0);
  RunRequest req;
  req.args = {"a b"};
  req.stdout_limit = 4096;
  req.stderr_limit = 4096;
  RunResult r = platform::Run(base::Context(), **exe, req);
  EXPECT_TRUE(r.Success()) << r.err;
  EXPECT_EQ(r.out, "first a b\n");
}

}  // namespace
}  // namespace tovrik::platform
