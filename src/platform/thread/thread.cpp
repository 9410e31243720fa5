#include "platform/thread/thread.h"

#include <cerrno>
#include <cstddef>
#include <mutex>
#include <system_error>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace tovrik::platform {

namespace {

// Stacks kept for the next threads: more than a scan runs at once (its workers, merge lanes and finishing tasks),
// few enough that what their pages hold stays small.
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
      if (kept_.size() < kKeptStacks) {
        kept_.push_back(s);
        return;
      }
    }
    munmap(s, Shape().guard + Shape().size);
  }

 private:
  std::mutex mu_;
  std::vector<void*> kept_;
};

// Never destroyed: threads may be joined by static destructors at exit.
Stacks& TheStacks() {
  static Stacks* stacks = new Stacks;
  return *stacks;
}

}  // namespace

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
