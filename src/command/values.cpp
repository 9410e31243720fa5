// The built-in flag value types and the duration syntax.
#include <charconv>
#include <functional>
#include <limits>
#include <string>

#include "command/flag.h"

namespace tovrik::command {
namespace {

using base::Error;

// Parses an optionally signed decimal into T without wrapping. The whole text must be digits after
// at most one sign, so spaces, a lone "-" and "1e3" are all "invalid syntax"; a well-formed number
// that does not fit is "value out of range".
template <typename T>
base::Result<T> ParseDecimal(std::string_view text) {
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return base::NewError("invalid syntax");
  for (char c : digits) {
    if (c < '0' || c > '9') return base::NewError("invalid syntax");
  }
  // Accumulate as a negative number so the most negative value of T fits.
  T value = 0;
  for (char c : digits) {
    T d = static_cast<T>(c - '0');
    // Tests before multiplying, since signed overflow is undefined. Division truncates towards
    // zero, which makes the limit exact: for a 32-bit int at -214748364, digit 8 gives the limit
    // -214748364 and passes, digit 9 gives -214748363 and is refused.
    if (value < (std::numeric_limits<T>::min() + d) / 10) return base::NewError("value out of range");
    value = static_cast<T>(value * 10 - d);
  }
  if (!negative) {
    // The minimum has no positive counterpart, so "2147483648" is refused for a 32-bit int while
    // "-2147483648" is accepted.
    if (value == std::numeric_limits<T>::min()) return base::NewError("value out of range");
    value = static_cast<T>(-value);
  }
  return value;
}

// A bool value read and stored through two functions (for a bool field, the field itself).
class BoolValue : public Value {
 public:
  BoolValue(std::function<bool()> get, std::function<void(bool)> set) : get_(std::move(get)), set_(std::move(set)) {}
  std::string String() const override { return get_() ? "true" : "false"; }
  // Accepts just the listed spellings, so "yes" or "tRUE" fails. The setter runs only on a match,
  // which leaves the stored value as it was after an error.
  Error Set(std::string_view text) override {
    static constexpr std::string_view kTrue[] = {"1", "t", "T", "TRUE", "true", "True"};
    static constexpr std::string_view kFalse[] = {"0", "f", "F", "FALSE", "false", "False"};
    for (auto t : kTrue) {
      // The comma operator runs the setter first and then returns an empty Error, which stands for
      // success.
      if (text == t) return set_(true), Error();
    }
    for (auto f : kFalse) {
      if (text == f) return set_(false), Error();
    }
    return base::NewError("invalid syntax");
  }
  std::string Type() const override { return "bool"; }
  bool IsBoolFlag() const override { return true; }

 private:
  std::function<bool()> get_;
  std::function<void(bool)> set_;
};

// An integer flag stored through a pointer it does not own; the target has to outlive this object.
// A failed parse returns before the assignment, so the earlier value stays.
template <typename T>
class IntegerValue : public Value {
 public:
  IntegerValue(T* target, const char* type) : target_(target), type_(type) {}
  std::string String() const override { return std::to_string(*target_); }
  Error Set(std::string_view text) override {
    auto parsed = ParseDecimal<T>(text);
    if (!parsed.ok()) return parsed.error();
    *target_ = *parsed;
    return Error();
  }
  std::string Type() const override { return type_; }

 private:
  T* target_;
  const char* type_;
};

class StringValue : public Value {
 public:
  explicit StringValue(std::string* target) : target_(target) {}
  std::string String() const override { return *target_; }
  // Takes the text as it is, the empty string included, and so cannot fail with a syntax error.
  Error Set(std::string_view text) override {
    target_->assign(text);
    return Error();
  }
  std::string Type() const override { return "string"; }

 private:
  std::string* target_;
};

// Reads with ParseDuration and prints with FormatDuration, so the text shown may differ from the
// text given: "90m" is printed as "1h30m0s".
class DurationValue : public Value {
 public:
  explicit DurationValue(std::chrono::nanoseconds* target) : target_(target) {}
  std::string String() const override { return FormatDuration(*target_); }
  Error Set(std::string_view text) override {
    auto parsed = ParseDuration(text);
    if (!parsed.ok()) return parsed.error();
    *target_ = *parsed;
    return Error();
  }
  std::string Type() const override { return "duration"; }

