// The one JSON writer of the program: every document, sort key and byte budget goes through it, so they all
// agree byte for byte.
//
// Output rules (those of Go's encoding/json with HTML escaping on):
//   - strings: `"` and `\` escaped; \b \f \n \r \t as such, other controls as \u00xx (lower-case hex);
//     `<`, `>`, `&`, U+2028 and U+2029 as \u003c, \u003e, \u0026, \u2028, \u2029; each byte that is not part of
//     valid UTF-8 as \ufffd; everything else (DEL included) as is;
//   - integers in decimal; floats in the shortest text that reads back to the same value, plain when
//     1e-6 <= |x| < 1e21 (or x is 0), else exponent form with the exponent's leading zero dropped ("1e-7",
//     "1.5e+300", "1e+21"); NaN and infinities are refused ("unsupported value: NaN", "+Inf", "-Inf");
//   - Style::kCompact: no white space; Style::kIndent: each member and element on its own line, two spaces per
//     level, ": " after names, empty arrays and objects as [] and {};
//   - maps (any container of string key/value pairs) are written with keys sorted bytewise; records are written
//     field by field in call order through ObjectWriter;
//   - Document() ends the text with one newline; Text() does not (for fragments, sort keys and digests).
//
//   json::Writer w(json::Style::kIndent);
//   {
//     json::ObjectWriter o(w);
//     o.Field("schema_version", "1.0.0").Field("count", n).FieldOmitEmpty("warnings", warnings);
//   }
//   TOVRIK_ASSIGN_OR_RETURN(std::string doc, w.Document());
//
// A counting writer (Writer::Counter) runs the same encoder but keeps only the byte count (size()), for byte
// budgets without building the text. A streaming writer (Writer::Streaming) hands its text to a sink a piece at a
// time as it goes, so that a document of any size is written with its buffer and, for a long array of records, one
// batch of encoded pieces beside it; Finish() ends it. User types are written by a free function
// `void WriteJson(json::Writer&, const T&)` found by argument-dependent lookup; Write(), Field() and containers then
// take them like built-ins.
//
// Misuse of the structure (a member name outside an object, two top-level values, unbalanced ends) is a
// programming mistake and asserts. A Writer is used by one thread at a time, and writes on that thread alone unless
// its caller hands it the run's task group (EncodeOn): then an indexed array of 512 or more user-typed elements is
// encoded in pieces on several threads at once, so the WriteJson of every type such a writer encodes must be safe
// to run for different elements at the same time (it reads its element and writes only to the writer it is given).
// The writers that do so say it where they are declared.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/error.h"

namespace tovrik::base {
class TaskGroup;
}

