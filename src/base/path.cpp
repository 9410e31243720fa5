#include "base/path.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "base/bytes16.h"
#include "base/credentials.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "base/words.h"

namespace tovrik::base::path {
namespace {

using base::bytes16::Bytes16;
using base::bytes16::Halves16;

Bytes16 load16(const char* p) { return base::bytes16::Load(p); }

// The rule's byte refusals, settled once per call so that the scan tests sixteen bytes with a few comparisons: the
// bytes below `below` and those equal to one of `equal`. Unused places of `equal` repeat a byte refused anyway, so
// they refuse nothing more; `any` is false when the rule refuses no byte at all.
struct ChunkRefusals {
  bool any = false;
  Bytes16 below = {};  // every byte below this is refused: 0 none, 1 NUL, 0x20 the C0 controls
  Bytes16 equal[4] = {};

  explicit ChunkRefusals(const RelativeRule& rule) {
    using C = RelativeRule::Controls;
    unsigned char low = 0;
    unsigned char values[4];
    size_t count = 0;
    switch (rule.controls) {
      case C::kNone: break;
      case C::kNul: low = 1; break;
      case C::kNulAndLineBreaks:
        low = 1;
        values[count++] = '\r';
        values[count++] = '\n';
        break;
      case C::kAscii:
      case C::kUnicode:  // an ASCII byte is its own character: U+0000 to U+001F and U+007F
        low = 0x20;
        values[count++] = 0x7F;
        break;
    }
    if (!rule.backslash) values[count++] = '\\';
    if (rule.colon == RelativeRule::Colon::kRefused) values[count++] = ':';
    any = low != 0 || count != 0;
    if (count == 0) values[count++] = 0;  // refused as below `low`, or never looked at
    for (size_t i = count; i < 4; ++i) values[i] = values[0];
    for (size_t i = 0; i < 4; ++i) equal[i] = Bytes16{} + values[i];
    below = Bytes16{} + low;
  }

