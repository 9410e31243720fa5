// The process's interrupt and termination signals: the first one calls a function (the entry cancels the run's
// context with it); every later one is absorbed until the process exits.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace tovrik::platform {

// Ignores SIGPIPE for the whole process, so that a write to a closed pipe fails with EPIPE (which the writer
// reports) instead of ending the process.
void IgnoreBrokenPipe();

class SignalWatcher {
 public:
  // Installs the SIGINT and SIGTERM handlers and starts the watcher thread. One watcher per process.
  explicit SignalWatcher(std::function<void()> on_first_signal);
  ~SignalWatcher();
  SignalWatcher(const SignalWatcher&) = delete;
  SignalWatcher& operator=(const SignalWatcher&) = delete;

  // Stops the watcher thread. The handlers stay installed, so signals arriving afterwards are absorbed too.
  void Release();
  // Signals seen by the watcher thread so far.
  int SignalsSeen() const { return seen_.load(); }

 private:
  void Watch();

  std::function<void()> on_first_;
  std::atomic<int> seen_{0};
  std::thread thread_;
};

}  // namespace tovrik::platform
