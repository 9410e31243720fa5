/*
 * Computes histogram buckets by bit width: 5 gives 3, 2^64 - 1 gives 64.
 */
#include "structure/records.h"

#include <bit>

#include "json/writer.h"

namespace tovrik::structure {

int BucketOf(uint64_t v) { return static_cast<int>(std::bit_width(v)); }

}  // namespace tovrik::structure
