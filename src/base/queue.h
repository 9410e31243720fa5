// A bounded multi-producer, multi-consumer queue whose blocking operations end on cancellation and on Close.
//
// - `Push` blocks while the queue is full; `Pop` blocks while it is empty.
// - A done context ends a blocked (or starting) call with the context's error, checked before anything else, so a
//   cancelled worker stops even when items are waiting.
// - `Close` ends the queue: `Push` then fails with kErrQueueClosed, and `Pop` still hands out the items left
//   before it too fails with kErrQueueClosed.
//
// Safe for any number of threads. Do not cancel a context from inside code that holds the queue's lock (there is
// none that does).
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

#include "base/context.h"
#include "base/error.h"

namespace tovrik::base {

extern const Error kErrQueueClosed;  // "queue closed"

template <typename T>
class BoundedQueue {
 public:
  // capacity 0 is raised to 1. By default a blocked pusher is woken as soon as there is room and a blocked popper as
  // soon as there is an item. Marks change that: a pusher blocked on a full queue is woken once the queue has
  // drained to `wake_pushers_at` items, a popper blocked on an empty one once it holds `wake_poppers_at` items (or
  // is closed, or the context is done). A producer that outruns its consumers then refills in one go, and a
  // consumer that outruns its producers takes several items per wake-up, instead of one sleep and wake for every
  // item. With marks, consumers must keep popping (and producers pushing) until the queue is closed or their
  // context is done.
  explicit BoundedQueue(std::size_t capacity) : BoundedQueue(capacity, capacity, 1) {}
  BoundedQueue(std::size_t capacity, std::size_t wake_pushers_at, std::size_t wake_poppers_at)
      : capacity_(capacity == 0 ? 1 : capacity),
        push_mark_(std::min(wake_pushers_at, capacity_ - 1)),
        pop_mark_(std::clamp<std::size_t>(wake_poppers_at, 1, capacity_)) {}
  BoundedQueue(const BoundedQueue&) = delete;
  BoundedQueue& operator=(const BoundedQueue&) = delete;

  Error Push(const Context& ctx, T value) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (ctx.Done()) return ctx.Err();
      if (closed_) return kErrQueueClosed;
      if (items_.size() < capacity_) return PushLocked(std::move(value));
    }
    CancelRegistration wake = WakeOnCancel(ctx);  // outlives the lock below
    std::unique_lock<std::mutex> lock(mu_);
    not_full_.wait(lock, [&] { return ctx.Done() || closed_ || items_.size() < capacity_; });
    if (ctx.Done()) return ctx.Err();
    if (closed_) return kErrQueueClosed;
    return PushLocked(std::move(value));
  }

  Result<T> Pop(const Context& ctx) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (ctx.Done()) return ctx.Err();
      if (!items_.empty()) return PopLocked();
      if (closed_) return kErrQueueClosed;
    }
    CancelRegistration wake = WakeOnCancel(ctx);
    std::unique_lock<std::mutex> lock(mu_);
    not_empty_.wait(lock, [&] { return ctx.Done() || closed_ || !items_.empty(); });
    if (ctx.Done()) return ctx.Err();
    if (!items_.empty()) return PopLocked();
    return kErrQueueClosed;
  }

  // Non-blocking forms: false / nullopt when full / empty or closed (a closed queue still yields its items).
  bool TryPush(T value) {
    std::lock_guard<std::mutex> lock(mu_);
    if (closed_ || items_.size() >= capacity_) return false;
    (void)PushLocked(std::move(value));
    return true;
  }
  std::optional<T> TryPop() {
    std::lock_guard<std::mutex> lock(mu_);
    if (items_.empty()) return std::nullopt;
    return PopLocked();
  }

  void Close() {
    std::lock_guard<std::mutex> lock(mu_);
    closed_ = true;
    not_full_.notify_all();
    not_empty_.notify_all();
  }

  bool closed() const {
    std::lock_guard<std::mutex> lock(mu_);
    return closed_;
  }
  std::size_t size() const {
    std::lock_guard<std::mutex> lock(mu_);
    return items_.size();
  }
  std::size_t capacity() const { return capacity_; }

 private:
  Error PushLocked(T value) {
    items_.push_back(std::move(value));
    if (items_.size() >= pop_mark_) not_empty_.notify_one();
    return Error();
  }
  T PopLocked() {
    T v = std::move(items_.front());
    items_.pop_front();
    if (push_mark_ + 1 == capacity_) {
      not_full_.notify_one();
    } else if (items_.size() <= push_mark_) {
      not_full_.notify_all();
    }
    return v;
  }
  CancelRegistration WakeOnCancel(const Context& ctx) {
    return ctx.OnCancel([this] {
      std::lock_guard<std::mutex> lock(mu_);
      not_full_.notify_all();
      not_empty_.notify_all();
    });
  }

  const std::size_t capacity_;
  const std::size_t push_mark_;
  const std::size_t pop_mark_;
  mutable std::mutex mu_;
  std::condition_variable not_full_;
  std::condition_variable not_empty_;
  std::deque<T> items_;
  bool closed_ = false;
};

}  // namespace tovrik::base
