// A pull tokenizer for JSON text (RFC 8259), with the per-reader policies and budgets our readers need.
//
//   json::Options opts;
//   opts.max_depth = 64;
//   json::Tokenizer tok(text, opts);
//   for (;;) {
//     TOVRIK_ASSIGN_OR_RETURN(json::Token t, tok.Next());
//     if (t.kind == json::TokenKind::kEnd) break;
//     ...
//   }
//
// The tokenizer checks the whole grammar, not only the tokens: separators, nesting and the single top-level
// value are verified as it goes, so a reader that pulls tokens up to kEnd without an error has seen a valid
// document. Member names come as kName tokens, string values as kString. The work is iterative (an explicit
// stack of open containers); no input nests the call stack.
//
// Text of tokens:
//   kName, kString  the unescaped text. It points into the input when the literal needs no change, otherwise
//                   into a buffer of the tokenizer; either way it stays valid until the next call of Next, Peek
//                   or SkipValue (the token Peek returns stays valid through the Next that returns it).
//   kNumber         the exact text of the literal, validated against the JSON number grammar but never
//                   converted: "-0", "1e400" and "2.0" stay as written.
//   others          the literal bytes ("{", "true", ...); kEnd has empty text.
// `begin`/`end` are the byte offsets of the token in the input ([begin, end), quotes included for strings).
//
// Budgets (Options) are checked while tokenizing, so a document is refused as soon as it passes one:
//   max_input_bytes   the whole input, checked before anything else;
//   max_depth         the depth of the deepest value; the top-level value is at depth 0, the elements and
//                     member values of a container at depth d are at d + 1 (so an empty array may sit at
//                     max_depth, a non-empty one may not);
//   max_values        values counted over the whole input: every scalar, array and object (member names are
//                     not values);
//   max_string_bytes  length of a string value after unescaping; max_name_bytes the same for member names.
//
// Errors. Every error wraps one of the fixed values below (test with base::Is) and carries an `ErrorAt`
// detail with the byte offset it refers to (base::As<json::ErrorAt>). Texts, with N the byte offset:
//   syntax (kErrSyntax):
//     "invalid character 'c' looking for beginning of value at offset N"
//     "invalid character 'c' looking for beginning of object key string at offset N"
//     "invalid character 'c' after object key at offset N"
//     "invalid character 'c' after object key:value pair at offset N"
//     "invalid character 'c' after array element at offset N"
//     "invalid character 'c' in string literal at offset N"        (a raw control character)
//     "invalid character 'c' in string escape code at offset N"
//     "invalid character 'c' in \u hexadecimal character escape at offset N"
//     "invalid character 'c' in numeric literal at offset N"
//     "invalid character 'c' after decimal point in numeric literal at offset N"
//     "invalid character 'c' in exponent of numeric literal at offset N"
//     "invalid character 'c' in literal true (expecting 'r') at offset N"   (likewise false, null)
//     "unexpected end of JSON input" (kErrUnexpectedEnd, which also wraps kErrSyntax; N = input size)
//   'c' is the byte itself when printable ASCII, '\'' for a quote, else '\xNN' in hexadecimal.
//   "trailing JSON value" (kErrTrailingValue): something other than white space follows the top-level value
//     (Trailing::kRefuse). The text is exactly this, so a reader can put it behind its own prefix; the offset
//     is that of the first byte that follows.
//   "duplicate object member name \"x\" at offset N" (kErrDuplicateName; the name JSON-quoted, cut after 64
//     bytes with "...", N = offset of the repeated name)
//   "invalid UTF-8 in string at offset N" (kErrInvalidUtf8; N = offset of the bad byte)
//   "invalid surrogate escape in string at offset N" (kErrInvalidSurrogate; a lone \uD800-\uDFFF escape)
//   limits, all wrapping kErrLimit:
//     "input of S bytes exceeds the limit of L bytes" (kErrSizeLimit)
//     "nesting depth exceeds L at offset N" (kErrDepthLimit)
//     "value count exceeds L at offset N" (kErrValueLimit)
//     "string of S bytes exceeds the limit of L bytes at offset N" (kErrStringLimit)
//     "member name of S bytes exceeds the limit of L bytes at offset N" (kErrNameLimit)
// After an error the tokenizer stays failed: every later call returns the same error.
//
// Thread-safety: a Tokenizer is used by one thread at a time; distinct tokenizers share nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace tovrik::json {

inline const base::Error kErrSyntax = base::NewSentinel("invalid JSON syntax");
inline const base::Error kErrUnexpectedEnd = base::WrapWithText(kErrSyntax, "unexpected end of JSON input");
inline const base::Error kErrTrailingValue = base::NewSentinel("trailing JSON value");
inline const base::Error kErrDuplicateName = base::NewSentinel("duplicate object member name");
inline const base::Error kErrInvalidUtf8 = base::NewSentinel("invalid UTF-8 in string");
inline const base::Error kErrInvalidSurrogate = base::NewSentinel("invalid surrogate escape in string");
inline const base::Error kErrLimit = base::NewSentinel("JSON limit exceeded");
inline const base::Error kErrSizeLimit = base::WrapWithText(kErrLimit, "input size limit exceeded");
inline const base::Error kErrDepthLimit = base::WrapWithText(kErrLimit, "nesting depth limit exceeded");
inline const base::Error kErrValueLimit = base::WrapWithText(kErrLimit, "value count limit exceeded");
inline const base::Error kErrStringLimit = base::WrapWithText(kErrLimit, "string length limit exceeded");
inline const base::Error kErrNameLimit = base::WrapWithText(kErrLimit, "member name length limit exceeded");

