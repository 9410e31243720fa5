/*
 * Two independent scans walk JSON text byte by byte, each with one flag for being inside a string
 * literal, since escapes count only inside and comment marks only outside. The validator reads
 * escape digits through hex4, where -1 means missing or bad digits. The blanker overwrites bytes
 * in its own copy, never inserting or deleting.
 */
#include "jsontext/jsontext.h"

#include <cstddef>

#include "base/utf8.h"

namespace tovrik::jsontext {
namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The value of the four hexadecimal digits at text[i], or -1 when they are not all there.
long hex4(std::string_view text, size_t i) {
  if (i + 4 > text.size()) return -1;
  long v = 0;
  for (size_t k = 0; k < 4; ++k) {
    const int d = hexDigit(text[i + k]);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

}  // namespace

bool ValidUnicode(std::string_view text) {
  if (!base::utf8::Valid(text)) return false;
  bool in_string = false;
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    const char c = text[i];
    if (c == '"') {
      in_string = !in_string;
      ++i;
      continue;
    }
    if (!in_string || c != '\\') {
      ++i;
      continue;
    }
    if (i + 1 >= n) return false;
    if (text[i + 1] != 'u') {
      i += 2;
      continue;
    }
    const long v = hex4(text, i + 2);
    if (v < 0) return false;
    if (v >= 0xDC00 && v <= 0xDFFF) return false;
    if (v >= 0xD800 && v <= 0xDBFF) {
      if (i + 12 > n || text[i + 6] != '\\' || text[i + 7] != 'u') return false;
      const long low = hex4(text, i + 8);
      // A -1 from hex4 is below 0xDC00, so malformed digits fail here too.
      if (low < 0xDC00 || low > 0xDFFF) return false;
      i += 12;
      continue;
    }
    i += 6;
  }
  return !in_string;
}

std::optional<std::string> BlankComments(std::string_view text, bool* removed, Unclosed unclosed) {
  std::string s(text);
  const size_t n = s.size();
  bool in_string = false;
  bool found = false;
  size_t i = 0;
  while (i < n) {
    const char c = s[i];
    if (in_string) {
      if (c == '\\') {
        // After a final backslash i becomes n + 1, which just ends the loop.
        i += 2;
        continue;
      }
      if (c == '"') in_string = false;
      ++i;
      continue;
    }
    if (c == '"') {
      in_string = true;
      ++i;
    } else if (c == '/' && i + 1 < n && s[i + 1] == '/') {
      found = true;
      while (i < n && s[i] != '\n' && s[i] != '\r') s[i++] = ' ';
    } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      const size_t close = s.find("*/", i + 2);
      if (close == std::string::npos && unclosed == Unclosed::kRefuse) return std::nullopt;
      const size_t end = close == std::string::npos ? n : close + 2;
      found = true;
      for (size_t j = i; j < end; ++j) {
        if (s[j] != '\n' && s[j] != '\r') s[j] = ' ';
      }
      i = end;
    } else {
      ++i;
    }
  }
  // The refusal above returns before this, leaving *removed unwritten.
  if (removed != nullptr) *removed = found;
  return s;
}

}  // namespace tovrik::jsontext
