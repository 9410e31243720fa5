/*
 * Implements the byte-string helpers by scanning with indexes and cutting views. The functions
 * that return views copy no text: their pieces point into the caller's bytes, which must outlive
 * them. Those that return strings build new storage. Several share one core: Split calls SplitN,
 * both Join forms use one template, and IndexFoldASCII tests each position with EqualFoldASCII.
 */
#include "base/strings.h"

namespace tovrik::base {

// An empty sep is found at 0, giving an empty before, the whole of s as after, and found set to
// true.
CutResult Cut(std::string_view s, std::string_view sep) {
  std::size_t i = s.find(sep);
  if (i == std::string_view::npos) return {s, {}, false};
  return {s.substr(0, i), s.substr(i + sep.size()), true};
}

std::vector<std::string_view> SplitN(std::string_view s, std::string_view sep, int n) {
  std::vector<std::string_view> out;
  if (n == 0) return out;
  // An empty separator needs its own loop: find would match it at start every time, and the
  // general loop below would never move forward.
  if (sep.empty()) {
    // One byte per piece, the last piece holding the rest.
    for (std::size_t i = 0; i < s.size(); ++i) {
      // With "abc" and n = 2, "a" is pushed first; one piece then equals n - 1, so "bc" goes in
      // whole.
      if (n > 0 && static_cast<int>(out.size()) == n - 1) {
        out.push_back(s.substr(i));
        return out;
      }
      out.push_back(s.substr(i, 1));
    }
    // An empty s gives no pieces here, while with a non-empty sep it gives one empty piece.
    return out;
  }
  std::size_t start = 0;
  // Stops one piece short of n, since the push after the loop adds the rest: "a,b,c" with n = 2
  // cuts "a" and leaves "b,c". With n = 1 the loop does not run.
  while (n < 0 || static_cast<int>(out.size()) < n - 1) {
    std::size_t i = s.find(sep, start);
    if (i == std::string_view::npos) break;
    out.push_back(s.substr(start, i - start));
    start = i + sep.size();
  }
  out.push_back(s.substr(start));
  return out;
}

std::vector<std::string_view> Split(std::string_view s, std::string_view sep) { return SplitN(s, sep, -1); }

std::vector<std::string_view> SplitLines(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  // A final newline moves start to s.size(), which ends the loop before an empty last line could
  // be added.
  while (start < s.size()) {
    std::size_t i = s.find('\n', start);
    if (i == std::string_view::npos) {
      out.push_back(s.substr(start));
      break;
    }
    out.push_back(s.substr(start, i - start));
    start = i + 1;
  }
  return out;
}

namespace {
template <typename V>
std::string JoinImpl(const std::vector<V>& parts, std::string_view sep) {
  std::size_t n = 0;
  for (const auto& p : parts) n += p.size() + sep.size();
  std::string out;
  // Counts one separator per part, one more than is written, so the appends fit the reserved
  // space.
  out.reserve(n);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out.append(sep);
    out.append(parts[i]);
  }
  return out;
}
}  // namespace

std::string Join(const std::vector<std::string_view>& parts, std::string_view sep) { return JoinImpl(parts, sep); }
std::string Join(const std::vector<std::string>& parts, std::string_view sep) { return JoinImpl(parts, sep); }

std::string_view TrimSpaceASCII(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsSpaceASCII(s[b])) ++b;
  while (e > b && IsSpaceASCII(s[e - 1])) --e;
  return s.substr(b, e - b);
}

std::string_view TrimLeft(std::string_view s, std::string_view cutset) {
  std::size_t b = 0;
  while (b < s.size() && cutset.find(s[b]) != std::string_view::npos) ++b;
  return s.substr(b);
}

std::string_view TrimRight(std::string_view s, std::string_view cutset) {
  std::size_t e = s.size();
  while (e > 0 && cutset.find(s[e - 1]) != std::string_view::npos) --e;
  return s.substr(0, e);
}

std::string_view Trim(std::string_view s, std::string_view cutset) { return TrimRight(TrimLeft(s, cutset), cutset); }

std::vector<std::string_view> FieldsASCII(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && IsSpaceASCII(s[i])) ++i;
    std::size_t start = i;
    while (i < s.size() && !IsSpaceASCII(s[i])) ++i;
    // Trailing white space leaves start and i both at the end, and this test keeps that from
    // adding an empty field.
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

