/*
 * Turns the text of a YAML scalar into a typed value: null, boolean, integer, double or string.
 * ResolvePlain looks at the first character and runs only the recognisers that could match it, in
 * a fixed order, falling back to a string. Each recogniser judges the whole text on its own and
 * returns nullopt when the form does not fit, so a refusal is a normal result and not an error.
 * The number recognisers strip the sign first, work on the magnitude and put the sign back at the
 * end. No state is kept between calls.
 */
#include "yaml/scalar.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

namespace tovrik::yaml::internal {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// s is `word` in lower case, Capitalised or UPPER case (word is given in lower case).
bool IsWordInThreeCases(std::string_view s, std::string_view word) {
  if (s.size() != word.size()) return false;
  if (s == word) return true;
  // Both spellings are tested in one pass: "Null" keeps capital and clears upper, "NULL" does the
  // reverse, and "nUll" clears both. The case arithmetic holds only while word consists of the
  // letters a to z.
  bool capital = true, upper = true;
  for (size_t i = 0; i < s.size(); ++i) {
    char up = static_cast<char>(word[i] - 'a' + 'A');
    if (s[i] != up) upper = false;
    if (s[i] != (i == 0 ? up : word[i])) capital = false;
  }
  return capital || upper;
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // 99 is above every base used here, so the caller's single d >= base test rejects non-digits as
  // well as digits too large for the base.
  return 99;
}

// Digits of `base` with underscores; at least one digit (or `have_digit` already). The magnitude goes to *mag and
// *approx (the latter keeps growing past 2^64).
bool Accumulate(std::string_view s, int base, bool have_digit, uint64_t* mag, long double* approx, bool* overflow) {
  for (char c : s) {
    if (c == '_') continue;
    int d = DigitValue(c);
    if (d >= base) return false;
    have_digit = true;
    *approx = *approx * base + d;
    // Tests before multiplying, since unsigned arithmetic would wrap silently. For
    // 18446744073709551616 the last step has mag 1844674407370955161 and d 6; the bound is
    // 1844674407370955160, so overflow is set. The flag is never cleared, and from then on mag is
    // meaningless and only approx counts.
    if (*mag > (std::numeric_limits<uint64_t>::max() - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base)) {
      *overflow = true;
    } else {
      *mag = *mag * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    }
  }
  return have_digit;
}

std::string WithoutUnderscores(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c != '_') out.push_back(c);
  }
  return out;
}

// A decimal floating-point text (digits, point, exponent, no sign) as the nearest double; infinity past the range.
double ParseDecimal(const std::string& text) {
  double d = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), d, std::chars_format::general);
  // Requiring the whole text to be consumed keeps a parsed prefix from passing as the number.
  if (r.ec == std::errc() && r.ptr == text.data() + text.size()) return d;
  // Out of range (or a form from_chars declines): strtod saturates to infinity or rounds to zero. The process
  // never changes its locale, so the decimal point is ".".
  return std::strtod(text.c_str(), nullptr);
}

// One sexagesimal part at s[*i] == ':': one or two digits, the first of two at most 5. Moves *i past it.
bool SexagesimalPart(std::string_view s, size_t* i, int* part) {
  size_t j = *i;
  if (j >= s.size() || s[j] != ':') return false;
  ++j;
  if (j >= s.size() || !IsDigit(s[j])) return false;
  int p = s[j] - '0';
  ++j;
  if (j < s.size() && IsDigit(s[j])) {
    // A first digit above 5 may stand alone but not lead a pair, so 1:6 is accepted and 1:60 is
    // not. A third digit is left unread, and the caller then fails because it finds neither ':'
    // nor, for a double, the point.
    if (p > 5) return false;
    p = p * 10 + (s[j] - '0');
    ++j;
  }
  *i = j;
  *part = p;
  return true;
}

}  // namespace

std::optional<Value> AsNull(std::string_view s) {
  if (s.empty() || s == "~" || IsWordInThreeCases(s, "null")) return Value::Null();
  return std::nullopt;
}

