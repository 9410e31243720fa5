// Runs a callable when the scope it is declared in ends, however it ends (a return, an exception), for the one
// action that must follow every way out: giving back a token, closing a queue, cancelling a context.
#pragma once

#include <utility>

namespace tovrik::base {

template <typename F>
class [[nodiscard]] ScopeExit {
 public:
  explicit ScopeExit(F f) : f_(std::move(f)) {}
  ~ScopeExit() { f_(); }

  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

 private:
  F f_;
};

}  // namespace tovrik::base
