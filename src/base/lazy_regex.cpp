#include "base/lazy_regex.h"

namespace tovrik::base {

const Regex& LazyRegex::Compile() const {
  std::call_once(once_, [this] {
    // Never freed: the pattern serves the whole run, and freeing it at exit would put a destructor back on
    // every namespace-scope declaration.
    compiled_.store(new Regex(Regex::MustCompile(pattern_, options_)), std::memory_order_release);
  });
  return *compiled_.load(std::memory_order_acquire);
}

}  // namespace tovrik::base
