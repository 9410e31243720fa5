/*
 * Reduces number texts to one form per value: "1.50" and "15e-1" both become digits "15" with
 * exponent -1. Compare and CanonicalText depend on that form; digits with outer zeros would be
 * ordered wrongly and get a second text for the same value.
 */
#include "schemas/decimal.h"

#include <algorithm>

namespace tovrik::schemas::internal {
namespace {

// Far outside any reachable exponent, yet far from overflow when digit counts are added to it.
constexpr int64_t kExponentLimit = int64_t{1} << 60;

int64_t Saturate(int64_t v) { return std::clamp(v, -kExponentLimit, kExponentLimit); }

}  // namespace

Decimal ParseDecimal(std::string_view text) {
  Decimal d;
  size_t i = 0;
  if (i < text.size() && text[i] == '-') {
    d.negative = true;
    ++i;
  }
  std::string digits;
  int64_t fraction_digits = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) digits.push_back(text[i]);
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      digits.push_back(text[i]);
      ++fraction_digits;
    }
  }
  int64_t exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      // Clamping before the multiplication keeps the sum near 2^60 at most, so int64_t cannot
      // overflow however many exponent digits follow.
      exponent = exponent >= kExponentLimit / 10 ? kExponentLimit : exponent * 10 + (text[i] - '0');
    }
    if (negative) exponent = -exponent;
  }
  const size_t first = digits.find_first_not_of('0');
  // A fresh Decimal also drops the sign and exponent read so far, so "-0.0" and "0e5" both equal
  // zero.
  if (first == std::string::npos) return Decimal();  // zero, "-0" included
  const size_t last = digits.find_last_not_of('0');
  d.digits = digits.substr(first, last - first + 1);
  const int64_t trailing = static_cast<int64_t>(digits.size() - 1 - last);
  // "1.500e2" gives digits "1500", then 2 - 3 + 2 = 1, so 15 * 10^1.
  d.exponent = Saturate(exponent - fraction_digits + trailing);
  return d;
}

int Compare(const Decimal& a, const Decimal& b) {
  const int sa = a.zero() ? 0 : (a.negative ? -1 : 1);
  const int sb = b.zero() ? 0 : (b.negative ? -1 : 1);
  if (sa != sb) return sa < sb ? -1 : 1;
  if (sa == 0) return 0;
  // Magnitudes: the position of the leading digit first, then the digits themselves.
  const int64_t ma = a.exponent + static_cast<int64_t>(a.digits.size());
  // 99 has its leading digit at 0 + 2 = 2 and 1e2 at 2 + 1 = 3, which decides without expanding
  // either number.
  const int64_t mb = b.exponent + static_cast<int64_t>(b.digits.size());
  int magnitude = 0;
  if (ma != mb) {
    magnitude = ma < mb ? -1 : 1;
  } else {
    const int c = a.digits.compare(b.digits);  // no trailing zeros: a longer text with an equal prefix is larger
    magnitude = c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  return sa > 0 ? magnitude : -magnitude;
}

std::string CanonicalText(const Decimal& d) {
  if (d.zero()) return "0";
  return (d.negative ? "-" : "") + d.digits + "e" + std::to_string(d.exponent);
}

}  // namespace tovrik::schemas::internal
