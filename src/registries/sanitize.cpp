// Which paths are registry configurations, which may be read, and how names and locations are reduced before they
// reach the report.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/path.h"
#include "base/strings.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "registries/registries.h"

namespace tovrik::registries {
namespace {

// A space passes in a name but not in a scope or a pattern, and a scope also refuses upper-case
// letters.
bool IsNameByte(char c) { return base::IsAlnumASCII(c) || c == '.' || c == '_' || c == ' ' || c == '-'; }
bool IsScopeByte(char c) { return (c >= 'a' && c <= 'z') || base::IsDigitASCII(c) || c == '.' || c == '_' || c == '-'; }
bool IsPatternByte(char c) { return base::IsAlnumASCII(c) || c == '.' || c == '_' || c == '-'; }
bool IsIdentStart(char c) { return base::IsAlphaASCII(c) || c == '_'; }
bool IsIdentByte(char c) { return base::IsAlnumASCII(c) || c == '_'; }

// A letter or digit, then at most 127 bytes of the class.
template <typename Pred>
bool PlainRun(std::string_view s, Pred more) {
  // The first byte must be a letter or digit whatever the predicate allows, so "-x" and ".x" fail
  // even though "-" and "." may follow later.
  if (s.empty() || s.size() > 128 || !base::IsAlnumASCII(s[0])) return false;
  for (size_t i = 1; i < s.size(); ++i) {
    if (!more(s[i])) return false;
  }
  return true;
}

bool MatchName(std::string_view s) { return PlainRun(s, IsNameByte); }
bool MatchScope(std::string_view s) {
  // The "@" is counted in the 129, so the part after it has the same limit of 128 bytes as
  // PlainRun, and "@" alone fails.
  if (s.size() < 2 || s.size() > 129 || s[0] != '@') return false;
  const char first = s[1];
  if (!((first >= 'a' && first <= 'z') || base::IsDigitASCII(first))) return false;
  for (size_t i = 2; i < s.size(); ++i) {
    if (!IsScopeByte(s[i])) return false;
  }
  return true;
}
// One trailing star is taken off and the rest must be a plain run: "Foo.*" is tested as "Foo.",
// while "Foo**" and "a*b" fail because a star is not a pattern byte. The star alone needs its own
// case, since PlainRun refuses the empty string.
bool MatchPattern(std::string_view s) {
  if (s == "*") return true;
  if (!s.empty() && s.back() == '*') s.remove_suffix(1);
  return PlainRun(s, IsPatternByte);
}

// Which bytes a location holds, found in one pass, so that the steps below search only for what is there.
enum ByteClass : uint16_t {
  kNonASCII = 1,
  kDollar = 2,
  kPercent = 4,
  kControl = 8,  // code point 32 or less, or 127
  kBackslash = 16,
  kColon = 32,
  kDelimiter = 64,  // "#", "?" or "@"
  // Classes tested byte by byte:
  kHostByte = 128,   // unreserved, sub-delimiters and "%": a host name as RFC 3986 writes it
  kLabelByte = 256,  // letters, digits and "-"
};

constexpr std::array<uint16_t, 256> kByteClasses = [] {
  std::array<uint16_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    uint16_t k = 0;
    if (c >= 0x80) k |= kNonASCII;
    if (c <= 32 || c == 127) k |= kControl;
    if (c == '$') k |= kDollar;
    if (c == '%') k |= kPercent;
    if (c == '\\') k |= kBackslash;
    if (c == ':') k |= kColon;
    if (c == '#' || c == '?' || c == '@') k |= kDelimiter;
    if (base::IsURIUnreserved(static_cast<char>(c)) || base::IsURISubDelim(static_cast<char>(c)) || c == '%') {
      k |= kHostByte;
    }
    if (base::IsAlnumASCII(static_cast<char>(c)) || c == '-') k |= kLabelByte;
    t[static_cast<size_t>(c)] = k;
  }
  return t;
}();

// The cast matters: where char is signed, a byte of 0x80 or more would otherwise become a negative
// index.
bool HasClass(char c, uint16_t k) { return (kByteClasses[static_cast<unsigned char>(c)] & k) != 0; }

// The presence classes (kNonASCII to kDelimiter) of the bytes of v.
uint16_t ClassesOf(std::string_view v) {
  uint16_t seen = 0;
  // Whole table entries are combined, so the two byte-by-byte classes may show up in the result as
  // well. There they say only that some byte has the class, so host and label tests must go
  // through HasClass for each byte.
  for (unsigned char c : v) seen |= kByteClasses[c];
  return seen;
}

// A label is 1 to 63 bytes and has a hyphen only inside: "a-b" passes, "-a" and "a-" fail. This is
// narrower than kHostByte, which also lets "_" through.
bool MatchDNSLabel(std::string_view s) {
  if (s.empty() || s.size() > 63 || !base::IsAlnumASCII(s.front()) || !base::IsAlnumASCII(s.back())) return false;
  for (char c : s) {
    if (!HasClass(c, kLabelByte)) return false;
  }
  return true;
}

// ---- URL references ----

struct Reference {
  // The views point into the text given to ParseReference, so that text must outlive the
  // Reference.
  std::string_view scheme;
  bool has_authority = false;
  std::string_view host;  // host as written, with brackets and without the port
  // Unset when no colon follows the host; set but empty for "host:". The caller relies on the
  // difference.
  std::optional<std::string_view> port;
  // Set when a scheme is followed by text that does not start with a slash, as in "mailto:x".
  bool opaque = false;
};

// RFC 3986 generic syntax. Paths, queries and fragments are taken leniently (any byte above space; escapes must
// be well formed); the authority strictly.
std::optional<Reference> ParseReference(std::string_view v, uint16_t seen) {
  const bool escapes = (seen & kPercent) != 0, delimiters = (seen & kDelimiter) != 0;
  auto valid_escapes = [escapes](std::string_view s) { return !escapes || base::ValidPercentEscapes(s); };
  Reference r;
  // Scheme: ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":".
  size_t colon = std::string_view::npos;
  if (!v.empty() && base::IsAlphaASCII(v[0])) {
    size_t i = 1;
    while (i < v.size() && (base::IsAlnumASCII(v[i]) || v[i] == '+' || v[i] == '-' || v[i] == '.')) ++i;
    // The scan has to stop exactly at a colon, so "a/b:c" has no scheme, while "C:x" has the
    // scheme "C".
    if (i < v.size() && v[i] == ':') colon = i;
  }
  std::string_view rest = v;
  if (colon != std::string_view::npos) {
    r.scheme = v.substr(0, colon);
    rest = v.substr(colon + 1);
  }
  // Fragment and query.
  const size_t hash = delimiters ? rest.find('#') : std::string_view::npos;
  // The fragment is cut off before the query is sought, because a "?" after "#" belongs to the
  // fragment: "a#b?c" has the fragment "b?c" and no query.
  if (hash != std::string_view::npos) {
    if (!valid_escapes(rest.substr(hash + 1))) return std::nullopt;
    rest = rest.substr(0, hash);
  }
  const size_t query = delimiters ? rest.find('?') : std::string_view::npos;
  if (query != std::string_view::npos) {
    if (!valid_escapes(rest.substr(query + 1))) return std::nullopt;
    rest = rest.substr(0, query);
  }
  std::string_view path = rest;
  if (base::HasPrefix(rest, "//")) {
    r.has_authority = true;
    const size_t slash = rest.find('/', 2);
    std::string_view authority = rest.substr(2, slash == std::string_view::npos ? std::string_view::npos : slash - 2);
    path = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    // The last "@" ends the user information, so "a@b@host" leaves "host". That part is checked
    // for well-formed escapes but not stored in the Reference, which keeps it out of what endpoint
    // builds.
    const size_t at = delimiters ? authority.rfind('@') : std::string_view::npos;
    if (at != std::string_view::npos) {
      if (!valid_escapes(authority.substr(0, at))) return std::nullopt;
      authority = authority.substr(at + 1);
    }
    std::string_view hostport = authority;
    if (base::HasPrefix(hostport, "[")) {
      const size_t close = hostport.find(']');
      if (close == std::string_view::npos) return std::nullopt;
      r.host = hostport.substr(0, close + 1);
      std::string_view after = hostport.substr(close + 1);
      if (!after.empty()) {
        if (after[0] != ':') return std::nullopt;
        r.port = after.substr(1);
      }
      const std::string_view inner = hostport.substr(1, close - 1);
      // This is a test of bytes alone; whether the brackets hold an IPv6 address is decided in
      // endpoint.
      for (char c : inner) {
        if (!base::IsURIUnreserved(c) && !base::IsURISubDelim(c) && c != ':' && c != '%') return std::nullopt;
      }
    } else {
      // The first colon splits host from port, so "a:b:80" gives the port "b:80", which the digit
      // test below refuses. Without a colon, substr(0, npos) takes the whole text.
      const size_t pc = (seen & kColon) != 0 ? hostport.find(':') : std::string_view::npos;
      std::string_view host = hostport.substr(0, pc);
      if (pc != std::string_view::npos) r.port = hostport.substr(pc + 1);
      for (char c : host) {
        if (!HasClass(c, kHostByte)) return std::nullopt;
      }
      if (!valid_escapes(host)) return std::nullopt;
      r.host = host;
    }
    // Only digits are required here. An empty port passes, and endpoint checks the range.
    if (r.port) {
      for (char c : *r.port) {
        if (!base::IsDigitASCII(c)) return std::nullopt;
      }
    }
  } else if (!r.scheme.empty()) {
    r.opaque = !path.empty() && path[0] != '/';
  } else {
    // A relative reference: its first segment may not hold a colon.
    const std::string_view first = path.substr(0, path.find('/'));
    // Text such as "1a:b" ends up here, as a scheme cannot start with a digit.
    if ((seen & kColon) != 0 && first.find(':') != std::string_view::npos) return std::nullopt;
  }
  if (!valid_escapes(path)) return std::nullopt;
  return r;
}

std::optional<std::array<uint8_t, 4>> ParseIPv4(std::string_view s) {
  std::array<uint8_t, 4> out{};
  size_t part = 0, i = 0;
  while (part < 4) {
    const size_t start = i;
    unsigned value = 0;
    while (i < s.size() && base::IsDigitASCII(s[i]) && i - start < 3) value = value * 10 + unsigned(s[i++] - '0');
    const size_t len = i - start;
    if (len == 0 || value > 255 || (len > 1 && s[start] == '0')) return std::nullopt;
    out[part++] = static_cast<uint8_t>(value);
    if (part < 4) {
      if (i >= s.size() || s[i] != '.') return std::nullopt;
      ++i;
    }
  }
  if (i != s.size()) return std::nullopt;
  return out;
}

// Groups are collected from left to right, and gap records how many came before "::" (-1 if there
// is none). The zeros that "::" stands for are filled in at the end, once the total count is
// known.
std::optional<std::array<uint16_t, 8>> ParseIPv6(std::string_view s) {
  std::array<uint16_t, 8> groups{};
  int count = 0, gap = -1;
  size_t i = 0;
  if (base::HasPrefix(s, "::")) {
    gap = 0;
    i = 2;
    if (i == s.size()) return groups;
  } else if (base::HasPrefix(s, ":")) {
    return std::nullopt;
  }
  while (i < s.size()) {
    if (count == 8) return std::nullopt;
    size_t j = i;
    unsigned value = 0;
    // At most four hex digits make a group, so value fits 16 bits. In "12345" the fifth digit
    // stands where a colon is required and the address is refused.
    while (j < s.size() && base::HexDigitValue(static_cast<unsigned char>(s[j])) >= 0 && j - i < 4) {
      const char c = s[j];
      value = value * 16 + unsigned(base::IsDigitASCII(c) ? c - '0' : (base::ToLowerASCII(c) - 'a' + 10));
      ++j;
    }
    if (j < s.size() && s[j] == '.') {
      // An IPv4 tail takes the last two groups.
      if (count > 6) return std::nullopt;
      auto v4 = ParseIPv4(s.substr(i));
      if (!v4) return std::nullopt;
      groups[count++] = static_cast<uint16_t>((*v4)[0] << 8 | (*v4)[1]);
      groups[count++] = static_cast<uint16_t>((*v4)[2] << 8 | (*v4)[3]);
      i = s.size();
      break;
    }
    if (j == i) return std::nullopt;
    groups[count++] = static_cast<uint16_t>(value);
    i = j;
    if (i == s.size()) break;
    if (s[i] != ':') return std::nullopt;
    ++i;
    if (i < s.size() && s[i] == ':') {
      // A second "::" is refused, since the number of zero groups could not be divided between the
      // two.
      if (gap >= 0) return std::nullopt;
      gap = count;
      ++i;
      if (i == s.size()) break;
    } else if (i == s.size()) {
      return std::nullopt;  // a trailing single colon
    }
  }
  if (gap < 0) {
    if (count != 8) return std::nullopt;
    return groups;
  }
  if (count == 8) return std::nullopt;  // "::" must stand for at least one group
  std::array<uint16_t, 8> out{};
  // For "2001:db8::1", count is 3 and gap is 2, so tail is 1: the first two groups stay in place,
  // the last goes to out[7], and out[2] to out[6] remain zero.
  const int tail = count - gap;
  for (int k = 0; k < gap; ++k) out[k] = groups[k];
  for (int k = 0; k < tail; ++k) out[8 - tail + k] = groups[gap + k];
  return out;
}

std::string IPv4Text(const std::array<uint8_t, 4>& a) {
  return std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." + std::to_string(a[3]);
}

// RFC 5952: lower-case groups without leading zeros, the longest run of two or more zero groups (the first on a
// tie) as "::", and an IPv4-mapped address with its last 32 bits in dotted form.
std::string IPv6Text(const std::array<uint16_t, 8>& g) {
  static constexpr char kHex[] = "0123456789abcdef";
  auto group = [](uint16_t v) {
    std::string s;
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const int d = (v >> shift) & 0xF;
      // Leading zeros are skipped, but the last digit is written in every case: 0x00a0 gives "a0"
      // and 0 gives "0".
      if (d != 0 || started || shift == 0) {
        s += kHex[d];
        started = true;
      }
    }
    return s;
  };
  const bool mapped = g[0] == 0 && g[1] == 0 && g[2] == 0 && g[3] == 0 && g[4] == 0 && g[5] == 0xFFFF;
  if (mapped) {
    return "::ffff:" + IPv4Text({uint8_t(g[6] >> 8), uint8_t(g[6] & 0xFF), uint8_t(g[7] >> 8), uint8_t(g[7] & 0xFF)});
  }
  int best = -1, best_len = 0;
  for (int i = 0; i < 8;) {
    if (g[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && g[j] == 0) ++j;
    // The strict comparison keeps the earlier of two equally long runs.
    if (j - i > best_len) {
      best = i;
      best_len = j - i;
    }
    i = j;
  }
  // A lone zero group is written as "0"; with best at -1 the loop below does not shorten anything.
  if (best_len < 2) best = -1;
  std::string out;
  for (int i = 0; i < 8; ++i) {
    if (i == best) {
      out += "::";
      // One less than the run length, as the loop's own increment adds the last step.
      i += best_len - 1;
      continue;
    }
    // No separator is needed after "::", which already ends in a colon: 2001:db8:0:0:0:0:0:1
    // becomes "2001:db8::1".
    if (!out.empty() && out.back() != ':') out += ':';
    out += group(g[i]);
  }
  return out;
}

// "http" or "https" in any letter case.
bool IsWebScheme(std::string_view s) { return base::EqualFoldASCII(s, "http") || base::EqualFoldASCII(s, "https"); }

// Recognises a path by its prefix alone: two backslashes, a single leading slash, "./", "../", or
// a drive form such as "C:\x" or "C:/x". "//host/x" is left out because it is a reference with an
// authority.
bool IsLocalPath(std::string_view v) {
  if (base::HasPrefix(v, "\\\\")) return true;
  if (base::HasPrefix(v, "/") && !base::HasPrefix(v, "//")) return true;
  if (base::HasPrefix(v, "./") || base::HasPrefix(v, "../")) return true;
  return v.size() > 2 && v[1] == ':' && (v[2] == '\\' || v[2] == '/');
}

}  // namespace

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<std::string>& supportedConfigurations() {
  static const std::vector<std::string> kinds = {"cargo_dot_cargo_config_basename_exact",
                                                 "cargo_dot_cargo_config_toml_basename_exact",
                                                 "maven_settings_xml_basename_exact",
                                                 "nuget_config_basename_case_insensitive", "npmrc_basename_exact"};
  return kinds;
}

