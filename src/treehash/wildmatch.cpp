#include "treehash/wildmatch.h"

#include <cstdint>
#include <cstring>

namespace tovrik::treehash {
namespace {

using R = WildResult;

// Each star group that tries the rest of the pattern recurses once. A pattern line can be arbitrarily long, so
// the nesting is bounded: a pattern with more star groups than this matches nothing rather than exhausting the
// stack of the thread that walks.
constexpr int kMaxStarDepth = 4096;
// Patterns made of many "**/" components can make the backtracking exponential in the number of components. The
// tries of one match are bounded; a match that needs more gives no match. No pattern a person writes comes near.
constexpr int64_t kMaxTries = int64_t{1} << 20;

bool IsGlobSpecial(uint8_t c) { return c == '*' || c == '?' || c == '[' || c == '\\'; }

struct Pattern {
  const uint8_t* begin;
  const uint8_t* end;
  bool pathname;
  mutable int64_t tries = 0;
};

R DoWild(const Pattern& pat, const uint8_t* p, const uint8_t* t, const uint8_t* te, int depth) {
  if (++pat.tries > kMaxTries) return R::kAbortAll;
  const uint8_t* pe = pat.end;
  for (; p < pe; ++p, ++t) {
    uint8_t pc = *p;
    if (t == te && pc != '*') return R::kAbortAll;
    uint8_t tc = t < te ? *t : 0;
    switch (pc) {
      case '\\':
        ++p;
        if (p == pe || tc != *p) return R::kNoMatch;
        continue;
      case '?':
        if (pat.pathname && tc == '/') return R::kNoMatch;
        continue;
      case '*': {
        const uint8_t* first = p;
        bool match_slash;
        ++p;
        if (p < pe && *p == '*') {
          while (p < pe && *p == '*') ++p;
          bool component_start = first == pat.begin || first[-1] == '/';
          bool component_end = p == pe || *p == '/' || (*p == '\\' && p + 1 < pe && p[1] == '/');
          if (!pat.pathname) {
            match_slash = true;
          } else if (component_start && component_end) {
            // "a/**/b" also matches "a/b": try the rest after the slash right here first.
            if (p < pe && *p == '/' && depth < kMaxStarDepth && DoWild(pat, p + 1, t, te, depth + 1) == R::kMatch) {
              return R::kMatch;
            }
            match_slash = true;
          } else {
            match_slash = false;
          }
        } else {
          match_slash = !pat.pathname;
        }
        if (p == pe) {
          if (!match_slash && t < te && std::memchr(t, '/', static_cast<size_t>(te - t)) != nullptr) {
            return R::kNoMatch;
          }
          return R::kMatch;
        }
        if (!match_slash && *p == '/') {
          const void* slash = t < te ? std::memchr(t, '/', static_cast<size_t>(te - t)) : nullptr;
          if (slash == nullptr) return R::kNoMatch;
          t = static_cast<const uint8_t*>(slash);
          continue;  // the loop step consumes the "/" of both
        }
        if (depth >= kMaxStarDepth) return R::kAbortAll;
        while (t < te) {
          if (!IsGlobSpecial(*p)) {
            uint8_t want = *p;
            while (t < te && (match_slash || *t != '/') && *t != want) ++t;
            if (t == te || *t != want) return match_slash ? R::kAbortAll : R::kAbortToDoubleStar;
          }
          uint8_t at = *t;
          R m = DoWild(pat, p, t, te, depth + 1);
          if (m != R::kNoMatch) {
            if (!match_slash || m != R::kAbortToDoubleStar) return m;
          } else if (!match_slash && at == '/') {
            return R::kAbortToDoubleStar;
          }
          ++t;
        }
        return R::kAbortAll;
      }
      case '[': {
        ++p;
        if (p == pe) return R::kAbortAll;
        bool negated = false;
        if (*p == '^' || *p == '!') {
          negated = true;
          ++p;
        }
        bool matched = false;
        bool have_prev = false;  // the member before is a single byte (a range may start from it)
        uint8_t prev = 0;
        do {
          if (p == pe) return R::kAbortAll;
          uint8_t c = *p;
          bool single = true;
          if (c == '\\') {
            ++p;
            if (p == pe) return R::kAbortAll;
            c = *p;
            if (tc == c) matched = true;
          } else if (c == '-' && have_prev && p + 1 < pe && p[1] != ']') {
            ++p;
            c = *p;
            if (c == '\\') {
              ++p;
              if (p == pe) return R::kAbortAll;
              c = *p;
            }
            if (tc <= c && tc >= prev) matched = true;
            single = false;
          } else if (c == '[' && p + 1 < pe && p[1] == ':') {
            const uint8_t* s = p + 2;
            const uint8_t* q = s;
            while (q < pe && *q != ']') ++q;
            if (q == pe) return R::kAbortAll;
            if (q == s || q[-1] != ':') {
              // No ":]" before the next "]": the "[" is an ordinary member.
              if (tc == '[') matched = true;
            } else {
              CharClassResult cc =
                  charClass(std::string_view(reinterpret_cast<const char*>(s), static_cast<size_t>(q - 1 - s)), tc);
              if (!cc.known) return R::kAbortAll;
              if (cc.member) matched = true;
              p = q;
              single = false;
            }
          } else if (tc == c) {
            matched = true;
          }
          have_prev = single;
          prev = c;
          ++p;
        } while (p == pe || *p != ']');
        if (matched == negated || (pat.pathname && tc == '/')) return R::kNoMatch;
        continue;
      }
      default:
        if (tc != pc) return R::kNoMatch;
        continue;
    }
  }
  return t == te ? R::kMatch : R::kNoMatch;
}

}  // namespace

WildResult dowild(std::string_view pattern, std::string_view text, bool pathname) {
  const auto* pb = reinterpret_cast<const uint8_t*>(pattern.data());
  const auto* tb = reinterpret_cast<const uint8_t*>(text.data());
  Pattern pat{pb, pb + pattern.size(), pathname, 0};
  return DoWild(pat, pb, tb, tb + text.size(), 0);
}

CharClassResult charClass(std::string_view name, unsigned char b) {
  bool upper = b >= 'A' && b <= 'Z';
  bool lower = b >= 'a' && b <= 'z';
  bool digit = b >= '0' && b <= '9';
  bool alpha = upper || lower;
  bool graph = b >= 0x21 && b <= 0x7E;
  if (name == "alnum") return {alpha || digit, true};
  if (name == "alpha") return {alpha, true};
  if (name == "blank") return {b == ' ' || b == '\t', true};
  if (name == "cntrl") return {b <= 0x1F || b == 0x7F, true};
  if (name == "digit") return {digit, true};
  if (name == "graph") return {graph, true};
  if (name == "lower") return {lower, true};
  if (name == "print") return {b >= 0x20 && b <= 0x7E, true};
  if (name == "punct") return {graph && !alpha && !digit, true};
  if (name == "space") return {b == ' ' || (b >= 0x09 && b <= 0x0D), true};
  if (name == "upper") return {upper, true};
  if (name == "xdigit") return {digit || (b >= 'a' && b <= 'f') || (b >= 'A' && b <= 'F'), true};
  return {false, false};
}

}  // namespace tovrik::treehash
