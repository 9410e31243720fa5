/*
 * Pull tokenizer for XML 1.0 with namespace resolution: each call of Next yields one token, chosen
 * by Step from a pending end element, the end of input, markup or character data. Names and
 * attribute values are views into the input, into scratch_ where text had to be rewritten, or into
 * the bindings, so they hold only until the next call. A start tag pushes onto open_, bindings_
 * and the scope stacks, and PopElement unwinds them one call after the matching end element was
 * returned. The first error is stored and returned by every later call.
 */
#include "xml/tokenizer.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "base/quote.h"
#include "base/repeat.h"
#include "base/strings.h"
#include "base/utf8.h"
#include "base/words.h"

namespace tovrik::xml {
namespace {

using base::utf8::Rune;
using base::words::AnyByteBelow;
using base::words::AnyByteIs;
using base::words::AnyByteNonAscii;
using base::words::SkipWords;

constexpr bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The XML 1.0 Char production.
constexpr bool IsChar(Rune r) {
  return r == 0x9 || r == 0xA || r == 0xD || (r >= 0x20 && r <= 0xD7FF) || (r >= 0xE000 && r <= 0xFFFD) ||
         (r >= 0x10000 && r <= 0x10FFFF);
}

// NameStartChar and NameChar of XML 1.0 (fifth edition).
constexpr bool IsNameStart(Rune r) {
  // The colon counts as a name character, so p:a is read as one name and split later by Resolve.
  if (r < 0x80) return (r >= 'a' && r <= 'z') || (r >= 'A' && r <= 'Z') || r == '_' || r == ':';
  return (r >= 0xC0 && r <= 0xD6) || (r >= 0xD8 && r <= 0xF6) || (r >= 0xF8 && r <= 0x2FF) ||
         (r >= 0x370 && r <= 0x37D) || (r >= 0x37F && r <= 0x1FFF) || (r >= 0x200C && r <= 0x200D) ||
         (r >= 0x2070 && r <= 0x218F) || (r >= 0x2C00 && r <= 0x2FEF) || (r >= 0x3001 && r <= 0xD7FF) ||
         (r >= 0xF900 && r <= 0xFDCF) || (r >= 0xFDF0 && r <= 0xFFFD) || (r >= 0x10000 && r <= 0xEFFFF);
}

constexpr bool IsNameChar(Rune r) {
  if (r < 0x80) return IsNameStart(r) || r == '-' || r == '.' || (r >= '0' && r <= '9');
  return IsNameStart(r) || r == 0xB7 || (r >= 0x300 && r <= 0x36F) || (r >= 0x203F && r <= 0x2040);
}

std::string CodeText(Rune r) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string digits;
  // Runs for at least four digits, so 0x1 becomes U+0001 while 0x1F600 keeps its five. The low
  // digit comes out first, hence the insertion at the front.
  for (Rune v = r; v != 0 || digits.size() < 4; v >>= 4) digits.insert(digits.begin(), kHex[v & 0xF]);
  return "U+" + digits;
}

// A name or entity text for a message: cut after 64 bytes on a character boundary.
std::string Shown(std::string_view s) {
  if (s.size() <= 64) return std::string(s);
  // If byte 64 lies inside a character, the cut moves back to that character's first byte and
  // leaves it out whole: a three-byte character at bytes 63 to 65 gives a cut at 63.
  size_t cut = 64;
  while (cut > 0 && !base::utf8::RuneStart(static_cast<unsigned char>(s[cut]))) --cut;
  return std::string(s.substr(0, cut)) + "...";
}

bool StartsWith(std::string_view s, size_t at, std::string_view prefix) {
  // The bound check comes first because substr throws when its start lies past the end.
  return at <= s.size() && s.substr(at).substr(0, prefix.size()) == prefix;
}

// True when the input from `at` to its end is a proper prefix of `word` (markup cut by the end of input).
bool CutPrefixOf(std::string_view s, size_t at, std::string_view word) {
  // The caller keeps at within the input. For input ending in "<![CD" this is true of "<![CDATA[",
  // which lets the caller report a cut input instead of a wrong sequence.
  const std::string_view rest = s.substr(at);
  return rest.size() < word.size() && word.substr(0, rest.size()) == rest;
}

// ASCII bytes that may start (kNameStartBit) or continue (kNameCharBit) a name; bytes from 0x80 up have neither,
// so a table scan stops at them and leaves them to the full decode.
constexpr uint8_t kNameStartBit = 1;
constexpr uint8_t kNameCharBit = 2;
// Computed at compile time from the two predicates above, so the fast scan and the full decode
// agree on ASCII.
constexpr std::array<uint8_t, 256> kASCIIName = [] {
  std::array<uint8_t, 256> t{};
  for (Rune c = 0; c < 0x80; ++c) {
    t[c] = static_cast<uint8_t>((IsNameStart(c) ? kNameStartBit : 0) | (IsNameChar(c) ? kNameCharBit : 0));
  }
  return t;
}();

int HexValue(char c) { return base::HexDigitValue(static_cast<unsigned char>(c)); }

}  // namespace

