#include "platform/thread/thread.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <limits>
#include <mutex>
#include <system_error>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace tovrik::platform {

namespace {

// Stacks kept for the next threads until a run bounds them: more than a scan runs at once (its workers, merge lanes
// and finishing tasks), few enough that what their pages hold stays small.
constexpr size_t kKeptStacks = 64;

// The stack size new threads get by default (the process's stack limit, as the C library takes it), and the
// guard page below each stack.
struct StackShape {
  size_t guard;
  size_t size;  // usable, above the guard
};
const StackShape& Shape() {
  static const StackShape shape = [] {
    const long page = sysconf(_SC_PAGESIZE);
    StackShape s{page > 0 ? static_cast<size_t>(page) : size_t{4096}, size_t{8} << 20};
    pthread_attr_t attr;
    if (pthread_getattr_default_np(&attr) == 0) {
      size_t size = 0;
      if (pthread_attr_getstacksize(&attr, &size) == 0 && size >= static_cast<size_t>(PTHREAD_STACK_MIN)) s.size = size;
      pthread_attr_destroy(&attr);
    }
    s.size = (s.size + s.guard - 1) / s.guard * s.guard;
    return s;
  }();
  return shape;
}

class Stacks {
 public:
  // A kept stack, or a new one; null when none can be mapped.
  void* Take() {
    {
      std::lock_guard lock(mu_);
      if (!kept_.empty()) {
        void* s = kept_.back();
        kept_.pop_back();
        return s;
      }
    }
    const StackShape& shape = Shape();
    void* s = mmap(nullptr, shape.guard + shape.size, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (s == MAP_FAILED) return nullptr;
    if (mprotect(s, shape.guard, PROT_NONE) != 0) {
      munmap(s, shape.guard + shape.size);
      return nullptr;
    }
    return s;
  }
  // Keeps a stack whose thread has ended, or unmaps it beyond the bound.
  void Give(void* s) {
    {
      std::lock_guard lock(mu_);
      if (kept_.size() < bound_) {
        kept_.push_back(s);
        return;
      }
    }
    Unmap(s);
  }
  size_t Bound(size_t bound) {
    std::vector<void*> beyond;
    size_t previous;
    {
      std::lock_guard lock(mu_);
      previous = bound_;
      bound_ = bound;
      while (kept_.size() > bound_) {
        beyond.push_back(kept_.back());
        kept_.pop_back();
      }
    }
    for (void* s : beyond) Unmap(s);
    return previous;
  }
  void Release() {
    std::vector<void*> all;
    {
      std::lock_guard lock(mu_);
      all.swap(kept_);
    }
    for (void* s : all) Unmap(s);
  }
  size_t Count() {
    std::lock_guard lock(mu_);
    return kept_.size();
  }

 private:
  static void Unmap(void* s) { munmap(s, Shape().guard + Shape().size); }

  std::mutex mu_;
  std::vector<void*> kept_;
  size_t bound_ = kKeptStacks;
};

// Never destroyed: threads may be joined by static destructors at exit.
Stacks& TheStacks() {
  static Stacks* stacks = new Stacks;
  return *stacks;
}

}  // namespace

size_t SetKeptStacks(size_t bound) { return TheStacks().Bound(bound); }
void ReleaseKeptStacks() { TheStacks().Release(); }
size_t KeptStacks() { return TheStacks().Count(); }

int AvailableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(std::min<long>(online, std::numeric_limits<int>::max())) : 1;
}

ProcessorPin::ProcessorPin(int n) {
  CPU_ZERO(&saved_);
  if (::sched_getaffinity(0, sizeof saved_, &saved_) != 0) return;
  count_ = CPU_COUNT(&saved_);
  ok_ = true;
  if (n < 1 || count_ <= n) return;
  cpu_set_t pinned;
  CPU_ZERO(&pinned);
  int kept = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE && kept < n; ++cpu) {
    if (CPU_ISSET(cpu, &saved_)) {
      CPU_SET(cpu, &pinned);
      ++kept;
    }
  }
  pinned_ = ::sched_setaffinity(0, sizeof pinned, &pinned) == 0;
  ok_ = pinned_;
  if (pinned_) count_ = kept;
}

ProcessorPin::~ProcessorPin() {
  if (pinned_) (void)::sched_setaffinity(0, sizeof saved_, &saved_);
}

void* Thread::Main(void* body) noexcept {
  std::unique_ptr<Body> run(static_cast<Body*>(body));
  run->Run();  // what it lets out meets the noexcept and ends the process, as with std::thread
  return nullptr;
}

void Thread::Start(std::unique_ptr<Body> body) {
  void* stack = TheStacks().Take();
  if (stack == nullptr) throw std::system_error(std::error_code(EAGAIN, std::generic_category()), "thread stack");
  const StackShape& shape = Shape();
  pthread_attr_t attr;
  int rc = pthread_attr_init(&attr);
  if (rc == 0) {
    rc = pthread_attr_setstack(&attr, static_cast<char*>(stack) + shape.guard, shape.size);
    if (rc == 0) rc = pthread_create(&handle_, &attr, &Thread::Main, body.get());
    pthread_attr_destroy(&attr);
  }
  if (rc != 0) {
    TheStacks().Give(stack);
    throw std::system_error(std::error_code(rc, std::generic_category()), "thread start");
  }
  body.release();  // the thread owns it now
  stack_ = stack;
}

void Thread::join() {
  if (!joinable()) throw std::system_error(std::make_error_code(std::errc::invalid_argument), "thread join");
  if (pthread_equal(handle_, pthread_self())) {
    throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur), "thread join");
  }
  const int rc = pthread_join(handle_, nullptr);
  if (rc != 0) throw std::system_error(std::error_code(rc, std::generic_category()), "thread join");
  TheStacks().Give(stack_);
  stack_ = nullptr;
}

}  // namespace tovrik::platform
