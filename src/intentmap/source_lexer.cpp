#include "intentmap/source_lexer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace tovrik::intentmap {
namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

constexpr bool IsLatin1Letter(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == 0xAA || c == 0xB5 || c == 0xBA ||
         (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || c >= 0xF8;
}

// The bytes that start an identifier (bit 1) and those that go on with one (bit 2), looked up once per byte of the
// long runs of names the lexer goes through.
constexpr std::array<uint8_t, 256> kIdentBytes = [] {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    const auto b = static_cast<unsigned char>(c);
    const bool start = b == '_' || b == '$' || IsLatin1Letter(b);
    t[c] = static_cast<uint8_t>((start ? 1 : 0) | (start || (b >= '0' && b <= '9') ? 2 : 0));
  }
  return t;
}();

bool IsIdentPart(unsigned char c) { return kIdentBytes[c] & 2; }
bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// What the lexer's main loop does with a byte: one look-up picks the branch instead of a chain of comparisons.
// Bytes whose meaning depends on the language (a VB "REM" or quote comment, a C# '@' or '$' prefix) are sorted
// into the branch that checks the language.
enum ByteClass : uint8_t {
  kPunct,  // one-byte punctuation
  kSpace,  // ' ', '\t', '\f', '\r'
  kLineFeed,
  kIdent,  // starts an identifier
  kSlash,
  kQuote,  // '"', '\'', '`'
  kAt,
  kOpenParen,
  kCloseParen,
  kOpenBrace,
  kCloseBrace,
};

constexpr std::array<uint8_t, 256> kByteClass = [] {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    if (kIdentBytes[c] & 1) t[c] = kIdent;
  }
  t[' '] = t['\t'] = t['\f'] = t['\r'] = kSpace;
  t['\n'] = kLineFeed;
  t['/'] = kSlash;
  t['"'] = t['\''] = t['`'] = kQuote;
  t['@'] = kAt;
  t['('] = kOpenParen;
  t[')'] = kCloseParen;
  t['{'] = kOpenBrace;
  t['}'] = kCloseBrace;
  return t;
}();

// The bytes a one-byte-quoted string stops at: everything else is content.
constexpr std::array<bool, 256> kQuotedStops = [] {
  std::array<bool, 256> t{};
  t['\n'] = t['\\'] = t['"'] = t['\''] = true;
  return t;
}();

// The line feeds in [p, end), eight bytes at a time: a byte of `w` is zero exactly where the source has '\n', and
// the carry-free test below sets the high bit of exactly those bytes.
int32_t CountLineFeeds(const char* p, const char* end) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  int32_t count = 0;
  for (; end - p >= 8; p += 8) {
    uint64_t w = 0;
    std::memcpy(&w, p, 8);
    w ^= 0x0A0A0A0A0A0A0A0AULL;
    const uint64_t zero = ~(((w & kLow7) + kLow7) | w) & ~kLow7;
    count += static_cast<int32_t>(((zero >> 7) * 0x0101010101010101ULL) >> 56);
  }
  for (; p < end; ++p) count += *p == '\n';
  return count;
}

bool OneOf(std::string_view text, std::initializer_list<std::string_view> words) {
  for (std::string_view w : words) {
    if (text == w) return true;
  }
  return false;
}

// Scans the body of a regular-expression literal from the byte after its opening '/'. On success returns the
// position after its flags; otherwise kNone, with `stop` at the '\n' that came first (or the source's end).
std::size_t ScanRegexBody(std::string_view src, std::size_t i, std::size_t& stop) {
  const std::size_t n = src.size();
  bool in_class = false;
  while (i < n) {
    const char c = src[i];
    if (c == '\\') {
      i += 2;
      continue;
    }
    if (c == '\n') {
      stop = i;
      return kNone;
    }
    if (c == '[') {
      in_class = true;
    } else if (c == ']') {
      in_class = false;
    } else if (c == '/' && !in_class) {
      ++i;
      while (i < n && IsAsciiLetter(static_cast<unsigned char>(src[i]))) ++i;
      return i;
    }
    ++i;
  }
  stop = n;
  return kNone;
}

