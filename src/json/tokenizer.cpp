/*
 * Turns JSON text into tokens one at a time, checking grammar and limits on the way, without
 * building a tree. Next and Peek pull tokens through Advance, which skips white space, consults
 * the current state and the stack of open containers, and hands names and values to the Scan
 * functions. Those move pos_ past what they accept, and the state then tells what may follow.
 * Token text is a view: into the input where the bytes can be used as they stand, otherwise into
 * scratch_, which a later rewritten string overwrites. An error from Advance is stored and
 * returned again by later calls.
 */
#include "json/tokenizer.h"

#include <array>
#include <functional>
#include <string>
#include <unordered_set>

#include "base/strings.h"
#include "json/utf8.h"
#include "json/writer.h"

namespace tovrik::json {

// The state holds only what may come next. Whether the innermost container is an object or an
// array is kept in stack_, so kAfterValue serves both and must look at stack_.back().
enum class Tokenizer::State : uint8_t {
  kValue,        // a value must come (top level, after ':' or after ',' in an array)
  kArrayFirst,   // after '[': a value or ']'
  kObjectFirst,  // after '{': a name or '}'
  kObjectName,   // after ',' in an object: a name
  kColon,        // after a name: ':' and then a value
  kAfterValue,   // after a value inside a container: ',' or the closing bracket
  kTopDone,      // the top-level value is complete
  kEnd,          // end of input reported
};

// Member names of the open objects. Names live in one arena, object after object, so closing an object drops
// its names by truncation. Small objects are searched linearly; past kIndexFrom names an object gets a hash
// index over its entries, keeping duplicate detection linear in the number of names.
struct Tokenizer::NameSet {
  static constexpr size_t kIndexFrom = 16;
  struct Entry {
    size_t hash;
    size_t offset;
    size_t size;
  };
  // The index stores entry numbers rather than text, so Hash and Equal go back to the set through
  // a pointer. The NameSet must therefore stay at one address while an index exists.
  struct Hash {
    const NameSet* set;
    size_t operator()(size_t i) const { return set->entries[i].hash; }
  };
  struct Equal {
    const NameSet* set;
    bool operator()(size_t a, size_t b) const { return set->name(a) == set->name(b); }
  };
  using Index = std::unordered_set<size_t, Hash, Equal>;
  // Sizes of arena and entries when the object was opened. Everything past them belongs to this
  // object or to ones nested in it.
  struct Frame {
    size_t arena_start;
    size_t entry_start;
    std::unique_ptr<Index> index;
  };

  std::string arena;
  std::vector<Entry> entries;
  std::vector<Frame> frames;

  // The view points into arena and is good only until the next append or resize, which is why
  // entries keep offsets instead of views.
  std::string_view name(size_t i) const { return std::string_view(arena).substr(entries[i].offset, entries[i].size); }

  // Adds `n` to the innermost object; false when it is already there.
  bool Insert(std::string_view n) {
    Frame& f = frames.back();
    size_t h = std::hash<std::string_view>()(n);
    size_t count = entries.size() - f.entry_start;
    // Without an index the names of this object are compared one by one; the stored hash spares
    // most text comparisons. Names of outer objects lie before entry_start and are not looked at,
    // so the same name may occur at different levels.
    if (!f.index) {
      for (size_t i = f.entry_start; i < entries.size(); ++i) {
        if (entries[i].hash == h && name(i) == n) return false;
      }
    }
    // The entry goes in before the index is asked, because Hash and Equal can only read names that
    // are already in entries and arena.
    entries.push_back(Entry{h, arena.size(), n.size()});
    arena.append(n);
    size_t added = entries.size() - 1;
    if (f.index) {
      if (!f.index->insert(added).second) {
        // The name was there already: take back the entry and its bytes so that the set is as it
        // was before the call.
        entries.pop_back();
        arena.resize(arena.size() - n.size());
        // The sixteenth name triggers the index: count is 15 before it is added, and 15 + 1
        // reaches kIndexFrom. The names so far, the new one included, are known to differ, so the
        // results of these inserts need no check.
        return false;
      }
    } else if (count + 1 >= kIndexFrom) {
      f.index = std::make_unique<Index>(0, Hash{this}, Equal{this});
      for (size_t i = f.entry_start; i < entries.size(); ++i) f.index->insert(i);
    }
    return true;
  }

