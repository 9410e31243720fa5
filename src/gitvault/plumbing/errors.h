// The fixed error values of the Git reader that callers test for, and joined errors.
#pragma once

#include <memory>
#include <string>

#include "base/error.h"

namespace tovrik::gitvault::plumbing {

inline const base::Error ErrObjectMissing = base::NewSentinel("object not found");
inline const base::Error ErrObjectTypeInvalid = base::NewSentinel("invalid object type");
inline const base::Error ErrReferenceMissing = base::NewSentinel("reference not found");

// An error that stands for two causes at once ("%w: %w"): `first` is reachable through the detail, `second`
// through the cause chain. ErrorIs finds either; base::Is finds `second` (and `first` when its own chain holds it).
struct JoinedDetail : base::ErrorDetail {
  base::Error first;
  explicit JoinedDetail(base::Error f) : first(std::move(f)) {}
};
base::Error Join(std::string text, base::Error first, base::Error second);
// base::Is, also looking into the first causes of joined errors.
bool ErrorIs(const base::Error& err, const base::Error& target);

}  // namespace tovrik::gitvault::plumbing
