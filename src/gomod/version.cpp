// Semantic versions, Go release versions, toolchain names, major-version suffixes and the import-path check.
#include <string>
#include <string_view>

#include "gomod/modfile.h"

namespace tovrik::gomod {
namespace {

// Plain range checks also hold for bytes above 0x7f, which may be negative as char and are not
// valid arguments for the <cctype> functions.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlnumOrDash(char c) { return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'; }

// A run of digits without a leading zero (a lone "0" is fine), consumed from the front of s.
bool TakeNumber(std::string_view& s, std::string_view* out) {
  size_t n = 0;
  while (n < s.size() && IsDigit(s[n])) n++;
  // Failure leaves s and *out untouched. "01" fails, while "0.5" yields "0" and leaves ".5" in s.
  if (n == 0 || (n > 1 && s[0] == '0')) return false;
  *out = s.substr(0, n);
  s.remove_prefix(n);
  return true;
}

// Dot-separated non-empty identifiers of [0-9A-Za-z-]; numeric ones have no leading zero when `numeric_rule`.
bool ValidIdentifiers(std::string_view s, bool numeric_rule) {
  if (s.empty()) return false;
  size_t start = 0;
  while (true) {
    size_t end = s.find('.', start);
    std::string_view id = s.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // Catches "a..b" and also a trailing dot: for "rc." the second round starts at the end of s
    // and finds an empty identifier.
    if (id.empty()) return false;
    bool all_digits = true;
    for (char c : id) {
      if (!IsAlnumOrDash(c)) return false;
      if (!IsDigit(c)) all_digits = false;
    }
    // Under the rule "1.02" is refused, but "0" and "02a" pass, the latter because it is not all
    // digits.
    if (numeric_rule && all_digits && id.size() > 1 && id[0] == '0') return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

// The fields are views into the text given to ParseSemver, so they must not outlive it. A part
// that is absent is empty.
struct Semver {
  std::string_view major, minor, patch, prerelease, build;  // prerelease and build keep their "-" / "+"
};

bool ParseSemver(std::string_view v, Semver* out) {
  if (v.empty() || v[0] != 'v') return false;
  v.remove_prefix(1);
  if (!TakeNumber(v, &out->major)) return false;
  // Cleared before the early returns, so "v1" leaves minor and patch empty and CanonicalVersion
  // can tell what to fill in. After a false return the fields may be partly set.
  out->minor = out->patch = out->prerelease = out->build = {};
  if (v.empty()) return true;  // vMAJOR
  if (v[0] != '.') return false;
  v.remove_prefix(1);
  if (!TakeNumber(v, &out->minor)) return false;
  if (v.empty()) return true;  // vMAJOR.MINOR
  // Only a dot may follow the minor number, so a pre-release needs all three numbers: "v1.2-rc1"
  // is refused.
  if (v[0] != '.') return false;
  v.remove_prefix(1);
  if (!TakeNumber(v, &out->patch)) return false;
  if (!v.empty() && v[0] == '-') {
    // The pre-release may itself contain dashes, so its end is the first "+", or the end of the
    // text. "v1.0.0-rc.1+build.5" gives "-rc.1" and leaves "+build.5".
    size_t end = v.find('+');
    std::string_view pre = v.substr(0, end);
    if (!ValidIdentifiers(pre.substr(1), true)) return false;
    out->prerelease = pre;
    v.remove_prefix(pre.size());
  }
  if (!v.empty() && v[0] == '+') {
    // Leading zeros are allowed in build metadata, but a second "+" is not an identifier character
    // and fails here.
    if (!ValidIdentifiers(v.substr(1), false)) return false;
    out->build = v;
    v = {};
  }
  return v.empty();
}

// Windows device names, refused as the part of a path element before its first dot (in any letter case).
constexpr std::string_view kReservedNames[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4",
                                               "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3",
                                               "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

bool EqualFoldAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

bool ImportPathChar(char c) { return IsAlnumOrDash(c) || c == '.' || c == '_' || c == '~' || c == '+'; }

bool CheckElement(std::string_view elem) {
  if (elem.empty()) return false;
  if (elem.find_first_not_of('.') == std::string_view::npos) return false;  // ".", "..", "..."
  if (elem.back() == '.') return false;
  for (char c : elem) {
    if (!ImportPathChar(c)) return false;
  }
  // Only the part before the first dot counts: "con.txt" is refused, "console" is not.
  std::string_view short_name = elem.substr(0, elem.find('.'));
  for (std::string_view bad : kReservedNames) {
    if (EqualFoldAscii(bad, short_name)) return false;
  }
  // Refuses names that look like Windows short names, with a last "~" followed only by digits:
  // "foo~1.go" fails, while "foo~" and "foo~1a" pass.
  size_t tilde = short_name.rfind('~');
  if (tilde != std::string_view::npos && tilde + 1 < short_name.size()) {
    bool digits = true;
    for (char c : short_name.substr(tilde + 1)) digits = digits && IsDigit(c);
    if (digits) return false;
  }
  return true;
}

// Splits the major-version suffix off a module path: "/vN" (N >= 2) or, for gopkg.in, ".vN" with an optional
// "-unstable". Returns false when the suffix is malformed.
bool SplitPathMajor(std::string_view path, std::string_view* major) {
  *major = {};
  if (path.substr(0, 9) == "gopkg.in/") {
    size_t i = path.size();
    constexpr std::string_view kUnstable = "-unstable";
    if (path.size() >= kUnstable.size() && path.substr(path.size() - kUnstable.size()) == kUnstable) {
      // Steps over "-unstable" so that the digit scan below starts at the number before it.
      i -= kUnstable.size();
    }
    while (i > 0 && IsDigit(path[i - 1])) i--;
    // A gopkg.in path must carry a version: "gopkg.in/yaml" fails, "gopkg.in/yaml.v3" gives ".v3".
    if (i <= 1 || path[i - 1] != 'v' || path[i - 2] != '.') return false;
    std::string_view m = path.substr(i - 2);
    // ".v" has no number and ".v01" has a leading zero; ".v0" is the one form that may start with
    // 0.
    if (m.size() <= 2 || (m[2] == '0' && m != ".v0")) return false;
    *major = m;
    return true;
  }
  size_t i = path.size();
  bool dot = false;
  // Dots are scanned along with digits so that "/v2.1" is seen as a malformed suffix and not as an
  // ordinary last element.
  while (i > 0 && (IsDigit(path[i - 1]) || path[i - 1] == '.')) {
    if (path[i - 1] == '.') dot = true;
    i--;
  }
  // No "/v" before the number means no suffix, which is valid: *major stays empty for "a/b2" and
  // for "yaml.v3" on another host.
  if (i <= 1 || i == path.size() || path[i - 1] != 'v' || path[i - 2] != '/') return true;
  std::string_view m = path.substr(i - 2);
  if (dot || m.size() <= 2 || m[2] == '0' || m == "/v1") return false;
  *major = m;
  return true;
}

}  // namespace

bool IsSemver(std::string_view v) {
  Semver s;
  return ParseSemver(v, &s);
}

// Returns "" for an invalid version. "v1.2" becomes "v1.2.0", and "v1.0.0-rc.1+build.5" loses its
// build part, since only "+incompatible" is kept.
std::string CanonicalVersion(std::string_view v) {
  Semver s;
  if (!ParseSemver(v, &s)) return "";
  std::string out = "v";
  out += s.major;
  out += '.';
  out += s.minor.empty() ? std::string_view("0") : s.minor;
  out += '.';
  out += s.patch.empty() ? std::string_view("0") : s.patch;
  out += s.prerelease;
  if (s.build == "+incompatible") out += s.build;
  return out;
}

bool IsGoVersion(std::string_view v) {
  std::string_view part;
  // TakeNumber shortens v, so the tests after it look at what follows the number. A lone "1" is
  // refused; at least "1.21" is needed.
  if (!TakeNumber(v, &part) || v.empty() || v[0] != '.') return false;
  v.remove_prefix(1);
  if (!TakeNumber(v, &part)) return false;
  if (!v.empty() && v[0] == '.') {
    v.remove_prefix(1);
    if (!TakeNumber(v, &part)) return false;
  }
  if (v.empty()) return true;
  // A pre-release: lower-case letters then digits ("rc1", "beta2").
  size_t letters = 0;
  while (letters < v.size() && v[letters] >= 'a' && v[letters] <= 'z') letters++;
  // Both parts are required: "1.21rc" has no digits and "1.21-rc1" has no letter where one must
  // stand.
  if (letters == 0 || letters == v.size()) return false;
  for (char c : v.substr(letters)) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

bool IsToolchainName(std::string_view v) {
  if (v == "default") return true;
  if (v.substr(0, 2) != "go") return false;
  v.remove_prefix(2);
  size_t dash = v.find('-');
  // The text after the first dash may be anything but empty: "go1.21.3-custom" passes, "go1.21-"
  // does not.
  if (dash != std::string_view::npos && dash + 1 == v.size()) return false;
  return IsGoVersion(v.substr(0, dash));
}

// A false result has two meanings: *bad_path is true when the path's suffix is malformed, and
// false when the version is invalid or has the wrong major number.
bool VersionFitsPath(std::string_view path, std::string_view version, bool* bad_path) {
  *bad_path = false;
  std::string_view major_suffix;
  if (!SplitPathMajor(path, &major_suffix)) {
    *bad_path = true;
    return false;
  }
  Semver s;
  if (!ParseSemver(version, &s)) return false;
  if (major_suffix.substr(0, 2) == ".v" && major_suffix.size() >= 9 &&
      major_suffix.substr(major_suffix.size() - 9) == "-unstable") {
    return true;
  }
  // Early pseudo-versions of gopkg.in ".v1" paths were written as v0.0.0-...; they are still accepted.
  if (version.substr(0, 7) == "v0.0.0-" && major_suffix == ".v1") return true;
  std::string major = "v" + std::string(s.major);
  // Without a suffix "v2.0.0" is refused, but "v2.0.0+incompatible" fits.
  if (major_suffix.empty()) return major == "v0" || major == "v1" || s.build == "+incompatible";
  // Dropping the "/" or "." lets "/v2" and ".v2" compare with "v2".
  return major == major_suffix.substr(1);
}

// Also true for a path without a suffix, except under gopkg.in, where one is required.
bool ValidMajorSuffix(std::string_view path) {
  std::string_view major_suffix;
  return SplitPathMajor(path, &major_suffix);
}

bool CheckImportPath(std::string_view path) {
  if (path.empty() || path[0] == '-' || path.back() == '/') return false;
  if (path.find("//") != std::string_view::npos) return false;
  size_t start = 0;
  while (true) {
    size_t slash = path.find('/', start);
    // A leading slash gives an empty first element, which CheckElement refuses.
    if (!CheckElement(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start))) {
      return false;
    }
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

}  // namespace tovrik::gomod
