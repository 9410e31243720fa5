// The workspace member pattern matcher.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "declarations/document.h"

namespace tovrik::declarations {

const base::Error kErrUnsupportedPattern = base::NewSentinel("unsupported workspace pattern");
const base::Error kErrPatternDepth = base::NewSentinel("workspace pattern depth limit");
const base::Error kErrInvalidPattern = base::NewSentinel("invalid workspace pattern");

namespace {

constexpr size_t kMaxPatternBytes = 1024;
constexpr size_t kMaxPathBytes = 8192;
constexpr size_t kMaxPatternElements = 64;
constexpr size_t kMaxPathElements = 128;

using Rune = base::utf8::Rune;

// Both ends are inclusive. A range written backwards, such as "z-a", still compiles but holds no
// character.
struct Range {
  Rune low;
  Rune high;
};

// The rune has meaning only for kLiteral, and negated and ranges only for kClass.
struct Token {
  enum Kind : uint8_t { kLiteral, kAny, kStar, kClass };
  Kind kind;
  Rune rune = 0;
  bool negated = false;
  std::vector<Range> ranges;
  static Token Of(Kind k, Rune r = 0) {
    Token t;
    t.kind = k;
    t.rune = r;
    return t;
  }
};

// Matching works on decoded characters, so "?" or a class takes one whole character even when it
// spans several bytes. The byte count serves as the capacity to reserve.
std::vector<Rune> runes(std::string_view s) {
  std::vector<Rune> out;
  out.reserve(s.size());
  while (!s.empty()) {
    const base::utf8::Decoded d = base::utf8::DecodeRune(s);
    out.push_back(d.rune);
    s.remove_prefix(static_cast<size_t>(d.width));
  }
  return out;
}

// One element's glob as tokens; false when it is malformed (an unclosed or empty class, or "-" or "]" where a
// class character is expected).
bool compileElement(std::string_view element, std::vector<Token>& out) {
  const std::vector<Rune> rs = runes(element);
  size_t i = 0;
  while (i < rs.size()) {
    const Rune r = rs[i];
    if (r == '*') {
      // A run of stars matches the same texts as one star, so a single token is kept.
      if (out.empty() || out.back().kind != Token::kStar) out.push_back(Token::Of(Token::kStar));
      ++i;
    } else if (r == '?') {
      out.push_back(Token::Of(Token::kAny));
      ++i;
    } else if (r == '[') {
      Token t = Token::Of(Token::kClass);
      ++i;
      // Only a "^" directly after the bracket negates; further on it is an ordinary class
      // character.
      if (i < rs.size() && rs[i] == '^') {
        t.negated = true;
        ++i;
      }
      bool closed = false;
      while (i < rs.size()) {
        if (rs[i] == ']') {
          closed = true;
          ++i;
          break;
        }
        // A "-" is accepted only between two range ends, so "[-a]", "[a-]" and "[a-c-e]" are all
        // malformed.
        if (rs[i] == '-') return false;
        // A single character becomes a range of itself: "[a-cx]" gives the ranges a to c and x to
        // x.
        const Rune low = rs[i++];
        Rune high = low;
        if (i < rs.size() && rs[i] == '-') {
          ++i;
          if (i >= rs.size() || rs[i] == ']' || rs[i] == '-') return false;
          high = rs[i++];
        }
        t.ranges.push_back({low, high});
      }
      if (!closed || t.ranges.empty()) return false;
      out.push_back(std::move(t));
    } else {
      out.push_back(Token::Of(Token::kLiteral, r));
      ++i;
    }
  }
  return true;
}

bool tokenMatches(const Token& t, Rune r) {
  switch (t.kind) {
    case Token::kLiteral: return t.rune == r;
    case Token::kAny: return true;
    case Token::kClass: {
      bool in = false;
      for (const Range& range : t.ranges) in = in || (range.low <= r && r <= range.high);
      return in != t.negated;
    }
    // elementMatches handles stars before it calls this function, so a star counts as no match
    // here.
    case Token::kStar: break;
  }
  return false;
}

// Glob match of one element without backtracking beyond the last star: every non-star token takes exactly one
// character, so resuming after the most recent star is enough.
bool elementMatches(const std::vector<Token>& tokens, const std::vector<Rune>& text) {
  size_t t = 0, s = 0;
  size_t star = SIZE_MAX, resume = 0;
  while (s < text.size()) {
    if (t < tokens.size() && tokens[t].kind == Token::kStar) {
      star = t++;
      resume = s;
    } else if (t < tokens.size() && tokenMatches(tokens[t], text[s])) {
      ++t;
      ++s;
    } else if (star != SIZE_MAX) {
      // The star takes one more character and matching restarts behind it. With "a*bc" on "abbc",
      // the star first takes nothing, "c" fails against the second "b", and the retry from index 2
      // matches "bc".
      t = star + 1;
      s = ++resume;
    } else {
      return false;
    }
  }
  while (t < tokens.size() && tokens[t].kind == Token::kStar) ++t;
  // Trailing stars were skipped because they can match nothing; a token left over means the text
  // ended too early.
  return t == tokens.size();
}

// The result has one element more than there are slashes, so empty elements survive: "a//b" gives
// "a", "" and "b", and an empty string gives one empty element. checkPattern relies on this to
// refuse them.
std::vector<std::string_view> splitSlash(std::string_view s) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (;;) {
    const size_t slash = s.find('/', start);
    if (slash == std::string_view::npos) {
      out.push_back(s.substr(start));
      return out;
    }
    out.push_back(s.substr(start, slash - start));
    start = slash + 1;
  }
}

// The checks of MatchPattern, in its order: the error it returns for `pattern` and `path`, or none (and then the
// pattern's elements, "**" uncompiled, in `elements` and `compiled`).
base::Error checkPattern(std::string_view pattern, std::string_view path, std::vector<std::string_view>& elements,
                         std::vector<std::vector<Token>>& compiled) {
  if (pattern.size() > kMaxPatternBytes || path.size() > kMaxPathBytes) return kErrUnsupportedPattern;
  // The explicit length of 5 brings the NUL byte into the set; without it the view would end
  // before that byte.
  if (pattern.find_first_of(std::string_view("{}!\\\0", 5)) != std::string_view::npos) return kErrUnsupportedPattern;
  for (std::string_view extended : {"@(", "+(", "?(", "*("}) {
    if (pattern.find(extended) != std::string_view::npos) return kErrUnsupportedPattern;
  }
  if (!pattern.empty() && pattern[0] == '/') return kErrUnsupportedPattern;
  // One leading "./" and one trailing slash are dropped, so "./packages/" reads as "packages". Any
  // further "." or empty element is refused in the loop below.
  if (pattern.substr(0, 2) == "./") pattern.remove_prefix(2);
  if (!pattern.empty() && pattern.back() == '/') pattern.remove_suffix(1);

  // Counting the separators first keeps an over-deep pattern or path from being split at all.
  if (static_cast<size_t>(std::count(pattern.begin(), pattern.end(), '/')) + 1 > kMaxPatternElements ||
      static_cast<size_t>(std::count(path.begin(), path.end(), '/')) + 1 > kMaxPathElements) {
    return kErrPatternDepth;
  }
  // The elements are views into the caller's pattern, which must outlive them.
  elements = splitSlash(pattern);
  // The compiled entries share the indexes of the elements. A "**" leaves its entry empty, so
  // MatchPattern has to test the element's text before using the tokens.
  compiled.assign(elements.size(), {});
  for (size_t i = 0; i < elements.size(); ++i) {
    const std::string_view e = elements[i];
    if (e.empty() || e == "." || e == "..") return kErrUnsupportedPattern;
    if (e == "**") continue;
    if (e.find("**") != std::string_view::npos) return kErrUnsupportedPattern;
    if (!compileElement(e, compiled[i])) return kErrInvalidPattern;
  }
  return base::Error();
}

}  // namespace