  void Open() { frames.push_back(Frame{arena.size(), entries.size(), nullptr}); }
  // Must pair with Open in nesting order, since it cuts both stores back to where the innermost
  // object began.
  void Close() {
    arena.resize(frames.back().arena_start);
    entries.resize(frames.back().entry_start);
    frames.pop_back();
  }
};

namespace {

inline bool IsSpace(unsigned char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// The end of the white space that starts at p[i]: indentation of pretty-printed text comes in runs, so they are
// passed 16 bytes at a time.
inline size_t SkipSpace(const unsigned char* p, size_t i, size_t n) {
  return internal::FindStop(p, i, n, [](internal::Bytes16 v) {
    return ~((v == ' ') | (v == '\n') | (v == '\r') | (v == '\t'));
  });
}
inline bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

int HexValue(unsigned char c) { return base::HexDigitValue(c); }

// Shows a byte for an error message: printable ASCII as itself, others in hexadecimal, so a line
// feed comes out as '\x0a'. A byte of a multi-byte character is shown alone in the same way.
std::string QuoteChar(unsigned char c) {
  if (c == '\'') return "'\\''";
  if (c >= 0x20 && c < 0x7F) return std::string{'\'', static_cast<char>(c), '\''};
  static constexpr char kHex[] = "0123456789abcdef";
  return std::string{'\'', '\\', 'x', kHex[c >> 4], kHex[c & 0xF], '\''};
}

// Common end of the error helpers: the byte offset travels as an ErrorAt detail beside the
// message, so a caller need not parse it out of the text.
base::Error ErrorWithOffset(const base::Error& kind, std::string text, size_t offset) {
  return base::WithDetail(std::move(text), std::make_shared<ErrorAt>(offset), kind);
}

base::Error InvalidChar(unsigned char c, std::string_view context, size_t offset) {
  return ErrorWithOffset(kErrSyntax,
                         "invalid character " + QuoteChar(c) + " " + std::string(context) + " at offset " +
                             std::to_string(offset),
                         offset);
}

base::Error UnexpectedEnd(size_t offset) {
  return ErrorWithOffset(kErrUnexpectedEnd, "unexpected end of JSON input", offset);
}

// Decodes the four hexadecimal digits at `p` (the caller checked that four bytes are there); -1 and the index of
// the first bad digit otherwise.
int32_t Hex4(const unsigned char* p, int* bad) {
  int32_t v = 0;
  for (int k = 0; k < 4; ++k) {
    int h = HexValue(p[k]);
    if (h < 0) {
      *bad = k;
      return -1;
    }
    // Each digit shifts the earlier ones up by four bits: 00e9 runs through 0, 0, 14 and 14 * 16 +
    // 9 = 233.
    v = (v << 4) | h;
  }
  return v;
}

}  // namespace

std::string_view TokenKindName(TokenKind kind) {
  switch (kind) {
    case TokenKind::kEnd: return "end of input";
    case TokenKind::kBeginObject: return "begin object";
    case TokenKind::kEndObject: return "end object";
    case TokenKind::kBeginArray: return "begin array";
    case TokenKind::kEndArray: return "end array";
    case TokenKind::kName: return "member name";
    case TokenKind::kString: return "string";
    case TokenKind::kNumber: return "number";
    case TokenKind::kTrue: return "true";
    case TokenKind::kFalse: return "false";
    case TokenKind::kNull: return "null";
  }
  // Reached only by a value outside the enumerators. The switch has no default, so compilers can
  // warn when a new kind is not handled.
  return "unknown";
}

std::string_view ValueKindName(TokenKind kind) {
  if (kind == TokenKind::kBeginObject) return "object";
  if (kind == TokenKind::kBeginArray) return "array";
  return TokenKindName(kind);
}

// Applies the number grammar to a whole string, where ScanNumber stops at the first byte that does
// not belong. A leading zero ends the integer part, so "01" stops at index 1 and fails the final
// length test; "-", "1." and "1e" fail for want of a digit.
bool IsValidNumber(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  size_t n = text.size(), i = 0;
  if (i < n && p[i] == '-') ++i;
  if (i >= n) return false;
  if (p[i] == '0') {
    ++i;
  } else if (p[i] >= '1' && p[i] <= '9') {
    while (i < n && IsDigit(p[i])) ++i;
  } else {
    return false;
  }
  if (i < n && p[i] == '.') {
    ++i;
    if (i >= n || !IsDigit(p[i])) return false;
    while (i < n && IsDigit(p[i])) ++i;
  }
  if (i < n && (p[i] == 'e' || p[i] == 'E')) {
    ++i;
    if (i < n && (p[i] == '+' || p[i] == '-')) ++i;
    if (i >= n || !IsDigit(p[i])) return false;
    while (i < n && IsDigit(p[i])) ++i;
  }
  return i == n;
}

Tokenizer::Tokenizer(std::string_view input, const Options& options)
    : input_(input), options_(options), state_(State::kValue) {
  // A constructor cannot return the error, so it is stored and comes out of the first Next or Peek
  // before any byte is scanned.
  if (input.size() > options_.max_input_bytes) {
    error_ = ErrorWithOffset(kErrSizeLimit,
                             "input of " + std::to_string(input.size()) + " bytes exceeds the limit of " +
                                 std::to_string(options_.max_input_bytes) + " bytes",
                             options_.max_input_bytes);
  }
  // names_ stays null when duplicates are not refused, and the other methods take that as the sign
  // to skip name tracking.
  if (options_.duplicates == Duplicates::kRefuse) names_ = std::make_unique<NameSet>();
}

Tokenizer::~Tokenizer() = default;

// Makes an error lasting. After a failure pos_ and state_ may be left halfway through a token, so
// scanning must not go on from there.
base::Error Tokenizer::Fail(base::Error err) {
  error_ = err;
  return err;
}

base::Result<Token> Tokenizer::Next() {
  // A peeked token has already moved pos_ and state_, so it is handed over without scanning again.
  if (peeked_) {
    peeked_ = false;
    return peek_;
  }
  if (error_) return error_;
  Token t;
  base::Error err = Advance(&t);
  if (err) return Fail(std::move(err));
  return t;
}

base::Result<Token> Tokenizer::Peek() {
  if (!peeked_) {
    if (error_) return error_;
    // Scans straight into peek_, but peeked_ is set only on success, so a half-filled token is not
    // handed out.
    base::Error err = Advance(&peek_);
    if (err) return Fail(std::move(err));
    peeked_ = true;
  }
  return peek_;
}

// Peeks and insists that the token begins a value. The errors made here do not pass through Fail:
// the token stays peeked and a following Next still returns it.
base::Result<Token> Tokenizer::PeekValue() {
  TOVRIK_ASSIGN_OR_RETURN(Token t, Peek());
  switch (t.kind) {
    case TokenKind::kEnd: return UnexpectedEnd(t.begin);
    case TokenKind::kEndObject:
    case TokenKind::kEndArray:
    case TokenKind::kName:
      // These tokens were legal in the text, only not where the caller wants a value, so the
      // message names the byte they begin with.
      return InvalidChar(static_cast<unsigned char>(input_[t.begin]), "looking for beginning of value", t.begin);
    default: return t;
  }
}

// Passes one whole value and returns the bytes it covers, end exclusive. Its contents go through
// Next, so syntax, limits and duplicate names are checked as for a value that is read.
base::Result<Span> Tokenizer::SkipValue() {
  TOVRIK_ASSIGN_OR_RETURN(Token first, PeekValue());
  (void)Next();  // the peeked token
  Span span{first.begin, first.end};
  if (first.kind != TokenKind::kBeginObject && first.kind != TokenKind::kBeginArray) return span;
  // Counts open containers until the first one is closed: for [1,[2]] it goes 1, 2, 1, 0 and the
  // span is 0 to 7. Input that ends early makes Next fail, which leaves the loop.
  size_t open = 1;
  while (open > 0) {
    TOVRIK_ASSIGN_OR_RETURN(Token t, Next());
    if (t.kind == TokenKind::kBeginObject || t.kind == TokenKind::kBeginArray) ++open;
    if (t.kind == TokenKind::kEndObject || t.kind == TokenKind::kEndArray) --open;
    span.end = t.end;
  }
  return span;
}

void Tokenizer::OpenContainer(bool object) {
  // 1 stands for an object and 0 for an array; CloseContainer and Advance test for 1.
  stack_.push_back(object ? 1 : 0);
  if (object && names_) names_->Open();
}

void Tokenizer::CloseContainer() {
  // The kind must be read before the pop, so that only objects close a name frame and the frames
  // stay in step with stack_.
  if (stack_.back() == 1 && names_) names_->Close();
  stack_.pop_back();
}

// Called before a value is scanned or its container pushed, so stack_ holds just the containers
// around the value, and a limit is reported ahead of a fault inside the value. Containers count as
// values too; member names do not.
base::Error Tokenizer::StartValue(size_t at) {
  if (stack_.size() > options_.max_depth) {
    return ErrorWithOffset(kErrDepthLimit,
                           "nesting depth exceeds " + std::to_string(options_.max_depth) + " at offset " +
                               std::to_string(at),
                           at);
  }
  if (values_ >= options_.max_values) {
    return ErrorWithOffset(kErrValueLimit,
                           "value count exceeds " + std::to_string(options_.max_values) + " at offset " +
                               std::to_string(at),
                           at);
  }
  ++values_;
  return base::Error();
}

base::Error Tokenizer::Advance(Token* token) {
  const size_t n = input_.size();
  const auto* p = reinterpret_cast<const unsigned char*>(input_.data());
  // A pass ends in a token or an error, except after ':' and ',', which only change the state and
  // go round again to skip white space and read what follows.
  for (;;) {
    // A single space (after a colon) is passed by itself; longer runs a block at a time.
    if (pos_ < n && IsSpace(p[pos_]) && ++pos_ < n && IsSpace(p[pos_])) pos_ = SkipSpace(p, pos_ + 1, n);
    if (pos_ >= n) {
      // Running out of input is legal only once a top-level value is complete. The state then
      // stays kEnd, so further calls keep giving the end token. Empty input is still in kValue and
      // fails.
      if (state_ == State::kTopDone || state_ == State::kEnd) {
        state_ = State::kEnd;
        *token = Token{TokenKind::kEnd, {}, n, n};
        return base::Error();
      }
      return UnexpectedEnd(n);
    }
    const unsigned char c = p[pos_];
    switch (state_) {
      case State::kValue: return ScanValue(token);
      case State::kArrayFirst:
        // A ']' is accepted only directly after '['. After a comma the state is kValue, so in [1,]
        // the bracket reaches ScanValue and is refused.
        if (c == ']') break;  // closed below
        return ScanValue(token);
      case State::kObjectFirst:
      case State::kObjectName: {
        // Likewise '}' closes only an object without members here; in {"a":1,} the state is
        // kObjectName and the brace is refused as a key.
        if (c == '}' && state_ == State::kObjectFirst) break;
        if (c != '"') return InvalidChar(c, "looking for beginning of object key string", pos_);
        size_t at = pos_;
        std::string_view text;
        TOVRIK_RETURN_IF_ERROR(ScanString(at, &text));
        // The limit applies to the decoded name: \n takes two bytes in the input but counts as
        // one.
        if (text.size() > options_.max_name_bytes) {
          return ErrorWithOffset(kErrNameLimit,
                                 "member name of " + std::to_string(text.size()) + " bytes exceeds the limit of " +
                                     std::to_string(options_.max_name_bytes) + " bytes at offset " + std::to_string(at),
                                 at);
        }
        if (names_) TOVRIK_RETURN_IF_ERROR(CheckDuplicate(text, at));
        *token = Token{TokenKind::kName, text, at, pos_};
        state_ = State::kColon;
        return base::Error();
      }
      case State::kColon:
        if (c != ':') return InvalidChar(c, "after object key", pos_);
        ++pos_;
        state_ = State::kValue;
        continue;
      case State::kAfterValue:
        if (stack_.back() == 1) {
          if (c == ',') {
            ++pos_;
            state_ = State::kObjectName;
            continue;
          }
          if (c != '}') return InvalidChar(c, "after object key:value pair", pos_);
        } else {
          if (c == ',') {
            ++pos_;
            state_ = State::kValue;
            continue;
          }
          if (c != ']') return InvalidChar(c, "after array element", pos_);
        }
        break;  // closed below
      case State::kTopDone:
        if (options_.trailing == Trailing::kRefuse) {
          return ErrorWithOffset(kErrTrailingValue, kErrTrailingValue.message(), pos_);
        }
        // In stream mode another top-level value may follow. values_ is not reset, so the value
        // limit covers the whole stream.
        state_ = State::kValue;
        return ScanValue(token);
      case State::kEnd:
        // Only reachable in stream mode after the end; the loop above already returned kEnd.
        return UnexpectedEnd(pos_);
    }
    // A closing bracket that matches the innermost container.
    *token = Token{c == '}' ? TokenKind::kEndObject : TokenKind::kEndArray, input_.substr(pos_, 1), pos_, pos_ + 1};
    ++pos_;
    // The state depends on what is left on the stack, so the container is popped first: an empty
    // stack means the top-level value is complete.
    CloseContainer();
    state_ = stack_.empty() ? State::kTopDone : State::kAfterValue;
    return base::Error();
  }
}

base::Error Tokenizer::ScanValue(Token* token) {
  const size_t at = pos_;
  const unsigned char c = static_cast<unsigned char>(input_[at]);
  switch (c) {
    case '{':
    case '[': {
      TOVRIK_RETURN_IF_ERROR(StartValue(at));
      const bool object = c == '{';
      *token = Token{object ? TokenKind::kBeginObject : TokenKind::kBeginArray, input_.substr(at, 1), at, at + 1};
      // Only the bracket is consumed. The contents come from later calls, so nesting uses stack_
      // and not recursion.
      ++pos_;
      OpenContainer(object);
      state_ = object ? State::kObjectFirst : State::kArrayFirst;
      return base::Error();
    }
    case '"': {
      TOVRIK_RETURN_IF_ERROR(StartValue(at));
      std::string_view text;
      TOVRIK_RETURN_IF_ERROR(ScanString(at, &text));
      if (text.size() > options_.max_string_bytes) {
        return ErrorWithOffset(kErrStringLimit,
                               "string of " + std::to_string(text.size()) + " bytes exceeds the limit of " +
                                   std::to_string(options_.max_string_bytes) + " bytes at offset " + std::to_string(at),
                               at);
      }
      *token = Token{TokenKind::kString, text, at, pos_};
      break;
    }
    case 't':
      TOVRIK_RETURN_IF_ERROR(StartValue(at));
      TOVRIK_RETURN_IF_ERROR(ScanLiteral(token, "true", TokenKind::kTrue));
      break;
    case 'f':
      TOVRIK_RETURN_IF_ERROR(StartValue(at));
      TOVRIK_RETURN_IF_ERROR(ScanLiteral(token, "false", TokenKind::kFalse));
      break;
    case 'n':
      TOVRIK_RETURN_IF_ERROR(StartValue(at));
      TOVRIK_RETURN_IF_ERROR(ScanLiteral(token, "null", TokenKind::kNull));
      break;
    default:
      if (c == '-' || IsDigit(c)) {
        TOVRIK_RETURN_IF_ERROR(StartValue(at));
        TOVRIK_RETURN_IF_ERROR(ScanNumber(token));
        break;
      }
      return InvalidChar(c, "looking for beginning of value", at);
  }
  // Scalars are complete at this point; containers returned above, as their value ends only at the
  // closing bracket.
  state_ = stack_.empty() ? State::kTopDone : State::kAfterValue;
  return base::Error();
}

base::Error Tokenizer::ScanLiteral(Token* token, std::string_view word, TokenKind kind) {
  const size_t at = pos_;
  // Starts at 1 because ScanValue chose the word by its first letter. "trux" fails at its fourth
  // byte, "tru" as an unexpected end. What follows a full word is left to the next Advance.
  for (size_t k = 1; k < word.size(); ++k) {
    if (at + k >= input_.size()) return UnexpectedEnd(input_.size());
    if (input_[at + k] != word[k]) {
      return InvalidChar(static_cast<unsigned char>(input_[at + k]),
                         "in literal " + std::string(word) + " (expecting " +
                             QuoteChar(static_cast<unsigned char>(word[k])) + ")",
                         at + k);
    }
  }
  pos_ = at + word.size();
  *token = Token{kind, input_.substr(at, word.size()), at, pos_};
  return base::Error();
}

// Expects '-' or a digit at pos_. It finds where the number ends but does not convert it; the
// token keeps the text as written, so no precision is lost here.
base::Error Tokenizer::ScanNumber(Token* token) {
  const size_t at = pos_;
  const size_t n = input_.size();
  const auto* p = reinterpret_cast<const unsigned char*>(input_.data());
  size_t i = at;
  if (p[i] == '-') {
    ++i;
    if (i >= n) return UnexpectedEnd(n);
    if (!IsDigit(p[i])) return InvalidChar(p[i], "in numeric literal", i);
  }
  // Nothing but a fraction or exponent may extend a leading zero. In [01] the token is 0, and the
  // next call refuses the 1 after an array element.
  if (p[i] == '0') {
    ++i;
  } else {
    while (i < n && IsDigit(p[i])) ++i;
  }
  if (i < n && p[i] == '.') {
    ++i;
    if (i >= n) return UnexpectedEnd(n);
    if (!IsDigit(p[i])) return InvalidChar(p[i], "after decimal point in numeric literal", i);
    while (i < n && IsDigit(p[i])) ++i;
  }
  if (i < n && (p[i] == 'e' || p[i] == 'E')) {
    ++i;
    if (i < n && (p[i] == '+' || p[i] == '-')) ++i;
    if (i >= n) return UnexpectedEnd(n);
    if (!IsDigit(p[i])) return InvalidChar(p[i], "in exponent of numeric literal", i);
    while (i < n && IsDigit(p[i])) ++i;
  }
  pos_ = i;
  *token = Token{TokenKind::kNumber, input_.substr(at, i - at), at, i};
  return base::Error();
}

// Scans from the opening quote at `at` and leaves pos_ after the closing one. Bytes from start to
// i are accepted but not yet copied; they go to scratch_ only when something must be rewritten.
// For "a\nb" at offset 0, "a" is copied, the line feed is appended, start becomes 4 and "b"
// follows at the end. pos_ moves only on success.
base::Error Tokenizer::ScanString(size_t at, std::string_view* text) {
  const size_t n = input_.size();
  const auto* p = reinterpret_cast<const unsigned char*>(input_.data());
  size_t i = at + 1;
  size_t start = i;
  bool copied = false;
  for (;;) {
    i = internal::FindStop(p, i, n, [](internal::Bytes16 v) { return (v < 0x20) | (v == '"') | (v == '\\'); });
    if (i >= n) return UnexpectedEnd(n);
    const unsigned char c = p[i];
    if (c == '"') break;
    if (c == '\\') {
      if (!copied) {
        scratch_.clear();
        copied = true;
      }
      // The pending run must be copied before ScanEscape appends its character, or the two would
      // change places.
      scratch_.append(input_.data() + start, i - start);
      TOVRIK_RETURN_IF_ERROR(ScanEscape(&i));
      start = i;
      continue;
    }
    if (c < 0x20) return InvalidChar(c, "in string literal", i);
    internal::Decoded d = internal::DecodeRune(p + i, n - i);
    if (d.rune >= 0) {
      // A well-formed sequence stays in the pending run, so start does not move and the text can
      // still be a view of the input.
      i += d.size;
      continue;
    }
    if (options_.invalid_utf8 == InvalidText::kRefuse) {
      return ErrorWithOffset(kErrInvalidUtf8, "invalid UTF-8 in string at offset " + std::to_string(i), i);
    }
    if (!copied) {
      scratch_.clear();
      copied = true;
    }
    scratch_.append(input_.data() + start, i - start);
    scratch_.append(internal::kReplacementUtf8);
    // Moves on by a single byte, so scanning resumes at the very next one and two stray 0xFF bytes
    // give two replacement characters.
    ++i;
    start = i;
  }
  if (copied) {
    scratch_.append(input_.data() + start, i - start);
    *text = scratch_;
  } else {
    *text = input_.substr(start, i - start);
  }
  pos_ = i + 1;
  return base::Error();
}

// Decodes the escape at *index, appends the result to scratch_ and sets *index just past it. The
// caller must have cleared scratch_ and copied the text before the backslash; on failure *index is
// unchanged.
base::Error Tokenizer::ScanEscape(size_t* index) {
  const size_t n = input_.size();
  const auto* p = reinterpret_cast<const unsigned char*>(input_.data());
  size_t i = *index;  // at the backslash
  if (i + 1 >= n) return UnexpectedEnd(n);
  const unsigned char e = p[i + 1];
  char simple = 0;
  switch (e) {
    case '"': simple = '"'; break;
    case '\\': simple = '\\'; break;
    case '/': simple = '/'; break;
    case 'b': simple = '\b'; break;
    case 'f': simple = '\f'; break;
    case 'n': simple = '\n'; break;
    case 'r': simple = '\r'; break;
    case 't': simple = '\t'; break;
    case 'u': break;
    default: return InvalidChar(e, "in string escape code", i + 1);
  }
  if (simple != 0) {
    scratch_.push_back(simple);
    *index = i + 2;
    return base::Error();
  }
  // \uXXXX: check every digit that is there before judging the length, so a bad digit is named as such.
  auto read_hex = [&](size_t at, int32_t* value) -> base::Error {
    // At least the 'u' is there, so at is at most n and the subtraction cannot wrap. With fewer
    // than four bytes left, a bad digit among them is reported first, and only then the early end.
    size_t avail = n - at < 4 ? n - at : 4;
    int bad = -1;
    for (size_t k = 0; k < avail; ++k) {
      if (HexValue(p[at + k]) < 0) {
        bad = static_cast<int>(k);
        break;
      }
    }
    if (bad >= 0) return InvalidChar(p[at + bad], "in \\u hexadecimal character escape", at + bad);
    if (avail < 4) return UnexpectedEnd(n);
    int unused = 0;
    *value = Hex4(p + at, &unused);
    return base::Error();
  };
  int32_t r = 0;
  TOVRIK_RETURN_IF_ERROR(read_hex(i + 2, &r));
  // Six bytes are used: the backslash, the 'u' and four digits.
  size_t next = i + 6;
  if (r >= 0xD800 && r <= 0xDFFF) {
    bool paired = false;
    // Only a high surrogate can begin a pair, and the six bytes of a second escape must all be
    // there before Hex4 reads them.
    if (r <= 0xDBFF && next + 6 <= n && p[next] == '\\' && p[next + 1] == 'u') {
      int bad = -1;
      int32_t lo = Hex4(p + next + 2, &bad);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        r = 0x10000 + ((r - 0xD800) << 10) + (lo - 0xDC00);
        next += 6;
        paired = true;
      }
    }
    if (!paired) {
      if (options_.lone_surrogates == InvalidText::kRefuse) {
        return ErrorWithOffset(kErrInvalidSurrogate,
                               "invalid surrogate escape in string at offset " + std::to_string(i), i);
      }
      r = 0xFFFD;
    }
  }
  internal::AppendRune(&scratch_, r);
  *index = next;
  return base::Error();
}

base::Error Tokenizer::CheckDuplicate(std::string_view name, size_t at) {
  // Insert also records a new name, so this must run once for each name of the object; a second
  // call would report the name as its own duplicate.
  if (names_->Insert(name)) return base::Error();
  std::string shown;
  constexpr size_t kShow = 64;
  if (name.size() <= kShow) {
    AppendQuoted(&shown, name);
  } else {
    // A long name is cut for the message without splitting a character: continuation bytes are
    // stepped back over. If a three-byte character fills bytes 63 to 65, cut goes from 64 to 63
    // and the character is left out. name[64] exists, since the name is longer than kShow.
    size_t cut = kShow;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    AppendQuoted(&shown, name.substr(0, cut));
    shown += "...";
  }
  return ErrorWithOffset(kErrDuplicateName,
                         "duplicate object member name " + shown + " at offset " + std::to_string(at), at);
}

}  // namespace tovrik::json
