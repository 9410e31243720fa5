// The Adler-32 checksum (RFC 1950) of zlib streams, as zlib's adler32 computes it; on processors with AVX2, 32 bytes
// at a time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tovrik::gitvault::sync {

// The checksum `adler` (1 for an empty stream) carried on over `len` bytes at `p`.
uint32_t Adler32(uint32_t adler, const uint8_t* p, size_t len);

}  // namespace tovrik::gitvault::sync
