/*
 * Turns Go source text into tokens, one per call to Next, as offsets into a view of the source.
 * ch_ holds the decoded character at off_; Read loads it and Advance steps over it, so code that
 * moves off_ directly must call Read afterwards. Next first runs SkipSpaceAndComments, which may
 * produce an inserted semicolon, then hands names, numbers and quoted literals to their own
 * methods. insert_semi_ carries from one token to the next whether a line end closes the
 * statement. An error does not stop the scan: the first is kept and tokens still come out, so the
 * caller has to look at failed().
 */
#include "goparse/scanner.h"

#include <fmt/format.h>

#include <array>
#include <utility>

#include "base/quote.h"
#include "base/unicode.h"
#include "base/utf8.h"

namespace tovrik::goparse::internal {
namespace {

constexpr int32_t kBOM = 0xFEFF;

struct Keyword {
  std::string_view text;
  Tok tok;
};
constexpr std::array<Keyword, 25> kKeywords = {{
    {"break", Tok::kBreak},
    {"case", Tok::kCase},
    {"chan", Tok::kChan},
    {"const", Tok::kConst},
    {"continue", Tok::kContinue},
    {"default", Tok::kDefault},
    {"defer", Tok::kDefer},
    {"else", Tok::kElse},
    {"fallthrough", Tok::kFallthrough},
    {"for", Tok::kFor},
    {"func", Tok::kFunc},
    {"go", Tok::kGo},
    {"goto", Tok::kGoto},
    {"if", Tok::kIf},
    {"import", Tok::kImport},
    {"interface", Tok::kInterface},
    {"map", Tok::kMap},
    {"package", Tok::kPackage},
    {"range", Tok::kRange},
    {"return", Tok::kReturn},
    {"select", Tok::kSelect},
    {"struct", Tok::kStruct},
    {"switch", Tok::kSwitch},
    {"type", Tok::kType},
    {"var", Tok::kVar},
}};

bool IsLetter(int32_t c) {
  // The end marker -1 also takes this branch and comes out as no letter, so only real characters
  // from 0x80 up reach the Unicode tables.
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  return base::unicode::IsLetter(static_cast<base::utf8::Rune>(c));
}
bool IsDigit(int32_t c) {
  if (c < 0x80) return c >= '0' && c <= '9';
  return base::unicode::IsDigit(static_cast<base::utf8::Rune>(c));
}
bool IsDecimal(int32_t c) { return c >= '0' && c <= '9'; }
bool IsHex(int32_t c) { return IsDecimal(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Setting bit 0x20 turns 'X' (0x58) into 'x' (0x78) and leaves 'x' and -1 unchanged. It alters
// other characters too, a newline (0x0A) becoming '*' (0x2A), so the result is only good for
// comparing with a lowercase letter.
int32_t Lower(int32_t c) { return c | 0x20; }

std::string_view LitName(char prefix) {
  switch (prefix) {
    case 'x': return "hexadecimal literal";
    case 'o':
    case '0': return "octal literal";
    case 'b': return "binary literal";
  }
  return "decimal literal";
}

// The index of the first misplaced '_' in a number literal, or -1.
int InvalidSep(std::string_view x) {
  char x1 = ' ';
  // d is the class of the previous character: '0' for a digit, '_' for a separator, '.' for the
  // rest. An underscore must have a digit class on both sides.
  char d = '.';
  size_t i = 0;
  if (x.size() >= 2 && x[0] == '0') {
    x1 = static_cast<char>(Lower(x[1]));
    if (x1 == 'x' || x1 == 'o' || x1 == 'b') {
      // The base prefix counts as a digit, so 0x_1 passes. In 1__0 the second '_' follows another
      // one and index 2 is returned; in 1_.5 the point finds '_' before it and index 1 is
      // returned.
      d = '0';
      i = 2;
    }
  }
  for (; i < x.size(); i++) {
    char p = d;
    d = x[i];
    if (d == '_') {
      if (p != '0') return static_cast<int>(i);
    } else if (IsDecimal(d) || (x1 == 'x' && IsHex(d))) {
      d = '0';
    } else {
      if (p == '_') return static_cast<int>(i) - 1;
      d = '.';
    }
  }
  if (d == '_') return static_cast<int>(x.size()) - 1;
  return -1;
}

// Parses an unsigned decimal number as Go's strconv.ParseUint(s, 10, 64) does: digits only, no sign, no
// underscores, at most 2^64-1.
bool ParseDecimal(std::string_view s, uint64_t* out) {
  if (s.empty()) return false;
  uint64_t n = 0;
  for (char c : s) {
    if (!IsDecimal(c)) return false;
    uint64_t d = static_cast<uint64_t>(c - '0');
    // Tests before multiplying, because n * 10 + d would wrap silently. For 18446744073709551615
    // the last step has n = 1844674407370955161 and d = 5, and the bound is that same n, so it
    // passes; with d = 6 the bound drops by one and the number is refused.
    if (n > (UINT64_MAX - d) / 10) return false;
    n = n * 10 + d;
  }
  *out = n;
  return true;
}

// Go's rendering of a rune in "%#U" form: U+0041 'A'.
std::string RuneText(int32_t c) {
  std::string out = fmt::format("U+{:04X}", static_cast<uint32_t>(c));
  if (base::unicode::IsPrint(static_cast<base::utf8::Rune>(c))) {
    out += " '";
    base::utf8::AppendRune(&out, static_cast<base::utf8::Rune>(c));
    out += "'";
  }
  return out;
}

}  // namespace

// The table is indexed by the numeric value of the token, so its entries must stay in the order of
// the Tok enumerators. Adding or moving one there means the same change here.
std::string_view TokText(Tok t) {
  static constexpr std::string_view kText[] = {
      "EOF",  "ILLEGAL",     "IDENT", "INT",    "FLOAT",  "IMAG",   "CHAR",     "STRING",  "+",
      "-",    "*",           "/",     "%",      "&",      "|",      "^",        "<<",      ">>",
      "&^",   "+=",          "-=",    "*=",     "/=",     "%=",     "&=",       "|=",      "^=",
      "<<=",  ">>=",         "&^=",   "&&",     "||",     "<-",     "++",       "--",      "==",
      "<",    ">",           "=",     "!",      "!=",     "<=",     ">=",       ":=",      "...",
      "(",    "[",           "{",     ",",      ".",      ")",      "]",        "}",       ";",
      ":",    "~",           "break", "case",   "chan",   "const",  "continue", "default", "defer",
      "else", "fallthrough", "for",   "func",   "go",     "goto",   "if",       "import",  "interface",
      "map",  "package",     "range", "return", "select", "struct", "switch",   "type",    "var"};
  return kText[static_cast<int>(t)];
}

int Precedence(Tok t) {
  switch (t) {
    case Tok::kLOr: return 1;
    case Tok::kLAnd: return 2;
    case Tok::kEql:
    case Tok::kNeq:
    case Tok::kLss:
    case Tok::kLeq:
    case Tok::kGtr:
    case Tok::kGeq: return 3;
    case Tok::kAdd:
    case Tok::kSub:
    case Tok::kOr:
    case Tok::kXor: return 4;
    case Tok::kMul:
    case Tok::kQuo:
    case Tok::kRem:
    case Tok::kShl:
    case Tok::kShr:
    case Tok::kAnd:
    case Tok::kAndNot: return 5;
    default: return 0;
  }
}

Scanner::Scanner(std::string_view src) : src_(src) {
  line_starts_.reserve(src.size() / 32 + 1);
  line_starts_.push_back(0);
  Read();
  if (ch_ == kBOM && off_ == 0) Advance();  // a byte-order mark is allowed at the very start
}

void Scanner::Error(size_t at, std::string message) {
  if (failed_) return;
  failed_ = true;
  error_offset_ = static_cast<uint32_t>(at);
  error_message_ = std::move(message);
}

void Scanner::Read() {
  if (off_ >= src_.size()) {
    // No character has the value -1, and width 0 makes a further Advance stay in place, so
    // stepping at the end cannot run past the source.
    ch_ = -1;
    width_ = 0;
    return;
  }
  unsigned char b = static_cast<unsigned char>(src_[off_]);
  if (b < 0x80) {
    ch_ = b;
    width_ = 1;
    if (b == 0) Error(off_, "illegal character NUL");
    return;
  }
  base::utf8::Decoded d = base::utf8::DecodeRune(src_.substr(off_));
  ch_ = static_cast<int32_t>(d.rune);
  width_ = d.width;
  // The width separates a decoding failure from a U+FFFD that is really in the source, which takes
  // three bytes in UTF-8 and raises no error here.
  if (d.rune == base::utf8::kRuneError && d.width == 1) {
    Error(off_, "illegal UTF-8 encoding");
  } else if (ch_ == kBOM && off_ > 0) {
    Error(off_, "illegal byte order mark");
  }
}

// The argument is the offset just after the '\n'. Calls come in rising order as the scan moves
// forward, which keeps line_starts_ sorted for binary search.
void Scanner::NewLine(size_t at) { line_starts_.push_back(static_cast<uint32_t>(at)); }

bool Scanner::SkipSpaceAndComments() {
  for (;;) {
    switch (ch_) {
      case ' ':
      case '\t':
      case '\r': Advance(); continue;
      case '\n':
        // The inserted semicolon has zero width and sits on the newline itself, so it belongs to
        // the line it ends. The newline is consumed and its line start recorded before returning.
        if (insert_semi_) {
          pos = end = static_cast<uint32_t>(off_);
          NewLine(off_ + 1);
          Advance();
          return true;
        }
        NewLine(off_ + 1);
        Advance();
        continue;
      case '/': {
        // A '/' that opens no comment is left in place for Next, which reads it as / or /=.
        if (off_ + 1 >= src_.size() || (src_[off_ + 1] != '/' && src_[off_ + 1] != '*')) return false;
        size_t start = off_;
        size_t lines_before = line_starts_.size();
        bool line_comment = src_[off_ + 1] == '/';
        ScanComment(start);
        if (insert_semi_ && (line_comment || line_starts_.size() != lines_before || ch_ < 0)) {
          pos = end = static_cast<uint32_t>(start);
          return true;
        }
        continue;
      }
      case -1:
        // Next clears insert_semi_ after this semicolon, so the call after it reports kEOF.
        if (insert_semi_) {
          pos = end = static_cast<uint32_t>(off_);
          return true;
        }
        return false;
      default: return false;
    }
  }
}

void Scanner::ScanComment(size_t start) {
  bool line_comment = src_[start + 1] == '/';
  Advance();
  Advance();
  if (line_comment) {
    while (ch_ != '\n' && ch_ >= 0) Advance();
    std::string_view lit = src_.substr(start, off_ - start);
    if (!lit.empty() && lit.back() == '\r') lit.remove_suffix(1);  // a Windows line end
    bool at_line_start = start == line_starts_.back();
    if (at_line_start && lit.substr(2, 5) == "line ") CheckLineDirective(start, lit, true);
    return;
  }
  for (;;) {
    if (ch_ < 0) {
      Error(start, "comment not terminated");
      return;
    }
    int32_t c = ch_;
    if (c == '\n') NewLine(off_ + 1);
    Advance();
    if (c == '*' && ch_ == '/') {
      Advance();
      break;
    }
  }
  std::string_view lit = src_.substr(start, off_ - start);
  if (lit.substr(2, 5) == "line ") CheckLineDirective(start, lit, false);
}

// A line directive "//line filename:line", "//line filename:line:col" (or the /*line */ forms). Text without a
// colon is no directive; a line or column that is not a positive number is an error. Directives do not change the
// positions this parser reports.
void Scanner::CheckLineDirective(size_t start, std::string_view lit, bool line_comment) {
  std::string_view text = lit;
  if (!line_comment) text.remove_suffix(2);
  text.remove_prefix(7);
  size_t offs = start + 7;
  // Splits at the last colon. The index is 0 when there is no colon and at least 1 otherwise,
  // which lets the code below tell a missing number from a malformed one.
  auto trailing = [](std::string_view t, size_t* i, uint64_t* n) {
    size_t colon = t.rfind(':');
    if (colon == std::string_view::npos) {
      *i = 0;
      return false;
    }
    *i = colon + 1;
    return ParseDecimal(t.substr(colon + 1), n);
  };
  size_t i = 0;
  uint64_t n = 0;
  bool ok = trailing(text, &i, &n);
  if (i == 0) return;
  if (!ok) {
    Error(offs + i, "invalid line number: " + std::string(text.substr(i)));
    return;
  }
  size_t i2 = 0;
  uint64_t n2 = 0;
  bool ok2 = trailing(text.substr(0, i - 1), &i2, &n2);
  constexpr uint64_t kMaxLineCol = (1u << 30) - 1;  // what Go's positions can hold
  uint64_t line = n;
  // With a.go:10:5 the last field gives n = 5 at i = 8 and the one before gives n2 = 10 at i2 = 5.
  // Two numbers mean line and column, so the indexes are swapped and 10 becomes the line. With
  // c:x.go:10 the earlier field is no number, its colon is part of the filename, and 10 stays the
  // line.
  if (ok2) {
    std::swap(i, i2);
    line = n2;
    if (n == 0 || n > kMaxLineCol) {
      Error(offs + i2, "invalid column number: " + std::string(text.substr(i2)));
      return;
    }
  }
  if (line == 0 || line > kMaxLineCol) {
    Error(offs + i, "invalid line number: " + std::string(text.substr(i)));
    return;
  }
}

void Scanner::Next() {
  auto_semi = false;
  if (SkipSpaceAndComments()) {
    tok = Tok::kSemicolon;
    auto_semi = true;
    insert_semi_ = false;
    return;
  }
  pos = static_cast<uint32_t>(off_);
  bool insert = false;
  int32_t c = ch_;
  if (c < 0) {
    tok = Tok::kEOF;
    end = pos;
    insert_semi_ = false;
    return;
  }
  if (IsLetter(c)) {
    ScanIdent();
    end = static_cast<uint32_t>(off_);
    tok = Tok::kIdent;
    std::string_view word = src_.substr(pos, end - pos);
    // A cheap filter before the table search: keywords have from 2 letters (go, if) to 11
    // (fallthrough) and start between b (break) and v (var). A new keyword outside these bounds
    // would need this line changed as well.
    if (word.size() >= 2 && word.size() <= 11 && word[0] >= 'b' && word[0] <= 'v') {
      for (const Keyword& k : kKeywords) {
        if (k.text == word) {
          tok = k.tok;
          break;
        }
      }
    }
    // A statement can end after these words, so a line end following them inserts a semicolon.
    // After the other keywords it does not, and the statement continues on the next line.
    insert = tok == Tok::kIdent || tok == Tok::kBreak || tok == Tok::kContinue || tok == Tok::kFallthrough ||
             tok == Tok::kReturn;
    insert_semi_ = insert;
    return;
  }
  // The byte after a '.' decides between a number such as .5 and a period token.
  if (IsDecimal(c) || (c == '.' && off_ + 1 < src_.size() && IsDecimal(src_[off_ + 1]))) {
    ScanNumber();
    end = static_cast<uint32_t>(off_);
    insert_semi_ = true;
    return;
  }
  Advance();
  // c is already consumed when this runs, so ch_ is the character after the operator read so far.
  // Taking it when it matches gives the longest operator, as with >> and then >>=.
  auto pick = [&](Tok plain, int32_t next1, Tok with1) {
    if (ch_ == next1) {
      Advance();
      return with1;
    }
    return plain;
  };
  switch (c) {
    case '"':
      ScanString();
      tok = Tok::kString;
      insert = true;
      break;
    case '\'':
      ScanRune();
      tok = Tok::kChar;
      insert = true;
      break;
    case '`':
      ScanRawString();
      tok = Tok::kString;
      insert = true;
      break;
    case ':': tok = pick(Tok::kColon, '=', Tok::kDefine); break;
    case '.':
      tok = Tok::kPeriod;
      // Two dots alone form no token: a..b yields two periods.
      if (ch_ == '.' && off_ + 1 < src_.size() && src_[off_ + 1] == '.') {
        Advance();
        Advance();
        tok = Tok::kEllipsis;
      }
      break;
    case ',': tok = Tok::kComma; break;
    case ';': tok = Tok::kSemicolon; break;
    case '(': tok = Tok::kLParen; break;
    case ')':
      tok = Tok::kRParen;
      insert = true;
      break;
    case '[': tok = Tok::kLBrack; break;
    case ']':
      tok = Tok::kRBrack;
      insert = true;
      break;
    case '{': tok = Tok::kLBrace; break;
    case '}':
      tok = Tok::kRBrace;
      insert = true;
      break;
    case '+':
      if (ch_ == '+') {
        Advance();
        tok = Tok::kInc;
        insert = true;
      } else {
        tok = pick(Tok::kAdd, '=', Tok::kAddAssign);
      }
      break;
    case '-':
      if (ch_ == '-') {
        Advance();
        tok = Tok::kDec;
        insert = true;
      } else {
        tok = pick(Tok::kSub, '=', Tok::kSubAssign);
      }
      break;
    case '*': tok = pick(Tok::kMul, '=', Tok::kMulAssign); break;
    case '/': tok = pick(Tok::kQuo, '=', Tok::kQuoAssign); break;
    case '%': tok = pick(Tok::kRem, '=', Tok::kRemAssign); break;
    case '^': tok = pick(Tok::kXor, '=', Tok::kXorAssign); break;
    case '~': tok = Tok::kTilde; break;
    case '<':
      // The arrow is tried first, so x<-1 is read as x, <- and 1, not as a comparison with -1.
      if (ch_ == '-') {
        Advance();
        tok = Tok::kArrow;
      } else if (ch_ == '<') {
        Advance();
        tok = pick(Tok::kShl, '=', Tok::kShlAssign);
      } else {
        tok = pick(Tok::kLss, '=', Tok::kLeq);
      }
      break;
    case '>':
      if (ch_ == '>') {
        Advance();
        tok = pick(Tok::kShr, '=', Tok::kShrAssign);
      } else {
        tok = pick(Tok::kGtr, '=', Tok::kGeq);
      }
      break;
    case '=': tok = pick(Tok::kAssign, '=', Tok::kEql); break;
    case '!': tok = pick(Tok::kNot, '=', Tok::kNeq); break;
    case '&':
      if (ch_ == '^') {
        Advance();
        tok = pick(Tok::kAndNot, '=', Tok::kAndNotAssign);
      } else if (ch_ == '&') {
        Advance();
        tok = Tok::kLAnd;
      } else {
        tok = pick(Tok::kAnd, '=', Tok::kAndAssign);
      }
      break;
    case '|':
      if (ch_ == '|') {
        Advance();
        tok = Tok::kLOr;
      } else {
        tok = pick(Tok::kOr, '=', Tok::kOrAssign);
      }
      break;
    default:
      // Read already reported NUL, bad UTF-8 and misplaced byte-order marks.
      Error(pos, "illegal character " + RuneText(c));
      tok = Tok::kIllegal;
      // An illegal character keeps the decision left by the token before it, so a following line
      // end behaves as if the character were absent.
      insert = insert_semi_;
      break;
  }
  end = static_cast<uint32_t>(off_);
  insert_semi_ = insert;
}

void Scanner::ScanIdent() {
  auto ascii_ident = [](int32_t b) {
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_';
  };
  while (ch_ >= 0) {
    // Width 1 means ASCII or a broken UTF-8 byte. The latter is held as U+FFFD, fails the ASCII
    // test and ends the identifier.
    if (width_ == 1) {
      if (!ascii_ident(ch_)) break;
      size_t i = off_ + 1;  // an ASCII run without a call per character
      while (i < src_.size() && ascii_ident(static_cast<unsigned char>(src_[i]))) i++;
      off_ = i;
      Read();
      continue;
    }
    if (!IsLetter(ch_) && !IsDigit(ch_)) break;
    Advance();
  }
}

// Returns bit 1 if a digit was seen and bit 2 if an underscore was seen. Up to base 10 it accepts
// all decimal digits, so 0b12 stays one token, and notes the offset of the first digit too large
// for the base, here the 2. ScanNumber decides whether that is an error.
int Scanner::Digits(int base, size_t* invalid) {
  int digsep = 0;
  if (base <= 10) {
    int32_t max = '0' + base;
    while (IsDecimal(ch_) || ch_ == '_') {
      int ds = 1;
      if (ch_ == '_') {
        ds = 2;
      } else if (ch_ >= max && invalid != nullptr && *invalid == SIZE_MAX) {
        *invalid = off_;
      }
      digsep |= ds;
      Advance();
    }
  } else {
    while (IsHex(ch_) || ch_ == '_') {
      digsep |= ch_ == '_' ? 2 : 1;
      Advance();
    }
  }
  return digsep;
}

void Scanner::ScanNumber() {
  size_t offs = off_;
  tok = Tok::kIllegal;
  int base = 10;
  char prefix = 0;
  int digsep = 0;
  size_t invalid = SIZE_MAX;
  if (ch_ != '.') {
    tok = Tok::kInt;
    if (ch_ == '0') {
      Advance();
      switch (Lower(ch_)) {
        case 'x':
          Advance();
          base = 16;
          prefix = 'x';
          break;
        case 'o':
          Advance();
          base = 8;
          prefix = 'o';
          break;
        case 'b':
          Advance();
          base = 2;
          prefix = 'b';
          break;
        default:
          // A leading 0 is octal only for now: 089 is an error, but 089.5 and 089i are valid
          // decimal literals. That is why a bad digit is reported only once the whole literal has
          // turned out to be kInt.
          base = 8;
          prefix = '0';
          digsep = 1;  // the leading 0
      }
    }
    digsep |= Digits(base, &invalid);
    if (ch_ == '.') {
      // handled below
    }
  }
  if (ch_ == '.') {
    tok = Tok::kFloat;
    if (prefix == 'o' || prefix == 'b') Error(off_, "invalid radix point in " + std::string(LitName(prefix)));
    Advance();
    digsep |= Digits(base, &invalid);
  }
  // The digits on both sides of the point have been merged into digsep, so 1. and .5 pass while a
  // bare 0x fails.
  if ((digsep & 1) == 0) Error(off_, std::string(LitName(prefix)) + " has no digits");
  int32_t e = Lower(ch_);
  if (ch_ >= 0 && (e == 'e' || e == 'p')) {
    // In a hexadecimal literal an 'e' has already been consumed as a digit, so this check is met
    // by the 0b and 0o forms.
    if (e == 'e' && prefix != 0 && prefix != '0') {
      Error(off_, fmt::format("'{}' exponent requires decimal mantissa", static_cast<char>(ch_)));
    } else if (e == 'p' && prefix != 'x') {
      Error(off_, fmt::format("'{}' exponent requires hexadecimal mantissa", static_cast<char>(ch_)));
    }
    Advance();
    tok = Tok::kFloat;
    if (ch_ == '+' || ch_ == '-') Advance();
    int ds = Digits(10, nullptr);
    digsep |= ds;
    if ((ds & 1) == 0) Error(off_, "exponent has no digits");
  } else if (prefix == 'x' && tok == Tok::kFloat) {
    Error(off_, "hexadecimal mantissa requires a 'p' exponent");
  }
  if (ch_ == 'i') {
    tok = Tok::kImag;
    Advance();
  }
  std::string_view lit = src_.substr(offs, off_ - offs);
  if (tok == Tok::kInt && invalid != SIZE_MAX) {
    Error(invalid, fmt::format("invalid digit '{}' in {}", src_[invalid], LitName(prefix)));
  }
  if ((digsep & 2) != 0) {
    int i = InvalidSep(lit);
    if (i >= 0) Error(offs + static_cast<size_t>(i), "'_' must separate successive digits");
  }
}

// Runs with the backslash already consumed. False means an error was recorded, and the calling
// literal scan stops at that point.
bool Scanner::ScanEscape(char quote) {
  size_t at = off_;
  if (ch_ < 0) {
    Error(at, "escape sequence not terminated");
    return false;
  }
  if (ch_ == quote) {
    Advance();
    return true;
  }
  if (ch_ == '"' || ch_ == '\'') {  // the other quote is no escape here
    Error(at, "unknown escape sequence");
    return false;
  }
  size_t next = off_;
  // Only the validity and length of the escape matter here, so the decoded bytes are dropped at
  // the next call. next moves past the escape while off_ stays behind; stepping there with Advance
  // keeps ch_ and width_ in line with off_.
  scratch_.clear();
  if (!base::AppendGoEscape(src_, &next, &scratch_)) {
    Error(at, "invalid escape sequence");
    return false;
  }
  while (off_ < next) Advance();
  return true;
}

void Scanner::ScanString() {
  size_t offs = off_ - 1;
  for (;;) {
    int32_t c = ch_;
    if (c == '\n' || c < 0) {
      Error(offs, "string literal not terminated");
      return;
    }
    Advance();
    if (c == '"') return;
    if (c == '\\' && !ScanEscape('"')) return;
  }
}

void Scanner::ScanRawString() {
  size_t offs = off_ - 1;
  for (;;) {
    int32_t c = ch_;
    if (c < 0) {
      Error(offs, "raw string literal not terminated");
      return;
    }
    // Raw strings may span lines, so their line starts must be recorded here or later positions
    // would be reported on the wrong line.
    if (c == '\n') NewLine(off_ + 1);
    Advance();
    if (c == '`') return;
  }
}

void Scanner::ScanRune() {
  size_t offs = off_ - 1;
  // Counts characters, with an escape as one: its backslash adds 1 and ScanEscape consumes the
  // rest. So '\n' gives 1, while '' gives 0 and 'ab' gives 2, and both of those fail below.
  int n = 0;
  for (;;) {
    int32_t c = ch_;
    if (c == '\n' || c < 0) {
      Error(offs, "rune literal not terminated");
      return;
    }
    Advance();
    if (c == '\'') break;
    n++;
    if (c == '\\' && !ScanEscape('\'')) return;
  }
  if (n != 1) Error(offs, "illegal rune literal");
}

}  // namespace tovrik::goparse::internal
