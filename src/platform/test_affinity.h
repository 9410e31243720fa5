// For tests: runs the calling thread on fewer processors for a scope, as `taskset` runs a process, so that a test
// can check that a thread count follows the processors this process may use rather than the machine's.
#pragma once

#include <sched.h>

#include <algorithm>

namespace tovrik::platform::testing {

class PinnedProcessors {
 public:
  // Keeps the first `n` processors of the current set (all of them when it has fewer).
  explicit PinnedProcessors(int n) {
    ok_ = ::sched_getaffinity(0, sizeof saved_, &saved_) == 0;
    if (!ok_) return;
    cpu_set_t pinned;
    CPU_ZERO(&pinned);
    int kept = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && kept < n; ++cpu) {
      if (CPU_ISSET(cpu, &saved_)) {
        CPU_SET(cpu, &pinned);
        ++kept;
      }
    }
    count_ = kept;
    ok_ = ::sched_setaffinity(0, sizeof pinned, &pinned) == 0;
  }
  ~PinnedProcessors() {
    if (ok_) ::sched_setaffinity(0, sizeof saved_, &saved_);
  }
  PinnedProcessors(const PinnedProcessors&) = delete;
  PinnedProcessors& operator=(const PinnedProcessors&) = delete;

  bool ok() const { return ok_; }
  int count() const { return count_; }  // the processors kept

 private:
  cpu_set_t saved_;
  bool ok_ = false;
  int count_ = 0;
};

}  // namespace tovrik::platform::testing