std::optional<Value> AsBool(std::string_view s) {
  // The shortest words, "on" and "no", have two letters and the longest, "false", has five. Single
  // letters such as y and n therefore stay text.
  if (s.size() < 2 || s.size() > 5) return std::nullopt;
  for (std::string_view w : {"true", "yes", "on"}) {
    if (IsWordInThreeCases(s, w)) return Value::Bool(true);
  }
  for (std::string_view w : {"false", "no", "off"}) {
    if (IsWordInThreeCases(s, w)) return Value::Bool(false);
  }
  return std::nullopt;
}

std::optional<Value> AsInt(std::string_view s) {
  bool neg = false;
  std::string_view rest = s;
  if (!rest.empty() && (rest[0] == '-' || rest[0] == '+')) {
    neg = rest[0] == '-';
    rest.remove_prefix(1);
  }
  if (rest.empty()) return std::nullopt;
  uint64_t mag = 0;
  long double approx = 0;
  bool overflow = false;
  bool decimal = false;
  if (rest.size() >= 2 && rest[0] == '0' && rest[1] == 'b') {
    if (!Accumulate(rest.substr(2), 2, false, &mag, &approx, &overflow)) return std::nullopt;
  } else if (rest.size() >= 2 && rest[0] == '0' && rest[1] == 'x') {
    if (!Accumulate(rest.substr(2), 16, false, &mag, &approx, &overflow)) return std::nullopt;
  } else if (rest[0] == '0') {
    // The leading 0 already counts as a digit, so a lone "0" gives zero. 0755 gives 7*64 + 5*8 + 5
    // = 493, while 09 and 0o17 fail on a character that is no octal digit.
    if (!Accumulate(rest.substr(1), 8, true, &mag, &approx, &overflow)) return std::nullopt;
  } else if (rest[0] >= '1' && rest[0] <= '9') {
    size_t colon = rest.find(':');
    if (colon == std::string_view::npos) {
      if (!Accumulate(rest, 10, false, &mag, &approx, &overflow)) return std::nullopt;
      decimal = true;
    } else {
      if (!Accumulate(rest.substr(0, colon), 10, false, &mag, &approx, &overflow)) return std::nullopt;
      // Each further part multiplies the total by 60: 190:20:30 becomes 190*60 + 20 = 11420, then
      // 11420*60 + 30 = 685230. SexagesimalPart either advances i or fails, so the loop ends.
      for (size_t i = colon; i < rest.size();) {
        int part = 0;
        if (!SexagesimalPart(rest, &i, &part)) return std::nullopt;
        approx = approx * 60 + part;
        if (overflow || mag > (std::numeric_limits<uint64_t>::max() - static_cast<uint64_t>(part)) / 60) {
          overflow = true;
        } else {
          mag = mag * 60 + static_cast<uint64_t>(part);
        }
      }
    }
  } else {
    return std::nullopt;
  }
  constexpr uint64_t kMaxPositive = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  if (!overflow && mag <= kMaxPositive) return Value::Int(neg ? -static_cast<int64_t>(mag) : static_cast<int64_t>(mag));
  // The magnitude of the smallest int64 is one more than the largest positive value, so it cannot
  // be cast first and negated afterwards as above.
  if (!overflow && neg && mag == kMaxPositive + 1) return Value::Int(std::numeric_limits<int64_t>::min());
  // Past int64: the nearest double (exactly rounded for decimal text).
  double d = decimal ? ParseDecimal(WithoutUnderscores(rest)) : static_cast<double>(approx);
  return Value::Double(neg ? -d : d);
}

