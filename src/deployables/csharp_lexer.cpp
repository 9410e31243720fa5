#include "deployables/csharp_lexer.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "base/strings.h"
#include "base/utf8.h"

namespace tovrik::deployables::internal {
namespace {

constexpr size_t kNpos = std::string_view::npos;

bool IsCSharpIdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsCSharpIdentPart(char c) { return IsCSharpIdentStart(c) || (c >= '0' && c <= '9'); }

size_t RunOf(std::string_view t, size_t p, char c) {
  size_t i = p;
  while (i < t.size() && t[i] == c) ++i;
  return i - p;
}

size_t CountLineFeeds(std::string_view t, size_t from, size_t to) {
  return static_cast<size_t>(
      std::count(t.begin() + static_cast<std::ptrdiff_t>(from), t.begin() + static_cast<std::ptrdiff_t>(to), '\n'));
}

// A character literal's body, from the byte after its opening quote: the offset after the closing quote, or
// kNpos when there is none before the end or a line break lies between the quotes.
size_t SkipQuoted(std::string_view t, size_t p) {
  for (size_t i = p; i < t.size(); ++i) {
    char c = t[i];
    if (c == '\r' || c == '\n') return kNpos;
    if (c == '\\') {
      ++i;
      if (i < t.size() && (t[i] == '\r' || t[i] == '\n')) return kNpos;
      continue;
    }
    if (c == '\'') return i + 1;
  }
  return kNpos;
}

// What scanning a literal's body or an interpolation hole found.
struct Scan {
  size_t end = 0;
  bool terminated = false;
  bool limit = false;  // interpolation holes nested too deep
};

constexpr Scan kUnterminated{};
constexpr Scan kLimit{0, false, true};

enum class LitKind : uint8_t { kNone, kString, kOpaque, kLimit };

struct Literal {
  LitKind kind = LitKind::kNone;
  size_t end = 0;  // kNone: the end of the run of "$" and "@" that began no literal
  std::string value;
};

int HexValue(std::string_view s, size_t at, size_t digits) {
  if (at + digits > s.size()) return -1;
  int v = 0;
  for (size_t k = 0; k < digits; ++k) {
    int d = base::HexDigitValue(static_cast<unsigned char>(s[at + k]));
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

// The value of a regular literal's body (between its quotes), or nothing when an escape or a line feed makes it
// undecodable. Bytes that are not valid UTF-8 become U+FFFD.
std::optional<std::string> DecodeRegular(std::string_view body) {
  std::string out;
  out.reserve(body.size());
  for (size_t i = 0; i < body.size();) {
    char c = body[i];
    if (c == '\n') return std::nullopt;
    if (c != '\\') {
      out.push_back(c);
      ++i;
      continue;
    }
    if (i + 1 >= body.size()) return std::nullopt;
    char e = body[i + 1];
    static constexpr std::string_view kLetters = "abfnrtv";
    static constexpr std::string_view kControls = "\a\b\f\n\r\t\v";
    if (size_t k = kLetters.find(e); k != kNpos) {
      out.push_back(kControls[k]);
      i += 2;
    } else if (e == '\\' || e == '"') {
      out.push_back(e);
      i += 2;
    } else if (e == 'x') {
      int v = HexValue(body, i + 2, 2);
      if (v < 0) return std::nullopt;
      out.push_back(static_cast<char>(v));
      i += 4;
    } else if (e >= '0' && e <= '7') {
      if (i + 4 > body.size()) return std::nullopt;
      int v = 0;
      for (size_t k = 1; k <= 3; ++k) {
        char d = body[i + k];
        if (d < '0' || d > '7') return std::nullopt;
        v = v * 8 + (d - '0');
      }
      if (v > 255) return std::nullopt;
      out.push_back(static_cast<char>(v));
      i += 4;
    } else if (e == 'u' || e == 'U') {
      size_t digits = e == 'u' ? 4 : 8;
      if (i + 2 + digits > body.size()) return std::nullopt;
      uint64_t v = 0;
      for (size_t k = 0; k < digits; ++k) {
        int d = base::HexDigitValue(static_cast<unsigned char>(body[i + 2 + k]));
        if (d < 0) return std::nullopt;
        v = v * 16 + static_cast<uint64_t>(d);
      }
      if (v > 0x10FFFF || !base::utf8::ValidRune(static_cast<base::utf8::Rune>(v))) return std::nullopt;
      base::utf8::AppendRune(&out, static_cast<base::utf8::Rune>(v));
      i += 2 + digits;
    } else {
      return std::nullopt;
    }
  }
  return base::utf8::ReplaceInvalid(out);
}

Literal StringDepth(std::string_view t, size_t p, int depth);

// One interpolation hole from just after its opening braces, at nesting depth h, closed by `closers` braces once
// the `extra` braces opened inside it are closed.
Scan SkipInterpolation(std::string_view t, size_t p, int h, size_t closers, size_t extra) {
  if (h > kCsInterpolationDepthLimit) return kLimit;
  size_t i = p;
  while (i < t.size()) {
    char c = t[i];
    char next = i + 1 < t.size() ? t[i + 1] : '\0';
    if (c == '/' && next == '/') {
      i = t.find('\n', i);
      if (i == kNpos) return kUnterminated;
      continue;
    }
    if (c == '/' && next == '*') {
      size_t e = t.find("*/", i + 2);
      if (e == kNpos) return kUnterminated;
      i = e + 2;
      continue;
    }
    if (c == '\'') {
      i = SkipQuoted(t, i + 1);
      if (i == kNpos) return kUnterminated;
      continue;
    }
    if (c == '"' || c == '$' || c == '@') {
      Literal lit = StringDepth(t, i, h);
      if (lit.kind == LitKind::kLimit) return kLimit;
      // A run of "$" and "@" that begins no literal is skipped byte by byte, as any other bytes.
      i = lit.kind == LitKind::kNone ? std::max(lit.end, i + 1) : lit.end;
      continue;
    }
    if (c == '{') {
      size_t r = RunOf(t, i, '{');
      extra += r;
      i += r;
      continue;
    }
    if (c == '}') {
      size_t r = RunOf(t, i, '}');
      size_t k = std::min(extra, r);
      extra -= k;
      i += k;
      size_t rest = r - k;
      if (extra == 0 && rest >= closers) return {i + closers, true, false};
      i += rest;
      continue;
    }
    ++i;
  }
  return kUnterminated;
}

// The body of a verbatim, interpolated or raw literal, from just after its `quotes` opening quotes.
Scan SkipCSharpBody(std::string_view t, size_t p, size_t quotes, size_t dollars, bool verbatim, int depth) {
  size_t i = p;
  while (i < t.size()) {
    char c = t[i];
    if (dollars > 0 && c == '{') {
      size_t r = RunOf(t, i, '{');
      Scan hole;
      if (quotes == 1) {
        if (r == 2) {
          i += 2;
          continue;
        }
        hole = SkipInterpolation(t, i + r, depth + 1, 1, 0);
      } else {
        if (r < dollars) {
          i += r;
          continue;
        }
        // The braces before the last `dollars` are content; the hole closes them before its own closers.
        hole = SkipInterpolation(t, i + r, depth + 1, dollars, r - dollars);
      }
      if (hole.limit || !hole.terminated) return hole;
      i = hole.end;
      continue;
    }
    if (dollars > 0 && quotes == 1 && c == '}' && i + 1 < t.size() && t[i + 1] == '}') {
      i += 2;
      continue;
    }
    if (c != '"') {
      i += (c == '\\' && quotes == 1 && !verbatim) ? 2 : 1;
      continue;
    }
    size_t r = RunOf(t, i, '"');
    if (verbatim && quotes == 1 && r >= 2) {
      i += 2;
      continue;
    }
    if (quotes == 1) return {i + 1, true, false};
    if (r >= quotes) return {i + quotes, true, false};
    i += r;
  }
  return kUnterminated;
}

// A string literal with its "$" and "@" prefix at p, at interpolation depth `depth`.
Literal StringDepth(std::string_view t, size_t p, int depth) {
  size_t i = p;
  size_t dollars = 0;
  bool verbatim = false;
  while (i < t.size() && (t[i] == '$' || t[i] == '@')) {
    if (t[i] == '$') {
      ++dollars;
    } else {
      verbatim = true;
    }
    ++i;
  }
  if (i >= t.size() || t[i] != '"') return {LitKind::kNone, i, {}};
  size_t quotes = RunOf(t, i, '"');
  if (quotes == 1 && dollars == 0 && !verbatim) {
    size_t j = i + 1;
    while (j < t.size() && t[j] != '"') j += t[j] == '\\' ? 2 : 1;
    if (j >= t.size()) return {LitKind::kOpaque, t.size(), {}};
    std::optional<std::string> value = DecodeRegular(t.substr(i + 1, j - i - 1));
    if (!value) return {LitKind::kOpaque, j + 1, {}};
    return {LitKind::kString, j + 1, std::move(*value)};
  }
  LitKind known = dollars == 0 ? LitKind::kString : LitKind::kOpaque;
  if (quotes == 2) return {known, i + 2, {}};
  Scan body = SkipCSharpBody(t, i + quotes, quotes, dollars, verbatim, depth);
  if (body.limit) return {LitKind::kLimit, 0, {}};
  if (!body.terminated) return {LitKind::kOpaque, t.size(), {}};
  return {known, body.end, {}};
}

// A name that looks like a conditional directive without being one (ifdef, endregion, "endif//...").
bool LookAlikeDirective(std::string_view name) {
  static constexpr std::pair<std::string_view, std::string_view> kForms[] = {{"if", "if"},
                                                                             {"end", "endif"},
                                                                             {"else", "else"},
                                                                             {"elif", "elif"}};
  for (const auto& [prefix, exact] : kForms) {
    if (base::HasPrefix(name, prefix) && name != exact) return true;
  }
  return false;
}

}  // namespace

std::string_view CsKindName(CsKind kind) {
  switch (kind) {
    case CsKind::kIdent: return "ident";
    case CsKind::kPunct: return "punct";
    case CsKind::kString: return "string";
    case CsKind::kOpaque: return "opaque";
  }
  return "";
}

base::Result<std::vector<CsToken>> LexAspireCSharp(std::string_view t) {
  std::vector<CsToken> tokens;
  // Real sources hold a token per four to eight bytes; growing from nothing would copy the list a dozen times.
  tokens.reserve(std::min(t.size() / 4 + 16, kCsTokenLimit + 1));
  size_t i = 0;
  int64_t line = 1;
  int64_t depth = 0;
  size_t no_literal_before = 0;  // a "$"/"@" run known to begin no literal ends here
  auto emit = [&](CsKind kind, std::string text, size_t begin, size_t end, bool escaped) {
    tokens.push_back({kind, std::move(text), line, depth > 0, escaped, begin, end});
    return tokens.size() <= kCsTokenLimit;
  };
  static const base::Error kTokenLimit = base::NewError("Aspire C# token limit exceeded");
  while (i < t.size()) {
    if (i == 0 || t[i - 1] == '\n') {
      size_t j = i;
      while (j < t.size() && (t[j] == ' ' || t[j] == '\t')) ++j;
      if (j < t.size() && t[j] == '#') {
        size_t e = t.find('\n', j);
        if (e == kNpos) e = t.size();
        std::string_view d = base::TrimSpaceASCII(t.substr(j, e - j)).substr(1);
        size_t w = 0;
        while (w < d.size() && base::IsSpaceASCII(d[w])) ++w;
        size_t we = w;
        while (we < d.size() && !base::IsSpaceASCII(d[we])) ++we;
        std::string_view name = d.substr(w, we - w);
        if (LookAlikeDirective(name)) return base::NewError("unsupported C# preprocessor directive");
        if (name == "if") {
          ++depth;
        } else if (name == "elif" || name == "else") {
          if (depth == 0) return base::NewError("unmatched C# conditional directive");
        } else if (name == "endif") {
          if (--depth < 0) return base::NewError("unmatched #endif");
        }
        i = e;
        continue;
      }
      i = j;
      if (i >= t.size()) break;
    }
    char c = t[i];
    char next = i + 1 < t.size() ? t[i + 1] : '\0';
    if (c == '\\') return base::NewError("unsupported C# escape outside literal");
    if (c == '\n') {
      ++line;
      ++i;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '/' && next == '/') {
      i = t.find('\n', i);
      if (i == kNpos) break;
      continue;
    }
    if (c == '/' && next == '*') {
      size_t e = t.find("*/", i + 2);
      if (e == kNpos) return base::NewError(fmt::format("unterminated C# comment at line {}", line));
      line += static_cast<int64_t>(CountLineFeeds(t, i, e + 2));
      i = e + 2;
      continue;
    }
    if (c == '\'') {
      size_t e = SkipQuoted(t, i + 1);
      if (e == kNpos) return base::NewError("malformed C# character literal");
      if (!emit(CsKind::kOpaque, {}, i, e, false)) return kTokenLimit;
      i = e;
      continue;
    }
    if (c == '"' || ((c == '$' || c == '@') && i >= no_literal_before)) {
      Literal lit = StringDepth(t, i, 0);
      if (lit.kind == LitKind::kLimit) return base::NewError("Aspire C# interpolation nesting limit exceeded");
      if (lit.kind != LitKind::kNone) {
        CsKind kind = lit.kind == LitKind::kString ? CsKind::kString : CsKind::kOpaque;
        if (!emit(kind, std::move(lit.value), i, lit.end, false)) return kTokenLimit;
        line += static_cast<int64_t>(CountLineFeeds(t, i, lit.end));
        i = lit.end;
        continue;
      }
      no_literal_before = lit.end;
    }
    if (IsCSharpIdentStart(c) || (c == '@' && IsCSharpIdentStart(next))) {
      size_t from = c == '@' ? i + 1 : i;
      size_t e = from;
      while (e < t.size() && IsCSharpIdentPart(t[e])) ++e;
      if (!emit(CsKind::kIdent, std::string(t.substr(from, e - from)), i, e, c == '@')) return kTokenLimit;
      i = e;
      continue;
    }
    if (!emit(CsKind::kPunct, std::string(1, c), i, i + 1, false)) return kTokenLimit;
    ++i;
  }
  if (depth != 0) return base::NewError("unmatched #if");
  return tokens;
}

}  // namespace tovrik::deployables::internal