std::string_view TokenKindName(TokenKind kind) {
  // There is no default label, so a compiler can warn about an enumerator without a name; the last
  // return answers for values outside the enumeration.
  switch (kind) {
    case TokenKind::kEnd: return "end";
    case TokenKind::kStartElement: return "start element";
    case TokenKind::kEndElement: return "end element";
    case TokenKind::kCharData: return "char data";
    case TokenKind::kCData: return "cdata";
    case TokenKind::kComment: return "comment";
    case TokenKind::kProcInst: return "processing instruction";
    case TokenKind::kDirective: return "directive";
  }
  return "unknown";
}

namespace {

// Index of the second attribute of the first repeated (space, local) pair, or attrs.size().
size_t FindDuplicate(std::span<const Attr> attrs) {
  // Comparing resolved namespaces instead of prefixes makes a:x and b:x repeat each other when
  // both prefixes are bound to the same URI.
  return base::FirstRepeat(attrs.size(), [&](size_t i) { return std::pair(attrs[i].name.space, attrs[i].name.local); });
}

}  // namespace

bool HasDuplicateAttribute(std::span<const Attr> attrs) { return FindDuplicate(attrs) < attrs.size(); }

Tokenizer::Tokenizer(std::string_view input, Options options) : input_(input), options_(std::move(options)) {
  // A constructor has no result to return, so the error is stored and the first call of Next
  // reports it.
  if (input_.size() > options_.max_input_bytes) {
    error_ = base::WithDetail("xml: input of " + std::to_string(input_.size()) + " bytes exceeds the limit of " +
                                  std::to_string(options_.max_input_bytes) + " bytes",
                              std::make_shared<ErrorAt>(0, 1), kErrSizeLimit);
  }
}

Tokenizer::~Tokenizer() = default;

std::shared_ptr<const ErrorAt> Tokenizer::Where(size_t at) const {
  const size_t upto = std::min(at, input_.size());
  const size_t line = 1 + static_cast<size_t>(std::count(input_.begin(), input_.begin() + upto, '\n'));
  return std::make_shared<ErrorAt>(at, line);
}

base::Error Tokenizer::Fail(size_t at, std::string_view what, const base::Error& cause) {
  auto where = Where(at);
  // Read before where is moved into the call below; the order in which arguments are evaluated is
  // not fixed.
  const size_t line = where->line;
  return base::WithDetail("xml syntax error on line " + std::to_string(line) + ": " + std::string(what),
                          std::move(where), cause);
}

base::Error Tokenizer::FailEOF() { return Fail(input_.size(), "unexpected EOF", kErrUnexpectedEOF); }

base::Result<Token> Tokenizer::Next() {
  if (error_) return error_;
  // Clearing these buffers is what ends the life of the previous token's views.
  scratch_.clear();
  raw_.clear();
  attrs_.clear();
  // The end element returned last may have a namespace that views a binding's string, so its
  // bindings could not be removed until now.
  if (pop_pending_) {
    PopElement();
    pop_pending_ = false;
  }
  Token t;
  base::Error err = Step(&t);
  // The end token is not counted: with a limit of 3, a document of exactly three tokens still
  // reaches its end, and a fourth token fails.
  if (!err && t.kind != TokenKind::kEnd) {
    if (tokens_ >= options_.max_tokens) {
      err = base::WithDetail("xml: token count exceeds the limit of " + std::to_string(options_.max_tokens),
                             Where(t.begin), kErrTokenLimit);
    } else {
      ++tokens_;
    }
  }
  if (err) {
    // Scanning may have stopped halfway through a change of state, so the error is kept and no
    // later call scans on.
    error_ = err;
    return err;
  }
  return t;
}

inline base::Error Tokenizer::Step(Token* t) {
  // Second half of a tag like <a/>: ScanStart left the element open, and its end element is
  // produced here without reading input. It has no width, as begin and end are both the offset
  // just after "/>".
  if (self_close_pending_) {
    self_close_pending_ = false;
    const Open& o = open_.back();
    t->kind = TokenKind::kEndElement;
    t->name = Resolve(input_.substr(o.qbegin, o.qlen), true);
    t->self_closing = true;
    t->begin = t->end = self_close_at_;
    pop_pending_ = true;
    return base::Error();
  }
  // Input may end only when no element is open. pos_ stays put, so calling Next again after the
  // end gives the end token again.
  if (pos_ >= input_.size()) {
    if (!open_.empty()) return FailEOF();
    t->kind = TokenKind::kEnd;
    t->begin = t->end = pos_;
    return base::Error();
  }
  if (input_[pos_] == '<') return ScanMarkup(t);
  return ScanText(t);
}