// The byte offset an error refers to.
struct ErrorAt : base::ErrorDetail {
  explicit ErrorAt(size_t o) : offset(o) {}
  size_t offset;
};

inline constexpr size_t kNoLimit = std::numeric_limits<size_t>::max();

// What to do with a member name that repeats an earlier name of the same object (compared after unescaping).
enum class Duplicates : uint8_t {
  kRefuse,    // kErrDuplicateName
  kLastWins,  // let it through; the decoder keeps the later value (at the earlier member's position)
};

// What to do with text that is not valid Unicode inside a string literal.
enum class InvalidText : uint8_t {
  kRefuse,   // kErrInvalidUtf8 / kErrInvalidSurrogate
  kReplace,  // each bad byte, and each lone surrogate escape, becomes U+FFFD
};

// What may follow the top-level value.
enum class Trailing : uint8_t {
  kRefuse,  // only white space; anything else is kErrTrailingValue
  kStream,  // further top-level values, each tokenized like the first, until the end of input
};

struct Options {
  Duplicates duplicates = Duplicates::kRefuse;
  InvalidText invalid_utf8 = InvalidText::kRefuse;
  InvalidText lone_surrogates = InvalidText::kRefuse;
  Trailing trailing = Trailing::kRefuse;
  size_t max_input_bytes = kNoLimit;
  size_t max_depth = 10000;
  size_t max_values = kNoLimit;
  size_t max_string_bytes = kNoLimit;
  size_t max_name_bytes = kNoLimit;
};

enum class TokenKind : uint8_t {
  kEnd,  // end of input (after the top-level value, or values in kStream mode)
  kBeginObject,
  kEndObject,
  kBeginArray,
  kEndArray,
  kName,  // a member name
  kString,
  kNumber,
  kTrue,
  kFalse,
  kNull,
};

// Lower-case name of a token kind for messages ("string", "number", "begin object", ...).
std::string_view TokenKindName(TokenKind kind);
// The kind of value a token begins, for messages: "object" and "array" for the opening brackets, otherwise
// TokenKindName.
std::string_view ValueKindName(TokenKind kind);

struct Token {
  TokenKind kind = TokenKind::kEnd;
  std::string_view text;
  size_t begin = 0;
  size_t end = 0;
};

// A byte range [begin, end) of the input.
struct Span {
  size_t begin = 0;
  size_t end = 0;
  size_t size() const { return end - begin; }
};

// True when `text` is exactly one JSON number literal (-?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?).
bool IsValidNumber(std::string_view text);

class Tokenizer {
 public:
  explicit Tokenizer(std::string_view input, const Options& options = Options());
  ~Tokenizer();
  Tokenizer(const Tokenizer&) = delete;
  Tokenizer& operator=(const Tokenizer&) = delete;

  // The next token. After the top-level value (and with Trailing::kRefuse) it is kEnd, or kErrTrailingValue;
  // kEnd repeats once reached.
  base::Result<Token> Next();
  // The token Next would return, without consuming it.
  base::Result<Token> Peek();
  // Peek, failing (without consuming anything) unless the token begins a value: a closing bracket or a name
  // gives the "looking for beginning of value" syntax error, the end of input kErrUnexpectedEnd.
  base::Result<Token> PeekValue();

  // Consumes the value that comes next (the whole array or object when it begins with one; it must be a value
  // position: the top level, after a member name or inside an array) and returns its byte span, from its first
  // byte to its last, surrounding white space excluded. The value is checked and counted like any other.
  base::Result<Span> SkipValue();
  // The input bytes of a span (for SkipValue's result: the member's raw value text).
  std::string_view Text(Span span) const { return input_.substr(span.begin, span.size()); }

  std::string_view input() const { return input_; }
  const Options& options() const { return options_; }
  // Offset of the first byte not yet consumed.
  size_t offset() const { return pos_; }
  // Number of containers open after the last token read (by Next or Peek).
  size_t depth() const { return stack_.size(); }
  // Values counted so far.
  size_t value_count() const { return values_; }

 private:
  enum class State : uint8_t;
  struct NameSet;

  base::Error Advance(Token* token);
  base::Error Fail(base::Error err);
  base::Error StartValue(size_t at);
  base::Error ScanValue(Token* token);
  base::Error ScanString(size_t at, std::string_view* text);
  base::Error ScanEscape(size_t* i);
  base::Error ScanNumber(Token* token);
  base::Error ScanLiteral(Token* token, std::string_view word, TokenKind kind);
  base::Error CheckDuplicate(std::string_view name, size_t at);
  void OpenContainer(bool object);
  void CloseContainer();

  std::string_view input_;
  Options options_;
  size_t pos_ = 0;
  State state_;
  std::vector<uint8_t> stack_;  // 1 = object, 0 = array
  size_t values_ = 0;
  std::string scratch_;  // unescaped string text
  base::Error error_;
  bool peeked_ = false;
  Token peek_;
  std::unique_ptr<NameSet> names_;  // member names of the open objects, for Duplicates::kRefuse
};

}  // namespace tovrik::json