  // Non-zero bytes where a byte of v is refused.
  Bytes16 In(Bytes16 v) const {
    return (v < below) | (v == equal[0]) | (v == equal[1]) | (v == equal[2]) | (v == equal[3]);
  }
};

// Eight bytes with the first in the lowest position whatever the machine's byte order, so that a flag's bit
// index gives its byte's offset.
uint64_t loadInOrder(const char* p) {
  uint64_t w = words::LoadWord(reinterpret_cast<const unsigned char*>(p));
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  return w;
}

// Bit 7 of exactly the bytes of w that are "/". words::AnyByteIs is exact only for its lowest flag (it may also
// flag a "." just after a "/"), and Base needs the last slash.
uint64_t slashBytes(uint64_t w) {
  const uint64_t x = w ^ (words::kOnes * '/');
  return ~(((x & ~words::kHighs) + ~words::kHighs) | x) & words::kHighs;
}

bool hasUnicodeControl(std::string_view p) {
  for (size_t i = 0; i < p.size();) {
    const utf8::Decoded d = utf8::DecodeRune(p.substr(i));
    const utf8::Rune r = d.rune;
    if (r <= 0x1F || (r >= 0x7F && r <= 0x9F) || unicode::IsFormat(r)) return true;
    i += static_cast<size_t>(d.width);
  }
  return false;
}

// Whether p[start, end) may not be an element: every element between slashes is a name, not empty (no leading,
// trailing or doubled slash), not "." or "..".
bool notAName(std::string_view p, size_t start, size_t end) {
  const size_t len = end - start;
  return len == 0 || (p[start] == '.' && (len == 1 || (len == 2 && p[start + 1] == '.')));
}

}  // namespace

bool IsRootRelative(std::string_view p, const RelativeRule& rule) {
  using C = RelativeRule::Controls;
  if (p.empty() || (rule.max_bytes > 0 && p.size() > rule.max_bytes)) return false;
  if (rule.colon == RelativeRule::Colon::kNoDrive && p.size() >= 2 && p[1] == ':') return false;
  if (p == ".") return rule.root;
  // One pass over 16-byte chunks: every refusal gives the same answer, so the refused and non-ASCII bytes are
  // gathered over the whole path and judged at the end, and only the slashes are visited one by one. An ASCII byte
  // is its own character, so the character rules need decoding only when a byte of 0x80 or more is seen.
  const ChunkRefusals refusals(rule);
  const size_t n = p.size();
  const char* bytes = p.data();
  char padded[16];
  if (n < sizeof padded) {
    std::memset(padded, 'a', sizeof padded);  // a name byte no rule refuses
    std::memcpy(padded, p.data(), n);
    bytes = padded;
  }
  Bytes16 refused = {}, seen = {};
  size_t start = 0;  // where the current element begins
  for (size_t at = 0;;) {
    const Bytes16 v = load16(bytes + at);
    if (refusals.any) refused |= refusals.In(v);
    seen |= v;
    const Halves16 slashes = reinterpret_cast<Halves16>(v == '/');
    for (size_t half = 0; half < 2; ++half) {
      uint64_t s = slashes[half] & words::kHighs;
      if constexpr (std::endian::native == std::endian::big) s = __builtin_bswap64(s);
      for (; s != 0; s &= s - 1) {
        const size_t slash = at + 8 * half + static_cast<size_t>(std::countr_zero(s)) / 8;
        // A slash before `start` ended an element already: the last chunk ends with the path and overlaps
        // bytes seen before (their refusals count twice, which changes nothing).
        if (slash < start) continue;
        if (notAName(p, start, slash)) return false;
        start = slash + 1;
      }
    }
    if (at + 16 >= n) break;
    at = std::min(at + 16, n - 16);
  }
  const Halves16 refused_halves = reinterpret_cast<Halves16>(refused);
  const Halves16 seen_halves = reinterpret_cast<Halves16>(seen);
  const bool high = ((seen_halves[0] | seen_halves[1]) & words::kHighs) != 0;
  if ((refused_halves[0] | refused_halves[1]) != 0 || notAName(p, start, n)) return false;
  if (!high) return true;
  const bool unicode = rule.controls == C::kUnicode;
  if ((rule.utf8 || unicode) && !utf8::Valid(p)) return false;
  return !unicode || !hasUnicodeControl(p);
}

std::string Clean(std::string_view p) {
  if (p.empty()) return ".";
  const bool rooted = p[0] == '/';
  const std::size_t n = p.size();
  std::string out;
  out.reserve(n);
  // r: next byte to read; dotdot: the length of out that ".." may not back up into.
  std::size_t r = 0, dotdot = 0;
  if (rooted) {
    out.push_back('/');
    r = dotdot = 1;
  }
  while (r < n) {
    if (p[r] == '/') {
      ++r;
    } else if (p[r] == '.' && (r + 1 == n || p[r + 1] == '/')) {
      ++r;
    } else if (p[r] == '.' && p[r + 1] == '.' && (r + 2 == n || p[r + 2] == '/')) {
      r += 2;
      if (out.size() > dotdot) {
        std::size_t w = out.size() - 1;
        while (w > dotdot && out[w] != '/') --w;
        out.resize(w);
      } else if (!rooted) {
        if (!out.empty()) out.push_back('/');
        out.append("..");
        dotdot = out.size();
      }
    } else {
      if ((rooted && out.size() != 1) || (!rooted && !out.empty())) out.push_back('/');
      for (; r < n && p[r] != '/'; ++r) out.push_back(p[r]);
    }
  }
  if (out.empty()) return ".";
  return out;
}

namespace {
template <typename It>
std::string JoinRange(It begin, It end) {
  std::string joined;
  bool any = false;
  for (It it = begin; it != end; ++it) {
    std::string_view e = *it;
    if (e.empty()) continue;
    if (any) joined.push_back('/');
    joined.append(e);
    any = true;
  }
  if (!any) return "";
  return Clean(joined);
}
}  // namespace

std::string Join(std::initializer_list<std::string_view> elems) { return JoinRange(elems.begin(), elems.end()); }
std::string Join(const std::vector<std::string_view>& elems) { return JoinRange(elems.begin(), elems.end()); }
std::string Join(const std::vector<std::string>& elems) { return JoinRange(elems.begin(), elems.end()); }

std::string_view Base(std::string_view p) {
  if (p.empty()) return ".";
  while (!p.empty() && p.back() == '/') p.remove_suffix(1);
  if (p.empty()) return "/";
  // The final slash, found a word at a time from the end: the highest slash of a word is the last in it.
  std::size_t i = p.size();
  for (; i >= 8; i -= 8) {
    if (const uint64_t s = slashBytes(loadInOrder(p.data() + i - 8)); s != 0) {
      return p.substr(i - 8 + static_cast<std::size_t>(63 - std::countl_zero(s)) / 8 + 1);
    }
  }
  for (; i > 0; --i) {
    if (p[i - 1] == '/') return p.substr(i);
  }
  return p;
}

SplitResult Split(std::string_view p) {
  std::size_t i = p.rfind('/');
  if (i == std::string_view::npos) return {std::string_view(), p};
  return {p.substr(0, i + 1), p.substr(i + 1)};
}

std::string Dir(std::string_view p) { return Clean(Split(p).dir); }

std::string_view Ext(std::string_view p) {
  for (std::size_t i = p.size(); i > 0 && p[i - 1] != '/'; --i) {
    if (p[i - 1] == '.') return p.substr(i - 1);
  }
  return {};
}

const Error kErrBadPattern = NewSentinel("syntax error in pattern");

namespace {

struct Chunk {
  bool star = false;
  std::string_view chunk;
  std::string_view rest;
};

// Splits off leading stars and the text up to the next star outside a class.
Chunk ScanChunk(std::string_view pattern) {
  Chunk c;
  while (!pattern.empty() && pattern[0] == '*') {
    pattern.remove_prefix(1);
    c.star = true;
  }
  bool inrange = false;
  std::size_t i = 0;
  for (; i < pattern.size(); ++i) {
    char ch = pattern[i];
    if (ch == '\\') {
      if (i + 1 < pattern.size()) ++i;
    } else if (ch == '[') {
      inrange = true;
    } else if (ch == ']') {
      inrange = false;
    } else if (ch == '*' && !inrange) {
      break;
    }
  }
  c.chunk = pattern.substr(0, i);
  c.rest = pattern.substr(i);
  return c;
}

// One (possibly escaped) character of a class; error for a missing, "-" or "]" character or a class left open.
Error GetEsc(std::string_view* chunk, utf8::Rune* r) {
  std::string_view c = *chunk;
  if (c.empty() || c[0] == '-' || c[0] == ']') return kErrBadPattern;
  if (c[0] == '\\') {
    c.remove_prefix(1);
    if (c.empty()) return kErrBadPattern;
  }
  utf8::Decoded d = utf8::DecodeRune(c);
  c.remove_prefix(d.width);
  *chunk = c;
  *r = d.rune;
  if ((d.rune == utf8::kRuneError && d.width == 1) || c.empty()) return kErrBadPattern;
  return Error();
}

struct ChunkMatch {
  std::string_view rest;
  bool ok = false;
  Error err;
};

// Matches chunk against the start of s. After a failure it keeps reading the chunk to report a malformed pattern.
ChunkMatch MatchChunk(std::string_view chunk, std::string_view s) {
  bool failed = false;
  while (!chunk.empty()) {
    if (!failed && s.empty()) failed = true;
    switch (chunk[0]) {
      case '[': {
        utf8::Rune r = 0;
        if (!failed) {
          utf8::Decoded d = utf8::DecodeRune(s);
          r = d.rune;
          s.remove_prefix(d.width);
        }
        chunk.remove_prefix(1);
        bool negated = false;
        if (!chunk.empty() && chunk[0] == '^') {
          negated = true;
          chunk.remove_prefix(1);
        }
        bool match = false;
        int nrange = 0;
        for (;;) {
          if (!chunk.empty() && chunk[0] == ']' && nrange > 0) {
            chunk.remove_prefix(1);
            break;
          }
          utf8::Rune lo = 0, hi = 0;
          if (Error e = GetEsc(&chunk, &lo)) return {{}, false, e};
          hi = lo;
          if (chunk[0] == '-') {
            chunk.remove_prefix(1);
            if (Error e = GetEsc(&chunk, &hi)) return {{}, false, e};
          }
          if (lo <= r && r <= hi) match = true;
          ++nrange;
        }
        if (match == negated) failed = true;
        break;
      }
      case '?':
        if (!failed) {
          if (s[0] == '/') failed = true;
          s.remove_prefix(utf8::DecodeRune(s).width);
        }
        chunk.remove_prefix(1);
        break;
      case '\\':
        chunk.remove_prefix(1);
        if (chunk.empty()) return {{}, false, kErrBadPattern};
        [[fallthrough]];
      default:
        if (!failed) {
          if (chunk[0] != s[0]) failed = true;
          s.remove_prefix(1);
        }
        chunk.remove_prefix(1);
        break;
    }
  }
  if (failed) return {};
  return {s, true, Error()};
}

}  // namespace

Result<bool> Match(std::string_view pattern, std::string_view name) {
  while (!pattern.empty()) {
    Chunk c = ScanChunk(pattern);
    pattern = c.rest;
    if (c.star && c.chunk.empty()) {
      // A trailing star matches the rest unless it holds a slash.
      return name.find('/') == std::string_view::npos;
    }
    ChunkMatch m = MatchChunk(c.chunk, name);
    // The last chunk must use up the name; otherwise a star may still find a better place.
    if (m.ok && (m.rest.empty() || !pattern.empty())) {
      name = m.rest;
      continue;
    }
    if (m.err) return m.err;
    bool advanced = false;
    if (c.star) {
      for (std::size_t i = 0; i < name.size() && name[i] != '/'; ++i) {
        ChunkMatch t = MatchChunk(c.chunk, name.substr(i + 1));
        if (t.ok) {
          if (pattern.empty() && !t.rest.empty()) continue;
          name = t.rest;
          advanced = true;
          break;
        }
        if (t.err) return t.err;
      }
    }
    if (advanced) continue;
    // No match; still report a malformed rest of the pattern.
    while (!pattern.empty()) {
      Chunk rest = ScanChunk(pattern);
      pattern = rest.rest;
      ChunkMatch t = MatchChunk(rest.chunk, std::string_view());
      if (t.err) return t.err;
    }
    return false;
  }
  return name.empty();
}

namespace {

bool SchemeByte(char c, bool first) {
  bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return first ? letter : letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

}  // namespace

bool IsExternal(std::string_view v) {
  size_t scheme = 0;
  while (scheme < v.size() && SchemeByte(v[scheme], scheme == 0)) ++scheme;
  if (scheme > 0 && scheme < v.size() && v[scheme] == ':') {
    std::string_view rest = v.substr(scheme + 1);
    if (rest.substr(0, 1) == ":") return true;                  // a forced getter: git::..., s3::...
    if (scheme >= 2 && rest.substr(0, 2) == "//") return true;  // a URL: scheme://...
  }
  size_t at = v.find('@');
  if (at == 0 || at == std::string_view::npos || v.substr(0, at).find('/') != std::string_view::npos) return false;
  size_t colon = v.find(':', at + 1);
  return colon != std::string_view::npos && colon > at + 1 &&
         v.substr(at + 1, colon - at - 1).find('/') == std::string_view::npos;
}

std::string ExternalValue(std::string_view v) { return StripCredentials(v); }

bool Within(std::string_view path, std::string_view dir) {
  return dir == "." || path == dir ||
         (path.size() > dir.size() && path[dir.size()] == '/' && path.substr(0, dir.size()) == dir);
}

}  // namespace tovrik::base::path