inline void Tokenizer::PopElement() {
  const Open o = open_.back();
  // Removes the bindings above the count recorded when the element was opened. They go in reverse
  // order of pushing, so the last index on a scope stack is always that of the binding being
  // removed.
  while (bindings_.size() > o.bindings) {
    if (bindings_.back().prefix.empty()) {
      default_scope_.pop_back();
    } else {
      auto it = scopes_.find(bindings_.back().prefix);
      it->second.pop_back();
      // Resolve takes the last entry of whatever stack it finds, so a prefix without bindings must
      // not stay in the map.
      if (it->second.empty()) scopes_.erase(it);
    }
    bindings_.pop_back();
  }
  open_.pop_back();
}

inline void Tokenizer::SkipSpace() {
  while (pos_ < input_.size() && IsSpace(input_[pos_])) ++pos_;
}

// ASCII names, the usual case, by table; a byte from 0x80 up ends the fast scan and goes to ReadNameFrom.
inline bool Tokenizer::ReadName(size_t* len) {
  const size_t n = input_.size();
  const auto* p = reinterpret_cast<const unsigned char*>(input_.data());
  size_t i = pos_;
  if (i < n && p[i] < 0x80) {
    if ((kASCIIName[p[i]] & kNameStartBit) == 0) {
      *len = 0;
      return false;
    }
    ++i;
    while (i < n && (kASCIIName[p[i]] & kNameCharBit) != 0) ++i;
    // An ASCII byte here surely ends the name. A byte from 0x80 up may continue it, so the decoder
    // goes on from i, told that the first character is already accepted.
    if (i >= n || p[i] < 0x80) {
      *len = i - pos_;
      return true;
    }
    return ReadNameFrom(i, false, len);
  }
  return ReadNameFrom(i, true, len);
}

// The length counts from pos_, not from i, so it includes what the table scan accepted: for "café"
// the scan stops after three bytes and the result is five. pos_ itself does not move; callers
// advance it. The result is false only if no valid first character was found.
bool Tokenizer::ReadNameFrom(size_t i, bool first, size_t* len) {
  const size_t n = input_.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(input_[i]);
    Rune r;
    int w;
    if (c < 0x80) {
      r = c;
      w = 1;
    } else {
      const auto d = base::utf8::DecodeRune(input_.substr(i));
      // Both conditions are needed: a genuine U+FFFD in the input is three bytes wide and a valid
      // name character, while a width of 1 marks a malformed sequence.
      if (d.rune == base::utf8::kRuneError && d.width == 1) break;
      r = d.rune;
      w = d.width;
    }
    if (first ? !IsNameStart(r) : !IsNameChar(r)) break;
    first = false;
    i += static_cast<size_t>(w);
  }
  *len = i - pos_;
  return !first;
}

// Checks the range [from, to) and reports the first offending byte. The markup scanners use it for
// text they otherwise jump over with find.
base::Error Tokenizer::CheckChars(size_t from, size_t to) {
  const auto* p = reinterpret_cast<const unsigned char*>(input_.data());
  size_t i = from;
  while (i < to) {
    // Whole words of printable ASCII need no look.
    i = SkipWords(p, i, to, [](uint64_t w) { return AnyByteBelow(w, 0x20) | AnyByteNonAscii(w); });
    if (i >= to) break;
    const auto c = p[i];
    if (c < 0x80) {
      if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return Fail(i, "illegal character code " + CodeText(c));
      ++i;
      continue;
    }
    // The view ends at to, so a sequence that crosses the end of the range is not completed with
    // bytes beyond it.
    const auto d = base::utf8::DecodeRune(input_.substr(i, to - i));
    if (d.rune == base::utf8::kRuneError && d.width == 1) return Fail(i, "invalid UTF-8");
    if (!IsChar(d.rune)) return Fail(i, "illegal character code " + CodeText(d.rune));
    i += static_cast<size_t>(d.width);
  }
  return base::Error();
}