// Returns the ecosystem, or an empty view when the path is not a known configuration. The base
// name decides, except that "config" and "config.toml" count only directly inside a ".cargo"
// directory. The results are literals and do not depend on the lifetime of path.
std::string_view MatchPath(std::string_view path) {
  const std::string_view base = base::path::Base(path);
  if (base::unicode::EqualFold(base, "nuget.config")) return "nuget";
  if (base == ".npmrc") return "npm";
  if (base == "settings.xml") return "maven";
  if (base == "config" || base == "config.toml") {
    const std::string dir = base::path::Dir(path);
    if (base::path::Base(dir) == ".cargo") return "cargo";
  }
  return "";
}

bool safePath(std::string_view path) {
  return base::path::IsRootRelative(path, {.max_bytes = 4096,
                                           .root = true,
                                           .controls = base::path::RelativeRule::Controls::kUnicode});
}

namespace {

// %NAME%: each "%" may open a reference; a name run is scanned once, so the test is linear.
bool HasPercentReference(std::string_view v) {
  size_t i = v.find('%');
  while (i != std::string_view::npos && i + 1 < v.size()) {
    size_t j = i + 1;
    if (IsIdentStart(v[j])) {
      while (j < v.size() && IsIdentByte(v[j])) ++j;
      if (j < v.size() && v[j] == '%') return true;
    }
    // The search resumes after the name run, or at the next byte if there was none. In "%%A%" the
    // first "%" opens nothing, the second opens "A", and the result is true. An escape such as
    // "%20" cannot open a name, which may not start with a digit.
    i = v.find('%', j > i + 1 ? j : i + 1);
  }
  return false;
}

}  // namespace