 private:
  std::chrono::nanoseconds* target_;
};

class StringArrayValue : public Value {
 public:
  explicit StringArrayValue(std::vector<std::string>* target) : target_(target) {}
  // Joins the elements with commas and no quoting: {"a", "b"} gives "[a,b]", and both an empty
  // list and a list of one empty string give "[]".
  std::string String() const override {
    std::string out = "[";
    for (size_t i = 0; i < target_->size(); ++i) {
      if (i > 0) out += ',';
      out += (*target_)[i];
    }
    return out + "]";
  }
  // Each call adds the whole text as one element; "a,b" is not split at the comma.
  Error Set(std::string_view text) override {
    // The first occurrence on the command line replaces the default; later ones add to it.
    if (!set_) target_->clear();
    set_ = true;
    target_->emplace_back(text);
    return Error();
  }
  std::string Type() const override { return "stringArray"; }

 private:
  std::vector<std::string>* target_;
  // Kept per value object and not derived from the target, because a non-empty list may still be
  // the default. With default {"x"}, Set("a") and Set("b") leave {"a", "b"}.
  bool set_ = false;
};

// Reads a run of decimal digits as an unsigned value; `overflow` is set when it does not fit.
uint64_t LeadingInt(std::string_view& s, bool& overflow) {
  uint64_t x = 0;
  size_t i = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    // Leaves room for a digit 9 whatever the next digit is. Being this strict near the top costs
    // nothing, as ParseDuration refuses results above INT64_MAX anyway. After an overflow the loop
    // still consumes the remaining digits.
    if (x > (std::numeric_limits<uint64_t>::max() - 9) / 10) overflow = true;
    if (!overflow) x = x * 10 + static_cast<uint64_t>(s[i] - '0');
  }
  s.remove_prefix(i);
  return x;
}

// Fraction digits as a value and its scale (10^digits), keeping precision without overflow.
void LeadingFraction(std::string_view& s, uint64_t& value, double& scale) {
  size_t i = 0;
  bool overflow = false;
  value = 0;
  scale = 1;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    // Surplus digits are consumed but change neither value nor scale, so the two keep matching
    // each other. ".250" gives value 250 and scale 1000.
    if (overflow) continue;
    if (value > (std::numeric_limits<int64_t>::max() - 1) / 10) {
      overflow = true;  // further digits cannot change the result
      continue;
    }
    value = value * 10 + static_cast<uint64_t>(s[i] - '0');
    scale *= 10;
  }
  s.remove_prefix(i);
}

// With v = 1500 and precision 3 the digits come out as 0, 0, 5; the zeros are dropped, ".5" is
// appended and v becomes 1. When all the digits are zero, nothing is appended, not even the point.
void AppendFraction(std::string& out, uint64_t& v, int precision) {
  // Writes "." and the fraction digits of v / 10^precision without trailing zeros; v keeps the integer part.
  char buf[32];
  int w = 0;
  bool print = false;
  for (int i = 0; i < precision; ++i) {
    int digit = static_cast<int>(v % 10);
    print = print || digit != 0;
    if (print) buf[w++] = static_cast<char>('0' + digit);
    v /= 10;
  }
  if (print) {
    out += '.';
    // The digits were collected from the least significant up, so they are written in reverse.
    for (int i = w - 1; i >= 0; --i) out += buf[i];
  }
}

}  // namespace