// The closing delimiter of a string quoted by one byte whose content starts at `i`, or kNone when the source ends
// first or, unless the string `spans` lines, a line feed comes first. With `doubled` a doubled delimiter stands for
// one and backslashes are ordinary; otherwise a delimiter after an odd run of backslashes is escaped.
std::size_t QuotedEnd(std::string_view src, std::size_t i, char quote, bool doubled, bool spans) {
  const std::size_t n = src.size();
  while (i < n) {
    const char c = src[i];
    if (!kQuotedStops[static_cast<unsigned char>(c)]) {
      ++i;
      continue;
    }
    if (c == '\n' && !spans) return kNone;
    if (c == '\\' && !doubled) {
      if (i + 1 < n && src[i + 1] == '\n' && !spans) return kNone;
      i += 2;
    } else if (c == quote && doubled && i + 1 < n && src[i + 1] == quote) {
      i += 2;
    } else if (c == quote) {
      return i;
    } else {
      ++i;
    }
  }
  return kNone;
}

// The template decision: whether a '/' at `slash` inside a substitution that starts at `start` may begin a
// regular-expression literal, judged from the bytes before it.
bool TemplateRegexMayStart(std::string_view src, std::size_t start, std::size_t slash) {
  std::size_t j = slash;
  while (j > start && (src[j - 1] == ' ' || src[j - 1] == '\t' || src[j - 1] == '\r' || src[j - 1] == '\n')) --j;
  if (j == start) return true;
  const char c = src[j - 1];
  if (std::string_view("!%&(*+,-:;<=>?[^{|~").find(c) != std::string_view::npos) return true;
  std::size_t b = j;
  while (b > start && IsAsciiLetter(static_cast<unsigned char>(src[b - 1]))) --b;
  if (b == j) return false;
  return OneOf(src.substr(b, j - b),
               {"in", "of", "case", "void", "await", "throw", "yield", "delete", "return", "typeof", "instanceof"});
}

// The position of the backtick that closes the template opened by the backtick at `open`, at nesting depth `d`,
// or kNone when the template is unterminated.
std::size_t FindTemplateEnd(std::string_view src, std::size_t open, int d) {
  if (d > kMaxTemplateNesting) return kNone;
  const std::size_t n = src.size();
  std::size_t i = open + 1;
  while (true) {
    // Literal text.
    std::size_t start = kNone;
    while (i < n) {
      const char c = src[i];
      if (c == '\\') {
        i += 2;
      } else if (c == '`') {
        return i;
      } else if (c == '$' && i + 1 < n && src[i + 1] == '{') {
        i += 2;
        start = i;
        break;
      } else {
        ++i;
      }
    }
    if (start == kNone) return kNone;
    // One substitution.
    int braces = 0;
    bool closed = false;
    while (i < n && !closed) {
      const char c = src[i];
      if (c == '\\') {
        i += 2;
      } else if (c == '"' || c == '\'') {
        ++i;
        while (i < n && src[i] != c) i += src[i] == '\\' ? 2 : 1;
        if (i >= n) return kNone;
        ++i;
      } else if (c == '/' && i + 1 < n && src[i + 1] == '/') {
        while (i < n && src[i] != '\n') ++i;
      } else if (c == '/' && i + 1 < n && src[i + 1] == '*') {
        const std::size_t e = src.find("*/", i + 2);
        i = e == std::string_view::npos ? n : e + 2;
      } else if (c == '/' && TemplateRegexMayStart(src, start, i)) {
        std::size_t stop = 0;
        const std::size_t e = ScanRegexBody(src, i + 1, stop);
        if (e == kNone) return kNone;
        i = e;
      } else if (c == '`') {
        const std::size_t e = FindTemplateEnd(src, i, d + 1);
        if (e == kNone) return kNone;
        i = e + 1;
      } else if (c == '{') {
        ++braces;
        ++i;
      } else if (c == '}') {
        ++i;
        if (braces == 0) {
          closed = true;
        } else {
          --braces;
        }
      } else {
        ++i;
      }
    }
    if (!closed) return kNone;
  }
}

// The backward searches of the regular-expression decision. `Recorded` reads the matches the lexer recorded as it
// went (constant time); `Direct` counts token by token as the rule is stated.
struct Recorded {
  static int32_t Open(const std::vector<SourceToken>& t, std::size_t close) { return t[close].match; }
};

