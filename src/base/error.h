// Errors as values.
//
// An `Error` is either nil (success) or carries a message, an optional wrapped cause and an optional detail
// object. Fixed errors that callers test for are created once with `NewSentinel` and compared by identity with
// `Is`, which walks the chain of causes. Wrapping never loses the identity of the cause:
//
//   static const Error kErrNotFound = NewSentinel("object not found");
//   Error err = Wrap(kErrNotFound, "read tree");      // "read tree: object not found"
//   Is(err, kErrNotFound);                           // true
//
// `Result<T>` holds a value or a non-nil Error. Both are [[nodiscard]]: an error is checked or passed on.
// Errors are immutable and cheap to copy (one shared pointer); they are safe to share between threads.
#pragma once

#include <cassert>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace tovrik::base {

// Extra structured data an error can carry (a pack offset, an exit code, ...). Found again with `As<T>`.
class ErrorDetail {
 public:
  virtual ~ErrorDetail() = default;
};

class [[nodiscard]] Error {
 public:
  Error() = default;  // nil: no error

  bool ok() const { return rep_ == nullptr; }
  explicit operator bool() const { return rep_ != nullptr; }

  // The whole text, causes included ("" for nil).
  const std::string& message() const;
  // The wrapped cause (nil when there is none).
  Error cause() const;
  const ErrorDetail* detail() const;

  // Identity: two errors are the same error when they share one representation.
  bool SameAs(const Error& other) const { return rep_ != nullptr && rep_ == other.rep_; }

  // Internal constructors; use the free functions below.
  static Error Make(std::string text, Error cause, std::shared_ptr<const ErrorDetail> detail);

 private:
  struct Rep;
  explicit Error(std::shared_ptr<const Rep> rep) : rep_(std::move(rep)) {}
  std::shared_ptr<const Rep> rep_;
};

// A plain error with this exact text.
Error NewError(std::string text);
// A fixed error value to compare against with `Is`; define it once (`static const` or a function-local static).
inline Error NewSentinel(std::string text) { return NewError(std::move(text)); }
// "context: cause text", keeping `cause` for `Is` and `As`. A nil cause gives a nil error.
Error Wrap(const Error& cause, std::string_view context);
// An error whose whole text is `text` but which wraps `cause` (for "%w" placed anywhere in the message).
Error WrapWithText(const Error& cause, std::string text);
// An error carrying a detail object; `cause` may be nil.
Error WithDetail(std::string text, std::shared_ptr<const ErrorDetail> detail, Error cause = Error());

// True when `err` or any cause in its chain is `target`.
bool Is(const Error& err, const Error& target);

// The first detail of type T in the chain of `err`, or nullptr.
template <typename T>
const T* As(const Error& err) {
  for (Error e = err; e; e = e.cause()) {
    if (const auto* d = dynamic_cast<const T*>(e.detail())) return d;
  }
  return nullptr;
}

// Thrown by `Result::value()` on a result that holds an error: a programming mistake, checked in every build so
// that the process entry reports it as one error line (see `CatchAll`) instead of reading a wrong alternative.
class BadResultAccess : public std::logic_error {
 public:
  explicit BadResultAccess(const Error& err);
  const Error& error() const { return err_; }

 private:
  Error err_;
};

template <typename T>
class [[nodiscard]] Result {
  static_assert(!std::is_same_v<std::decay_t<T>, Error>, "Result<Error> makes no sense");

 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit by design
  Result(Error err) : v_(std::in_place_index<1>, std::move(err)) {   // NOLINT: implicit by design
    assert(!std::get<1>(v_).ok() && "a Result must not hold a nil error");
  }

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // The value; throws `BadResultAccess` when the result holds an error.
  T& value() & {
    Check();
    return std::get<0>(v_);
  }
  const T& value() const& {
    Check();
    return std::get<0>(v_);
  }
  T&& value() && {
    Check();
    return std::get<0>(std::move(v_));
  }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // The error (nil when ok).
  Error error() const { return ok() ? Error() : std::get<1>(v_); }

 private:
  void Check() const {
    if (!ok()) throw BadResultAccess(std::get<1>(v_));
  }
  std::variant<T, Error> v_;
};

// The error for the exception being handled (call only inside a `catch`): "out of memory" for `bad_alloc`, the
// error of a `BadResultAccess`, else the exception's own text.
Error CurrentExceptionError();

// Runs `fn` (returning an Error) and turns any exception it lets out into an error: the barrier at the top of the
// process and of every task started on a thread of its own, where an escaped exception would end the process.
template <typename F>
Error CatchAll(F&& fn) noexcept {
  try {
    return fn();
  } catch (...) {
    return CurrentExceptionError();
  }
}

}  // namespace tovrik::base

// Returns the error of an expression yielding an Error, when there is one.
#define TOVRIK_RETURN_IF_ERROR(expr)            \
  do {                                          \
    ::tovrik::base::Error tovrik_err_ = (expr); \
    if (tovrik_err_) return tovrik_err_;        \
  } while (0)

#define TOVRIK_CONCAT_INNER_(a, b) a##b
#define TOVRIK_CONCAT_(a, b) TOVRIK_CONCAT_INNER_(a, b)
// TOVRIK_ASSIGN_OR_RETURN(auto x, Compute()); — declares x from a Result or returns its error.
#define TOVRIK_ASSIGN_OR_RETURN(decl, expr) \
  TOVRIK_ASSIGN_OR_RETURN_IMPL_(TOVRIK_CONCAT_(tovrik_res_, __LINE__), decl, expr)
#define TOVRIK_ASSIGN_OR_RETURN_IMPL_(tmp, decl, expr) \
  auto tmp = (expr);                                   \
  if (!tmp.ok()) return tmp.error();                   \
  decl = std::move(tmp).value()