// Sums number-and-unit pairs in nanoseconds: "1h30m" adds 3600 and 1800 seconds. One sign may
// stand in front and applies to the whole sum. Units may come in any order and may repeat, since
// each pair is simply added.
base::Result<std::chrono::nanoseconds> ParseDuration(std::string_view text) {
  // Keeps the full input, sign included, for the error messages, because `s` shrinks as it is
  // read.
  const std::string original(text);
  auto invalid = [&] { return base::NewError("invalid duration \"" + original + "\""); };
  std::string_view s = text;
  bool negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  // Zero is the one number accepted without a unit, with or without a sign. It has to be tested
  // before the loop, which would report a missing unit.
  if (s == "0") return std::chrono::nanoseconds(0);
  if (s.empty()) return invalid();
  uint64_t total = 0;
  constexpr uint64_t kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  while (!s.empty()) {
    if (!(s[0] == '.' || (s[0] >= '0' && s[0] <= '9'))) return invalid();
    bool overflow = false;
    size_t before = s.size();
    uint64_t whole = LeadingInt(s, overflow);
    if (overflow) return invalid();
    bool had_whole = s.size() != before;
    uint64_t frac = 0;
    double scale = 1;
    bool had_frac = false;
    if (!s.empty() && s[0] == '.') {
      s.remove_prefix(1);
      size_t b = s.size();
      LeadingFraction(s, frac, scale);
      had_frac = s.size() != b;
    }
    // Digits on one side of the point are enough: "1.s" and ".5s" parse, ".s" does not.
    if (!had_whole && !had_frac) return invalid();
    size_t u = 0;
    while (u < s.size() && s[u] != '.' && !(s[u] >= '0' && s[u] <= '9')) ++u;
    // The unit runs up to the next digit or point. That splits "1h30m" into two pairs, makes "1hm"
    // fail on the unit "hm", and leaves "10" with no unit at all.
    if (u == 0) return base::NewError("missing unit in duration \"" + original + "\"");
    std::string_view unit = s.substr(0, u);
    s.remove_prefix(u);
    uint64_t mult;
    if (unit == "ns") {
      mult = 1;
    } else if (unit == "us" || unit == "\xC2\xB5s" || unit == "\xCE\xBCs") {
      // Besides "us", the prefix may be the micro sign (U+00B5) or the Greek letter mu (U+03BC),
      // which look alike but differ in bytes. FormatDuration writes the micro sign.
      mult = 1000;
    } else if (unit == "ms") {
      mult = 1000000;
    } else if (unit == "s") {
      mult = 1000000000;
    } else if (unit == "m") {
      mult = 60ULL * 1000000000;
    } else if (unit == "h") {
      mult = 3600ULL * 1000000000;
    } else {
      return base::NewError("unknown unit \"" + std::string(unit) + "\" in duration \"" + original + "\"");
    }
    // Dividing the limit avoids an overflowing product. For hours the quotient is 2562047, so
    // "2562048h" is refused here.
    if (whole > kMax / mult) return invalid();
    uint64_t v = whole * mult;
    if (frac > 0) {
      // For "1.5s", frac is 5 and scale 10, which adds 5 * (1000000000 / 10) = 500000000 ns. The
      // cast drops what is below a nanosecond, so "0.5ns" adds nothing.
      double f = static_cast<double>(frac) * (static_cast<double>(mult) / scale);
      v += static_cast<uint64_t>(f);
      if (v > kMax) return invalid();
    }
    total += v;
    // Both summands are at most INT64_MAX, so the unsigned sum cannot wrap before this test sees
    // it.
    if (total > kMax) return invalid();
  }
  int64_t signed_total = static_cast<int64_t>(total);
  // The limit of INT64_MAX holds for both signs, so the negation cannot overflow.
  return std::chrono::nanoseconds(negative ? -signed_total : signed_total);
}

