#include "base/context.h"

#include <condition_variable>
#include <mutex>
#include <queue>
#include <stop_token>
#include <vector>

#include "base/task_group.h"

namespace tovrik::base {

const Error kErrCanceled = NewSentinel("context canceled");
const Error kErrDeadlineExceeded = NewSentinel("context deadline exceeded");

namespace {
struct Link {
  Context::CancelState* child;
  void operator()() const;
};
}  // namespace

struct Context::CancelState {
  std::stop_source source;
  std::mutex mu;
  std::condition_variable done_cv;  // for WaitFor
  Error err;
  Error cause;
  std::optional<Clock::time_point> deadline;
  std::shared_ptr<CancelState> parent;
  // Declared last so that it is removed from the parent first when this state goes away.
  std::optional<std::stop_callback<Link>> link;

  void CancelWith(const Error& e, const Error& c) {
    {
      std::lock_guard<std::mutex> lock(mu);
      if (err) return;
      err = e;
      cause = c ? c : e;
    }
    // Stop callbacks (descendants, waiters) run here, outside our lock.
    source.request_stop();
    std::lock_guard<std::mutex> lock(mu);
    done_cv.notify_all();
  }

  // Cancels with kErrDeadlineExceeded when the deadline has passed.
  void CheckDeadline() {
    if (deadline && !source.stop_requested() && Clock::now() >= *deadline) {
      CancelWith(kErrDeadlineExceeded, kErrDeadlineExceeded);
    }
  }

  std::pair<Error, Error> Errors() {
    std::lock_guard<std::mutex> lock(mu);
    return {err, cause};
  }
};

namespace {

void Link::operator()() const {
  auto [err, cause] = child->parent->Errors();
  child->CancelWith(err, cause);
}

// One task for all deadlines: it cancels each context whose deadline passes, if the context still exists. It is
// started by the first deadline, on the task group of the run then in progress, and lasts as long as the process,
// mostly waiting. Without it (no thread could be started; the next deadline tries again) Err() still notices a
// passed deadline by itself.
class DeadlineTimer {
 public:
  static DeadlineTimer& Get() {
    // Never destroyed: its task may still wait while the process exits.
    static DeadlineTimer* timer = new DeadlineTimer();
    return *timer;
  }

  void Add(Context::Clock::time_point when, const std::shared_ptr<Context::CancelState>& state) {
    std::lock_guard<std::mutex> lock(mu_);
    queue_.push(Entry{when, state});
    if (!task_.joinable()) {
      Result<Task> started = TaskGroup::Current().Start([this] {
        Run();
        return Error();
      });
      if (started.ok()) task_ = std::move(started).value();
    }
    cv_.notify_one();
  }

 private:
  struct Entry {
    Context::Clock::time_point when;
    std::weak_ptr<Context::CancelState> state;
    bool operator<(const Entry& o) const { return when > o.when; }  // earliest on top
  };

  void Run() {
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
      if (queue_.empty()) {
        cv_.wait(lock);
        continue;
      }
      if (queue_.top().state.expired()) {  // its context is gone
        queue_.pop();
        continue;
      }
      auto when = queue_.top().when;
      if (Context::Clock::now() < when) {
        cv_.wait_until(lock, when);
        continue;
      }
      std::weak_ptr<Context::CancelState> weak = queue_.top().state;
      queue_.pop();
      lock.unlock();
      if (auto state = weak.lock()) state->CancelWith(kErrDeadlineExceeded, kErrDeadlineExceeded);
      lock.lock();
    }
  }

  std::mutex mu_;
  std::condition_variable cv_;
  std::priority_queue<Entry> queue_;
  Task task_;  // never joined: it runs until the process ends
};

}  // namespace

struct Context::ValueNode {
  const void* key;
  std::shared_ptr<const void> value;
  std::shared_ptr<const ValueNode> next;
};