struct Direct {
  static int32_t Open(const std::vector<SourceToken>& t, std::size_t close) {
    const std::string_view closer = t[close].text;
    const std::string_view opener = closer == ")" ? "(" : "{";
    int count = 0;
    for (std::size_t j = close + 1; j-- > 0;) {
      if (t[j].text == closer) {
        ++count;
      } else if (t[j].text == opener) {
        if (--count == 0) return static_cast<int32_t>(j);
      }
    }
    return -1;
  }
};

// The declaration boundary at token `at`.
bool DeclarationBoundary(const std::vector<SourceToken>& t, std::size_t at) {
  while (true) {
    if (at == 0) return true;
    const SourceToken& before = t[at - 1];
    if (OneOf(before.text, {";", "{", "}", "export", "default"})) return true;
    if (!OneOf(before.text, {"async", "declare", "abstract"})) return false;
    --at;
  }
}

bool ControlKeywordBefore(const std::vector<SourceToken>& t, int32_t open) {
  if (open <= 0) return false;
  const SourceToken& k = t[open - 1];
  return k.kind == 'i' && OneOf(k.text, {"if", "for", "with", "catch", "while", "switch"});
}

// The function rule over tokens [0, end): the last of them is ')' with a matching '(' and "function" opens the
// declaration within the look-back window.
template <typename Search>
bool AfterFunctionDeclaration(const std::vector<SourceToken>& t, std::size_t end) {
  if (end == 0 || t[end - 1].text != ")") return false;
  const int32_t open = Search::Open(t, end - 1);
  if (open < 0) return false;
  int examined = 0;
  for (int32_t j = open - 1; j >= 0 && examined < kRegexLookBackTokens; --j, ++examined) {
    const std::string_view x = t[j].text;
    if (x == ";" || x == "{" || x == "}") return false;
    if (x == "function") return DeclarationBoundary(t, j);
  }
  return false;
}

// The class rule over tokens [0, end).
bool AfterClassDeclaration(const std::vector<SourceToken>& t, std::size_t end) {
  int parens = 0, brackets = 0, braces = 0;
  const std::size_t stop = end > static_cast<std::size_t>(kRegexLookBackTokens) ? end - kRegexLookBackTokens : 0;
  for (std::size_t j = end; j-- > stop;) {
    const std::string_view x = t[j].text;
    if (x == ")") {
      ++parens;
    } else if (x == "]") {
      ++brackets;
    } else if (x == "}") {
      ++braces;
    } else if (x == "(") {
      if (parens > 0) --parens;
    } else if (x == "[") {
      if (brackets > 0) --brackets;
    } else if (x == "{") {
      if (braces == 0) return false;
      --braces;
    } else if (parens == 0 && brackets == 0 && braces == 0) {
      if (x == ";") return false;
      if (x == "class") return DeclarationBoundary(t, j);
    }
  }
  return false;
}

// The block rule, when the last token reads '}'.
template <typename Search>
bool AfterControlBlock(const std::vector<SourceToken>& t) {
  const int32_t open = Search::Open(t, t.size() - 1);
  if (open <= 0) return false;
  const SourceToken& p = t[open - 1];
  if (p.text == ")") {
    const int32_t paren = Search::Open(t, open - 1);
    if (paren >= 0 && ControlKeywordBefore(t, paren)) return true;
    return AfterFunctionDeclaration<Search>(t, open);
  }
  if (OneOf(p.text, {"do", "try", "else", "finally"})) return true;
  return AfterClassDeclaration(t, open);
}

template <typename Search>
bool RegexMayStart(const std::vector<SourceToken>& t) {
  const std::size_t n = t.size();
  if (n == 0) return true;
  const SourceToken& last = t[n - 1];
  if (last.text == ")") {
    const int32_t open = Search::Open(t, n - 1);
    return open >= 0 && ControlKeywordBefore(t, open);
  }
  if (last.text == "}") return AfterControlBlock<Search>(t);
  if (last.kind == 'i') {
    return OneOf(last.text, {"return", "throw", "case", "delete", "void", "typeof", "instanceof", "in", "of", "yield",
                             "await", "else", "do"});
  }
  const std::string_view before = n >= 2 ? t[n - 2].text : std::string_view();
  if (last.kind == 's' || last.text == "]" || (last.text == "+" && before == "+") ||
      (last.text == "-" && before == "-")) {
    return false;
  }
  if (last.text == ">" && before == "=") return true;
  return last.text.size() == 1 && std::string_view("!%&(*+,-:;=?[{|").find(last.text[0]) != std::string_view::npos;
}