// Expects pos_ on the ampersand. On success the character is appended to out and pos_ is just
// after the semicolon. Character references and the five predefined names are accepted; another
// name is an error, as entity declarations are not interpreted.
base::Error Tokenizer::ReadEntity(std::string* out) {
  const size_t n = input_.size();
  const size_t at = pos_;
  size_t i = pos_ + 1;
  if (i >= n) return FailEOF();
  if (input_[i] == '#') {
    ++i;
    // Only a lower-case x introduces hexadecimal digits; in "&#X41;" the X stops the digit loop
    // and the reference is refused.
    const bool hex = i < n && input_[i] == 'x';
    if (hex) ++i;
    const size_t digits = i;
    uint32_t v = 0;
    while (i < n) {
      const int d = hex ? HexValue(input_[i]) : (base::IsDigitASCII(input_[i]) ? input_[i] - '0' : -1);
      if (d < 0) break;
      // Clamping to 0x110000, one above the last code point, keeps a long run of digits from
      // overflowing 32 bits. Once reached, the value stays there and IsChar rejects it.
      v = std::min<uint32_t>(v * (hex ? 16 : 10) + static_cast<uint32_t>(d), 0x110000);
      ++i;
    }
    if (i >= n) return FailEOF();
    if (input_[i] != ';') {
      return Fail(at, "invalid character entity " + Shown(input_.substr(at, i - at)) + " (no semicolon)", kErrEntity);
    }
    // Refuses "&#;", which has no digits, as well as references to characters XML excludes, such
    // as "&#0;".
    if (i == digits || !IsChar(v)) {
      return Fail(at, "invalid character entity " + Shown(input_.substr(at, i - at)) + ";", kErrEntity);
    }
    base::utf8::AppendRune(out, v);
    pos_ = i + 1;
    return base::Error();
  }
  // ReadName starts at pos_, so pos_ is moved past the ampersand for the call and then put back.
  pos_ = i;
  size_t len = 0;
  ReadName(&len);
  pos_ = at;
  const size_t stop = i + len;
  // A reference cut off by the end of input, such as "&am", counts as unexpected EOF and not as a
  // missing semicolon.
  if (stop >= n) return FailEOF();
  const std::string_view name = input_.substr(i, len);
  if (input_[stop] != ';') return Fail(at, "invalid character entity &" + Shown(name) + " (no semicolon)", kErrEntity);
  char c;
  if (name == "amp") {
    c = '&';
  } else if (name == "lt") {
    c = '<';
  } else if (name == "gt") {
    c = '>';
  } else if (name == "apos") {
    c = '\'';
  } else if (name == "quot") {
    c = '"';
  } else {
    return Fail(at, "invalid character entity &" + Shown(name) + ";", kErrEntity);
  }
  out->push_back(c);
  pos_ = stop + 1;
  return base::Error();
}

// Reads up to stop, which is '<' for content and the opening quote for an attribute value, and
// leaves pos_ on it. The result is given as offsets, not as a view, because scratch_ may grow and
// move while later attributes of the same tag are read.
base::Error Tokenizer::ReadText(char stop, size_t* vbegin, size_t* vlen, bool* in_scratch) {
  const size_t n = input_.size();
  const size_t start = pos_;
  const size_t out_begin = scratch_.size();
  size_t seg = pos_;
  size_t i = pos_;
  bool copying = false;
  // Until the first rewrite nothing is copied and the value is a plain range of the input. After
  // it, runs starting at seg are copied between rewrites: a&lt;b appends "a", then the decoded
  // "<", then "b".
  auto flush = [&](size_t upto) {
    copying = true;
    scratch_.append(input_.data() + seg, upto - seg);
  };
  const auto* p = reinterpret_cast<const unsigned char*>(input_.data());
  // The bytes that end a fast skip besides controls and non-ASCII: the stop quote (or "]" of "]]>" in content),
  // "<" and "&".
  const auto third = static_cast<unsigned char>(stop == '<' ? ']' : stop);
  while (i < n) {
    i = SkipWords(p, i, n, [third](uint64_t w) {
      return AnyByteIs(w, '<') | AnyByteIs(w, '&') | AnyByteIs(w, third) | AnyByteBelow(w, 0x20) | AnyByteNonAscii(w);
    });
    if (i >= n) break;
    const auto c = p[i];
    // Must precede the next test: in content '<' is the stop byte, so only quoted values get as
    // far as the error.
    if (c == static_cast<unsigned char>(stop)) break;
    if (c == '<') return Fail(i, "unescaped < inside quoted string");
    if (c == '&') {
      flush(i);
      pos_ = i;
      TOVRIK_RETURN_IF_ERROR(ReadEntity(&scratch_));
      // Scanning resumes after the semicolon and the decoded character is not looked at again, so
      // &lt; does not end the text.
      i = seg = pos_;
      continue;
    }
    // A carriage return, alone or followed by a newline, becomes one newline: "a\r\nb" yields
    // "a\nb". One written as &#13; goes through ReadEntity and is kept.
    if (c == '\r') {
      flush(i);
      scratch_.push_back('\n');
      ++i;
      if (i < n && input_[i] == '\n') ++i;
      seg = i;
      continue;
    }
    if (c < 0x80) {
      if (c == ']' && stop == '<' && StartsWith(input_, i, "]]>")) return Fail(i, "unescaped ]]> not in CDATA section");
      if (c < 0x20 && c != '\t' && c != '\n') return Fail(i, "illegal character code " + CodeText(c));
      ++i;
      continue;
    }
    const auto d = base::utf8::DecodeRune(input_.substr(i));
    if (d.rune == base::utf8::kRuneError && d.width == 1) return Fail(i, "invalid UTF-8");
    if (!IsChar(d.rune)) return Fail(i, "illegal character code " + CodeText(d.rune));
    i += static_cast<size_t>(d.width);
  }
  pos_ = i;
  // Content may run to the end of input; whether an element is still open is decided by the next
  // Step. A quoted value must find its closing quote.
  if (i >= n && stop != '<') return FailEOF();
  if (copying) {
    flush(i);
    *vbegin = out_begin;
    *vlen = scratch_.size() - out_begin;
    *in_scratch = true;
  } else {
    *vbegin = start;
    *vlen = i - start;
    *in_scratch = false;
  }
  return base::Error();
}

