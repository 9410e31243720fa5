// Small UTF-8 helpers shared by the tokenizer, the writer and name folding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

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
