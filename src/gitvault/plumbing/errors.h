// The fixed error values of the Git reader that callers test for, and joined errors.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"

namespace tovrik::gitvault::plumbing {

inline const base::Error ErrObjectMissing = base::NewSentinel("object not found");
inline const base::Error ErrObjectTypeInvalid = base::NewSentinel("invalid object type");
inline const base::Error ErrReferenceMissing = base::NewSentinel("reference not found");

// No object is held whole in memory above this many bytes: a tree, commit or tag read for decoding, a pack entry
// or loose object read into a buffer, a delta's base, instructions and target. Larger objects are only streamed.
// It lies above the largest file the big hosting services accept (100 MiB), so real repositories hardly meet it,
// while a small crafted pack declaring a huge object (or a delta building one) fails before anything is allocated.
inline constexpr int64_t kMaxWholeObjectBytes = int64_t{128} << 20;
inline const base::Error ErrObjectTooLarge = base::NewSentinel("Git object exceeds the whole-object limit");
// "<what>: <size> bytes exceed the whole-object limit of 134217728 bytes" ("more than the limit" when `size` is
// negative: the size is unknown), testable as ErrObjectTooLarge.
base::Error ObjectTooLarge(std::string_view what, int64_t size);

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
