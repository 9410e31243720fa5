#include "vexalang/regex/regex.h"

#include <re2/re2.h>

#include <cstdio>
#include <cstdlib>
#include <deque>

namespace tovrik::vexalang::regex {

namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 when the byte there does not begin one.
size_t Utf8SequenceLength(std::string_view s, size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return 1;
  size_t n;
  char32_t min;
  char32_t cp;
  if ((b0 & 0xE0) == 0xC0) {
    n = 2, min = 0x80, cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 3, min = 0x800, cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 4, min = 0x10000, cp = b0 & 0x07;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

// The offset of the first byte that does not begin a valid UTF-8 sequence, or npos.
size_t FirstInvalidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const size_t n = Utf8SequenceLength(s, i);
    if (n == 0) return i;
    i += n;
  }
  return std::string_view::npos;
}

// The content with every byte that does not begin a valid UTF-8 sequence replaced by U+FFFD, so that
// the engine sees one character per bad byte (as a class like [^"] or "." expects).
std::string ReplaceInvalidUtf8(std::string_view s, size_t from) {
  std::string out;
  out.reserve(s.size() + 16);
  out.append(s.substr(0, from));
  for (size_t i = from; i < s.size();) {
    const size_t n = Utf8SequenceLength(s, i);
    if (n == 0) {
      out.append("\xEF\xBF\xBD");
      ++i;
    } else {
      out.append(s.substr(i, n));
      i += n;
    }
  }
  return out;
}

[[noreturn]] void Panic(const std::string& message) {
  std::fputs("panic: ", stderr);
  std::fputs(message.c_str(), stderr);
  std::fputs("\n", stderr);
  std::fflush(stderr);
  std::_Exit(2);
}

// Patterns made by the compile operations live until the process ends; the deque keeps their addresses.
std::deque<Pattern>& Arena() {
  static auto* arena = new std::deque<Pattern>();
  return *arena;
}
std::mutex& ArenaMutex() {
  static auto* mu = new std::mutex();
  return *mu;
}

// Copies `text` unless it is constant data (`constant`).
const Pattern* Make(std::string_view text, bool multiline, bool constant, bool eager) {
  Pattern* p;
  {
    std::lock_guard<std::mutex> lock(ArenaMutex());
    if (constant) {
      p = &Arena().emplace_back(std::string(), text, multiline);
    } else {
      p = &Arena().emplace_back(std::string(text), std::string_view(), multiline);
    }
  }
  if (eager) p->Compile();
  return p;
}

const Pattern* filter_list_header = nullptr;

constexpr std::string_view kFilterListHeader =
    R"(\A\[(?:[Aa]d[Bb]lock(?:[ \t][Pp]lus)?|u[Bb]lock(?:[ \t][Oo]rigin)?|[Aa]d[Gg]uard)(?:[ \t]\d+(?:\.\d+)*)?)"
    R"((?:[ \t]?;[ \t]?(?:[Aa]d[Bb]lock(?:[ \t][Pp]lus)?|u[Bb]lock(?:[ \t][Oo]rigin)?|[Aa]d[Gg]uard))"
    R"((?:[ \t]\d+(?:\.\d+)*)?)*\])";

}  // namespace

struct Pattern::Compiled {
  explicit Compiled(const std::string& text) : re(text, Options()) {}
  static RE2::Options Options() {
    RE2::Options o;
    o.set_log_errors(false);
    o.set_encoding(RE2::Options::EncodingUTF8);
    o.set_case_sensitive(true);
    return o;
  }
  RE2 re;
};

Pattern::Pattern(std::string owned, std::string_view body, bool multiline)
    : owned_(std::move(owned)), body_(owned_.empty() ? body : std::string_view(owned_)), multiline_(multiline) {}

std::string Pattern::text() const {
  std::string t;
  t.reserve(body_.size() + 4);
  if (multiline_) t = "(?m)";
  t.append(body_);
  return t;
}

Pattern::~Pattern() = default;

void Pattern::Compile() const {
  std::call_once(once_, [this] {
    const std::string t = text();
    auto c = std::make_unique<Compiled>(t);
    if (!c->re.ok()) Panic(internal::CompileErrorMessage(t, c->re.error()));
    compiled_ = std::move(c);
  });
}

bool Pattern::Match(std::string_view content) const {
  Compile();
  const size_t bad = FirstInvalidUtf8(content);
  if (bad == std::string_view::npos) return RE2::PartialMatch(content, compiled_->re);
  const std::string clean = ReplaceInvalidUtf8(content, bad);
  return RE2::PartialMatch(clean, compiled_->re);
}

const Pattern* MustCompile(std::string_view text) { return Make(text, false, false, true); }

const Pattern* MustCompileMultiline(std::string_view text) { return Make(text, true, false, true); }

const Pattern* Deferred(std::string_view text) { return Make(text, false, true, false); }

const Pattern* DeferredMultiline(std::string_view text) { return Make(text, true, true, false); }

const Pattern* FilterListHeaderPattern() { return filter_list_header; }

void Initialize() {
  if (filter_list_header == nullptr) filter_list_header = MustCompile(kFilterListHeader);
}

namespace internal {

std::string QuotePattern(std::string_view s) {
  bool backquote = true;
  for (size_t i = 0; i < s.size() && backquote;) {
    const size_t n = Utf8SequenceLength(s, i);
    const auto c = static_cast<unsigned char>(s[i]);
    if (n == 0 || c == '`' || c == 0x7F || (c < ' ' && c != '\t')) backquote = false;
    if (n == 3 && s.substr(i, 3) == "\xEF\xBB\xBF") backquote = false;  // byte-order mark
    i += n == 0 ? 1 : n;
  }
  if (backquote) return "`" + std::string(s) + "`";
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (size_t i = 0; i < s.size();) {
    const size_t n = Utf8SequenceLength(s, i);
    const auto c = static_cast<unsigned char>(s[i]);
    if (n == 0) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
      ++i;
      continue;
    }
    if (n > 1) {
      if (s.substr(i, 3) == "\xEF\xBB\xBF") {
        out += "\\ufeff";
      } else if (n == 2 && c == 0xC2 && static_cast<unsigned char>(s[i + 1]) < 0xA0) {
        out += "\\u00";  // C1 control characters are not printable
        const auto c1 = static_cast<unsigned char>(s[i + 1]);
        out += kHex[c1 >> 4];
        out += kHex[c1 & 15];
      } else {
        out.append(s.substr(i, n));
      }
      i += n;
      continue;
    }
    switch (c) {
      case '\a': out += "\\a"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\v': out += "\\v"; break;
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      default:
        if (c < ' ' || c == 0x7F) {
          out += "\\x";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  out += "\"";
  return out;
}

size_t CompileAll() {
  std::lock_guard<std::mutex> lock(ArenaMutex());
  for (const Pattern& p : Arena()) p.Compile();
  return Arena().size();
}

std::string CompileErrorMessage(std::string_view pattern, std::string_view engine_error) {
  return "regexp: Compile(" + QuotePattern(pattern) + "): " + std::string(engine_error);
}

}  // namespace internal

}  // namespace tovrik::vexalang::regex
