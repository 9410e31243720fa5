/*
 * Finds the token at the start of the input by branching on its first byte, without running the
 * lexer's patterns. FastGeneral offers the lengths of the rules that can begin with that byte to a
 * Best, which keeps the longest match and, between equal lengths, the lowest rule number.
 * FastMatch wraps it for positions at a line start, where general rule numbers are shifted. An
 * answer of nullopt means undecided, not unmatched: the lexer has to take that position. Nothing
 * is kept between calls.
 */
#include "vexalang/tokenizer/fast_match.h"

#include <algorithm>

namespace tovrik::vexalang::tokenizer::internal {

namespace {

// General rule numbers.
enum : int {
  // The values decide ties as well as naming rules, so they cannot be reordered freely: "42"
  // matches kNumber (13) and kWord (14) with two bytes each, and the lower number wins. No
  // constant here has the value 4.
  kEmptyBlock = 0,      // /**/
  kDocBlock = 1,        // /**
  kBangBlock = 2,       // /*!
  kCBlock = 3,          // /*
  kBraceDashBlock = 5,  // {-
  kParenStarBlock = 6,  // (*
  kTripleDouble = 7,    // """
  kTripleSingle = 8,    // '''
  kSlashDashes = 9,     // /--
  kSlashDash = 10,      // /-
  kEmptyString = 11,    // "" ''
  kQuote = 12,          // " '
  kNumber = 13,
  kWord = 14,
  kBrackets = 15,
  kEllipsis = 16,
  kRedirect = 17,
  kArrow = 18,
  kOperator = 19,
  kRegexToken = 20,
  kPunctuation = 21,
  kAnyCharacter = 22,
};

// At a line start the general rules are numbered after this many others, so kWord is reported as
// 13 + 14 = 27.
constexpr int kLineStartRuleCount = 13;

class Best {
 public:
  void Offer(int rule, std::size_t length) {
    if (length == 0) return;
    // Longest first, then lowest rule, so callers may offer in whatever order they like. Zero
    // lengths are dropped above, which lets them pass an empty run unchecked.
    if (length > match_.length || (length == match_.length && rule < match_.rule)) match_ = {rule, length};
  }
  LexMatch match() const { return match_; }

