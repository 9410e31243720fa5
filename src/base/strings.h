// Small byte-string helpers with Go `strings` semantics where a name matches a Go function.
//
// Everything here works on bytes: ASCII case mapping and ASCII white space only. Unicode-aware forms
// (white space, lower-casing, case folding) live in base/unicode.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrik::base {

inline bool HasPrefix(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}
inline bool HasSuffix(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}
inline std::string_view TrimPrefix(std::string_view s, std::string_view prefix) {
  return HasPrefix(s, prefix) ? s.substr(prefix.size()) : s;
}
inline std::string_view TrimSuffix(std::string_view s, std::string_view suffix) {
  return HasSuffix(s, suffix) ? s.substr(0, s.size() - suffix.size()) : s;
}
inline bool Contains(std::string_view s, std::string_view sub) { return s.find(sub) != std::string_view::npos; }
inline bool ContainsByte(std::string_view s, char c) { return s.find(c) != std::string_view::npos; }

// Go's strings.Cut: the text before and after the first `sep`; found is false (before = s, after empty) when absent.
struct CutResult {
  std::string_view before;
  std::string_view after;
  bool found = false;
};
CutResult Cut(std::string_view s, std::string_view sep);

// Go's strings.Split: "" splits into {""}; an empty sep splits into single bytes (not UTF-8 characters).
std::vector<std::string_view> Split(std::string_view s, std::string_view sep);
// At most n pieces (n < 0: all; n == 0: none), the last holding the unsplit rest.
std::vector<std::string_view> SplitN(std::string_view s, std::string_view sep, int n);
// Split at '\n' without the separators; a final newline does not start an empty last line; "" gives none.
std::vector<std::string_view> SplitLines(std::string_view s);

std::string Join(const std::vector<std::string_view>& parts, std::string_view sep);
std::string Join(const std::vector<std::string>& parts, std::string_view sep);

// ASCII white space: space, \t, \n, \v, \f, \r.
inline bool IsSpaceASCII(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
std::string_view TrimSpaceASCII(std::string_view s);
// Removes leading/trailing bytes that occur in `cutset` (bytes, not characters).
std::string_view TrimLeft(std::string_view s, std::string_view cutset);
std::string_view TrimRight(std::string_view s, std::string_view cutset);
std::string_view Trim(std::string_view s, std::string_view cutset);
// Go's strings.Fields restricted to ASCII white space.
std::vector<std::string_view> FieldsASCII(std::string_view s);

inline char ToLowerASCII(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }
inline char ToUpperASCII(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c; }
std::string ToLowerASCII(std::string_view s);
std::string ToUpperASCII(std::string_view s);
// Equal under ASCII case folding (bytes >= 0x80 compared exactly).
bool EqualFoldASCII(std::string_view a, std::string_view b);
// First index of `sought` in `s` under ASCII case folding, npos when absent; an empty `sought` is found at 0.
std::size_t IndexFoldASCII(std::string_view s, std::string_view sought);
inline bool HasPrefixFoldASCII(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && EqualFoldASCII(s.substr(0, prefix.size()), prefix);
}
inline bool HasSuffixFoldASCII(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && EqualFoldASCII(s.substr(s.size() - suffix.size()), suffix);
}

bool IsASCII(std::string_view s);
constexpr bool IsDigitASCII(char c) { return c >= '0' && c <= '9'; }

// The value of one hexadecimal digit of either case, or -1 for any other byte.
inline int HexDigitValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One percent-decoding of a URL or URI path text: every "%XX" escape decoded ("+" stays "+"); nullopt for a "%"
// not followed by two hexadecimal digits.
std::optional<std::string> PercentDecode(std::string_view s);
// Whether every "%" of `s` begins such an escape, a "%" and two hexadecimal digits.
bool ValidPercentEscapes(std::string_view s);

constexpr bool IsAlphaASCII(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool IsAlnumASCII(char c) { return IsAlphaASCII(c) || IsDigitASCII(c); }

// The character classes of URI text (RFC 3986): "unreserved" is a letter, a digit or one of "-._~"; "sub-delims"
// are the bytes of "!$&'()*+,;=".
constexpr bool IsURIUnreserved(char c) { return IsAlnumASCII(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
constexpr bool IsURISubDelim(char c) {
  switch (c) {
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=': return true;
    default: return false;
  }
}

// Go's strings.ReplaceAll; an empty `old` inserts `repl` before every byte and at the end.
std::string ReplaceAll(std::string_view s, std::string_view old, std::string_view repl);
// Non-overlapping occurrences; an empty `sub` counts len(s)+1 (bytes, unlike Go's character count).
std::size_t Count(std::string_view s, std::string_view sub);

// A signed decimal 64-bit number: an optional sign and at least one digit (leading zeros allowed), nothing else,
// within the signed 64-bit range. False, with `*out` untouched, otherwise.
bool ParseInt64(std::string_view s, int64_t* out);

}  // namespace tovrik::base
