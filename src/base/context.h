// Cancellation contexts: a stop signal with a cause, an optional deadline and request-scoped values, passed by value
// down the call tree (Go's context package, in C++).
//
//   Context run = Context::WithCancel(Context::Background());
//   Context call = Context::WithTimeout(run, std::chrono::seconds(10));
//   ...                                   // another thread: run.Cancel(interrupted);
//   if (call.Done()) return call.Err();   // kErrCanceled, or kErrDeadlineExceeded once the 10 s have passed
//
// - `Err()` is nil while the context runs and then exactly kErrCanceled ("context canceled") or
//   kErrDeadlineExceeded ("context deadline exceeded"); it never changes again. `Cause()` is the error given to
//   `Cancel` (kErrCanceled when none was given; kErrDeadlineExceeded for a deadline).
// - Cancelling a context cancels every context derived from it, with the same error and cause; a derived
//   context's own cancellation does not reach its parent. The first cancellation wins.
// - A deadline cancels the context when it passes (a shared timer thread does it), and `Err()` also notices a
//   passed deadline by itself.
// - `Done()` is one atomic load, cheap enough for hot loops.
// - `OnCancel(fn)` runs fn once when the context is cancelled (at once, on this thread, if it already is); blocking
//   structures use it to wake their waiters. Destroying the registration removes fn, waiting for it to finish if it
//   is running on another thread; fn must not destroy its own registration.
//
// Copies are cheap handles to shared state; every operation is safe from any thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "base/error.h"

namespace tovrik::base {

extern const Error kErrCanceled;          // "context canceled"
extern const Error kErrDeadlineExceeded;  // "context deadline exceeded"

// Identifies one request-scoped value of type T. Keys compare by address: define each one once, statically.
template <typename T>
class ContextKey {
 public:
  explicit constexpr ContextKey(const char* name) : name_(name) {}
  const char* name() const { return name_; }

 private:
  const char* name_;
};

class CancelRegistration {
 public:
  CancelRegistration();
  ~CancelRegistration();
  CancelRegistration(CancelRegistration&&) noexcept;
  CancelRegistration& operator=(CancelRegistration&&) noexcept;
  CancelRegistration(const CancelRegistration&) = delete;
  CancelRegistration& operator=(const CancelRegistration&) = delete;

 private:
  friend class Context;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

class Context {
 public:
  using Clock = std::chrono::steady_clock;

  // The background context: never cancelled, no deadline, no values.
  Context() = default;
  static Context Background() { return Context(); }
  // A context that `Cancel` ends, and that ends with its parent.
  static Context WithCancel(const Context& parent);
  // WithCancel that also ends at `deadline` (or at the parent's earlier deadline).
  static Context WithDeadline(const Context& parent, Clock::time_point deadline);
  static Context WithTimeout(const Context& parent, Clock::duration timeout) {
    return WithDeadline(parent, Clock::now() + timeout);
  }
  // The parent with one more value; cancellation and deadline are the parent's.
  template <typename T>
  static Context WithValue(const Context& parent, const ContextKey<T>& key, T value) {
    return parent.AddValue(&key, std::make_shared<const T>(std::move(value)));
  }

  // Cancels this context and its descendants. No effect on the background context, on a context made only by
  // WithValue from it, or once already cancelled. A nil cause stands for kErrCanceled.
  void Cancel(Error cause = Error()) const;

  bool Done() const;
  Error Err() const;
  Error Cause() const;
  std::optional<Clock::time_point> Deadline() const;
  // The value stored under `key` by this context or an ancestor (the nearest), or nullptr.
  template <typename T>
  const T* Value(const ContextKey<T>& key) const {
    return static_cast<const T*>(FindValue(&key));
  }

  [[nodiscard]] CancelRegistration OnCancel(std::function<void()> fn) const;
  // Blocks until the context is done or `timeout` has passed; returns Done().
  bool WaitFor(Clock::duration timeout) const;

  struct CancelState;
  struct ValueNode;

 private:
  Context AddValue(const void* key, std::shared_ptr<const void> value) const;
  const void* FindValue(const void* key) const;

  std::shared_ptr<CancelState> cancel_;
  std::shared_ptr<const ValueNode> values_;
};

}  // namespace tovrik::base
