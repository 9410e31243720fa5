// Word-at-a-time skipping of plain ASCII text: these tell whether any byte of an 8-byte word is `b`, below `b`
// (b <= 0x80), or outside ASCII. Each answer is exact for the word as a whole (which byte matched is not), so
// callers skip whole words that hold no stop byte and look at the rest byte by byte.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tovrik::base::words {

inline constexpr uint64_t kOnes = 0x0101010101010101ULL;
inline constexpr uint64_t kHighs = 0x8080808080808080ULL;
inline uint64_t AnyByteIs(uint64_t w, unsigned char b) {
  const uint64_t x = w ^ (kOnes * b);
  return (x - kOnes) & ~x & kHighs;
}
inline uint64_t AnyByteBelow(uint64_t w, unsigned char b) { return (w - kOnes * b) & ~w & kHighs; }
inline uint64_t AnyByteNonAscii(uint64_t w) { return w & kHighs; }
inline uint64_t LoadWord(const unsigned char* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// The offset in its word of the first byte a non-zero AnyByte* mask (or an OR of them) flags. The lowest flag of
// each mask is exact (a false flag needs a true one below it), so on a little-endian load that is the first byte
// to look at; on a big-endian one the words' byte order is reversed, and the scan just looks from the word's start.
inline size_t FirstHit(uint64_t hit) {
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<size_t>(std::countr_zero(hit)) / 8;
  } else {
    return 0;
  }
}

// Skips from `i` the whole words of p[i, end) in which `stops` (a word -> AnyByte* mask) flags no byte: returns
// the first byte the word-scan cannot pass (FirstHit of the first flagged word), or where fewer than 8 bytes are left.
template <typename Stops>
inline size_t SkipWords(const unsigned char* p, size_t i, size_t end, Stops stops) {
  for (; i + 8 <= end; i += 8) {
    if (const uint64_t hit = stops(LoadWord(p + i)); hit != 0) return i + FirstHit(hit);
  }
  return i;
}

}  // namespace tovrik::base::words
