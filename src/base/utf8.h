// UTF-8 with Go `unicode/utf8` semantics.
//
// Decoding never fails: a byte that does not begin a valid, shortest-form encoding of a code point up to U+10FFFF
// (surrogates excluded) decodes as U+FFFD with width 1, so the next decode starts at the very next byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tovrik::base::utf8 {

using Rune = char32_t;

inline constexpr Rune kRuneError = 0xFFFD;
inline constexpr Rune kMaxRune = 0x10FFFF;
inline constexpr unsigned kRuneSelf = 0x80;  // bytes below this are single-byte runes
inline constexpr int kUTFMax = 4;

struct Decoded {
  Rune rune;
  int width;  // bytes consumed; 0 only for empty input
};

// Decodes the first rune of s. Empty input gives {kRuneError, 0}; an invalid byte gives {kRuneError, 1}.
Decoded DecodeRune(std::string_view s);
// Decodes the last rune of s (same conventions, scanning back at most kUTFMax bytes).
Decoded DecodeLastRune(std::string_view s);

// True for code points that may be encoded: 0..U+10FFFF without the surrogates U+D800..U+DFFF.
inline bool ValidRune(Rune r) { return r < 0xD800 || (r > 0xDFFF && r <= kMaxRune); }
// Bytes needed to encode r, or -1 when r is not a valid rune.
int RuneLen(Rune r);
// Appends the encoding of r; an invalid rune is written as U+FFFD. Returns the bytes written.
int AppendRune(std::string* out, Rune r);
std::string EncodeRune(Rune r);

bool Valid(std::string_view s);
// Runes in s, each invalid byte counting as one.
std::size_t RuneCount(std::string_view s);
// Bytes of the first n runes of s (all of s when it has fewer), runes counted as RuneCount counts them.
std::size_t RunesPrefixLength(std::string_view s, std::size_t n);
// True when byte b can start a rune (it is not a continuation byte 0x80..0xBF).
inline bool RuneStart(unsigned char b) { return (b & 0xC0) != 0x80; }
// Length of the longest prefix of s (at most max_bytes bytes) made of whole valid runes; stops before the first
// invalid byte.
std::size_t ValidPrefixLength(std::string_view s, std::size_t max_bytes);

// A copy of s in which each byte that is not part of a valid encoding is replaced by U+FFFD (one replacement per
// byte, as decoding rune by rune yields). Valid input comes back unchanged.
std::string ReplaceInvalid(std::string_view s);

}  // namespace tovrik::base::utf8
