// The check every table keyed by `SectionId` makes of itself: one row per section, the row of id i at element i.
#pragma once

#include <cstddef>

#include "profile/sections.h"

namespace tovrik::profile {

// Whether `rows` (a table of rows with an `id`) holds one row per section, the row of id i as element i.
template <typename Row, size_t N>
constexpr bool InIdOrder(const Row (&rows)[N]) {
  for (size_t i = 0; i < N; ++i) {
    if (static_cast<size_t>(rows[i].id) != i) return false;
  }
  return N == kSectionCount;
}

}  // namespace tovrik::profile
