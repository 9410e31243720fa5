/*
 * Reads single JSON values for the record reader: each function checks the value's kind, converts
 * it and returns false on a mismatch, leaving the output as it was. The Read overloads accept a
 * null output and then only check; the two integer helpers, which the integer template in the
 * header calls with a local variable, need a real one.
 */
#include "json/record.h"

#include <charconv>
#include <cmath>

namespace tovrik::json {

bool Read(ReadIn&, const Value& v, std::string* out) {
  if (!v.is_string()) return false;
  if (out) *out = v.string_value();
  return true;
}

bool Read(ReadIn& in, const Value& v, std::string_view* out) {
  if (!v.is_string()) return false;
  // A deque keeps its elements in place as it grows, so views handed out earlier stay valid. The
  // context's storage is needed only when there is an output.
  if (out) *out = in.texts->emplace_back(v.string_value());
  return true;
}

bool Read(ReadIn&, const Value& v, bool* out) {
  if (!v.is_bool()) return false;
  if (out) *out = v.bool_value();
  return true;
}

bool Read(ReadIn&, const Value& v, Value* out) {
  if (out) *out = v;
  return true;
}

bool Read(ReadIn&, const Value& v, double* out) {
  if (!v.is_number()) return false;
  const std::string& text = v.number_text();
  double x = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), x);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  if (!std::isfinite(x) || std::signbit(x)) {
    // A negative zero is zero; any other negative or unbounded value is refused.
    if (!(x == 0 && std::isfinite(x))) return false;
  }
  if (x == 0) {
    // A zero stands only for a literal written as zero, not for a tiny value that rounded away.
    for (char c : text) {
      // Digits of the exponent do not make a zero nonzero, so 0.0e5 is accepted.
      if (c == 'e' || c == 'E') break;
      if (c != '0' && c != '.' && c != '-') return false;
    }
  }
  if (out) *out = x;
  return true;
}

// Both bounds are inclusive, and the output is written only after the range check.
bool ReadSigned(const Value& v, int64_t min, int64_t max, int64_t* out) {
  if (!v.is_number()) return false;
  std::optional<int64_t> x = ParseInt64(v.number_text());
  if (!x || *x < min || *x > max) return false;
  *out = *x;
  return true;
}

bool ReadUnsigned(const Value& v, uint64_t max, uint64_t* out) {
  if (!v.is_number()) return false;
  std::optional<uint64_t> x = ParseUint64(v.number_text());
  if (!x || *x > max) return false;
  *out = *x;
  return true;
}

}  // namespace tovrik::json