class Lexer {
 public:
  Lexer(std::string_view src, SourceLanguage lang, std::vector<SourceToken>& tokens, bool direct)
      : src_(src), lang_(lang), out_(tokens), direct_(direct), room_(Room()) {}

  bool Run() {
    Scan();
    Unchain(open_parens_);
    Unchain(open_braces_);
    return truncated_;
  }

 private:
  void Scan();
  // The tokens the storage has room for now, never past the bound.
  std::size_t Room() const { return std::min(out_.capacity(), kMaxSourceTokens); }
  // Appends a token without any bracket bookkeeping; false when the bound stops lexing. Inlined into every
  // branch of the main loop: the call would cost more than the append.
  __attribute__((always_inline)) bool Push(std::size_t begin, std::size_t len, char kind, int32_t line) {
    if (out_.size() == room_ && !Grow()) return false;
    out_.push_back(SourceToken{std::string_view(src_.data() + begin, len), line, depth_, kind, -1});
    return true;
  }
  // Makes room for one more token: the storage doubles, never beyond the bound; false at the bound.
  bool Grow();
  // The unmatched '(' (or '{') tokens form a stack linked through their `match` fields, its top in `top`: the
  // last token pushed opens, or the token before it closes, the innermost of them.
  void Open(int32_t& top) {
    out_.back().match = top;
    top = static_cast<int32_t>(out_.size()) - 1;
  }
  void Close(int32_t& top) {
    if (top < 0) return;
    SourceToken& open = out_[static_cast<std::size_t>(top)];
    out_.back().match = top;
    top = open.match;
    open.match = -1;
  }
  // Gives the still unmatched openers their -1 back.
  void Unchain(int32_t top) {
    while (top >= 0) {
      SourceToken& open = out_[static_cast<std::size_t>(top)];
      top = open.match;
      open.match = -1;
    }
  }
  bool RegexAllowed() const { return direct_ ? RegexMayStart<Direct>(out_) : RegexMayStart<Recorded>(out_); }
  void CountLines(std::size_t from, std::size_t to) { line_ += CountLineFeeds(src_.data() + from, src_.data() + to); }
  void SkipLineComment() {
    const std::size_t e = src_.find('\n', pos_);
    pos_ = e == std::string_view::npos ? src_.size() : e;
  }
  // Lexes the string whose first delimiter is at `q` (after a C# prefix that holds an at sign when `verbatim`).
  // Returns false when lexing ends there.
  bool String(std::size_t q, bool verbatim);
  // At a C# '@' or '$': when a run of them leads to a '"', lexes that string, sets `go_on` to whether lexing goes
  // on, and returns true; otherwise returns false.
  bool PrefixedString(bool& go_on);

  std::string_view src_;
  SourceLanguage lang_;
  std::vector<SourceToken>& out_;
  bool direct_;
  std::size_t room_;
  std::size_t pos_ = 0;
  int32_t line_ = 1;
  int32_t depth_ = 0;
  bool statement_start_ = true;
  bool truncated_ = false;
  int32_t open_parens_ = -1, open_braces_ = -1;  // unmatched '(' and '{' tokens by text
};

bool Lexer::Grow() {
  if (out_.size() == kMaxSourceTokens) {
    truncated_ = true;
    return false;
  }
  out_.reserve(std::min(std::max<std::size_t>(out_.capacity() * 2, 1), kMaxSourceTokens));
  room_ = Room();
  return true;
}