base::Error Tokenizer::ScanText(Token* t) {
  const size_t begin = pos_;
  size_t vb = 0, vl = 0;
  bool sc = false;
  TOVRIK_RETURN_IF_ERROR(ReadText('<', &vb, &vl, &sc));
  t->kind = TokenKind::kCharData;
  t->text = sc ? std::string_view(scratch_).substr(vb, vl) : input_.substr(vb, vl);
  // The offsets span the source, not the decoded text: a&amp;b covers seven bytes and yields
  // three.
  t->begin = begin;
  t->end = pos_;
  return base::Error();
}

inline base::Error Tokenizer::ScanMarkup(Token* t) {
  const size_t n = input_.size();
  const size_t i = pos_ + 1;
  if (i >= n) return FailEOF();
  switch (input_[i]) {
    case '/': return ScanEnd(t);
    case '?': return ScanProcInst(t);
    case '!': break;
    default: return ScanStart(t);
  }
  if (StartsWith(input_, pos_, "<!--")) return ScanComment(t);
  if (StartsWith(input_, pos_, "<![CDATA[")) return ScanCData(t);
  // Comes before the two failures below, so that input ending in "<!-" reports EOF, while "<!-x"
  // reports an invalid sequence.
  if (CutPrefixOf(input_, pos_, "<!--") || CutPrefixOf(input_, pos_, "<![CDATA[")) return FailEOF();
  if (StartsWith(input_, pos_, "<!-")) return Fail(pos_, "invalid sequence <!- not part of <!--");
  if (StartsWith(input_, pos_, "<![")) return Fail(pos_, "invalid <![ sequence");
  if (!options_.allow_directives) {
    return Fail(pos_, "document type declarations and other directives are not supported", kErrDirective);
  }
  return ScanDirective(t);
}

base::Error Tokenizer::ScanComment(Token* t) {
  const size_t from = pos_ + 4;
  // Searches for "--" rather than "-->", because a double hyphen is allowed only as part of the
  // closing mark. In "<!-- a --->" the first pair is followed by a hyphen, so the comment is
  // refused.
  const size_t k = input_.find("--", from);
  if (k == std::string_view::npos) {
    // The characters are checked first, so an illegal one is reported in preference to the missing
    // end.
    TOVRIK_RETURN_IF_ERROR(CheckChars(from, input_.size()));
    return FailEOF();
  }
  TOVRIK_RETURN_IF_ERROR(CheckChars(from, k));
  if (k + 2 >= input_.size()) return FailEOF();
  if (input_[k + 2] != '>') return Fail(k, "invalid sequence \"--\" not allowed in comments");
  t->kind = TokenKind::kComment;
  t->text = input_.substr(from, k - from);
  t->begin = pos_;
  t->end = k + 3;
  pos_ = k + 3;
  return base::Error();
}

base::Error Tokenizer::ScanCData(Token* t) {
  const size_t from = pos_ + 9;
  const size_t k = input_.find("]]>", from);
  const size_t to = k == std::string_view::npos ? input_.size() : k;
  TOVRIK_RETURN_IF_ERROR(CheckChars(from, to));
  if (k == std::string_view::npos) return FailEOF();
  const std::string_view content = input_.substr(from, k - from);
  // Line ends are normalised as in ordinary text, and scratch_ is used only when there is a
  // carriage return to rewrite.
  if (content.find('\r') == std::string_view::npos) {
    t->text = content;
  } else {
    for (size_t i = 0; i < content.size(); ++i) {
      if (content[i] != '\r') {
        scratch_.push_back(content[i]);
        continue;
      }
      scratch_.push_back('\n');
      if (i + 1 < content.size() && content[i + 1] == '\n') ++i;
    }
    // Next emptied scratch_ before this scan, so the whole buffer is this section's text.
    t->text = scratch_;
  }
  t->kind = TokenKind::kCData;
  t->begin = pos_;
  t->end = k + 3;
  pos_ = k + 3;
  return base::Error();
}