// Below one second a single unit with a fraction is used, so 1500000 ns gives "1.5ms". From one
// second up the text is built from the right: 5400 s gives "0s", then "30m0s", then "1h30m0s".
// Smaller units are kept even when zero.
std::string FormatDuration(std::chrono::nanoseconds d) {
  int64_t n = d.count();
  if (n == 0) return "0s";
  bool negative = n < 0;
  // Negating the smallest int64_t would overflow; adding 1 first and restoring it in unsigned
  // arithmetic gives the right magnitude for that value too.
  uint64_t u = negative ? static_cast<uint64_t>(-(n + 1)) + 1 : static_cast<uint64_t>(n);
  std::string out;
  if (u < 1000000000ULL) {
    // Below one second: ns, µs or ms with a fraction.
    if (u < 1000) {
      out = std::to_string(u) + "ns";
    } else if (u < 1000000) {
      std::string frac;
      // Has to run before u is printed, as it divides u down to the integer part.
      AppendFraction(frac, u, 3);
      out = std::to_string(u) + frac + "\xC2\xB5s";
    } else {
      std::string frac;
      AppendFraction(frac, u, 6);
      out = std::to_string(u) + frac + "ms";
    }
  } else {
    std::string frac;
    AppendFraction(frac, u, 9);
    // AppendFraction has left whole seconds in u by now.
    uint64_t seconds = u % 60;
    out = std::to_string(seconds) + frac + "s";
    u /= 60;
    if (u > 0) {
      out = std::to_string(u % 60) + "m" + out;
      u /= 60;
      if (u > 0) out = std::to_string(u) + "h" + out;
    }
  }
  return negative ? "-" + out : out;
}

// The functions capture the pointer, not the value, so the target must live as long as the flag
// can be read or set.
Flag& FlagSet::Bool(bool* target, std::string name, std::string shorthand, bool def, std::string usage) {
  return BoolFunc([target] { return *target; }, [target](bool on) { *target = on; }, std::move(name),
                  std::move(shorthand), def, std::move(usage));
}

Flag& FlagSet::BoolFunc(std::function<bool()> get, std::function<void(bool)> set, std::string name,
                        std::string shorthand, bool def, std::string usage) {
  set(def);
  // The default is applied before this point because both functions are moved into the BoolValue
  // here.
  Flag& f = Var(std::make_unique<BoolValue>(std::move(get), std::move(set)), std::move(name), std::move(shorthand),
                std::move(usage));
  f.no_opt_default = "true";
  return f;
}

// The default is written to the target before Var runs, so the value object already prints it when
// it is registered. The pointer is kept, so the target must outlive the value; the Int64, String,
// Duration and StringArray variants work the same way.
Flag& FlagSet::Int(int* target, std::string name, std::string shorthand, int def, std::string usage) {
  *target = def;
  return Var(std::make_unique<IntegerValue<int>>(target, "int"), std::move(name), std::move(shorthand),
             std::move(usage));
}

Flag& FlagSet::Int64(int64_t* target, std::string name, std::string shorthand, int64_t def, std::string usage) {
  *target = def;
  return Var(std::make_unique<IntegerValue<int64_t>>(target, "int64"), std::move(name), std::move(shorthand),
             std::move(usage));
}

Flag& FlagSet::String(std::string* target, std::string name, std::string shorthand, std::string def,
                      std::string usage) {
  *target = std::move(def);
  return Var(std::make_unique<StringValue>(target), std::move(name), std::move(shorthand), std::move(usage));
}

Flag& FlagSet::Duration(std::chrono::nanoseconds* target, std::string name, std::string shorthand,
                        std::chrono::nanoseconds def, std::string usage) {
  *target = def;
  return Var(std::make_unique<DurationValue>(target), std::move(name), std::move(shorthand), std::move(usage));
}

Flag& FlagSet::StringArray(std::vector<std::string>* target, std::string name, std::string shorthand,
                           std::vector<std::string> def, std::string usage) {
  *target = std::move(def);
  return Var(std::make_unique<StringArrayValue>(target), std::move(name), std::move(shorthand), std::move(usage));
}

// Compares the default's text with the way each type spells its zero value, so it depends on what
// Type() and String() return: a change to either must be matched here. Types not named, "string"
// among them, count as zero when the text is empty.
bool IsZeroDefault(const Flag& flag) {
  const std::string type = flag.value->Type();
  const std::string& d = flag.default_text;
  if (type == "bool") return d == "false";
  if (type == "int" || type == "int64") return d == "0";
  if (type == "duration") return d == "0s" || d == "0";
  if (type == "stringArray" || type == "stringSlice") return d == "[]";
  return d.empty();
}

}  // namespace tovrik::command
