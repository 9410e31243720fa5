/*
 * Builds errors that carry several causes and searches them. Join puts one error in the detail and
 * the other in the cause chain, so ErrorIs has to look down both.
 */
#include "gitvault/plumbing/errors.h"

namespace tovrik::gitvault::plumbing {

base::Error Join(std::string text, base::Error first, base::Error second) {
  return base::WithDetail(std::move(text), std::make_shared<JoinedDetail>(std::move(first)), std::move(second));
}

base::Error ObjectTooLarge(std::string_view what, int64_t size) {
  const std::string limit = std::to_string(kMaxWholeObjectBytes);
  std::string text(what);
  text += size >= 0 ? ": " + std::to_string(size) + " bytes exceed the whole-object limit of " + limit + " bytes"
                    : ": more than the whole-object limit of " + limit + " bytes";
  return base::WrapWithText(ErrObjectTooLarge, std::move(text));
}

bool ErrorIs(const base::Error& err, const base::Error& target) {
  for (base::Error e = err; e; e = e.cause()) {
    if (e.SameAs(target)) return true;
    if (const auto* j = dynamic_cast<const JoinedDetail*>(e.detail())) {
      // The detail side needs recursion, since the first error has its own chain; the second is
      // reached through cause().
      if (ErrorIs(j->first, target)) return true;
    }
  }
  return false;
}

}  // namespace tovrik::gitvault::plumbing
