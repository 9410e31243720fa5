// Running one outside program under our control: a pinned executable, a new process group, bounded output, a
// time limit and the forced end of everything it started.
//
//   auto exe = platform::PinExecutable("/opt/tools/worker");      // checked once, kept open
//   platform::RunRequest req;
//   req.input = request_json;
//   req.stdout_limit = 16 << 20;
//   req.stderr_limit = 64 << 10;
//   platform::RunResult res = platform::Run(call_ctx, *exe, req);   // call_ctx carries the time limit
//
// - The program is executed through the descriptor opened when its path was checked (execveat), never looked up
//   again by name, so replacing the file after the check cannot change what runs. No PATH search is made.
// - The child starts in a new process group, with the parent's environment and working directory, standard
//   input, output and error on pipes, every other descriptor closed, the default signal dispositions and an
//   empty signal mask.
// - Standard input is written while both outputs are drained, all in one poll loop, so a program that writes
//   before it has read its input never deadlocks with us. A program that exits without reading its input ends
//   the write quietly: SIGPIPE is blocked on the calling thread while it writes and never reaches the process.
// - Output beyond a stream's limit is discarded (the bytes that fit are kept), the overflow is recorded, and the
//   run is ended as if its context had ended: the program keeps being drained until it is gone.
// - When the context ends (time limit, cancellation) or a limit is passed, the program's process tree is killed
//   (its process group, its descendants and every process that still holds one of our pipes), before the
//   leader is reaped. After that, and also when the program has exited but something it started still holds
//   its output open, we wait at most `grace` for the streams to close, kill what is left and close them.
// - The first run makes this process the child subreaper (PR_SET_CHILD_SUBREAPER) for the rest of its life: a
//   process of the program's tree whose parent dies, one that detached itself with setsid and closed our pipes
//   included, is reparented to us rather than to init. Every run, however it ends (time limit, cancellation, a
//   cap, its own exit), kills such orphans with their descendants and reaps them before it returns, so nothing
//   the program started outlives the run. An orphan is a child of ours that is no running leader and lives
//   outside our own process group or session; children started here by other means are never touched.
//
// `Run` is safe to call from several threads; each call owns its process and pipes. Serialising calls (one
// program at a time) is the caller's business: orphans cannot be told apart by run, so calls that overlap end
// each other's orphans.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/error.h"

namespace tovrik::platform {

// An executable file opened and checked once; shared by every run that uses it.
class Executable {
 public:
  ~Executable();
  Executable(const Executable&) = delete;
  Executable& operator=(const Executable&) = delete;

  // The absolute path that was checked.
  const std::string& Path() const { return path_; }
  int fd() const { return fd_; }
  bool script() const { return script_; }

 private:
  friend base::Result<std::shared_ptr<Executable>> PinExecutable(const std::string& absolute_path);
  Executable(std::string path, int fd, bool script) : path_(std::move(path)), fd_(fd), script_(script) {}
  std::string path_;
  int fd_;
  bool script_;  // starts with "#!": the interpreter needs the descriptor across the exec
};

inline const base::Error ErrNotExecutable = base::NewSentinel("file is not executable");

// Opens an absolute path (links followed) and checks that it names a regular file with an execute bit.
// Fails with ErrNotRegular, ErrNotExecutable (both from fs.h / here) or the system's error.
base::Result<std::shared_ptr<Executable>> PinExecutable(const std::string& absolute_path);

// The current working directory; failure: "getwd: <cause>".
base::Result<std::string> WorkingDirectory();
// What a path names, links followed; failure: "stat <path>: <cause>".
struct PathInfo {
  bool regular = false;
  uint32_t mode = 0;  // permission bits
};
base::Result<PathInfo> StatPath(const std::string& path);

struct RunRequest {
  std::vector<std::string> args;  // argv[1..]; argv[0] is the executable's path
  std::string_view input;         // all of standard input; the pipe is closed after it
  size_t stdout_limit = 0;
  size_t stderr_limit = 0;
  std::chrono::milliseconds grace{1000};  // the wait bound after a kill, or for streams held open after exit
};

struct RunResult {
  bool started = false;       // the process was created
  base::Error start_error;    // why it was not (or why the exec failed)
  std::string out;            // at most stdout_limit bytes
  std::string err;            // at most stderr_limit bytes
  bool out_overflow = false;  // more than the limit was offered
  bool err_overflow = false;
  bool context_ended = false;  // the context ended before the process was done
  bool killed = false;         // we killed the process tree
  bool streams_held = false;   // the process exited but its output stayed open past `grace`
  bool exited = false;         // the leader exited on its own (exit_code is valid)
  int exit_code = -1;
  int term_signal = 0;  // the signal that ended the leader, when it did not exit
  // A failure text in the form "exit status 1", "signal: killed", or empty for a zero exit.
  std::string Status() const;
  // True when the program ran to a zero exit status with its streams closed, within its limits.
  bool Success() const {
    return started && exited && exit_code == 0 && !streams_held && !out_overflow && !err_overflow && !context_ended;
  }
};

// Runs the executable under `ctx` (see the header comment).
RunResult Run(const base::Context& ctx, const Executable& exe, const RunRequest& request);

}  // namespace tovrik::platform