// Runs the same checks as MatchPattern without matching, so both report the same error for the
// same input.
base::Error PatternError(std::string_view pattern, std::string_view path) {
  std::vector<std::string_view> elements;
  std::vector<std::vector<Token>> compiled;
  return checkPattern(pattern, path, elements, compiled);
}

base::Result<bool> MatchPattern(std::string_view pattern, std::string_view path) {
  std::vector<std::string_view> elements;
  std::vector<std::vector<Token>> compiled;
  if (base::Error err = checkPattern(pattern, path, elements, compiled)) return err;

  const std::vector<std::string_view> parts = splitSlash(path);
  std::vector<std::vector<Rune>> decoded;
  decoded.reserve(parts.size());
  for (std::string_view p : parts) decoded.push_back(runes(p));
  const size_t n = parts.size();
  // Holds in m[k] whether the pattern elements handled so far match exactly the first k path
  // parts. The depth check in checkPattern keeps n within the array.
  std::array<bool, kMaxPathElements + 1> m{};
  std::array<bool, kMaxPathElements + 1> next{};
  // No elements match no parts; without this start value nothing could ever match.
  m[0] = true;
  for (size_t i = 0; i < elements.size(); ++i) {
    if (elements[i] == "**") {
      next[0] = m[0];
      // A "**" takes zero parts through m[k], or one part more through next[k - 1], which is why k
      // must rise.
      for (size_t k = 1; k <= n; ++k) next[k] = m[k] || next[k - 1];
    } else {
      next[0] = false;
      for (size_t k = 1; k <= n; ++k) next[k] = m[k - 1] && elementMatches(compiled[i], decoded[k - 1]);
    }
    m = next;
  }
  return m[n];
}

}  // namespace tovrik::declarations
