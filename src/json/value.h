// A generic, ordered JSON value and its decoder.
//
// `Value` is null, a boolean, a number kept as its exact text, a string, an array, or an object whose members
// stay in document order. Decoding goes through the Tokenizer, so it takes the same Options and budgets and
// returns the same errors (see tokenizer.h). With Duplicates::kLastWins a repeated member name keeps the
// position of its first occurrence and takes the value of its last one (as Python's json and JavaScript do).
//
//   TOVRIK_ASSIGN_OR_RETURN(json::Value doc, json::Decode(text, opts));
//   if (const json::Value* v = doc.Find("version"); v && v->is_string()) use(v->string_value());
//
// Copying, comparing and destroying a Value never recurses, however deep the value is.
// A Value is a plain value type: distinct values may be used from different threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "json/tokenizer.h"

namespace tovrik::json {

class Value {
 public:
  enum class Kind : uint8_t { kNull, kBool, kNumber, kString, kArray, kObject };
  struct Member;

  Value();  // null
  ~Value();
  Value(const Value& other);
  Value(Value&& other) noexcept;
  Value& operator=(const Value& other);
  Value& operator=(Value&& other) noexcept;

  static Value Null();
  static Value Bool(bool b);
  // `text` must be a valid JSON number (IsValidNumber); use NumberFromText for text of unknown shape.
  static Value Number(std::string text);
  static base::Result<Value> NumberFromText(std::string_view text);
  static Value Int(int64_t v);
  static Value Uint(uint64_t v);
  static Value String(std::string s);
  static Value Array();
  static Value Array(std::vector<Value> items);
  static Value Object();
  static Value Object(std::vector<Member> members);

  Kind kind() const { return kind_; }
  bool is_null() const { return kind_ == Kind::kNull; }
  bool is_bool() const { return kind_ == Kind::kBool; }
  bool is_number() const { return kind_ == Kind::kNumber; }
  bool is_string() const { return kind_ == Kind::kString; }
  bool is_array() const { return kind_ == Kind::kArray; }
  bool is_object() const { return kind_ == Kind::kObject; }

  // Accessors; each asserts the kind.
  bool bool_value() const;
  const std::string& number_text() const;
  const std::string& string_value() const;
  const std::vector<Value>& items() const;
  std::vector<Value>& items();
  const std::vector<Member>& members() const;
  std::vector<Member>& members();

  // Elements of an array or members of an object; 0 for scalars.
  size_t size() const;

  // The value of the member named exactly `name` (nullptr when absent or when this is not an object).
  const Value* Find(std::string_view name) const;
  Value* Find(std::string_view name);
  // The value Go's decoder leaves in a lone field called `name` that binds names case-insensitively: the last
  // member whose name equals `name` exactly or under simple case folding (EqualFold, fold.h). Readers with
  // several fields bind each member with BindName instead, which prefers an exact match among the fields.
  const Value* FindFold(std::string_view name) const;

  // Appends to an array.
  void Append(Value v);
  // Sets a member of an object: replaces the value of an existing member of that name (keeping its position)
  // or appends a new member. Returns the stored value.
  Value& Set(std::string name, Value v);

  // Number conversions (nullopt for non-numbers and numbers that do not fit):
  //   AsInt64/AsUint64 take only integer text (no fraction, no exponent) within range, so "2.0" and "1e3" fail;
  //   AsDouble takes any number within the double range ("1e400" fails, "1e-400" rounds to 0).
  std::optional<int64_t> AsInt64() const;
  std::optional<uint64_t> AsUint64() const;
  std::optional<double> AsDouble() const;

  // Deep equality: same kinds, same number text ("1.0" != "1"), same strings, members equal in order.
  friend bool operator==(const Value& a, const Value& b);

 private:
  // Empties the containers of this value and everything below it, without recursion.
  void Clear();
  // Ends the active storage and makes this null.
  void Release();
  // Starts the storage for kind_ (empty text or containers); the previous storage must be released.
  void Construct();
  void MoveFrom(Value&& other);

  Kind kind_ = Kind::kNull;
  bool bool_ = false;
  // One active member by kind: text (number text or string), items (array) or members (object); none for null
  // and booleans. A union keeps a Value at 40 bytes, which matters for large decoded documents.
  union {
    std::string text_;
    std::vector<Value> items_;
    std::vector<Member> members_;
  };
};

struct Value::Member {
  std::string name;
  Value value;
  friend bool operator==(const Member& a, const Member& b) = default;
};

inline Value::Value() {}
inline Value Value::Null() { return Value(); }

// Integer text (-?(0|[1-9][0-9]*)) within range; the forms Go's strconv.ParseInt accepts from a JSON number.
std::optional<int64_t> ParseInt64(std::string_view number_text);
std::optional<uint64_t> ParseUint64(std::string_view number_text);

// Decodes exactly one JSON text: one value, then the end of input (Options::trailing decides what may follow:
// with kRefuse a further value is kErrTrailingValue; with kStream only the first value is decoded and the
// rest is left unread).
base::Result<Value> Decode(std::string_view text, const Options& options = Options());

// Decodes the next value of a tokenizer that stands at a value position (the top level, after a member name,
// or inside an array): the way to turn one member of a document that is otherwise walked token by token
// into a Value.
base::Result<Value> DecodeNext(Tokenizer& tokenizer);

}  // namespace tovrik::json