namespace tovrik::json {

class Value;
struct Options;

enum class Style : uint8_t { kCompact, kIndent };
// Member order when writing a Value's objects.
enum class MemberOrder : uint8_t { kDocument, kSorted };

inline const base::Error kErrUnsupportedValue = base::NewSentinel("unsupported value");
inline const base::Error kErrInvalidNumber = base::NewSentinel("invalid number literal");

// Appends `s` as a JSON string literal with the escaping above; QuotedSize is its length.
void AppendQuoted(std::string* out, std::string_view s);
size_t QuotedSize(std::string_view s);
// The length of the prefix of `s` that AppendQuoted copies as it is byte for byte before it looks at a byte of its
// own (an escape or the start of a multi-byte character): s.size() for ASCII text that needs no escape.
size_t PlainPrefix(std::string_view s);
// Appends a finite double (float) in the float form above. Precondition: finite.
void AppendFloat(std::string* out, double v);
void AppendFloat32(std::string* out, float v);

class Writer;

// Where a streaming writer's text goes, in order, a piece at a time; its first failure ends the writing.
using Sink = std::function<base::Error(std::string_view)>;

namespace internal {
template <typename T>
concept StringLike = std::is_convertible_v<const T&, std::string_view>;
template <typename T>
concept OptionalLike = requires(const T& o) {
  o.has_value();
  *o;
  typename T::value_type;
}
&&!StringLike<T>;
template <typename T>
concept MapLike = requires(const T& m) {
  typename T::key_type;
  typename T::mapped_type;
  m.begin()->first;
  m.begin()->second;
  m.empty();
}
&&StringLike<typename T::key_type>;
// An ordered map whose string keys are in bytewise order already (std::string's own order is memcmp's).
template <typename T>
concept BytewiseKey = std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>;
template <typename T>
concept DefaultOrder = std::is_same_v<typename T::key_compare, std::less<typename T::key_type>> ||
    std::is_same_v<typename T::key_compare, std::less<>>;
template <typename T>
concept BytewiseOrderedMap = MapLike<T> && BytewiseKey<typename T::key_type> && DefaultOrder<T>;
template <typename T>
concept RangeLike = requires(const T& r) {
  r.begin();
  r.end();
  r.empty();
}
&&!StringLike<T> && !MapLike<T>;
template <typename T>
concept UserWritable = requires(Writer& w, const T& v) {
  WriteJson(w, v);
};
}  // namespace internal

class Writer {
 public:
  explicit Writer(Style style = Style::kCompact);
  // A writer that only counts the bytes it would write.
  static Writer Counter(Style style = Style::kCompact);
  // A writer that hands its text to `sink` in pieces of about `piece` bytes while it writes, instead of keeping
  // it; the text is that of Document(). End it with Finish(), not Document() or Text().
  static constexpr size_t kStreamPiece = size_t{1} << 20;
  static Writer Streaming(Style style, Sink sink, size_t piece = kStreamPiece);

  void Null();
  void Bool(bool b);
  void Int(int64_t v);
  void Uint(uint64_t v);
  void Float(double v);
  void Float32(float v);
  void String(std::string_view s);
  // A number written verbatim from its text (a decoded Value's number); text that is not a JSON number fails
  // the writer with "invalid number literal \"text\"".
  void Number(std::string_view text);

  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  // The name of the next member; the member's value follows with any value call.
  void Name(std::string_view name);

  void WriteValue(const Value& v, MemberOrder order = MemberOrder::kDocument);

  // Two ways to put JSON text that is already at hand in as the next value:
  //
  // Copy: `text` is read as one JSON value (nothing may follow it) under `options` (read by the Tokenizer, so its
  // budgets and text policies apply) and written token by token in this writer's style and escaping: member order kept,
  // numbers as written, nothing decoded into a Value. With Duplicates::kLastWins a repeated member name is written as
  // the decoder keeps it (the later value at the earlier position); any other error of the reading (kRefuse
  // included) fails the writer with it, and nothing of the value is written. Linear in the text.
  void Copy(std::string_view text, const Options& options);
  // Encoded: `text` is trusted to be one complete value this writer's rules produced in compact form (the
  // Text() of a compact Writer) and is appended as it stands, unchecked; in an indented writer it stays
  // compact. For pieces encoded once and placed in a larger document.
  void Encoded(std::string_view text);

  // Generic write: bool, integers, floats, strings, optionals (null when empty), maps with string keys (keys
  // sorted bytewise), other ranges (arrays), Value, and user types with WriteJson.
  template <typename T>
  void Write(const T& v);

  // Encodes a long array's pieces on the threads of `tasks` (the run's group) that are spare: `workers` threads at
  // most (the calling one included; below 1, the group's size), and never more than 8. The text is the same for
  // any number of threads, or none.
  void EncodeOn(base::TaskGroup& tasks, int workers) {
    tasks_ = &tasks;
    workers_ = workers;
  }