 private:
  LexMatch match_{kAnyCharacter, 1};  // the any-character rule matches one byte everywhere
};

bool IsWordByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Returns the number of matching bytes counted from `from`, not an end position; a start at or
// past the end gives 0.
template <typename Pred>
std::size_t Run(std::string_view s, std::size_t from, Pred pred) {
  std::size_t n = from;
  while (n < s.size() && pred(s[n])) ++n;
  return n - from;
}
std::size_t RunOf(std::string_view s, std::size_t from, char c) {
  return Run(s, from, [c](char x) { return x == c; });
}
// Past the end this gives NUL, which equals none of the characters it is compared with, so callers
// can look ahead without a length check.
char At(std::string_view s, std::size_t i) { return i < s.size() ? s[i] : '\0'; }
bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// "X=+" of the operator rule, for a first byte X of [-+*/%&|^~:].
void OfferAssignment(Best* best, std::string_view s) {
  // "+==" gives 3. "++=" offers nothing here, as its second byte is "+", and the run "++" stands.
  if (At(s, 1) == '=') best->Offer(kOperator, 1 + RunOf(s, 1, '='));
}

// The run of a punctuation byte, and the word form "X" + word bytes for # @ $ and ".".
void OfferRunAndWord(Best* best, std::string_view s) {
  best->Offer(kPunctuation, RunOf(s, 0, s[0]));
  const std::size_t word = Run(s, 1, IsWordByte);
  if (word > 0) best->Offer(kWord, 1 + word);
}

// The decimal form of the number rule: digits and dots, then the longest of its suffixes.
std::size_t DecimalNumberLength(std::string_view s) {
  const std::size_t p = 1 + Run(s, 1, [](char c) { return IsDigit(c) || c == '.'; });
  auto is_fl = [](char c) { return c == 'f' || c == 'F' || c == 'l' || c == 'L'; };
  std::size_t suffix = Run(s, p, is_fl);
  const char c = At(s, p);
  if (c == 'u' || c == 'U') {
    // At most two l's count after u: "10ull" is a number of 5 bytes and beats the equally long
    // word, while "10ulll" stays at 5 and loses to the word of 6.
    const std::size_t ls = Run(s, p + 1, [](char x) { return x == 'l' || x == 'L'; });
    suffix = std::max(suffix, 1 + std::min<std::size_t>(ls, 2));
  }
  // The exponent needs a sign: "1e-5f" has p = 1 and a suffix of 4, so 5 in all. "1e5" gives a
  // number of 1 byte, and the word of 3 wins.
  if ((c == 'e' || c == 'E') && (At(s, p + 1) == '-' || At(s, p + 1) == '+')) {
    const std::size_t e = 2 + Run(s, p + 2, IsDigit);
    suffix = std::max(suffix, e + Run(s, p + e, is_fl));
  }
  return p + suffix;
}

// Brackets: a run of openers, optionally closed by a run of closers; the "(...)" form; and the block openers.
void OfferBrackets(Best* best, std::string_view s, char open, char close) {
  const std::size_t n = RunOf(s, 0, open);
  const std::size_t m = RunOf(s, n, close);
  best->Offer(kBrackets, n + m);
  // The array has no terminating NUL, hence the explicit length of 5 below.
  const char ellipsis[] = {open, '.', '.', '.', close};
  if (StartsWith(s, std::string_view(ellipsis, 5))) best->Offer(kEllipsis, 5);
}

// Needs a non-empty input, since it reads s[0] at once; FastMatch checks that. First bytes without
// a case, such as letters, "<" or a newline, give nullopt.
std::optional<LexMatch> FastGeneral(std::string_view s) {
  Best best;
  const char c = s[0];
  switch (c) {
    case ',':
    case ';':
    case '\\':
    case '`': best.Offer(kPunctuation, RunOf(s, 0, c)); break;
    case ')':
    case '}':
    case ']': best.Offer(kBrackets, RunOf(s, 0, c)); break;
    case '?':
      best.Offer(kPunctuation, RunOf(s, 0, c));
      if (At(s, 1) == '>') best.Offer(kOperator, 2);
      break;
    case '~':
    case '^':
    case '*':
    case '+':
      best.Offer(kPunctuation, RunOf(s, 0, c));
      OfferAssignment(&best, s);
      break;
    case '%':
      best.Offer(kPunctuation, RunOf(s, 0, c));
      if (At(s, 1) == '>') best.Offer(kOperator, 2);
      OfferAssignment(&best, s);
      break;
    case '&':
      best.Offer(kPunctuation, RunOf(s, 0, c));
      if (At(s, 1) == '>') best.Offer(kRedirect, At(s, 2) == '>' ? 3 : 2);
      if (At(s, 1) == '|') best.Offer(kRedirect, 2);
      OfferAssignment(&best, s);
      break;
    case '|':
      best.Offer(kPunctuation, RunOf(s, 0, c));
      if (At(s, 1) == '&') best.Offer(kRedirect, 2);
      OfferAssignment(&best, s);
      break;
    case ':':
      best.Offer(kPunctuation, RunOf(s, 0, c));
      if (At(s, 1) == '-') best.Offer(kOperator, 2);
      OfferAssignment(&best, s);
      break;
    case '!': {
      const std::size_t n = RunOf(s, 0, c);
      best.Offer(kPunctuation, n);
      if (At(s, n) == '=') best.Offer(kOperator, n + RunOf(s, n, '='));
      if (At(s, 1) == '>' || At(s, 1) == '~') best.Offer(kOperator, 2);
      break;
    }
    case '=': {
      // "==>" counts two "=" and one ">", so 3.
      const std::size_t n = RunOf(s, 0, '=');
      best.Offer(kOperator, n + Run(s, n, [](char x) { return x == '<' || x == '>'; }));
      if (At(s, 1) == '~') best.Offer(kOperator, 2);
      break;
    }
    case '(':
      OfferBrackets(&best, s, '(', ')');
      if (At(s, 1) == '*') best.Offer(kParenStarBlock, 2);
      if (StartsWith(s, "(?:")) best.Offer(kRegexToken, 3);
      break;
    case '{':
      OfferBrackets(&best, s, '{', '}');
      if (At(s, 1) == '-') best.Offer(kBraceDashBlock, 2);
      break;
    case '[': OfferBrackets(&best, s, '[', ']'); break;
    case '"':
    case '\'':
      if (At(s, 1) == c && At(s, 2) == c) best.Offer(c == '"' ? kTripleDouble : kTripleSingle, 3);
      if (At(s, 1) == c) best.Offer(kEmptyString, 2);
      best.Offer(kQuote, 1);
      break;
    case '#':
    case '@': OfferRunAndWord(&best, s); break;
    case '$': {
      OfferRunAndWord(&best, s);
      const char next = At(s, 1);
      // The dollar sign is the 1 and the openers after it are the run: "$((" gives 3.
      if (next == '(' || next == '{') best.Offer(kBrackets, 1 + RunOf(s, 1, next));
      if (next == '[' && At(s, 2) == ']') best.Offer(kBrackets, 2 + RunOf(s, 2, ']'));
      break;
    }
    case '.': {
      OfferRunAndWord(&best, s);
      const char next = At(s, 1);
      if (next == '*' || next == '+') {
        const std::size_t k = RunOf(s, 1, next);
        // A lazy mark after the run belongs to the token, so ".*?" gives 3.
        best.Offer(kRegexToken, 1 + k + (At(s, 1 + k) == '?' ? 1 : 0));
      }
      break;
    }
    case '-': {
      const std::size_t n = RunOf(s, 0, '-');
      best.Offer(kPunctuation, n);
      const std::size_t m = RunOf(s, n, '>');
      if (m > 0) best.Offer(kArrow, n + m);
      OfferAssignment(&best, s);
      break;
    }
    case '/':
      best.Offer(kOperator, Run(s, 0, [](char x) { return x == '<' || x == '>' || x == '/'; }));
      OfferAssignment(&best, s);
      if (StartsWith(s, "/**/")) best.Offer(kEmptyBlock, 4);
      if (StartsWith(s, "/**")) best.Offer(kDocBlock, 3);
      if (StartsWith(s, "/*!")) best.Offer(kBangBlock, 3);
      if (StartsWith(s, "/*")) best.Offer(kCBlock, 2);
      if (StartsWith(s, "/--")) best.Offer(kSlashDashes, 3);
      if (StartsWith(s, "/-")) best.Offer(kSlashDash, 2);
      break;
    default:
      if (!IsDigit(c)) return std::nullopt;
      // The test is for a lower-case x; "0X1F" goes on and becomes a word of 4 bytes, longer than
      // the number "0".
      if (c == '0' && At(s, 1) == 'x') return std::nullopt;  // hexadecimal forms: left to the lexer
      best.Offer(kWord, Run(s, 0, IsWordByte));
      best.Offer(kNumber, DecimalNumberLength(s));
      break;
  }
  return best.match();
}

}  // namespace

std::optional<LexMatch> FastMatch(bool at_line_start, std::string_view input) {
  if (input.empty()) return std::nullopt;
  if (!at_line_start) return FastGeneral(input);
  switch (input[0]) {
    case ' ':
    case '\t': {
      // Indentation: unless a comment marker follows it, only the any-character rule matches here.
      const std::size_t w = Run(input, 0, [](char x) { return x == ' ' || x == '\t'; });
      switch (At(input, w)) {
        case '#':
        case '/':
        case '-':
        case '%':
        case '"':
        case ';': return std::nullopt;
        // One byte is returned, not the whole indentation, with rule 13 + 22 = 35. Input that ends
        // after the blanks also lands here, because At then gives NUL.
        default: return LexMatch{kLineStartRuleCount + kAnyCharacter, 1};
      }
    }
    case '#':
    case '/':
    case '-':
    case '%':
    case '"':
    case ';':
    case '.':
    case '\'':
    case '$': return std::nullopt;  // may begin a line-start rule
    default: {
      std::optional<LexMatch> m = FastGeneral(input);
      if (m) m->rule += kLineStartRuleCount;
      return m;
    }
  }
}

}  // namespace tovrik::vexalang::tokenizer::internal
