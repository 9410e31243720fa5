#include "platform/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>

namespace tovrik::platform {
namespace {

// The handler only writes one byte to this pipe (async-signal-safe); the watcher thread reads it.
int g_pipe[2] = {-1, -1};
std::atomic<bool> g_installed{false};

constexpr char kSignalByte = 's';
constexpr char kStopByte = 'q';

extern "C" void OnSignal(int) {
  int saved = errno;
  char b = kSignalByte;
  ssize_t ignored = ::write(g_pipe[1], &b, 1);  // a full pipe drops the byte: the signal is absorbed anyway
  (void)ignored;
  errno = saved;
}

}  // namespace

SignalWatcher::SignalWatcher(std::function<void()> on_first_signal) : on_first_(std::move(on_first_signal)) {
  [[maybe_unused]] bool was = g_installed.exchange(true);
  assert(!was && "one signal watcher per process");
  if (::pipe(g_pipe) != 0) return;  // no watcher: signals keep their default effect
  ::fcntl(g_pipe[0], F_SETFD, FD_CLOEXEC);
  ::fcntl(g_pipe[1], F_SETFD, FD_CLOEXEC);
  ::fcntl(g_pipe[1], F_SETFL, O_NONBLOCK);
  thread_ = std::thread([this] { Watch(); });
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);
}

SignalWatcher::~SignalWatcher() { Release(); }

void SignalWatcher::Release() {
  if (!thread_.joinable()) return;
  char b = kStopByte;
  while (::write(g_pipe[1], &b, 1) < 0 && (errno == EINTR || errno == EAGAIN)) {
  }
  thread_.join();
}

void SignalWatcher::Watch() {
  for (;;) {
    char b = 0;
    ssize_t n = ::read(g_pipe[0], &b, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || b == kStopByte) return;
    if (seen_.fetch_add(1) == 0 && on_first_) on_first_();
  }
}

void IgnoreBrokenPipe() {
  struct sigaction sa {};
  sa.sa_handler = SIG_IGN;
  sigemptyset(&sa.sa_mask);
  // Fails only for an invalid signal number.
  [[maybe_unused]] const int rc = ::sigaction(SIGPIPE, &sa, nullptr);
  assert(rc == 0);
}

}  // namespace tovrik::platform
