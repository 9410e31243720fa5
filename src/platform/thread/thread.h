// A joinable thread on a stack the process keeps for the next one.
//
// When a thread ends, the C library gives the unused part of its stack back to the kernel, and unmaps whole
// stacks beyond a small cache. Either changes the process's page tables, and the kernel then interrupts every
// other processor running one of its threads to flush them: on a virtual machine with many processors, joining a
// handful of short tasks took 1 to 3 ms, and the interruptions slowed the tasks still running. The stacks here
// are mapped once, with a guard page below each, and a stack whose thread was joined is taken as it is by the
// next thread, its pages already faulted in.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include <pthread.h>
#include <sched.h>

namespace tovrik::platform {

class Thread {
 public:
  Thread() noexcept = default;
  // Starts `f(args...)` on a thread of its own, as std::thread does: what it lets out ends the process. Throws
  // std::system_error when no thread can be started.
  template <typename F, typename... Args>
  explicit Thread(F&& f, Args&&... args) {
    using Call = std::tuple<std::decay_t<F>, std::decay_t<Args>...>;
    Start(std::make_unique<BodyOf<Call>>(Call(std::forward<F>(f), std::forward<Args>(args)...)));
  }
  Thread(Thread&& other) noexcept { *this = std::move(other); }
  Thread& operator=(Thread&& other) noexcept {
    if (joinable()) std::terminate();
    handle_ = other.handle_;
    stack_ = other.stack_;
    other.stack_ = nullptr;
    return *this;
  }
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  ~Thread() {
    if (joinable()) std::terminate();
  }

  bool joinable() const noexcept { return stack_ != nullptr; }
  // Waits for the thread to end and keeps its stack for the next one. Throws std::system_error when it cannot.
  void join();

 private:
  // What the thread runs: the callable and its arguments, copied as std::thread copies them.
  struct Body {
    virtual ~Body() = default;
    virtual void Run() = 0;
  };
  template <typename Call>
  struct BodyOf final : Body {
    explicit BodyOf(Call c) : call(std::move(c)) {}
    void Run() override {
      std::apply([](auto& fn, auto&... args) { std::invoke(std::move(fn), std::move(args)...); }, call);
    }
    Call call;
  };
  static void* Main(void* body) noexcept;
  void Start(std::unique_ptr<Body> body);

  pthread_t handle_{};
  void* stack_ = nullptr;  // the stack's mapping, guard page first; set while the thread is joinable
};

// Bounds the stacks kept for the next threads (64 until set; a run sets it from its task group's size), unmapping
// the kept ones beyond it; returns the previous bound.
size_t SetKeptStacks(size_t bound);
// Unmaps every kept stack, so that the pages their threads touched go back to the system (a run does it when it
// ends). Threads still running keep theirs until they are joined.
void ReleaseKeptStacks();
// The stacks kept now.
size_t KeptStacks();

// The processors this process may run on (its affinity and cpuset limits), else the online count; at least 1.
int AvailableProcessors();

// Runs the calling thread on the first `n` processors of its current set for a scope, as `taskset` runs a process;
// the threads it starts meanwhile inherit that set. Nothing changes when the set holds `n` or fewer.
class ProcessorPin {
 public:
  explicit ProcessorPin(int n);
  ~ProcessorPin();
  ProcessorPin(const ProcessorPin&) = delete;
  ProcessorPin& operator=(const ProcessorPin&) = delete;

  bool ok() const { return ok_; }       // the set is as asked (pinned, or had no more than `n` already)
  int count() const { return count_; }  // the processors the thread may use now

 private:
  cpu_set_t saved_;
  bool pinned_ = false;
  bool ok_ = false;
  int count_ = 0;
};

}  // namespace tovrik::platform
