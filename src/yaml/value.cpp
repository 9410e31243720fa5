#include "yaml/value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tovrik::yaml {

size_t Value::size() const {
  if (is_list()) return items().size();
  if (is_map()) return entries().size();
  return 0;
}

const Value* Value::Find(std::string_view key) const {
  if (!is_map()) return nullptr;
  for (const Entry& e : entries()) {
    if (e.key.is_string() && e.key.string_value() == key) return &e.value;
  }
  return nullptr;
}

bool Value::SameKey(const Value& a, const Value& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Kind::kNull: return true;
    case Kind::kBool: return a.bool_value() == b.bool_value();
    case Kind::kInt: return a.int_value() == b.int_value();
    case Kind::kDouble:
      return a.double_value() == b.double_value() || (std::isnan(a.double_value()) && std::isnan(b.double_value()));
    case Kind::kString: return a.string_value() == b.string_value();
    default: return false;
  }
}

bool operator==(const Value& a, const Value& b) { return a.rep_ == b.rep_; }

std::string DoubleText(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "+Inf" : "-Inf";
  // The shortest digits that read back exactly, in scientific form: [-]d[.ddd]e±XX.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
  size_t e = sci.find('e');
  std::string_view mantissa = sci.substr(0, e);
  int exp = std::atoi(std::string(sci.substr(e + 1)).c_str());
  std::string out;
  if (!mantissa.empty() && mantissa[0] == '-') {
    out.push_back('-');
    mantissa.remove_prefix(1);
  }
  std::string digits;
  for (char c : mantissa) {
    if (c != '.') digits.push_back(c);
  }
  if (exp < -4 || exp >= 6) {
    out.push_back(digits[0]);
    if (digits.size() > 1) {
      out.push_back('.');
      out.append(digits, 1, std::string::npos);
    }
    const int magnitude = exp < 0 ? -exp : exp;
    out += exp < 0 ? "e-" : "e+";
    if (magnitude < 10) out.push_back('0');
    out += std::to_string(magnitude);
    return out;
  }
  if (exp < 0) {
    out += "0.";
    out.append(static_cast<size_t>(-exp - 1), '0');
    out += digits;
    return out;
  }
  size_t int_digits = static_cast<size_t>(exp) + 1;
  if (digits.size() <= int_digits) {
    out += digits;
    out.append(int_digits - digits.size(), '0');
  } else {
    out.append(digits, 0, int_digits);
    out.push_back('.');
    out.append(digits, int_digits, std::string::npos);
  }
  return out;
}

namespace {

// Rank of a key's kind in the text form's key order.
int KeyRank(const Value& k) {
  switch (k.kind()) {
    case Value::Kind::kNull: return 0;
    case Value::Kind::kBool: return 1;
    case Value::Kind::kInt:
    case Value::Kind::kDouble: return 2;
    case Value::Kind::kString: return 3;
    default: return 4;
  }
}

// a < b in the text form's key order.
bool KeyLess(const Value& a, const Value& b) {
  int ra = KeyRank(a), rb = KeyRank(b);
  if (ra != rb) return ra < rb;
  switch (ra) {
    case 1: return !a.bool_value() && b.bool_value();
    case 2: {
      if (a.is_int() && b.is_int()) return a.int_value() < b.int_value();
      bool an = a.is_double() && std::isnan(a.double_value());
      bool bn = b.is_double() && std::isnan(b.double_value());
      if (an || bn) return an && !bn;
      if (a.is_double() && b.is_double()) return a.double_value() < b.double_value();
      // An integer against a double: compared as long doubles, which hold every int64 exactly on the targets we
      // build for; an integer sorts before an equal double.
      long double x = a.is_int() ? static_cast<long double>(a.int_value()) : a.double_value();
      long double y = b.is_int() ? static_cast<long double>(b.int_value()) : b.double_value();
      if (x != y) return x < y;
      return a.is_int() && b.is_double();
    }
    case 3: return a.string_value() < b.string_value();
    default: return false;
  }
}

class TextFormBuilder {
 public:
  explicit TextFormBuilder(size_t max_bytes) : max_(max_bytes) {}

  // Appends the text form of v; stops as soon as the output is full.
  void Add(const Value& v) {
    if (full()) return;
    switch (v.kind()) {
      case Value::Kind::kNull: Put("<nil>"); break;
      case Value::Kind::kBool: Put(v.bool_value() ? "true" : "false"); break;
      case Value::Kind::kInt: {
        char buf[24];
        auto r = std::to_chars(buf, buf + sizeof buf, v.int_value());
        Put(std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
        break;
      }
      case Value::Kind::kDouble: Put(DoubleText(v.double_value())); break;
      case Value::Kind::kString: Put(v.string_value()); break;
      case Value::Kind::kList: {
        Put("[");
        bool first = true;
        for (const Value& item : v.items()) {
          if (full()) return;
          if (!first) Put(" ");
          first = false;
          Add(item);
        }
        Put("]");
        break;
      }
      case Value::Kind::kMap: {
        Put("map[");
        std::vector<const Value::Entry*> order;
        order.reserve(v.entries().size());
        for (const Value::Entry& e : v.entries()) order.push_back(&e);
        // A heap hands out the entries in key order one at a time, so a map whose form is cut early costs a
        // linear pass rather than a full sort. Keys of one map are distinct, so the order is total.
        auto after = [](const Value::Entry* a, const Value::Entry* b) { return KeyLess(b->key, a->key); };
        std::make_heap(order.begin(), order.end(), after);
        bool first = true;
        while (!order.empty()) {
          if (full()) return;
          std::pop_heap(order.begin(), order.end(), after);
          const Value::Entry* e = order.back();
          order.pop_back();
          if (!first) Put(" ");
          first = false;
          Add(e->key);
          Put(":");
          Add(e->value);
        }
        Put("]");
        break;
      }
    }
  }

  std::string Take() { return std::move(out_); }

 private:
  bool full() const { return out_.size() >= max_; }
  void Put(std::string_view s) {
    size_t room = max_ - std::min(max_, out_.size());
    out_.append(s.substr(0, room));
  }

  size_t max_;
  std::string out_;
};

}  // namespace

std::string TextForm(const Value& v, size_t max_bytes) {
  TextFormBuilder b(max_bytes);
  b.Add(v);
  return b.Take();
}

}  // namespace tovrik::yaml
