// A decoded YAML value and its text form.
//
// `Value` is null, a boolean, a 64-bit integer, a double, a string, a list, or a map whose entries keep document
// order and whose keys keep their decoded scalar types: the key 1 (an integer), the key "1" (a string), the key
// true and the key null are four different keys. Keys are always scalars (the decoder refuses complex keys).
//
//   if (const yaml::Value* v = doc.Find("services"); v != nullptr && v->is_map()) { ... }
//
// Copying, comparing and destroying recurse; values made by the decoder nest at most Options::max_depth levels
// (decode.h), so the recursion is bounded. A Value is a plain value type: distinct values may be used from
// different threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tovrik::yaml {

class Value {
 public:
  enum class Kind : uint8_t { kNull, kBool, kInt, kDouble, kString, kList, kMap };
  struct Entry;

  // Every member that touches the storage is defined below Entry, where both value types are complete.
  Value();  // null
  ~Value();
  Value(const Value& other);
  Value(Value&& other) noexcept;
  Value& operator=(const Value& other);
  Value& operator=(Value&& other) noexcept;

  static Value Null();
  static Value Bool(bool b);
  static Value Int(int64_t i);
  static Value Double(double d);
  static Value String(std::string s);
  static Value List();
  static Value List(std::vector<Value> items);
  static Value Map();
  static Value Map(std::vector<Entry> entries);

  Kind kind() const;
  bool is_null() const { return kind() == Kind::kNull; }
  bool is_bool() const { return kind() == Kind::kBool; }
  bool is_int() const { return kind() == Kind::kInt; }
  bool is_double() const { return kind() == Kind::kDouble; }
  bool is_string() const { return kind() == Kind::kString; }
  bool is_list() const { return kind() == Kind::kList; }
  bool is_map() const { return kind() == Kind::kMap; }

  // Accessors; each requires the kind (std::bad_variant_access otherwise, a programming error).
  bool bool_value() const;
  int64_t int_value() const;
  double double_value() const;
  const std::string& string_value() const;
  const std::vector<Value>& items() const;
  std::vector<Value>& items();
  const std::vector<Entry>& entries() const;
  std::vector<Entry>& entries();

  // Items of a list or entries of a map; 0 for scalars.
  size_t size() const;

  // The value under the string key `key` (nullptr when absent, when the key has another type, or when this is not
  // a map). Linear in the map's size.
  const Value* Find(std::string_view key) const;

  // Scalar keys are equal when their kinds and values are equal (two NaN doubles are equal; 0.0 equals -0.0).
  static bool SameKey(const Value& a, const Value& b);

  // Deep equality: same kinds, same scalars (doubles by ==), map entries equal in order.
  friend bool operator==(const Value& a, const Value& b);

 private:
  using Rep = std::variant<std::monostate, bool, int64_t, double, std::string, std::vector<Value>, std::vector<Entry>>;
  template <size_t I, typename... A>
  explicit Value(std::in_place_index_t<I> i, A&&... a);
  Rep rep_;
};

struct Value::Entry {
  Value key;
  Value value;
  friend bool operator==(const Entry& a, const Entry& b) { return a.key == b.key && a.value == b.value; }
};

inline Value::Value() = default;
inline Value::~Value() = default;
inline Value::Value(const Value& other) = default;
inline Value::Value(Value&& other) noexcept = default;
inline Value& Value::operator=(const Value& other) = default;
inline Value& Value::operator=(Value&& other) noexcept = default;
template <size_t I, typename... A>
Value::Value(std::in_place_index_t<I> i, A&&... a) : rep_(i, std::forward<A>(a)...) {}

inline Value Value::Null() { return Value(); }
inline Value Value::Bool(bool b) { return Value(std::in_place_index<1>, b); }
inline Value Value::Int(int64_t i) { return Value(std::in_place_index<2>, i); }
inline Value Value::Double(double d) { return Value(std::in_place_index<3>, d); }
inline Value Value::String(std::string s) { return Value(std::in_place_index<4>, std::move(s)); }
inline Value Value::List(std::vector<Value> items) { return Value(std::in_place_index<5>, std::move(items)); }
inline Value Value::List() { return Value(std::in_place_index<5>); }
inline Value Value::Map() { return Value(std::in_place_index<6>); }
inline Value Value::Map(std::vector<Entry> entries) { return Value(std::in_place_index<6>, std::move(entries)); }
inline Value::Kind Value::kind() const { return static_cast<Kind>(rep_.index()); }
inline bool Value::bool_value() const { return std::get<1>(rep_); }
inline int64_t Value::int_value() const { return std::get<2>(rep_); }
inline double Value::double_value() const { return std::get<3>(rep_); }
inline const std::string& Value::string_value() const { return std::get<4>(rep_); }
inline const std::vector<Value>& Value::items() const { return std::get<5>(rep_); }
inline std::vector<Value>& Value::items() { return std::get<5>(rep_); }
inline const std::vector<Value::Entry>& Value::entries() const { return std::get<6>(rep_); }
inline std::vector<Value::Entry>& Value::entries() { return std::get<6>(rep_); }

// The text form of a value, as names built from "key:value" pairs show it:
//   a string unchanged; an integer in decimal; true or false; null as <nil>;
//   a list as "[" + the items' text forms separated by single spaces + "]";
//   a map as "map[" + its "key:value" pairs in key order separated by single spaces + "]";
//   a double in the shortest decimal form that reads back exactly, in exponent notation (a sign and at least two
//   exponent digits) when the decimal exponent is below -4 or 6 or more: 1e+06, 1.5e-07, 123456.7, -0;
//   infinities +Inf and -Inf, not-a-number NaN.
// Key order inside a map: null first, then false and true, then numbers by value (an integer before an equal
// double; NaN before every other number), then strings in byte order.
//
// The form is built up to `max_bytes` bytes and cut there (a byte cut, which may split a multi-byte character):
// the result is the first max_bytes bytes of the whole form, and building it never costs more than one pass over
// the parts it reaches, however large the value is. Names are kept to their first 8192 bytes, hence the default.
inline constexpr size_t kTextFormBytes = 8192;
std::string TextForm(const Value& v, size_t max_bytes = kTextFormBytes);

// The text form of a double alone (the rule above).
std::string DoubleText(double d);

}  // namespace tovrik::yaml