std::string ToLowerASCII(std::string_view s) {
  std::string out(s);
  // The char argument selects the single-byte overload from the header, so this is not a recursive
  // call.
  for (char& c : out) c = ToLowerASCII(c);
  return out;
}

std::string ToUpperASCII(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ToUpperASCII(c);
  return out;
}

bool EqualFoldASCII(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ToLowerASCII(a[i]) != ToLowerASCII(b[i])) return false;
  }
  return true;
}

std::size_t IndexFoldASCII(std::string_view s, std::string_view sought) {
  if (sought.empty()) return 0;
  // Once this has passed, the loop tries every start where sought still fits, the last being
  // s.size() - sought.size().
  if (sought.size() > s.size()) return std::string_view::npos;
  for (std::size_t i = 0; i + sought.size() <= s.size(); ++i) {
    if (EqualFoldASCII(s.substr(i, sought.size()), sought)) return i;
  }
  return std::string_view::npos;
}

bool IsASCII(std::string_view s) {
  for (char c : s) {
    // Where char is signed, bytes from 0x80 up are negative and would never pass the comparison
    // without the cast.
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

std::string ReplaceAll(std::string_view s, std::string_view old, std::string_view repl) {
  std::string out;
  if (old.empty()) {
    // The exact final size: one repl before each byte and one at the end, so "ab" with "-" takes 2
    // + 3 * 1 = 5 bytes.
    out.reserve(s.size() + (s.size() + 1) * repl.size());
    for (char c : s) {
      out.append(repl);
      out.push_back(c);
    }
    out.append(repl);
    return out;
  }
  std::size_t start = 0;
  for (;;) {
    std::size_t i = s.find(old, start);
    if (i == std::string_view::npos) break;
    out.append(s.substr(start, i - start));
    out.append(repl);
    // Continues after the match in s, so inserted text is never searched and matches do not
    // overlap.
    start = i + old.size();
  }
  out.append(s.substr(start));
  return out;
}

std::size_t Count(std::string_view s, std::string_view sub) {
  if (sub.empty()) return s.size() + 1;
  std::size_t n = 0;
  for (std::size_t i = s.find(sub); i != std::string_view::npos; i = s.find(sub, i + sub.size())) ++n;
  return n;
}

bool ParseInt64(std::string_view s, int64_t* out) {
  bool neg = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  // Tested after the sign is removed, so "", "+" and "-" all fail here. A second sign fails below
  // as a non-digit.
  if (s.empty()) return false;
  uint64_t v = 0;
  // The negative side reaches one further than the positive, 2^63 against 2^63 - 1, so the
  // magnitude is gathered unsigned.
  const uint64_t limit = neg ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    const uint64_t d = static_cast<uint64_t>(c - '0');
    // Asks whether v * 10 + d would pass limit without computing it, as the product could wrap.
    // For 9223372036854775808 the last step has v = 922337203685477580 and d = 8; the positive
    // limit allows only 922337203685477579, so it fails, while the negative limit allows it.
    if (v > (limit - d) / 10) return false;
    v = v * 10 + d;
  }
  *out = neg ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
  return true;
}

std::optional<std::string> PercentDecode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out.push_back(s[i]);
      continue;
    }
    // The second digit sits at i + 2 and must be inside s: "%2" has size 2 and fails.
    if (i + 2 >= s.size()) return std::nullopt;
    const int hi = HexDigitValue(static_cast<unsigned char>(s[i + 1]));
    const int lo = HexDigitValue(static_cast<unsigned char>(s[i + 2]));
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
    // Steps over the digits, and the loop's own increment passes the last one. A decoded "%" is
    // not read again, so "%2525" gives "%25".
    i += 2;
  }
  return out;
}

bool ValidPercentEscapes(std::string_view s) {
  for (size_t i = s.find('%'); i != std::string_view::npos; i = s.find('%', i + 3)) {
    if (i + 2 >= s.size() || HexDigitValue(static_cast<unsigned char>(s[i + 1])) < 0 ||
        HexDigitValue(static_cast<unsigned char>(s[i + 2])) < 0) {
      return false;
    }
  }
  return true;
}

}  // namespace tovrik::base