  // Sets aside room for `bytes` of text, so that a writer told its final size (by a Counter) never regrows.
  void Reserve(size_t bytes);
  // Bytes written so far (or counted, or handed to the sink).
  size_t size() const { return sent_ + size_; }
  // The first failure (nil when none).
  const base::Error& error() const { return error_; }
  // The finished document: the text plus one newline, or the first failure. Leaves the writer empty.
  base::Result<std::string> Document();
  // The finished text without a newline, or the first failure. Leaves the writer empty.
  base::Result<std::string> Text();
  // Of a streaming writer: hands the rest of the document and its newline to the sink. The first failure, the
  // writer's or the sink's (after which the sink is called no more), or nil.
  base::Error Finish();

 private:
  struct Frame {
    bool object;
    bool empty;
  };

  char* Room(size_t n);
  void Grow(size_t n);
  // Hands the buffer to the sink and empties it (after a failure, only empties it).
  void Send();
  void Put(std::string_view s);
  void Put(char c);
  void PutQuoted(std::string_view s);
  void BeforeValue();
  void AfterValue();
  // What goes before a member or element: the comma unless it is the first, and in kIndent its line.
  void Separate(bool comma);
  void NewLine(size_t depth, bool comma);
  void Fail(base::Error err);
  template <typename M>
  void WriteMap(const M& m);
  template <typename R>
  void WriteArray(const R& r);
  // Writes an array of `n` elements, `write(w, begin, end)` writing elements [begin, end) into `w`: pieces of the
  // array are encoded side by side on a few threads, each into a writer of its own that stands where the piece
  // goes (the same open arrays and objects, so the same indentation and commas), and are put in in order.
  void WriteInPieces(size_t n, const std::function<void(Writer&, size_t, size_t)>& write);
  // Puts in the text of a writer made by WriteInPieces.
  void PutPiece(const Writer& piece);
  // An array of user-typed elements is encoded in pieces from this length on; a piece holds 256 elements, or fewer
  // (down to kPieceElementsAtLeast) when the array has too few for a piece on each thread.
  static constexpr size_t kPiecesFrom = 512;
  static constexpr size_t kPieceElementsAtLeast = 64;

  Style style_;
  bool counting_ = false;
  bool after_name_ = false;
  bool done_ = false;
  // Set while a Copy may still take back what it wrote: the buffer is then kept, not sent.
  bool holding_ = false;
  // Set in a writer that encodes one piece of a larger array: it does not split its own arrays again.
  bool piece_ = false;
  // The group WriteInPieces encodes on and the worker setting that bounds its threads (EncodeOn); none: serial.
  base::TaskGroup* tasks_ = nullptr;
  int workers_ = 0;
  // Of the text: bytes in the buffer (size_), bytes handed to the sink before them (sent_).
  size_t size_ = 0;
  size_t sent_ = 0;
  Sink sink_;
  std::string out_;
  std::vector<Frame> stack_;
  base::Error error_;
};

// True for the values Go's omitempty drops: false, 0, empty strings, empty optionals, empty containers and the
// null Value. Records (user types) are never empty.
template <typename T>
bool IsEmpty(const T& v);
bool IsEmptyValue(const Value& v);

// Writes one object field by field, in call order. The object is closed by End() or by the destructor.
class ObjectWriter {
 public:
  explicit ObjectWriter(Writer& w) : w_(w) { w_.BeginObject(); }
  ~ObjectWriter() { End(); }
  ObjectWriter(const ObjectWriter&) = delete;
  ObjectWriter& operator=(const ObjectWriter&) = delete;

  template <typename T>
  ObjectWriter& Field(std::string_view name, const T& value) {
    w_.Name(name);
    w_.Write(value);
    return *this;
  }
  // Writes the field unless the value IsEmpty.
  template <typename T>
  ObjectWriter& FieldOmitEmpty(std::string_view name, const T& value) {
    if (!IsEmpty(value)) Field(name, value);
    return *this;
  }
  // Writes the member name and hands back the writer for a value written by hand.
  Writer& Key(std::string_view name) {
    w_.Name(name);
    return w_;
  }
  void End() {
    if (!ended_) w_.EndObject();
    ended_ = true;
  }