bool Lexer::String(std::size_t q, bool verbatim) {
  const std::size_t n = src_.size();
  const char quote = src_[q];
  const int32_t open_line = line_;
  const bool jvm = lang_ == SourceLanguage::kJava || lang_ == SourceLanguage::kKotlin;
  std::size_t run = 0;
  if (quote == '"' && (jvm || lang_ == SourceLanguage::kCSharp)) {
    while (q + run < n && src_[q + run] == '"') ++run;
  }
  std::size_t content = 0, content_end = 0, resume = 0;
  if (run >= 3) {
    // Text block (three quotes) or C# raw string (the whole opening run).
    const std::size_t delim = jvm ? 3 : run;
    content = q + delim;
    std::size_t i = content;
    while (true) {
      i = src_.find('"', i);
      if (i == std::string_view::npos) {
        pos_ = n;
        return false;
      }
      std::size_t r = 0;
      while (i + r < n && src_[i + r] == '"') ++r;
      if (r >= delim) {
        content_end = i;
        resume = i + r;
        break;
      }
      i += r;
    }
  } else if (quote == '`') {
    const std::size_t e = FindTemplateEnd(src_, q, 0);
    if (e == kNone) {
      pos_ = n;
      return false;
    }
    content = q + 1;
    content_end = e;
    resume = e + 1;
  } else {
    // C# verbatim and Visual Basic strings: a doubled quote stands for one, backslashes are ordinary, and only
    // the verbatim ones span lines. The others end at an unescaped delimiter on their own line.
    const bool doubled = quote == '"' && (verbatim || lang_ == SourceLanguage::kVisualBasic);
    content = q + 1;
    content_end = QuotedEnd(src_, content, quote, doubled, verbatim);
    if (content_end == kNone) {
      pos_ = n;
      return false;
    }
    resume = content_end + 1;
  }
  CountLines(q, resume);
  pos_ = resume;
  statement_start_ = false;
  const std::size_t len = content_end - content;
  if (!Push(content, len, 's', open_line)) return false;
  // A one-byte string matches brackets like the punctuation of its text; only punctuation braces count in depth.
  if (len == 1) {
    const char c = src_[content];
    if (c == '(') {
      Open(open_parens_);
    } else if (c == '{') {
      Open(open_braces_);
    } else if (c == ')') {
      Close(open_parens_);
    } else if (c == '}') {
      Close(open_braces_);
    }
  }
  return true;
}

bool Lexer::PrefixedString(bool& go_on) {
  const std::size_t n = src_.size();
  std::size_t r = pos_;
  bool at = false;
  while (r < n && (src_[r] == '@' || src_[r] == '$')) at |= src_[r++] == '@';
  if (r >= n || src_[r] != '"') return false;
  go_on = String(r, at);
  return true;
}

void Lexer::Scan() {
  const std::size_t n = src_.size();
  const char* const s = src_.data();
  const bool vb = lang_ == SourceLanguage::kVisualBasic;
  const bool js = lang_ == SourceLanguage::kJavaScript;
  const bool cs = lang_ == SourceLanguage::kCSharp;
  while (pos_ < n) {
    const auto c = static_cast<unsigned char>(s[pos_]);
    switch (kByteClass[c]) {
      case kSpace: {
        std::size_t e = pos_ + 1;
        while (e < n && kByteClass[static_cast<unsigned char>(s[e])] == kSpace) ++e;
        pos_ = e;
        continue;
      }
      case kLineFeed:
        ++pos_;
        ++line_;
        statement_start_ = true;
        continue;
      case kIdent: {
        if (vb && statement_start_ && (c == 'r' || c == 'R') && pos_ + 3 <= n &&
            (s[pos_ + 1] == 'e' || s[pos_ + 1] == 'E') && (s[pos_ + 2] == 'm' || s[pos_ + 2] == 'M') &&
            (pos_ + 3 == n || s[pos_ + 3] == ' ' || s[pos_ + 3] == '\t')) {
          SkipLineComment();
          continue;
        }
        bool go_on = true;
        if (cs && c == '$' && PrefixedString(go_on)) {
          if (!go_on) return;
          continue;
        }
        std::size_t e = pos_ + 1;
        while (e < n && IsIdentPart(static_cast<unsigned char>(s[e]))) ++e;
        statement_start_ = false;
        if (!Push(pos_, e - pos_, 'i', line_)) return;
        pos_ = e;
        continue;
      }
      case kSlash:
        if (pos_ + 1 < n && s[pos_ + 1] == '/') {
          SkipLineComment();
          continue;
        }
        if (pos_ + 1 < n && s[pos_ + 1] == '*') {
          std::size_t i = pos_ + 2;
          if (lang_ == SourceLanguage::kKotlin) {
            int nesting = 1;
            while (i < n && nesting > 0) {
              if (s[i] == '/' && i + 1 < n && s[i + 1] == '*') {
                ++nesting;
                i += 2;
              } else if (s[i] == '*' && i + 1 < n && s[i + 1] == '/') {
                --nesting;
                i += 2;
              } else {
                ++i;
              }
            }
          } else {
            const std::size_t e = src_.find("*/", i);
            i = e == std::string_view::npos ? n : e + 2;
          }
          i = std::min(i, n);
          CountLines(pos_, i);
          pos_ = i;
          continue;
        }
        if (js && RegexAllowed()) {
          std::size_t stop = 0;
          const std::size_t e = ScanRegexBody(src_, pos_ + 1, stop);
          const std::size_t to = e == kNone ? stop : e;
          CountLines(pos_, std::min(to, n));
          pos_ = to;
          continue;
        }
        break;
      case kQuote:
        if (vb && c == '\'') {
          SkipLineComment();
          continue;
        }
        if (!String(pos_, false)) return;
        continue;
      case kAt: {
        bool go_on = true;
        if (cs && PrefixedString(go_on)) {
          if (!go_on) return;
          continue;
        }
        break;
      }
      case kOpenParen:
      case kCloseParen:
      case kOpenBrace:
      case kCloseBrace: {
        // Brackets are matched by their text; the depth counts punctuation braces only, and a '}' carries the
        // depth after its own closing.
        if (vb) statement_start_ = false;
        const uint8_t bracket = kByteClass[c];
        if (bracket == kCloseBrace && depth_ > 0) --depth_;
        if (!Push(pos_, 1, 'p', line_)) return;
        if (bracket == kOpenParen) {
          Open(open_parens_);
        } else if (bracket == kCloseParen) {
          Close(open_parens_);
        } else if (bracket == kOpenBrace) {
          Open(open_braces_);
          ++depth_;
        } else {
          Close(open_braces_);
        }
        ++pos_;
        continue;
      }
      default: break;
    }
    if (vb) statement_start_ = c == ':';
    if (!Push(pos_, 1, 'p', line_)) return;
    ++pos_;
  }
}