base::Error Tokenizer::ScanDirective(Token* t) {
  const size_t n = input_.size();
  const size_t from = pos_ + 2;
  size_t i = from;
  // Counts nested angle brackets, so that the internal subset of a document type stays within one
  // token. In <!DOCTYPE a [<!ENTITY b "x>y">]> the depth rises to 1 at the inner declaration, the
  // quoted '>' is ignored, the next one brings it back to 0 and the last one closes the directive.
  size_t depth = 0;
  char quote = 0;
  while (i < n) {
    const char c = input_[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
      ++i;
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
      ++i;
      continue;
    }
    if (c == '<') {
      // A comment is jumped over whole, since an apostrophe or bracket in its text would upset the
      // quote and depth tracking.
      if (StartsWith(input_, i, "<!--")) {
        const size_t k = input_.find("-->", i + 4);
        if (k == std::string_view::npos) break;
        i = k + 3;
        continue;
      }
      ++depth;
      ++i;
      continue;
    }
    if (c == '>') {
      if (depth == 0) break;
      --depth;
    }
    ++i;
  }
  TOVRIK_RETURN_IF_ERROR(CheckChars(from, std::min(i, n)));
  if (i >= n) return FailEOF();
  t->kind = TokenKind::kDirective;
  t->text = input_.substr(from, i - from);
  t->begin = pos_;
  t->end = i + 1;
  pos_ = i + 1;
  return base::Error();
}

base::Error Tokenizer::ScanProcInst(Token* t) {
  const size_t n = input_.size();
  const size_t begin = pos_;
  pos_ += 2;
  const size_t tb = pos_;
  size_t tl = 0;
  if (!ReadName(&tl)) {
    if (tb >= n) return FailEOF();
    return Fail(tb, "expected target name after <?");
  }
  pos_ = tb + tl;
  if (pos_ >= n) return FailEOF();
  if (!IsSpace(input_[pos_]) && !StartsWith(input_, pos_, "?>")) {
    // Input that ends in a lone question mark after the target is cut off rather than malformed.
    if (CutPrefixOf(input_, pos_, "?>")) return FailEOF();
    return Fail(pos_, "expected white space after processing instruction target");
  }
  SkipSpace();
  const size_t from = pos_;
  const size_t k = input_.find("?>", from);
  const size_t to = k == std::string_view::npos ? n : k;
  TOVRIK_RETURN_IF_ERROR(CheckChars(from, to));
  if (k == std::string_view::npos) return FailEOF();
  // Stays valid if CheckDeclaration replaces the input, because the text up to this offset is
  // carried over byte for byte.
  const size_t end = k + 2;
  if (input_.substr(tb, tl) == "xml") TOVRIK_RETURN_IF_ERROR(CheckDeclaration(input_.substr(from, k - from), end));
  // The declaration check may have replaced input_; the token is taken from offsets.
  t->kind = TokenKind::kProcInst;
  const std::string_view target = input_.substr(tb, tl);
  t->name = Name{std::string_view(), target, std::string_view(), target};
  t->text = input_.substr(from, k - from);
  t->begin = begin;
  t->end = end;
  pos_ = end;
  return base::Error();
}

base::Error Tokenizer::CheckDeclaration(std::string_view content, size_t end) {
  // The pseudo-attributes as far as they are well formed; whether the declaration as a whole has the right
  // shape is the caller's question.
  std::string_view version, encoding;
  bool has_version = false, has_encoding = false;
  size_t p = 0;
  const size_t n = content.size();
  for (;;) {
    while (p < n && IsSpace(content[p])) ++p;
    const size_t nb = p;
    while (p < n && base::IsAlphaASCII(content[p])) ++p;
    if (p == nb) break;
    const std::string_view key = content.substr(nb, p - nb);
    while (p < n && IsSpace(content[p])) ++p;
    if (p >= n || content[p] != '=') break;
    ++p;
    while (p < n && IsSpace(content[p])) ++p;
    if (p >= n || (content[p] != '"' && content[p] != '\'')) break;
    const size_t close = content.find(content[p], p + 1);
    if (close == std::string_view::npos) break;
    const std::string_view value = content.substr(p + 1, close - p - 1);
    p = close + 1;
    // The first version and the first encoding count. Other keys, such as standalone, are read and
    // passed over.
    if (key == "version" && !has_version) {
      version = value;
      has_version = true;
    } else if (key == "encoding" && !has_encoding) {
      encoding = value;
      has_encoding = true;
    }
  }
  const size_t at = end;
  if (has_version && version != "1.0") {
    return base::WithDetail("xml: unsupported version " + base::Quote(version) + "; only version 1.0 is supported",
                            Where(at), kErrVersion);
  }
  // With no encoding named, or UTF-8 in either letter case, the input is used as it stands.
  if (!has_encoding || base::EqualFoldASCII(encoding, "utf-8")) return base::Error();
  if (!options_.charset) {
    return base::WithDetail("xml: encoding " + base::Quote(encoding) +
                                " declared but no character-set conversion is available",
                            Where(at), kErrEncoding);
  }
  // The input is converted at most once; a later declaration naming a foreign encoding fails here
  // instead of converting the text again.
  if (converted_once_) {
    return base::WithDetail("xml: encoding " + base::Quote(encoding) + " declared after the text was converted",
                            Where(at), kErrEncoding);
  }
  const std::string label(encoding);
  auto converted = options_.charset(label, input_.substr(end));
  if (!converted.ok()) {
    const base::Error cause = converted.error();
    return base::WithDetail("xml: encoding " + base::Quote(label) + ": " + cause.message(), Where(at), cause);
  }
  // The part up to the end of the declaration is copied unchanged and only the rest is converted.
  // Offsets already taken, including those of open elements, therefore mean the same in the new
  // text.
  std::string text;
  text.reserve(end + converted->size());
  text.append(input_.substr(0, end));
  text.append(*converted);
  // The limit is tested again because conversion can lengthen the text: a Latin-1 letter above
  // 0x7F takes two bytes in UTF-8.
  if (text.size() > options_.max_input_bytes) {
    return base::WithDetail("xml: converted input of " + std::to_string(text.size()) + " bytes exceeds the limit of " +
                                std::to_string(options_.max_input_bytes) + " bytes",
                            Where(at), kErrSizeLimit);
  }
  converted_ = std::move(text);
  // Set after the move, so that it views the string the tokenizer now owns.
  input_ = converted_;
  converted_once_ = true;
  return base::Error();
}

