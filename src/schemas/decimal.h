// JSON number texts as exact decimals: comparison, integrality and a canonical text, without floating point.
// Internal to the schemas component.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tovrik::schemas::internal {

// value = (negative ? -1 : 1) * digits * 10^exponent, with `digits` free of leading and trailing zeros (empty
// for zero, which is never negative). The exponent saturates far beyond any text that fits in memory.
struct Decimal {
  bool negative = false;
  std::string digits;
  int64_t exponent = 0;

  bool zero() const { return digits.empty(); }
  bool integral() const { return zero() || exponent >= 0; }
};

// `text` must be a valid JSON number.
Decimal ParseDecimal(std::string_view text);
// -1, 0 or 1.
int Compare(const Decimal& a, const Decimal& b);
// One text per value: "0", or the digits, "e" and the exponent, after a "-" when negative.
std::string CanonicalText(const Decimal& d);

}  // namespace tovrik::schemas::internal