std::mutex& PoolMutex() {
  static std::mutex mu;
  return mu;
}

// Free buffers; more than this many idle buffers (far more than scan workers) are not kept.
constexpr std::size_t kMaxPooledBuffers = 256;

std::vector<std::unique_ptr<TokenBuffer::Storage>>& Pool() {
  static auto* pool = new std::vector<std::unique_ptr<TokenBuffer::Storage>>();
  return *pool;
}

bool Lex(std::string_view source, SourceLanguage language, std::vector<SourceToken>& tokens, bool direct) {
  tokens.clear();
  if (tokens.capacity() == 0) tokens.reserve(std::min(source.size() / 4 + 1, kMaxSourceTokens));
  Lexer lexer(source, language, tokens, direct);
  return lexer.Run();
}

}  // namespace

bool LexSourceInto(std::string_view source, SourceLanguage language, std::vector<SourceToken>& tokens) {
  return Lex(source, language, tokens, false);
}

void TokenBuffer::Release::operator()(Storage* s) const {
  std::unique_ptr<Storage> owned(s);
  owned->tokens.clear();
  if (owned->tokens.capacity() > kMaxSourceTokens) std::vector<SourceToken>().swap(owned->tokens);
  std::lock_guard<std::mutex> lock(PoolMutex());
  if (Pool().size() < kMaxPooledBuffers) Pool().push_back(std::move(owned));
}

TokenBuffer::Handle TokenBuffer::Take() {
  {
    std::lock_guard<std::mutex> lock(PoolMutex());
    if (!Pool().empty()) {
      Handle h(Pool().back().release());
      Pool().pop_back();
      return h;
    }
  }
  return Handle(new Storage());
}

namespace internal {

bool JsRegexMayStart(const std::vector<SourceToken>& tokens, bool direct) {
  return direct ? RegexMayStart<Direct>(tokens) : RegexMayStart<Recorded>(tokens);
}

bool LexSourceIntoDirect(std::string_view source, SourceLanguage language, std::vector<SourceToken>& tokens) {
  return Lex(source, language, tokens, true);
}

std::size_t PooledBufferCount() {
  std::lock_guard<std::mutex> lock(PoolMutex());
  return Pool().size();
}

}  // namespace internal

}  // namespace tovrik::intentmap