inline Name Tokenizer::Resolve(std::string_view qname, bool element) const {
  Name nm;
  nm.qname = qname;
  const size_t c = qname.find(':');
  // A colon at either end does not split the name: ":a" and "a:" are local names as a whole, while
  // "a:b" gives prefix a and local name b.
  if (c == std::string_view::npos || c < 1 || c + 2 > qname.size()) {
    nm.local = qname;
  } else {
    nm.prefix = qname.substr(0, c);
    nm.local = qname.substr(c + 1);
  }
  if (nm.prefix.empty()) {
    // The default namespace applies to elements only, so an attribute without a prefix has none.
    if (!element) return nm;
    if (!default_scope_.empty()) nm.space = bindings_[default_scope_.back()].uri;
    return nm;
  }
  // This prefix and xml are answered before the scope lookup, so a declaration in the document
  // cannot change what they resolve to.
  if (nm.prefix == "xmlns") {
    nm.space = nm.prefix;
    return nm;
  }
  if (nm.prefix == "xml") {
    nm.space = kXMLNamespace;
    return nm;
  }
  auto it = scopes_.empty() ? scopes_.end() : scopes_.find(nm.prefix);
  // The last index on the stack is the innermost binding. An undeclared prefix is no error; it
  // stands in as the namespace itself, so p:a gets the space "p".
  nm.space = it != scopes_.end() ? std::string_view(bindings_[it->second.back()].uri) : nm.prefix;
  return nm;
}

