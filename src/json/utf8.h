// Small UTF-8 and byte-scanning helpers shared by the tokenizer, the writer and name folding.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/bytes16.h"
#include "base/words.h"

namespace tovrik::json::internal {

// Word-at-a-time skipping (see base/words.h).
using base::words::AnyByteBelow;
using base::words::AnyByteIs;
using base::words::AnyByteNonAscii;
using base::words::kHighs;
using base::words::kOnes;
using base::words::LoadWord;
using base::words::SkipWords;

// Sixteen bytes at a time (base/bytes16.h), as signed values: one comparison, `v < 0x20`, catches both the
// controls and every byte from 0x80 up.
using Bytes16 = base::bytes16::Signed16;
using base::bytes16::Halves16;

inline Bytes16 Load16(const unsigned char* p) { return base::bytes16::Load<Bytes16>(p); }

inline uint32_t Load4(const unsigned char* p) {
  uint32_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

inline uint32_t Mask16(Bytes16 m) { return base::bytes16::Mask(m); }

// The first byte of p[i, n) that `stops` (a Bytes16 -> comparison result) flags, or n. Whole blocks of 16 bytes
// are tested at once; the bytes left after them are tested in one more block, never reading outside p[0, n): the
// last 16 bytes of the buffer when it has as many, otherwise the last few gathered into one block (two
// overlapping pieces of 8 or 4 bytes, or for one to three bytes the first, middle and last), whose lanes stay in
// the order of the bytes they hold, so the lowest flagged lane is the first stop; the lanes they leave
// empty hold zeros, whose flags are masked off.
template <typename Stops>
inline size_t FindStop(const unsigned char* p, size_t i, size_t n, Stops stops) {
  for (; i + 16 <= n; i += 16) {
    if (const uint32_t m = Mask16(stops(Load16(p + i))); m != 0) return i + static_cast<size_t>(std::countr_zero(m));
  }
  const size_t left = n - i;
  if (left == 0) return n;
  if (n >= 16) {
    const uint32_t m = Mask16(stops(Load16(p + n - 16))) >> (16 - left);
    return m != 0 ? i + static_cast<size_t>(std::countr_zero(m)) : n;
  }
  if constexpr (std::endian::native != std::endian::little) {
    // Gathered pieces keep the bytes' order in their lanes only on a little-endian load.
    while (i < n && Mask16(stops(Bytes16{} + static_cast<signed char>(p[i]))) == 0) ++i;
    return i;
  }
  if (left >= 8) {
    const Halves16 h = {LoadWord(p + i), LoadWord(p + n - 8)};
    const uint32_t m = Mask16(stops(reinterpret_cast<Bytes16>(h)));
    if (m == 0) return n;
    const size_t k = static_cast<size_t>(std::countr_zero(m));
    return k < 8 ? i + k : n - 16 + k;
  }
  if (left >= 4) {
    const Halves16 h = {Load4(p + i) | (uint64_t{Load4(p + n - 4)} << 32), 0};
    const uint32_t m = Mask16(stops(reinterpret_cast<Bytes16>(h))) & 0xFF;
    if (m == 0) return n;
    const size_t k = static_cast<size_t>(std::countr_zero(m));
    return k < 4 ? i + k : n - 8 + k;
  }
  const size_t mid = i + left / 2;
  const Halves16 h = {p[i] | (uint64_t{p[mid]} << 8) | (uint64_t{p[n - 1]} << 16), 0};
  const uint32_t m = Mask16(stops(reinterpret_cast<Bytes16>(h))) & 0x7;
  if (m == 0) return n;
  const int k = std::countr_zero(m);
  return k == 0 ? i : k == 1 ? mid : n - 1;
}

// One decoded character: `rune` is -1 and `size` 1 when the bytes at the position do not start a valid UTF-8
// sequence (overlong forms, surrogates, values past U+10FFFF, truncated or stray continuation bytes). Each such
// byte stands alone, so a bad three-byte prefix yields three separate errors, as Go's utf8.DecodeRune counts them.
struct Decoded {
  int32_t rune;
  int size;
};

inline Decoded DecodeRune(const unsigned char* p, size_t n) {
  // Caller guarantees n >= 1.
  unsigned char c = p[0];
  if (c < 0x80) return {c, 1};
  auto cont = [&](size_t i) { return i < n && (p[i] & 0xC0) == 0x80; };
  if (c >= 0xC2 && c <= 0xDF) {
    if (cont(1)) return {((c & 0x1F) << 6) | (p[1] & 0x3F), 2};
    return {-1, 1};
  }
  if (c >= 0xE0 && c <= 0xEF) {
    if (n < 3 || !cont(1) || !cont(2)) return {-1, 1};
    unsigned char c1 = p[1];
    if (c == 0xE0 && c1 < 0xA0) return {-1, 1};   // overlong
    if (c == 0xED && c1 >= 0xA0) return {-1, 1};  // surrogate
    return {((c & 0x0F) << 12) | ((c1 & 0x3F) << 6) | (p[2] & 0x3F), 3};
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (n < 4 || !cont(1) || !cont(2) || !cont(3)) return {-1, 1};
    unsigned char c1 = p[1];
    if (c == 0xF0 && c1 < 0x90) return {-1, 1};   // overlong
    if (c == 0xF4 && c1 >= 0x90) return {-1, 1};  // past U+10FFFF
    return {((c & 0x07) << 18) | ((c1 & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F), 4};
  }
  return {-1, 1};
}

inline void AppendRune(std::string* out, int32_t r) {
  if (r < 0x80) {
    out->push_back(static_cast<char>(r));
  } else if (r < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (r >> 6)));
    out->push_back(static_cast<char>(0x80 | (r & 0x3F)));
  } else if (r < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (r >> 12)));
    out->push_back(static_cast<char>(0x80 | ((r >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (r & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (r >> 18)));
    out->push_back(static_cast<char>(0x80 | ((r >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((r >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (r & 0x3F)));
  }
}

inline constexpr char kReplacementUtf8[] = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace tovrik::json::internal
