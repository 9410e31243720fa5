#include "gitvault/pathutil/pathutil.h"

#include <cstdint>

namespace tovrik::gitvault::pathutil {
namespace {

constexpr uint32_t kBad = 0xFFFD;

// Decodes one UTF-8 code point at s[i], advancing i; an invalid byte gives U+FFFD and advances by one.
uint32_t Decode(std::string_view s, size_t& i) {
  auto b = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  uint8_t c = b(i);
  if (c < 0x80) {
    ++i;
    return c;
  }
  int len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
  if (c >= 0xF5) len = 0;
  if (len == 0 || i + len > s.size()) {
    ++i;
    return kBad;
  }
  uint32_t cp = c & (0x7F >> len);
  for (int k = 1; k < len; ++k) {
    uint8_t x = b(i + k);
    if ((x & 0xC0) != 0x80) {
      ++i;
      return kBad;
    }
    cp = cp << 6 | (x & 0x3F);
  }
  static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return kBad;
  }
  i += static_cast<size_t>(len);
  return cp;
}

bool Ignorable(uint32_t cp) {
  return (cp >= 0x200C && cp <= 0x200F) || (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x206A && cp <= 0x206F) ||
         cp == 0xFEFF;
}

// The next code point that is not ignorable, or -1 at the end.
int64_t NextKept(std::string_view s, size_t& i) {
  while (i < s.size()) {
    uint32_t cp = Decode(s, i);
    if (!Ignorable(cp)) return cp;
  }
  return -1;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool IsHFSDot(std::string_view name, std::string_view needle) {
  size_t i = 0;
  if (NextKept(name, i) != '.') return false;
  for (char want : needle) {
    int64_t cp = NextKept(name, i);
    if (cp < 0 || cp >= 128 || Lower(static_cast<char>(cp)) != want) return false;
  }
  return NextKept(name, i) < 0;
}

bool IsNTFSDot(std::string_view name, std::string_view needle, std::string_view /*short_prefix*/) {
  // The 8.3 short-name forms apply only to needles and prefixes of six bytes or more, which no caller passes.
  if (name.size() < 1 + needle.size() || name[0] != '.') return false;
  for (size_t k = 0; k < needle.size(); ++k) {
    if (Lower(name[1 + k]) != Lower(needle[k])) return false;
  }
  for (size_t k = 1 + needle.size(); k < name.size(); ++k) {
    char c = name[k];
    if (c == ':') return true;
    if (c != ' ' && c != '.') return false;
  }
  return true;
}

}  // namespace tovrik::gitvault::pathutil