Context Context::WithCancel(const Context& parent) {
  Context child;
  child.values_ = parent.values_;
  child.cancel_ = std::make_shared<CancelState>();
  if (parent.cancel_) {
    child.cancel_->parent = parent.cancel_;
    child.cancel_->deadline = parent.cancel_->deadline;
    // Runs at once when the parent is already cancelled.
    child.cancel_->link.emplace(parent.cancel_->source.get_token(), Link{child.cancel_.get()});
  }
  return child;
}

Context Context::WithDeadline(const Context& parent, Clock::time_point deadline) {
  Context child = WithCancel(parent);
  CancelState& st = *child.cancel_;
  if (st.deadline && *st.deadline <= deadline) return child;  // the parent ends first anyway
  st.deadline = deadline;
  if (Clock::now() >= deadline) {
    st.CancelWith(kErrDeadlineExceeded, kErrDeadlineExceeded);
  } else {
    DeadlineTimer::Get().Add(deadline, child.cancel_);
  }
  return child;
}

void Context::Cancel(Error cause) const {
  if (!cancel_) return;
  cancel_->CancelWith(kErrCanceled, cause ? cause : kErrCanceled);
}

bool Context::Done() const { return cancel_ && cancel_->source.stop_requested(); }

Error Context::Err() const {
  if (!cancel_) return Error();
  cancel_->CheckDeadline();
  // The error is set before the stop is requested, so a context not yet stopped has none to give: asked once a
  // file by every worker, the answer takes no lock (a shared lock every task takes was a contended one).
  if (!cancel_->source.stop_requested()) return Error();
  return cancel_->Errors().first;
}

Error Context::Cause() const {
  if (!cancel_) return Error();
  cancel_->CheckDeadline();
  return cancel_->Errors().second;
}

std::optional<Context::Clock::time_point> Context::Deadline() const {
  if (!cancel_) return std::nullopt;
  return cancel_->deadline;
}

Context Context::AddValue(const void* key, std::shared_ptr<const void> value) const {
  Context child = *this;
  child.values_ = std::make_shared<const ValueNode>(ValueNode{key, std::move(value), values_});
  return child;
}

const void* Context::FindValue(const void* key) const {
  for (const ValueNode* n = values_.get(); n != nullptr; n = n->next.get()) {
    if (n->key == key) return n->value.get();
  }
  return nullptr;
}

struct CancelRegistration::Impl {
  std::shared_ptr<Context::CancelState> state;  // keeps the stop state alive while registered
  std::stop_callback<std::function<void()>> callback;
  Impl(std::shared_ptr<Context::CancelState> s, std::function<void()> fn)
      : state(std::move(s)), callback(state->source.get_token(), std::move(fn)) {}
};

CancelRegistration::CancelRegistration() = default;
CancelRegistration::~CancelRegistration() = default;
CancelRegistration::CancelRegistration(CancelRegistration&&) noexcept = default;
CancelRegistration& CancelRegistration::operator=(CancelRegistration&&) noexcept = default;

CancelRegistration Context::OnCancel(std::function<void()> fn) const {
  CancelRegistration reg;
  if (cancel_) reg.impl_ = std::make_unique<CancelRegistration::Impl>(cancel_, std::move(fn));
  return reg;
}

bool Context::WaitFor(Clock::duration timeout) const {
  auto until = Clock::now() + timeout;
  if (!cancel_) {
    std::this_thread::sleep_until(until);
    return false;
  }
  CancelState& st = *cancel_;
  std::unique_lock<std::mutex> lock(st.mu);
  while (!st.source.stop_requested()) {
    if (st.deadline && *st.deadline <= until) {
      // Our own deadline comes first: wake for it even if the timer thread is late.
      if (st.done_cv.wait_until(lock, *st.deadline) == std::cv_status::timeout) {
        lock.unlock();
        st.CheckDeadline();
        lock.lock();
      }
      continue;
    }
    if (st.done_cv.wait_until(lock, until) == std::cv_status::timeout) break;
  }
  return st.source.stop_requested();
}

}  // namespace tovrik::base
