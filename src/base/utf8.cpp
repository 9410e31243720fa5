/*
 * Converts between UTF-8 bytes and code points, and measures, checks and repairs UTF-8 text.
 * DecodeRune holds the decoding rules: the counting, prefix and repair functions call it for bytes
 * outside ASCII and advance by the width it returns, which is at least 1 on non-empty input, so
 * their loops end. Valid restates the same rules over raw bytes for speed, so a change to one must
 * be made to the other. Encoding goes through AppendRune. No state is kept between calls.
 */
#include "base/utf8.h"

#include "base/words.h"

namespace tovrik::base::utf8 {

Decoded DecodeRune(std::string_view s) {
  const std::size_t n = s.size();
  if (n == 0) return {kRuneError, 0};
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return {b0, 1};
  // Second-byte bounds exclude overlong forms, surrogates and code points above U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  int need;
  Rune r;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    r = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    r = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    // ED A0 80 would otherwise decode to the surrogate U+D800.
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    r = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    // Lands here for a stray continuation byte 80..BF, for C0 and C1, which could only start
    // overlong forms, and for F5..FF.
    return {kRuneError, 1};
  }
  // Must come before the reads of s[1] and s[i] below, which rely on need + 1 bytes being present.
  if (n < static_cast<std::size_t>(need) + 1) {
    // Too short: still invalid byte by byte (the caller advances one byte).
    return {kRuneError, 1};
  }
  const auto b1 = static_cast<unsigned char>(s[1]);
  if (b1 < lo || b1 > hi) return {kRuneError, 1};
  // Each continuation byte adds six low bits: for E2 82 AC, r goes from 0x2 to 0x82 to 0x20AC.
  r = (r << 6) | (b1 & 0x3F);
  for (int i = 2; i <= need; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80 || b > 0xBF) return {kRuneError, 1};
    r = (r << 6) | (b & 0x3F);
  }
  return {r, need + 1};
}

Decoded DecodeLastRune(std::string_view s) {
  const std::size_t end = s.size();
  if (end == 0) return {kRuneError, 0};
  const auto last = static_cast<unsigned char>(s[end - 1]);
  if (last < 0x80) return {last, 1};
  // Scan back to the start of the rune, at most kUTFMax bytes.
  std::size_t lim = end >= static_cast<std::size_t>(kUTFMax) ? end - kUTFMax : 0;
  std::size_t start = end - 1;
  while (start > lim) {
    if (RuneStart(static_cast<unsigned char>(s[start]))) break;
    --start;
  }
  Decoded d = DecodeRune(s.substr(start, end - start));
  // The rune found must end exactly at the end of s. In "a" followed by A9 the scan reaches 'a',
  // whose width 1 leaves A9 uncovered, so A9 alone is reported as invalid.
  if (start + static_cast<std::size_t>(d.width) != end) return {kRuneError, 1};
  return d;
}

int RuneLen(Rune r) {
  if (r < 0x80) return 1;
  if (r < 0x800) return 2;
  // Has to precede the three-byte test, which would accept surrogates.
  if (r >= 0xD800 && r <= 0xDFFF) return -1;
  if (r < 0x10000) return 3;
  if (r <= kMaxRune) return 4;
  return -1;
}

int AppendRune(std::string* out, Rune r) {
  // Substituting first means the branches below see only encodable values; U+FFFD then takes the
  // three-byte branch and 3 is returned.
  if (!ValidRune(r)) r = kRuneError;
  if (r < 0x80) {
    out->push_back(static_cast<char>(r));
    return 1;
  }
  if (r < 0x800) {
    // U+00E9 gives C3 (0xC0 | 3), then A9 (0x80 | 0x29).
    out->push_back(static_cast<char>(0xC0 | (r >> 6)));
    out->push_back(static_cast<char>(0x80 | (r & 0x3F)));
    return 2;
  }
  if (r < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (r >> 12)));
    out->push_back(static_cast<char>(0x80 | ((r >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (r & 0x3F)));
    return 3;
  }
  out->push_back(static_cast<char>(0xF0 | (r >> 18)));
  out->push_back(static_cast<char>(0x80 | ((r >> 12) & 0x3F)));
  out->push_back(static_cast<char>(0x80 | ((r >> 6) & 0x3F)));
  out->push_back(static_cast<char>(0x80 | (r & 0x3F)));
  return 4;
}

std::string EncodeRune(Rune r) {
  std::string out;
  AppendRune(&out, r);
  return out;
}

bool Valid(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  std::size_t i = 0;
  // Continuation bytes are 80..BF; the first one after a lead byte has a narrower range for E0, ED, F0 and F4
  // (no overlong forms, no surrogates, nothing past U+10FFFF).
  auto cont = [&](std::size_t at) { return at < n && (p[at] & 0xC0) == 0x80; };
  while (i < n) {
    // ASCII fast path: 32 bytes at a time while they are all ASCII, then eight at a time.
    while (i + 32 <= n && !words::AnyByteNonAscii(words::LoadWord(p + i) | words::LoadWord(p + i + 8) |
                                                  words::LoadWord(p + i + 16) | words::LoadWord(p + i + 24))) {
      i += 32;
    }
    while (i + 8 <= n && !words::AnyByteNonAscii(words::LoadWord(p + i))) i += 8;
    // The skips above can end exactly at n, where p[i] would be out of bounds.
    if (i >= n) break;
    const unsigned char b = p[i];
    if (b < 0x80) {
      ++i;
    } else if (b < 0xC2) {
      return false;
    } else if (b < 0xE0) {
      if (!cont(i + 1)) return false;
      i += 2;
    } else if (b < 0xF0) {
      // cont also checks the bound, so a truncated sequence fails here before p[i + 1] is read
      // below.
      if (!cont(i + 1) || !cont(i + 2)) return false;
      if ((b == 0xE0 && p[i + 1] < 0xA0) || (b == 0xED && p[i + 1] > 0x9F)) return false;
      i += 3;
    } else if (b < 0xF5) {
      if (!cont(i + 1) || !cont(i + 2) || !cont(i + 3)) return false;
      if ((b == 0xF0 && p[i + 1] < 0x90) || (b == 0xF4 && p[i + 1] > 0x8F)) return false;
      i += 4;
    } else {
      return false;
    }
  }
  return true;
}

std::size_t RuneCount(std::string_view s) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < s.size(); ++count) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
    } else {
      i += DecodeRune(s.substr(i)).width;
    }
  }
  return count;
}

std::size_t RunesPrefixLength(std::string_view s, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t runes = 0; runes < n && i < s.size(); ++runes) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
    } else {
      i += DecodeRune(s.substr(i)).width;
    }
  }
  return i;
}

std::size_t ValidPrefixLength(std::string_view s, std::size_t max_bytes) {
  std::size_t i = 0;
  while (i < s.size()) {
    Decoded d = DecodeRune(s.substr(i));
    // The width matters: a correctly encoded U+FFFD decodes to the same rune with width 3 and is
    // kept.
    if (d.rune == kRuneError && d.width == 1) break;
    if (i + static_cast<std::size_t>(d.width) > max_bytes) break;
    i += d.width;
  }
  return i;
}

std::string ReplaceInvalid(std::string_view s) {
  std::string out;
  // Only a starting size, since each invalid byte grows to three.
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    Decoded d = DecodeRune(s.substr(i));
    if (d.rune == kRuneError && d.width == 1) {
      out.append("\xEF\xBF\xBD");
    } else {
      out.append(s.substr(i, d.width));
    }
    i += d.width;
  }
  return out;
}

}  // namespace tovrik::base::utf8