 private:
  Writer& w_;
  bool ended_ = false;
};

// A Value's encoding: compact or indented, no newline. MemberOrder::kSorted sorts every object's members
// bytewise by name (stable, so repeated names keep their order).
std::string Marshal(const Value& v, Style style = Style::kCompact, MemberOrder order = MemberOrder::kDocument);
// Byte length of Marshal(v, kCompact, order), without building the text.
size_t CompactSize(const Value& v, MemberOrder order = MemberOrder::kDocument);

// ---- templates ----

template <typename T>
void Writer::Write(const T& v) {
  using U = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<U, Value>) {
    WriteValue(v);
  } else if constexpr (std::is_same_v<U, bool>) {
    Bool(v);
  } else if constexpr (std::is_integral_v<U> && std::is_signed_v<U>) {
    Int(static_cast<int64_t>(v));
  } else if constexpr (std::is_integral_v<U>) {
    Uint(static_cast<uint64_t>(v));
  } else if constexpr (std::is_same_v<U, float>) {
    Float32(v);
  } else if constexpr (std::is_floating_point_v<U>) {
    Float(static_cast<double>(v));
  } else if constexpr (internal::StringLike<U>) {
    String(std::string_view(v));
  } else if constexpr (internal::OptionalLike<U>) {
    if (v.has_value()) {
      Write(*v);
    } else {
      Null();
    }
  } else if constexpr (internal::MapLike<U>) {
    WriteMap(v);
  } else if constexpr (internal::UserWritable<U>) {
    WriteJson(*this, v);
  } else if constexpr (internal::RangeLike<U>) {
    WriteArray(v);
  } else {
    static_assert(internal::UserWritable<U>, "no JSON encoding for this type: define WriteJson(Writer&, const T&)");
  }
}

// A long array of records is encoded in pieces on several threads (WriteInPieces); its text is the same.
template <typename R>
void Writer::WriteArray(const R& r) {
  using E = std::remove_cvref_t<decltype(*r.begin())>;
  if constexpr (internal::UserWritable<E> && requires {
                  r.size();
                  r[size_t{0}];
                }) {
    if (tasks_ != nullptr && !counting_ && !piece_ && r.size() >= kPiecesFrom) {
      WriteInPieces(r.size(), [&r](Writer& w, size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) w.Write(r[i]);
      });
      return;
    }
  }
  BeginArray();
  for (const auto& e : r) Write(e);
  EndArray();
}

template <typename M>
void Writer::WriteMap(const M& m) {
  BeginObject();
  if constexpr (internal::BytewiseOrderedMap<M>) {
    for (const auto& [k, val] : m) {
      Name(k);
      Write(val);
    }
  } else {
    std::vector<std::pair<std::string_view, const typename M::mapped_type*>> entries;
    entries.reserve(m.size());
    for (const auto& [k, val] : m) entries.emplace_back(std::string_view(k), &val);
    bool sorted = true;
    for (size_t i = 1; i < entries.size() && sorted; ++i) sorted = entries[i - 1].first <= entries[i].first;
    if (!sorted) {
      std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    for (const auto& [k, val] : entries) {
      Name(k);
      Write(*val);
    }
  }
  EndObject();
}

template <typename T>
bool IsEmpty(const T& v) {
  using U = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<U, Value>) {
    return IsEmptyValue(v);
  } else if constexpr (std::is_same_v<U, bool>) {
    return !v;
  } else if constexpr (std::is_arithmetic_v<U>) {
    return v == 0;
  } else if constexpr (internal::StringLike<U>) {
    return std::string_view(v).empty();
  } else if constexpr (internal::OptionalLike<U>) {
    return !v.has_value();
  } else if constexpr (internal::MapLike<U> || internal::RangeLike<U>) {
    return v.empty();
  } else {
    return false;
  }
}

}  // namespace tovrik::json
