// A built-in pattern compiled on its first use.
//
// Nothing of the program runs at load time: a pattern that is a constant of the program is declared as a
// LazyRegex (at namespace scope, or as a function-local static), which only stores the pattern text. The first
// call of `get()` (or `*`, `->`) compiles it with Regex::MustCompile, exactly once per process, even when many
// threads make that first call at the same time: one compiles, the others wait for it and then share the result.
// Every later call is one acquire load.
//
//   constexpr std::string_view kNamePattern = R"((?m)^name:\s*(\S+))";
//   const base::LazyRegex kName(kNamePattern);
//   ...  if (kName->FindSubmatch(text, &groups)) ...
//
// The constructor is constexpr and the type is trivially destructible, so a namespace-scope LazyRegex is
// constant-initialised: it adds no static initialiser and no exit-time destructor. The pattern text is not
// copied and must be constant data (a literal). The compiled Regex lives until the process ends.
//
// A pattern that does not compile is a defect of the program: its first use stops the process with the message
// of Regex::MustCompile.
#pragma once

#include <atomic>
#include <mutex>
#include <string_view>

#include "base/regex.h"

namespace tovrik::base {

class LazyRegex {
 public:
  constexpr explicit LazyRegex(std::string_view pattern, RegexOptions options = {})
      : pattern_(pattern), options_(options) {}
  LazyRegex(const LazyRegex&) = delete;
  LazyRegex& operator=(const LazyRegex&) = delete;

  // The compiled pattern; compiles it on the first call.
  const Regex& get() const {
    const Regex* re = compiled_.load(std::memory_order_acquire);
    return re != nullptr ? *re : Compile();
  }
  const Regex& operator*() const { return get(); }
  const Regex* operator->() const { return &get(); }

  // The pattern text as given (available without compiling).
  std::string_view pattern() const { return pattern_; }
  // True once the pattern has been compiled.
  bool compiled() const { return compiled_.load(std::memory_order_acquire) != nullptr; }

 private:
  const Regex& Compile() const;

  std::string_view pattern_;
  RegexOptions options_;
  mutable std::once_flag once_;
  mutable std::atomic<const Regex*> compiled_{nullptr};
};

}  // namespace tovrik::base