std::optional<Value> AsDouble(std::string_view s) {
  // Compared before the sign is removed, so a signed form such as -.nan does not match and ends up
  // as text.
  if (s == ".nan" || s == ".NaN" || s == ".NAN") return Value::Double(std::numeric_limits<double>::quiet_NaN());
  bool neg = false;
  std::string_view rest = s;
  if (!rest.empty() && (rest[0] == '-' || rest[0] == '+')) {
    neg = rest[0] == '-';
    rest.remove_prefix(1);
  }
  if (rest == ".inf" || rest == ".Inf" || rest == ".INF") {
    return Value::Double(neg ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity());
  }
  if (rest.empty()) return std::nullopt;
  // Base 60 with a fraction: [0-9][0-9_]*(:[0-5]?[0-9])+\.[0-9_]*
  size_t colon = rest.find(':');
  if (colon != std::string_view::npos) {
    std::string_view head = rest.substr(0, colon);
    if (head.empty() || !IsDigit(head[0])) return std::nullopt;
    for (char c : head) {
      if (!IsDigit(c) && c != '_') return std::nullopt;
    }
    // The whole part is built in base 60 and the fraction is added as an ordinary decimal: 1:20.5
    // gives 1*60 + 20 = 80, plus 0.5. The sign comes last so that it covers every part.
    long double v = ParseDecimal(WithoutUnderscores(head));
    size_t i = colon;
    while (i < rest.size() && rest[i] == ':') {
      int part = 0;
      if (!SexagesimalPart(rest, &i, &part)) return std::nullopt;
      v = v * 60 + part;
    }
    if (i >= rest.size() || rest[i] != '.') return std::nullopt;
    std::string_view frac = rest.substr(i + 1);
    for (char c : frac) {
      if (!IsDigit(c) && c != '_') return std::nullopt;
    }
    std::string f = "0." + WithoutUnderscores(frac);
    double d = static_cast<double>(v + ParseDecimal(f));
    return Value::Double(neg ? -d : d);
  }
  // [0-9][0-9_]*(\.[0-9_]*)? or \.[0-9][0-9_]*, then ([eE][-+]?[0-9]+)?, with a point or an exponent.
  size_t i = 0;
  bool point = false, exponent = false;
  if (IsDigit(rest[0])) {
    while (i < rest.size() && (IsDigit(rest[i]) || rest[i] == '_')) ++i;
    if (i < rest.size() && rest[i] == '.') {
      point = true;
      ++i;
      while (i < rest.size() && (IsDigit(rest[i]) || rest[i] == '_')) ++i;
    }
  } else if (rest[0] == '.' && rest.size() > 1 && IsDigit(rest[1])) {
    point = true;
    i = 1;
    while (i < rest.size() && (IsDigit(rest[i]) || rest[i] == '_')) ++i;
  } else {
    return std::nullopt;
  }
  size_t mantissa_end = i;
  if (i < rest.size() && (rest[i] == 'e' || rest[i] == 'E')) {
    ++i;
    if (i < rest.size() && (rest[i] == '-' || rest[i] == '+')) ++i;
    size_t digits = i;
    while (i < rest.size() && IsDigit(rest[i])) ++i;
    // An exponent needs at least one digit, so 12e is refused.
    if (i == digits) return std::nullopt;
    exponent = true;
  }
  // Anything left over refuses the text, as in 1.2.3. Plain digits with neither point nor exponent
  // are refused too, which leaves them to AsInt.
  if (i != rest.size() || (!point && !exponent)) return std::nullopt;
  std::string text = WithoutUnderscores(rest.substr(0, mantissa_end));
  // Completes a bare point on either side, so "1." becomes "1.0" and ".5" becomes "0.5". The
  // mantissa holds at least one digit here, so back() and front() are valid. The exponent is
  // appended only afterwards, which turns 1.e5 into 1.0e5.
  if (text.back() == '.') text.push_back('0');
  if (text.front() == '.') text.insert(text.begin(), '0');
  text.append(rest.substr(mantissa_end));
  double d = ParseDecimal(text);
  return Value::Double(neg ? -d : d);
}

Value ResolvePlain(std::string_view s) {
  if (s.empty()) return Value::Null();
  char c = s[0];
  // Only these first characters can start a non-string scalar; everything else is text at once.
  if (c == '~' || c == 'n' || c == 'N') {
    if (auto v = AsNull(s)) return *v;
  }
  if (c == 't' || c == 'T' || c == 'f' || c == 'F' || c == 'y' || c == 'Y' || c == 'n' || c == 'N' || c == 'o' ||
      c == 'O') {
    if (auto v = AsBool(s)) return *v;
    // No number form starts with one of these letters, so the number tests can be skipped.
    return Value::String(std::string(s));
  }
  if (IsDigit(c) || c == '-' || c == '+' || c == '.') {
    // Integers beyond the int64 range already come back from AsInt as doubles. AsDouble sees only
    // what is no integer form at all, and a text both refuse, such as 2001-12-14, stays a string.
    if (auto v = AsInt(s)) return *v;
    if (auto v = AsDouble(s)) return *v;
  }
  return Value::String(std::string(s));
}

}  // namespace tovrik::yaml::internal
