// The threads of a run: the one place below the command line where a thread starts.
//
//   base::RunTasks run(settings.CPULimit);               // the run's group, until `run` goes
//   base::TaskGroup& tasks = base::TaskGroup::Current();
//   Error err = tasks.ForEach(ctx, n, cap, [&](size_t i) { return step(i); });    // the caller + spare threads
//   Result<base::Task> producer = tasks.Start([&] { return produce(); });        // a stage beside the caller
//   ...
//   Error produced = producer->join();
//
// Size. A group has `size` places: the processors its run may use (`runtime.cpu` when the run sets it, else the
// processors this process may run on). The caller's thread holds one place. A parallel step asks for helpers with
// ForEach or Aside and gets the places spare at that moment (size - 1 - those lent), maybe none, in which case it
// runs inline on the caller; the places go back when its helpers end. A stage that must run beside its caller
// because one waits on the other (a pipeline's producer and workers, a merge lane, a task whose outcome is taken
// later) is started by Start whatever is spare: its caller sizes such a set from size(). A run whose size is
// below the processors the process may run on keeps its threads to that many processors (RunTasks).
//
// Errors are values: a task returns an Error, and what it lets out (an exhausted allocation) becomes one at the
// edge of its thread; nothing is thrown across a task. ForEach returns the error of the lowest failing index,
// which is the one a loop in order meets first, whatever the number of threads. A thread that cannot be started
// leaves its share to the caller; only Start, whose stage cannot run inline, reports it.
//
// Cancellation: ForEach starts no item once the run's context is done; a stage looks at the context it was given.
//
// Every operation is safe from any thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "platform/thread/thread.h"

namespace tovrik::base {

class TaskGroup;

// A task started by the group (Start, Aside): joined by join() or when it goes. A task Aside ran inline is
// already done.
class Task {
 public:
  Task() = default;
  Task(Task&&) noexcept = default;
  Task& operator=(Task&& other) noexcept;
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { (void)join(); }

  // Whether it still has an outcome to give.
  bool joinable() const { return outcome_ != nullptr; }
  // Waits for the task to end and gives its error (none for a task not joinable).
  Error join();

 private:
  friend class TaskGroup;
  std::shared_ptr<Error> outcome_;
  platform::Thread thread_;
};

class TaskGroup {
 public:
  // A group of `size` places (at least 1). A group made with 0 follows the processors this process may run on,
  // as they are each time it is asked: the process's own group, used where no run opened one.
  explicit TaskGroup(size_t size);
  // Waits for what it was given to free (Release).
  ~TaskGroup();
  TaskGroup(const TaskGroup&) = delete;
  TaskGroup& operator=(const TaskGroup&) = delete;

  // The group of the run in progress (RunTasks), else the process's own group.
  static TaskGroup& Current();

  size_t size() const;
  // The places no thread of the group holds now (the caller's one excepted).
  size_t spare() const;

  // Calls fn(i) for every i in [0, n): on the calling thread and on at most `most - 1` helpers (0 or 1: the caller
  // alone), as many as are spare. Indexes are taken in increasing order; once fn(i) fails, no index after i is
  // started, and every index before it has been, so the error returned is that of the lowest failing index.
  // Once `ctx` is done no index is started; the result is then the lowest failing index's error, else ctx.Err().
  // fn must be safe to call concurrently for different indexes.
  Error ForEach(const Context& ctx, size_t n, size_t most, const std::function<Error(size_t)>& fn);

  // Starts `fn` on a thread of its own, whatever is spare: a stage that waits on its caller or that its caller
  // waits on. The error: no thread could be started.
  Result<Task> Start(std::function<Error()> fn);

  // Runs `fn` beside the caller on a spare place, or now on the caller when none is spare.
  Task Aside(std::function<Error()> fn);
  // Runs `fn` beside the caller on a spare place, or not at all (nothing joinable) when none is spare: for work
  // that its caller does itself later when nobody did it before.
  Task Beside(std::function<Error()> fn);

  // Frees `held` beside the caller on a spare place, or now when none is spare or the group is the process's own
  // (which has no end to wait at). What is freed aside is done by WaitReleased, at the latest when the group ends.
  template <typename T>
  void Release(std::unique_ptr<T> held) {
    if (held == nullptr) return;
    if (size_ == 0) {
      held.reset();
      return;
    }
    std::shared_ptr<T> shared(std::move(held));
    Task freeing = Aside([shared = std::move(shared)]() mutable {
      shared.reset();
      return Error();
    });
    Keep(std::move(freeing));
  }
  // Returns once everything handed to Release so far is freed.
  void WaitReleased();

 private:
  size_t Borrow(size_t want);
  // On a place already borrowed, which the task gives back when it ends; false when no thread could be started.
  bool StartBorrowed(Task& task, const std::shared_ptr<std::function<Error()>>& body);
  void GiveBack(size_t n) { lent_.fetch_sub(n); }
  void Keep(Task task);

  const size_t size_;  // 0: the processors this process may run on
  std::atomic<size_t> lent_{0};
  std::mutex mu_;
  std::vector<Task> released_;
};

// The task group of one run, for as long as it lives: TaskGroup::Current() while it does, with `cpu_limit`
// places (0: the processors this process may run on). Below those, the opening thread, and every thread the run
// starts from it, runs on that many processors. The stacks kept for the run's threads are bounded by its size,
// and given back when it ends. One run at a time: a run opened inside another lasts until it goes, and the outer
// one is current again after.
class RunTasks {
 public:
  explicit RunTasks(int cpu_limit);
  ~RunTasks();
  RunTasks(const RunTasks&) = delete;
  RunTasks& operator=(const RunTasks&) = delete;

  TaskGroup& group() { return *group_; }

 private:
  std::unique_ptr<platform::ProcessorPin> pin_;
  std::unique_ptr<TaskGroup> group_;
  TaskGroup* previous_ = nullptr;
  size_t kept_stacks_ = 0;
};

}  // namespace tovrik::base
