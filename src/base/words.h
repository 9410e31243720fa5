// Word-at-a-time skipping of plain ASCII text: these tell whether any byte of an 8-byte word is `b`, below `b`
// (b <= 0x80), or outside ASCII. Each answer is exact for the word as a whole (which byte matched is not), so
// callers skip whole words that hold no stop byte and look at the rest byte by byte.
#pragma once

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

}  // namespace tovrik::base::words