// A "$" counts wherever it stands, with or without a name after it, whereas a "%" must enclose a
// name.
bool hasEnvironmentReference(std::string_view v) {
  return v.find('$') != std::string_view::npos || HasPercentReference(v);
}

Label label(std::string_view value, std::string_view kind, bool keep_text) {
  // Tested before the matchers, which refuse "$" and "%" and would report the value as omitted
  // instead of unresolved.
  if (hasEnvironmentReference(value)) return Label{kLabelUnresolved, ""};
  bool ok = false;
  // The longest text a matcher accepts is 129 bytes (128 plus "@" or the star), so this bound
  // turns away nothing that could match.
  if (value.size() <= 130) {
    if (kind == "scope") {
      ok = MatchScope(value);
    } else if (kind == "pattern") {
      ok = MatchPattern(value);
    } else {
      ok = MatchName(value);
    }
  }
  if (!ok) return Label{kLabelOmitted, ""};
  // Without keep_text the status still says that the value qualified, but the text stays empty.
  return Label{kLabelQualified, keep_text ? std::string(value) : std::string()};
}

Endpoint endpoint(std::string_view v, bool keep_text) {
  const Endpoint invalid{kEndpointInvalid, ""};
  if (v.empty() || v.size() > 8192) return invalid;
  const uint16_t seen = ClassesOf(v);
  const bool backslash = (seen & kBackslash) != 0, colon = (seen & kColon) != 0;
  if ((seen & kNonASCII) != 0 && !base::utf8::Valid(v)) return invalid;
  if ((seen & kDollar) != 0 || ((seen & kPercent) != 0 && HasPercentReference(v)))
    return Endpoint{kEndpointUnresolved, ""};
  // The class includes the space and is tested before the local path, so "./my dir" is invalid.
  if ((seen & kControl) != 0) return invalid;
  // Must precede ParseReference, which would take the "C" of "C:/x" for a scheme.
  if (IsLocalPath(v)) return Endpoint{kEndpointLocalPath, ""};
  std::optional<Reference> ref = ParseReference(v, seen);
  if (!ref) return invalid;
  // Plain relative text such as "feeds/local" is a local path. With a colon, a backslash or an
  // authority but no scheme, as in "//host/x", it falls through to unsupported.
  if (ref->scheme.empty() && !ref->has_authority && !colon && !backslash) {
    return Endpoint{kEndpointLocalPath, ""};
  }
  if (!IsWebScheme(ref->scheme)) {
    return Endpoint{kEndpointUnsupported, ""};
  }
  // The generic syntax permits escapes in a host, but here any "%" in it is refused, as is a
  // backslash anywhere in a web address.
  if (ref->opaque || !ref->has_authority || ref->host.empty() ||
      ((seen & kPercent) != 0 && ref->host.find('%') != std::string_view::npos) || backslash) {
    return invalid;
  }
  std::string_view host_name = ref->host;
  const bool bracketed = base::HasPrefix(host_name, "[");
  // ParseReference stores both brackets, so the size is at least 2 and the subtraction cannot
  // wrap; "[]" leaves an empty name, refused next.
  if (bracketed) host_name = host_name.substr(1, host_name.size() - 2);
  if (host_name.empty() || host_name.size() > 253) return invalid;
  if (ref->port && ref->port->empty()) return invalid;  // "host:" with no port
  int port = 0;
  if (ref->port) {
    // Leading zeros go before the length is tested: "0080" becomes 80, and "000" keeps one zero,
    // which the range test refuses. Five digits at most keep the sum within int.
    size_t k = 0;
    while (k + 1 < ref->port->size() && (*ref->port)[k] == '0') ++k;
    const std::string_view digits = ref->port->substr(k);
    if (digits.size() > 5) return invalid;
    for (char d : digits) port = port * 10 + (d - '0');
    if (port < 1 || port > 65535) return invalid;
  }
  // The host in its written form: an address's canonical text, or the lower-cased name.
  std::optional<std::array<uint8_t, 4>> v4 = bracketed ? std::nullopt : ParseIPv4(host_name);
  std::optional<std::array<uint16_t, 8>> v6 = v4 ? std::nullopt : ParseIPv6(host_name);
  if (!v4 && !v6) {
    if (bracketed) return invalid;
    // A name: DNS labels between dots (":", "[" and "]" fail the label test), not all of digits only.
    std::string_view name = host_name;
    // The final dot is removed for the label tests only; host_name keeps it, so "example.com." is
    // reported with its dot.
    if (base::HasSuffix(name, ".")) name.remove_suffix(1);
    if (name.empty()) return invalid;
    bool all_digits = true;
    size_t from = 0;
    for (size_t i = 0; i < name.size(); ++i) {
      if (name[i] == '.') {
        if (!MatchDNSLabel(name.substr(from, i - from))) return invalid;
        from = i + 1;
      } else {
        all_digits = all_digits && base::IsDigitASCII(name[i]);
      }
    }
    if (!MatchDNSLabel(name.substr(from)) || all_digits) return invalid;
  }
  // Placed after all the checks, so keep_text affects the text but not the status.
  if (!keep_text) return Endpoint{kEndpointOrigin, ""};
  std::string origin = base::ToLowerASCII(ref->scheme) + "://";
  if (v4) {
    origin += IPv4Text(*v4);
  } else if (v6) {
    origin += "[" + IPv6Text(*v6) + "]";
  } else {
    origin += base::ToLowerASCII(host_name);
  }
  // A port that was given is written even if it is the default for the scheme.
  if (ref->port) origin += ":" + std::to_string(port);
  return Endpoint{kEndpointOrigin, std::move(origin)};
}

