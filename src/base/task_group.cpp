/*
 * Runs work on threads within a bound kept by one atomic count of lent places. ForEach, Aside and
 * Beside borrow from that count and fall back to fewer threads, the caller or nothing; Start
 * bypasses it. A task's thread leaves its error in a shared outcome, which join hands over once.
 * RunTasks publishes a group as the current one and puts the previous one back when it ends.
 */
#include "base/task_group.h"

#include <algorithm>
#include <limits>

namespace tovrik::base {

namespace {

std::atomic<TaskGroup*> current_run{nullptr};

// What a task lets out, as the error its thread gives.
Error Guarded(const std::function<Error()>& fn) {
  return CatchAll([&] { return fn(); });
}

}  // namespace

Task& Task::operator=(Task&& other) noexcept {
  (void)join();
  outcome_ = std::move(other.outcome_);
  thread_ = std::move(other.thread_);
  return *this;
}

Error Task::join() {
  if (thread_.joinable()) {
    // The destructor and the noexcept move assignment call join, so an exception leaving it would
    // end the process.
    const Error failed = CatchAll([&] {
      thread_.join();
      return Error();
    });
    if (failed) *outcome_ = failed;
  }
  if (outcome_ == nullptr) return Error();
  Error out = std::move(*outcome_);
  outcome_.reset();
  return out;
}

TaskGroup::TaskGroup(size_t size) : size_(size) {}

TaskGroup::~TaskGroup() { WaitReleased(); }

TaskGroup& TaskGroup::Current() {
  if (TaskGroup* run = current_run.load(std::memory_order_acquire)) return *run;
  // Never destroyed: a thread may ask for it while the process exits.
  static TaskGroup* own = new TaskGroup(0);
  return *own;
}

size_t TaskGroup::size() const {
  return size_ > 0 ? size_ : static_cast<size_t>(std::max(platform::AvailableProcessors(), 1));
}

size_t TaskGroup::spare() const {
  const size_t places = size() - 1;
  // The count can exceed the places when a group of size 0 sees fewer processors than before; a
  // plain subtraction would wrap around.
  const size_t lent = lent_.load();
  return lent >= places ? 0 : places - lent;
}

// May grant less than asked: with size 4 and 2 lent, a want of 5 gets 1. The caller owes GiveBack
// exactly what is returned.
size_t TaskGroup::Borrow(size_t want) {
  const size_t places = size() - 1;
  size_t lent = lent_.load();
  for (;;) {
    const size_t free = lent >= places ? 0 : places - lent;
    const size_t take = std::min(want, free);
    if (take == 0) return 0;
    // A failed exchange reloads `lent`, so the free places are worked out afresh.
    if (lent_.compare_exchange_weak(lent, lent + take)) return take;
  }
}

Error TaskGroup::ForEach(const Context& ctx, size_t n, size_t most, const std::function<Error(size_t)>& fn) {
  constexpr size_t kNone = std::numeric_limits<size_t>::max();
  std::atomic<size_t> next{0};
  std::atomic<size_t> first_failed{kNone};
  std::mutex mu;
  Error first;
  const auto take = [&] {
    for (;;) {
      if (ctx.Done()) return;
      const size_t i = next.fetch_add(1);
      // Indexes are handed out in order, so all below a failed one are already taken and still
      // run. If 9 fails before 7, the error of 7 replaces it below.
      if (i >= n || i > first_failed.load()) return;
      Error err = CatchAll([&] { return fn(i); });
      if (!err) continue;
      std::lock_guard lock(mu);
      if (i < first_failed.load()) {
        first_failed.store(i);
        first = std::move(err);
      }
    }
  };
  // The inner maxima keep the subtraction from wrapping: most 3 and n 5 want 2 helpers, most 0 or
  // n 0 wants none.
  const size_t wanted = std::min(std::max<size_t>(most, 1), std::max<size_t>(n, 1)) - 1;
  const size_t lent = Borrow(wanted);
  std::vector<platform::Thread> helpers;
  const Error reserved = CatchAll([&] {
    helpers.reserve(lent);
    return Error();
  });
  if (!reserved) {
    for (size_t t = 0; t < lent; ++t) {
      const Error started = CatchAll([&] {
        helpers.emplace_back(take);
        return Error();
      });
      if (started) break;  // the caller and the helpers started take the rest
    }
  }
  take();
  // The helpers use this call's locals by reference, so they must end before it returns.
  for (platform::Thread& h : helpers) h.join();
  GiveBack(lent);
  if (first) return first;
  // A context done after the last index was handed out is no error, as nothing was skipped.
  if (next.load() < n && ctx.Done()) return ctx.Err();
  return Error();
}

Result<Task> TaskGroup::Start(std::function<Error()> fn) {
  Task task;
  Error started = CatchAll([&] {
    task.outcome_ = std::make_shared<Error>();
    // The thread holds its own reference to the outcome, so the Task may be moved while it runs.
    task.thread_ = platform::Thread([outcome = task.outcome_, fn = std::move(fn)] { *outcome = Guarded(fn); });
    return Error();
  });
  if (started) return started;
  return task;
}

bool TaskGroup::StartBorrowed(Task& task, const std::shared_ptr<std::function<Error()>>& body) {
  task.outcome_ = std::make_shared<Error>();
  const Error started = CatchAll([&] {
    // The thread uses `this` at its end, so the group must outlive the task; the group's
    // destructor waits only for tasks passed to Keep.
    task.thread_ = platform::Thread([this, outcome = task.outcome_, body] {
      *outcome = Guarded(*body);
      *body = nullptr;  // what it holds goes before the place does
      GiveBack(1);
    });
    return Error();
  });
  if (!started) return true;
  GiveBack(1);
  task.outcome_.reset();
  return false;
}

Task TaskGroup::Aside(std::function<Error()> fn) {
  Task task;
  if (Borrow(1) == 1) {
    // Shared, so that a thread that cannot start leaves it to the caller.
    auto body = std::make_shared<std::function<Error()>>(std::move(fn));
    if (StartBorrowed(task, body)) return task;
    fn = std::move(*body);
  }
  // With an outcome and no thread, join returns at once.
  task.outcome_ = std::make_shared<Error>(Guarded(fn));
  return task;
}

Task TaskGroup::Beside(std::function<Error()> fn) {
  Task task;
  if (Borrow(1) == 1) (void)StartBorrowed(task, std::make_shared<std::function<Error()>>(std::move(fn)));
  return task;
}

void TaskGroup::Keep(Task task) {
  if (!task.thread_.joinable()) return;  // done already
  std::lock_guard lock(mu_);
  released_.push_back(std::move(task));
}

void TaskGroup::WaitReleased() {
  std::vector<Task> running;
  {
    // The tasks are joined outside the lock, so Keep is not held up meanwhile.
    std::lock_guard lock(mu_);
    running.swap(released_);
  }
  running.clear();  // each joins as it goes
}

RunTasks::RunTasks(int cpu_limit) {
  const int available = platform::AvailableProcessors();
  size_t size = static_cast<size_t>(available);
  // On 8 processors, a limit of 2 pins and gives 2 places, 16 gives 16 places unpinned, and 0
  // gives 8.
  if (cpu_limit > 0 && cpu_limit < available) {
    pin_ = std::make_unique<platform::ProcessorPin>(cpu_limit);
    size = static_cast<size_t>(cpu_limit);
  } else if (cpu_limit > 0) {
    size = static_cast<size_t>(cpu_limit);
  }
  group_ = std::make_unique<TaskGroup>(size);
  // The run's workers, and as many stages and helpers beside them.
  kept_stacks_ = platform::SetKeptStacks(2 * std::min(size, static_cast<size_t>(available)));
  previous_ = current_run.exchange(group_.get());
}

RunTasks::~RunTasks() {
  group_->WaitReleased();
  // Restored before the group is destroyed, so Current never returns a dead one; nested runs must
  // end in reverse order.
  current_run.store(previous_);
  group_.reset();
  platform::SetKeptStacks(kept_stacks_);
  platform::ReleaseKeptStacks();
  pin_.reset();
}

}  // namespace tovrik::base
