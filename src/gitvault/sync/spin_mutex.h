// A mutex for critical sections of a few hundred instructions that many tasks enter: a task finding it held
// spins briefly before it sleeps, and unlocking wakes a sleeper only when there is one. Where the holder is
// about to leave, a short spin costs far less than a sleep and a wake-up (two system calls and a trip through
// the scheduler, tens of microseconds on a virtual machine). Meets the standard Lockable requirements.
#pragma once

#include <atomic>

namespace tovrik::gitvault::sync {

class SpinMutex {
 public:
  SpinMutex() = default;
  SpinMutex(const SpinMutex&) = delete;
  SpinMutex& operator=(const SpinMutex&) = delete;

  bool try_lock() {
    int free = kFree;
    return state_.compare_exchange_strong(free, kHeld, std::memory_order_acquire, std::memory_order_relaxed);
  }
  void lock() {
    for (int spin = 0; spin < kSpins; ++spin) {
      if (state_.load(std::memory_order_relaxed) == kFree && try_lock()) return;
      Relax();
    }
    // Contended: mark that a task sleeps, and sleep until the holder hands the mutex back.
    while (state_.exchange(kWaiting, std::memory_order_acquire) != kFree) state_.wait(kWaiting);
  }
  void unlock() {
    if (state_.exchange(kFree, std::memory_order_release) == kWaiting) state_.notify_one();
  }

 private:
  static constexpr int kFree = 0, kHeld = 1, kWaiting = 2;
  static constexpr int kSpins = 200;
  static void Relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
  }
  std::atomic<int> state_{kFree};
};

}  // namespace tovrik::gitvault::sync