base::Error Tokenizer::ScanStart(Token* t) {
  const size_t n = input_.size();
  const size_t begin = pos_;
  pos_ = begin + 1;
  const size_t qb = pos_;
  size_t ql = 0;
  if (!ReadName(&ql)) {
    if (qb >= n) return FailEOF();
    return Fail(qb, "expected element name after <");
  }
  pos_ = qb + ql;
  bool self_close = false;
  // Attributes are first collected as raw offsets. Names cannot be resolved yet, because a
  // declaration like xmlns:p may follow p:a in the same tag.
  for (;;) {
    const size_t ws = pos_;
    SkipSpace();
    if (pos_ >= n) return FailEOF();
    const char c = input_[pos_];
    if (c == '/') {
      if (pos_ + 1 >= n) return FailEOF();
      if (input_[pos_ + 1] != '>') return Fail(pos_ + 1, "expected /> in element");
      pos_ += 2;
      self_close = true;
      break;
    }
    if (c == '>') {
      ++pos_;
      break;
    }
    const size_t ab = pos_;
    size_t al = 0;
    if (!ReadName(&al)) return Fail(ab, "expected attribute name in element");
    // If no space was skipped, the name touches what precedes it, as c does in <a b="1"c="2">.
    if (ab == ws) return Fail(ab, "expected white space before attribute " + Shown(input_.substr(ab, al)));
    pos_ = ab + al;
    SkipSpace();
    if (pos_ >= n) return FailEOF();
    if (input_[pos_] != '=') return Fail(pos_, "attribute name without = in element");
    ++pos_;
    SkipSpace();
    if (pos_ >= n) return FailEOF();
    const char q = input_[pos_];
    if (q != '"' && q != '\'') return Fail(pos_, "unquoted or missing attribute value in element");
    ++pos_;
    RawAttr ra{ab, al, 0, 0, false};
    TOVRIK_RETURN_IF_ERROR(ReadText(q, &ra.vbegin, &ra.vlen, &ra.in_scratch));
    ++pos_;  // the closing quote
    // Tested before the push, so an element may have exactly max_attributes attributes and the
    // next one fails.
    if (raw_.size() >= options_.max_attributes) {
      return base::WithDetail("xml: element has more than " + std::to_string(options_.max_attributes) + " attributes",
                              Where(ab), kErrAttributeLimit);
    }
    raw_.push_back(ra);
  }
  if (open_.size() >= options_.max_depth) {
    return base::WithDetail("xml: element depth exceeds the limit of " + std::to_string(options_.max_depth),
                            Where(begin), kErrDepthLimit);
  }
  // Taken once all values have been read; scratch_ does not grow after this point in the tag.
  const std::string_view sv(scratch_);
  auto value_of = [&](const RawAttr& ra) {
    return ra.in_scratch ? sv.substr(ra.vbegin, ra.vlen) : input_.substr(ra.vbegin, ra.vlen);
  };
  // Kept in the Open entry as the mark down to which PopElement unwinds.
  const size_t before = bindings_.size();
  for (const RawAttr& ra : raw_) {
    const std::string_view q = input_.substr(ra.qbegin, ra.qlen);
    // "xmlns" binds the default namespace, "xmlns:p" the prefix p.
    std::string_view prefix;
    if (q == "xmlns") {
      // A bare "xmlns:" has no prefix to bind and is treated as an ordinary attribute.
      prefix = std::string_view();
    } else if (q.size() > 6 && q.substr(0, 6) == "xmlns:") {
      prefix = q.substr(6);
    } else {
      continue;
    }
    // The value is copied because the next call clears scratch_, while the binding lasts until the
    // element is closed.
    bindings_.push_back(Binding{std::string(prefix), std::string(value_of(ra))});
    if (prefix.empty()) {
      default_scope_.push_back(bindings_.size() - 1);
    } else {
      scopes_[std::string(prefix)].push_back(bindings_.size() - 1);
    }
  }
  open_.push_back(Open{qb, ql, before});
  max_depth_seen_ = std::max(max_depth_seen_, open_.size());
  attrs_.reserve(raw_.size());
  for (const RawAttr& ra : raw_)
    attrs_.push_back(Attr{Resolve(input_.substr(ra.qbegin, ra.qlen), false), value_of(ra)});
  if (!options_.allow_duplicate_attributes) {
    // raw_ and attrs_ run in parallel, so one index gives both the resolved name and the place in
    // the source. Declarations are in both lists too.
    const size_t dup = FindDuplicate(attrs_);
    if (dup < attrs_.size()) {
      return Fail(raw_[dup].qbegin,
                  "duplicate attribute " + Shown(attrs_[dup].name.qname) + " in element <" +
                      Shown(input_.substr(qb, ql)) + ">",
                  kErrDuplicateAttribute);
    }
  }
  t->kind = TokenKind::kStartElement;
  // Resolved after the tag's own declarations were pushed, so an xmlns attribute applies to the
  // element that carries it.
  t->name = Resolve(input_.substr(qb, ql), true);
  t->attrs = attrs_;
  t->self_closing = self_close;
  t->begin = begin;
  t->end = pos_;
  if (self_close) {
    // The element stays on open_; the next Step returns its end element, and the call after that
    // pops it.
    self_close_pending_ = true;
    self_close_at_ = pos_;
  }
  return base::Error();
}

base::Error Tokenizer::ScanEnd(Token* t) {
  const size_t n = input_.size();
  const size_t begin = pos_;
  pos_ = begin + 2;
  const size_t qb = pos_;
  size_t ql = 0;
  if (!ReadName(&ql)) {
    if (qb >= n) return FailEOF();
    return Fail(qb, "expected element name after </");
  }
  const std::string_view q = input_.substr(qb, ql);
  pos_ = qb + ql;
  SkipSpace();
  if (pos_ >= n) return FailEOF();
  if (input_[pos_] != '>') return Fail(pos_, "invalid characters between </" + Shown(q) + " and >");
  ++pos_;
  if (open_.empty()) return Fail(begin, "unexpected end element </" + Shown(q) + ">", kErrMismatchedTag);
  const Open& o = open_.back();
  const std::string_view open_name = input_.substr(o.qbegin, o.qlen);
  // The names must match as written. With a and b bound to the same URI, </b:x> still does not
  // close <a:x>.
  if (open_name != q) {
    return Fail(begin, "element <" + Shown(open_name) + "> closed by </" + Shown(q) + ">", kErrMismatchedTag);
  }
  t->kind = TokenKind::kEndElement;
  // The element's own bindings are still in place here, so the end element resolves to the same
  // namespace as its start.
  t->name = Resolve(q, true);
  t->begin = begin;
  t->end = pos_;
  pop_pending_ = true;
  return base::Error();
}

}  // namespace tovrik::xml
