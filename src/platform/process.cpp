#include "platform/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "base/scope_exit.h"
#include "platform/fs.h"

extern char** environ;

namespace tovrik::platform {
namespace {

using Clock = std::chrono::steady_clock;

base::Error SysError(std::string_view what, int err) {
  std::string text(std::strerror(err));
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return base::NewError(std::string(what) + ": " + text);
}

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// A descriptor at 3 or above (0 to 2 are the child's standard streams), close-on-exec.
int HighFd(int fd) {
  if (fd < 0 || fd > 2) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  ::close(fd);
  return moved;
}

bool Pipe(int fds[2]) {
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  fds[0] = HighFd(fds[0]);
  fds[1] = HighFd(fds[1]);
  return fds[0] >= 0 && fds[1] >= 0;
}

// The fields of /proc/<pid>/stat that matter here.
struct ProcStat {
  int ppid = 0;
  int pgrp = 0;
  char state = '?';
};

bool ReadProcStat(int pid, ProcStat* st) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[512];
  const ssize_t n = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (n <= 0) return false;
  buf[n] = '\0';
  // "pid (comm) state ppid pgrp ...": comm may hold spaces and parentheses, so read after the last ')'.
  const char* close = std::strrchr(buf, ')');
  if (close == nullptr) return false;
  return std::sscanf(close + 1, " %c %d %d", &st->state, &st->ppid, &st->pgrp) == 3;
}

// Whether process `pid` holds a descriptor on one of the pipe inodes.
bool HoldsPipe(int pid, const std::set<std::string>& links) {
  if (links.empty()) return false;
  const std::string path = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return false;
  bool found = false;
  while (dirent* e = ::readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    const std::string link = std::string(path) + "/" + e->d_name;
    char target[64];
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    target[n] = '\0';
    if (links.count(target) != 0) {
      found = true;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

// The leaders of the runs under way. Each is entered under `mu` together with its start, so that a process
// found with us as its parent and missing here is known not to be a leader: it is an orphan of a worker's tree.
struct Leaders {
  std::mutex mu;
  std::set<int> pids;
};

Leaders& RunningLeaders() {
  static Leaders leaders;
  return leaders;
}

bool IsLeader(int pid) {
  Leaders& l = RunningLeaders();
  std::lock_guard lock(l.mu);
  return l.pids.count(pid) != 0;
}

// This process becomes the child subreaper once, before its first run: a process of a worker's tree whose parent
// dies (a setsid'd or double-forked one included) is then reparented to us instead of to init, so that it stays
// within reach of the kill and we reap it.
void BecomeSubreaper() {
  static std::once_flag once;
  std::call_once(once, [] { (void)::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0); });
}

// Whether a child of ours is an orphan of a worker's tree: not a run's leader, and outside our own process group
// and session (a worker's descendants live in its group or in groups and sessions they made; children this process
// starts by other means stay in ours and are never touched).
bool IsOrphan(int pid, const ProcStat& st, int self) {
  if (st.ppid != self || IsLeader(pid)) return false;
  return st.pgrp != ::getpgrp() || ::getsid(pid) != ::getsid(0);
}

// Our children as the task lists name them; nullopt when the system does not list them (then /proc is read whole).
std::optional<std::vector<int>> Children() {
  DIR* tasks = ::opendir("/proc/self/task");
  if (tasks == nullptr) return std::nullopt;
  std::vector<int> out;
  bool listed = true;
  while (dirent* e = ::readdir(tasks)) {
    if (e->d_name[0] == '.') continue;
    const std::string path = std::string("/proc/self/task/") + e->d_name + "/children";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      if (errno != ENOENT) listed = false;  // a task that ended meanwhile has no children left
      continue;
    }
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    ::close(fd);
    for (const char* p = text.c_str(); *p != '\0';) {
      char* end = nullptr;
      const long pid = std::strtol(p, &end, 10);
      if (end == p) break;
      if (pid > 0) out.push_back(static_cast<int>(pid));
      p = end;
    }
  }
  ::closedir(tasks);
  if (!listed) return std::nullopt;
  return out;
}

// Kills the process tree of the worker: its process group, every descendant of the leader (a process that left
// the group with setsid is still its descendant while the leader lives), every orphan of the tree (reparented to
// us, the subreaper) with its descendants, and every other process that holds one of our pipes (what the leader
// started before it exited). Repeated until a pass finds nothing alive, so that what a dying process forked is
// caught too; bounded by `until`. The orphans it kills are left to `ReapOrphans`. Once the leader is reaped
// (`leader_reaped`) its pid may name another process: then only its group is signalled by that number.
void KillTree(int leader, const std::set<std::string>& pipe_links, Clock::time_point until,
              bool leader_reaped = false) {
  const int self = ::getpid();
  for (int round = 0; round < 64; ++round) {
    ::killpg(leader, SIGKILL);
    std::map<int, ProcStat> procs;
    if (DIR* dir = ::opendir("/proc")) {
      while (dirent* e = ::readdir(dir)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (end == e->d_name || *end != '\0' || pid <= 0) continue;
        ProcStat st;
        if (ReadProcStat(static_cast<int>(pid), &st)) procs[static_cast<int>(pid)] = st;
      }
      ::closedir(dir);
    }
    std::set<int> tree;
    if (!leader_reaped) tree.insert(leader);
    for (const auto& [pid, st] : procs) {
      if (IsOrphan(pid, st, self)) tree.insert(pid);
    }
    for (bool grew = true; grew;) {  // the descendants of the leader, by parent links
      grew = false;
      for (const auto& [pid, st] : procs) {
        if (tree.count(st.ppid) != 0 && tree.insert(pid).second) grew = true;
      }
    }
    int alive = 0;
    for (const auto& [pid, st] : procs) {
      if (pid == self || st.state == 'Z' || st.state == 'X') continue;
      if (tree.count(pid) != 0 || st.pgrp == leader || HoldsPipe(pid, pipe_links)) {
        ::kill(pid, SIGKILL);
        ++alive;
      }
    }
    if (alive == 0 || Clock::now() >= until) return;
  }
}

// The end of every run, once its leader is reaped: whatever is left of its tree (its group, orphans reparented to
// us) is killed, and the orphans, our children now, are reaped, so that nothing of the run outlives it, not even
// as a zombie. Costs one read of our task lists when nothing is left, the usual case.
void ReapOrphans(int group, const std::set<std::string>& pipe_links, Clock::time_point until) {
  const int self = ::getpid();
  for (;;) {
    std::vector<int> orphans;
    if (std::optional<std::vector<int>> children = Children()) {
      for (int pid : *children) {
        ProcStat st;
        if (ReadProcStat(pid, &st) && IsOrphan(pid, st, self)) orphans.push_back(pid);
      }
    } else if (DIR* dir = ::opendir("/proc")) {
      while (dirent* e = ::readdir(dir)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (end == e->d_name || *end != '\0' || pid <= 0) continue;
        ProcStat st;
        if (ReadProcStat(static_cast<int>(pid), &st) && IsOrphan(static_cast<int>(pid), st, self)) {
          orphans.push_back(static_cast<int>(pid));
        }
      }
      ::closedir(dir);
    }
    const bool group_left = ::killpg(group, 0) == 0;
    if (orphans.empty() && !group_left) return;
    KillTree(group, pipe_links, until, true);
    for (int pid : orphans) {
      int st = 0;
      while (::waitpid(pid, &st, WNOHANG) < 0 && errno == EINTR) {
      }
    }
    if (Clock::now() >= until) return;
    ::usleep(1000);  // killed processes take a moment to become reapable
  }
}

// Blocks SIGPIPE on this thread while it writes to the child's input; a write to a closed pipe then fails with
// EPIPE and the pending signal is taken back before the mask is restored.
class SigpipeBlock {
 public:
  SigpipeBlock() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~SigpipeBlock() {
    sigset_t pending;
    sigemptyset(&pending);
    if (sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1 && sigismember(&old_, SIGPIPE) == 0) {
      sigset_t set;
      sigemptyset(&set);
      sigaddset(&set, SIGPIPE);
      const timespec zero{0, 0};
      while (sigtimedwait(&set, nullptr, &zero) == SIGPIPE) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }

 private:
  sigset_t old_;
};

// The raw form of sigaction the kernel takes (the C library's adds state the child must not touch).
struct KernelSigaction {
  void (*handler)(int);
  unsigned long flags;
  void (*restorer)();
  uint64_t mask;
};

// The child between vfork and exec: it shares the parent's memory until the exec, so it makes system calls only
// and touches nothing but its own locals. Never returns.
struct ChildSetup {
  int in_r, out_w, err_w, status_w, exe_fd;
  bool script;
  char** argv;
  char** envp;
  int max_fd;
};

[[noreturn]] void Child(const ChildSetup& c) {
  const int in_r = c.in_r, out_w = c.out_w, err_w = c.err_w, status_w = c.status_w, exe_fd = c.exe_fd;
  const bool script = c.script;
  char** const argv = c.argv;
  char** const envp = c.envp;
  const int max_fd = c.max_fd;
  ::syscall(SYS_setpgid, 0, 0);
  const uint64_t none = 0;
  ::syscall(SYS_rt_sigprocmask, SIG_SETMASK, &none, nullptr, sizeof none);
  for (int sig = 1; sig < 65; ++sig) {  // ignored signals stay ignored across exec: give them back their default
    KernelSigaction old{};
    if (::syscall(SYS_rt_sigaction, sig, nullptr, &old, sizeof(uint64_t)) == 0 && old.handler == SIG_IGN) {
      KernelSigaction dfl{};
      dfl.handler = SIG_DFL;
      ::syscall(SYS_rt_sigaction, sig, &dfl, nullptr, sizeof(uint64_t));
    }
  }
  // Every descriptor here is 3 or above. The executable and the status pipe are first copied to 5 or above, so
  // that placing the streams at 0..2 and those two at 3 and 4 never overwrites one still needed.
  const long exe_hi = ::syscall(SYS_fcntl, exe_fd, F_DUPFD, 5);
  const long status_hi = ::syscall(SYS_fcntl, status_w, F_DUPFD, 5);
  int err = 0;
  long status_fd = status_hi;
  if (exe_hi < 0 || status_hi < 0 || ::syscall(SYS_dup2, in_r, 0) < 0 || ::syscall(SYS_dup2, out_w, 1) < 0 ||
      ::syscall(SYS_dup2, err_w, 2) < 0 || ::syscall(SYS_dup2, exe_hi, 3) < 0 ||
      ::syscall(SYS_dup2, status_hi, 4) < 0) {
    err = errno;
  } else {
    status_fd = 4;
    ::syscall(SYS_fcntl, 4, F_SETFD, FD_CLOEXEC);
    if (!script) ::syscall(SYS_fcntl, 3, F_SETFD, FD_CLOEXEC);
    if (::syscall(SYS_close_range, 5U, ~0U, 0U) != 0) {
      for (int fd = 5; fd < max_fd; ++fd) ::syscall(SYS_close, fd);
    }
    ::syscall(SYS_execveat, 3, "", argv, envp, AT_EMPTY_PATH);
    err = errno;
  }
  if (status_fd >= 0) ::syscall(SYS_write, status_fd, &err, sizeof err);
  ::syscall(SYS_exit_group, 127);
  __builtin_unreachable();
}

// vfork: the parent waits until the child has called exec (or failed), and no page tables are copied, which
// matters for a large process starting thousands of workers. Kept apart so that nothing of the caller's frame
// is live across the vfork.
__attribute__((noinline)) pid_t Spawn(const ChildSetup& setup) {
  const pid_t pid = ::vfork();
  if (pid == 0) Child(setup);
  return pid;
}

}  // namespace

Executable::~Executable() {
  if (fd_ >= 0) ::close(fd_);
}

base::Result<std::shared_ptr<Executable>> PinExecutable(const std::string& absolute_path) {
  int fd = ::open(absolute_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  bool readable = fd >= 0;
  if (fd < 0 && errno == EACCES) fd = ::open(absolute_path.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) return SysError("open " + absolute_path, errno);
  fd = HighFd(fd);
  if (fd < 0) return SysError("open " + absolute_path, errno);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return SysError("stat " + absolute_path, err);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return base::Wrap(ErrNotRegular, absolute_path);
  }
  if ((st.st_mode & 0111) == 0) {
    ::close(fd);
    return base::Wrap(ErrNotExecutable, absolute_path);
  }
  char magic[2] = {0, 0};
  const bool script = readable && ::pread(fd, magic, 2, 0) == 2 && magic[0] == '#' && magic[1] == '!';
  return std::shared_ptr<Executable>(new Executable(absolute_path, fd, script));
}

base::Result<std::string> WorkingDirectory() {
  std::string cwd(4096, '\0');
  if (::getcwd(cwd.data(), cwd.size()) == nullptr) return SysError("getwd", errno);
  cwd.resize(std::strlen(cwd.c_str()));
  return cwd;
}

base::Result<PathInfo> StatPath(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return SysError("stat " + path, errno);
  return PathInfo{S_ISREG(st.st_mode), static_cast<uint32_t>(st.st_mode & 07777)};
}

std::string RunResult::Status() const {
  if (exited) return exit_code == 0 ? std::string() : "exit status " + std::to_string(exit_code);
  if (term_signal != 0) {
    std::string name = strsignal(term_signal);
    if (!name.empty()) name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    return "signal: " + name;
  }
  return std::string();
}

RunResult Run(const base::Context& ctx, const Executable& exe, const RunRequest& request) {
  RunResult r;
  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1}, status[2] = {-1, -1};
  int wake = -1;
  auto close_all = [&] {
    for (int* p : {&in[0], &in[1], &out[0], &out[1], &err[0], &err[1], &status[0], &status[1], &wake}) CloseFd(*p);
  };
  if (!Pipe(in) || !Pipe(out) || !Pipe(err) || !Pipe(status)) {
    r.start_error = SysError("pipe", errno);
    close_all();
    return r;
  }
  wake = HighFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (wake < 0) {
    r.start_error = SysError("eventfd", errno);
    close_all();
    return r;
  }

  std::vector<std::string> args;
  args.reserve(request.args.size() + 1);
  args.push_back(exe.Path());
  for (const std::string& a : request.args) args.push_back(a);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int max_fd = [] {
    struct rlimit rl;
    if (::getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY) return 1024;
    return static_cast<int>(std::min<rlim_t>(rl.rlim_cur, 1 << 20));
  }();

  BecomeSubreaper();
  pid_t pid = -1;
  {
    Leaders& leaders = RunningLeaders();
    std::lock_guard lock(leaders.mu);
    pid = Spawn({in[0], out[1], err[1], status[1], exe.fd(), exe.script(), argv.data(), environ, max_fd});
    if (pid > 0) leaders.pids.insert(pid);
  }
  if (pid < 0) {
    r.start_error = SysError("fork/exec " + exe.Path(), errno);
    close_all();
    return r;
  }
  base::ScopeExit unlist([pid] {
    Leaders& leaders = RunningLeaders();
    std::lock_guard lock(leaders.mu);
    leaders.pids.erase(pid);
  });

  ::setpgid(pid, pid);  // also done by the child; whichever runs first wins, the other fails harmlessly
  CloseFd(in[0]);
  CloseFd(out[1]);
  CloseFd(err[1]);
  CloseFd(status[1]);
  int exec_errno = 0;
  for (;;) {
    const ssize_t n = ::read(status[0], &exec_errno, sizeof exec_errno);
    if (n < 0 && errno == EINTR) continue;
    if (n != static_cast<ssize_t>(sizeof exec_errno)) exec_errno = 0;
    break;
  }
  CloseFd(status[0]);
  if (exec_errno != 0) {
    int st = 0;
    while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    r.start_error = SysError("fork/exec " + exe.Path(), exec_errno);
    close_all();
    return r;
  }
  r.started = true;

  std::set<std::string> pipe_links;
  for (int fd : {in[1], out[0], err[0]}) {
    struct stat st;
    if (::fstat(fd, &st) == 0) pipe_links.insert("pipe:[" + std::to_string(st.st_ino) + "]");
  }
  for (int fd : {in[1], out[0], err[0]}) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  int exit_fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));

  // The context's end reaches the poll loop through the event descriptor.
  const int wake_fd = wake;
  base::CancelRegistration on_cancel = ctx.OnCancel([wake_fd] {
    const uint64_t one = 1;
    ssize_t w = ::write(wake_fd, &one, sizeof one);
    (void)w;
  });

  SigpipeBlock no_sigpipe;
  size_t written = 0;
  if (request.input.empty()) CloseFd(in[1]);
  bool leader_exited = false;
  bool kill_requested = false;
  std::optional<Clock::time_point> grace_end;
  char buf[65536];

  auto request_kill = [&] {
    if (kill_requested) return;
    kill_requested = true;
    r.killed = true;
    grace_end = Clock::now() + request.grace;
    KillTree(pid, pipe_links, *grace_end);
  };
  auto drain = [&](int& fd, std::string& into, size_t limit, bool& overflow) {
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n > 0) {
        const size_t room = into.size() < limit ? limit - into.size() : 0;
        into.append(buf, std::min(room, static_cast<size_t>(n)));
        if (static_cast<size_t>(n) > room && !overflow) {
          overflow = true;
          request_kill();
        }
        continue;
      }
      if (n == 0) {
        CloseFd(fd);
      } else if (errno != EAGAIN && errno != EINTR) {
        CloseFd(fd);
      }
      return;
    }
  };
  auto leader_done = [&] {
    siginfo_t info;
    info.si_pid = 0;
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
  };

  while (out[0] >= 0 || err[0] >= 0 || !leader_exited) {
    pollfd fds[5];
    int nfds = 0;
    auto add = [&](int fd, short events) {
      if (fd < 0) return -1;
      fds[nfds] = pollfd{fd, events, 0};
      return nfds++;
    };
    const int i_in = add(in[1], POLLOUT);
    const int i_out = add(out[0], POLLIN);
    const int i_err = add(err[0], POLLIN);
    const int i_wake = kill_requested ? -1 : add(wake, POLLIN);
    const int i_exit = leader_exited ? -1 : add(exit_fd, POLLIN);
    int timeout_ms = -1;
    if (exit_fd < 0 && !leader_exited) timeout_ms = 20;  // no process descriptor: look again now and then
    if (grace_end) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*grace_end - Clock::now()).count();
      const int bound = static_cast<int>(std::max<int64_t>(0, left) + 1);
      timeout_ms = timeout_ms < 0 ? bound : std::min(timeout_ms, bound);
    }
    const int ready = ::poll(fds, static_cast<nfds_t>(nfds), timeout_ms);
    if (ready < 0 && errno != EINTR) {
      request_kill();
      break;
    }
    if (i_wake >= 0 && (fds[i_wake].revents & POLLIN) != 0) {
      r.context_ended = true;
      request_kill();
    }
    if (i_in >= 0 && fds[i_in].revents != 0) {
      while (in[1] >= 0 && written < request.input.size()) {
        const size_t chunk = std::min<size_t>(request.input.size() - written, 65536);
        const ssize_t n = ::write(in[1], request.input.data() + written, chunk);
        if (n > 0) {
          written += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
          continue;
        } else if (n < 0 && errno == EAGAIN) {
          break;
        } else {
          CloseFd(in[1]);  // EPIPE: the program stopped reading; what it did not read is its business
        }
      }
      if (written >= request.input.size()) CloseFd(in[1]);
    }
    if (i_out >= 0 && fds[i_out].revents != 0) drain(out[0], r.out, request.stdout_limit, r.out_overflow);
    if (i_err >= 0 && fds[i_err].revents != 0) drain(err[0], r.err, request.stderr_limit, r.err_overflow);
    if (!leader_exited && (i_exit < 0 ? exit_fd < 0 : fds[i_exit].revents != 0) && leader_done()) {
      leader_exited = true;
      CloseFd(in[1]);
      if ((out[0] >= 0 || err[0] >= 0) && !grace_end) grace_end = Clock::now() + request.grace;
    }
    if (!kill_requested && ctx.Done()) {
      r.context_ended = true;
      request_kill();
    }
    if (grace_end && Clock::now() >= *grace_end) {
      if (!kill_requested) r.streams_held = leader_exited;
      r.killed = true;
      KillTree(pid, pipe_links, Clock::now() + std::chrono::milliseconds(100));
      break;
    }
  }
  on_cancel = base::CancelRegistration();
  // Whatever is left in the worker's group after the leader is gone is a leftover of this run.
  ::killpg(pid, SIGKILL);
  if (!leader_exited && !leader_done()) ::kill(pid, SIGKILL);
  int st = 0;
  while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(st)) {
    r.exited = true;
    r.exit_code = WEXITSTATUS(st);
  } else if (WIFSIGNALED(st)) {
    r.term_signal = WTERMSIG(st);
  }
  ReapOrphans(pid, pipe_links, Clock::now() + request.grace);
  CloseFd(exit_fd);
  close_all();
  return r;
}

}  // namespace tovrik::platform