// Checks that t is exactly one XML declaration, by moving the shared cursor i through it. The
// cursor advances only over bytes that were matched, so it stays within t.size(), as substr
// requires.
bool isXMLDeclaration(std::string_view t) {
  size_t i = 0;
  auto lit = [&](std::string_view s) {
    if (t.substr(i, s.size()) != s) return false;
    i += s.size();
    return true;
  };
  auto space = [&] {
    const size_t from = i;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\r' || t[i] == '\n')) ++i;
    return i > from;
  };
  // name WS* "=" WS* quoted value, where `value` tests the text between the quotes.
  auto attribute = [&](std::string_view name, auto value) {
    if (!lit(name)) return false;
    space();
    if (!lit("=")) return false;
    space();
    if (i >= t.size() || (t[i] != '"' && t[i] != '\'')) return false;
    // The value ends at the same kind of quote that opened it.
    const char q = t[i++];
    const size_t close = t.find(q, i);
    if (close == std::string_view::npos || !value(t.substr(i, close - i))) return false;
    i = close + 1;
    return true;
  };
  if (!lit("<?xml") || !space()) return false;
  if (!attribute("version", [](std::string_view v) { return v == "1.0"; })) return false;
  auto try_optional = [&](std::string_view name, auto value) {
    const size_t save = i;
    if (space() && attribute(name, value)) return;
    // A failed attempt may already have consumed the space, so the cursor goes back. Otherwise
    // version="1.0" standalone="yes" would fail: the missing encoding would use up the space that
    // standalone needs.
    i = save;
  };
  // The order is fixed: standalone before encoding is refused, as is another encoding name,
  // because the leftover text does not match "?>".
  try_optional("encoding", [](std::string_view v) { return base::EqualFoldASCII(v, "utf-8"); });
  try_optional("standalone", [](std::string_view v) { return v == "yes" || v == "no"; });
  space();
  return lit("?>") && i == t.size();
}

}  // namespace tovrik::registries
