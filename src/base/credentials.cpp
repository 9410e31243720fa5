#include "base/credentials.h"

#include "base/path.h"
#include "base/strings.h"

namespace tovrik::base {

namespace {

// The end of a template expression ("${...}", "{{...}}", "$[...]") that begins at `at`, or `at` when none does:
// its "?", "#" or ";" ("${VAR:?unset}", "${TAG#v}") belongs to the expression, not to a query or parameters.
size_t SkipExpression(std::string_view s, size_t at) {
  std::string_view open = s.substr(at, 2);
  char in, out;
  if (open == "${" || open == "{{") {
    in = '{';
    out = '}';
  } else if (open == "$[") {
    in = '[';
    out = ']';
  } else {
    return at;
  }
  if (open == "{{") {
    size_t end = s.find("}}", at + 2);
    return end == std::string_view::npos ? s.size() : end + 2;
  }
  size_t depth = 0;
  for (size_t i = at + 1; i < s.size(); ++i) {
    if (s[i] == in) ++depth;
    if (s[i] == out && --depth == 0) return i + 1;
  }
  return s.size();
}

// The text before its query, fragment or ";" parameters, whichever comes first outside a template expression.
std::string_view CutParameters(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    char c = s[i];
    if (c == '?' || c == '#' || c == ';') return s.substr(0, i);
    size_t next = SkipExpression(s, i);
    i = next > i ? next : i + 1;
  }
  return s;
}

bool Lower(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
bool Hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// "algorithm:hex" of an image digest: the algorithm is lower-case letters and digits, its parts joined by one
// of "+._-"; the encoded part is hexadecimal of any length.
bool IsDigest(std::string_view s) {
  size_t colon = s.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == s.size()) return false;
  std::string_view algorithm = s.substr(0, colon);
  for (size_t i = 0; i < algorithm.size(); ++i) {
    char c = algorithm[i];
    if (Lower(c)) continue;
    bool separator = c == '+' || c == '.' || c == '_' || c == '-';
    if (!separator || i == 0 || i + 1 == algorithm.size() || !Lower(algorithm[i + 1])) return false;
  }
  for (char c : s.substr(colon + 1))
    if (!Hex(c)) return false;
  return true;
}

// A URL or a forced getter: an external value whose first ":" follows a scheme and is followed by "//" or ":".
bool IsURL(std::string_view a) {
  size_t colon = a.find(':');
  if (!path::IsExternal(a) || colon == std::string_view::npos || a.substr(0, colon).find('@') != std::string_view::npos)
    return false;
  std::string_view rest = a.substr(colon + 1);
  return HasPrefix(rest, "//") || HasPrefix(rest, ":");
}

// The name part of an image reference, or a symbol's name, without a "user[:password]@" prefix before its host:
// the prefix goes when it holds the ":" of a password, or when a "/" follows and the host before it is a
// registry's.
std::string_view WithoutUserPrefix(std::string_view name) {
  size_t slash = name.find('/');
  size_t at = name.rfind('@', slash);
  if (at == std::string_view::npos) return name;
  bool password = name.substr(0, at).find(':') != std::string_view::npos;
  if (slash == std::string_view::npos) return password ? name.substr(at + 1) : name;
  std::string_view host = name.substr(at + 1, slash - at - 1);
  bool registry = host.find_first_of(".:") != std::string_view::npos || host == "localhost";
  return registry || password ? name.substr(at + 1) : name;
}

}  // namespace

// Everything that could carry a secret goes: the whole user information (up to the last "@" of the authority,
// so a password holding "@" does not leak its tail), the query, the fragment and ";" parameters.
std::string StripCredentials(std::string_view address) {
  std::string_view a = TrimSpaceASCII(address);
  if (a.empty()) return "";
  if (size_t sep = a.find("://"); sep != std::string_view::npos) {
    std::string_view prefix = a.substr(0, sep + 3);
    std::string_view rest = a.substr(sep + 3);
    size_t auth_end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, auth_end);
    std::string_view tail = auth_end == std::string_view::npos ? std::string_view() : rest.substr(auth_end);
    if (size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    // Parameters written in the authority ("docker://host;token=t") go with the rest of it.
    if (size_t semicolon = authority.find(';'); semicolon != std::string_view::npos) {
      return std::string(prefix) + std::string(authority.substr(0, semicolon));
    }
    return std::string(prefix) + std::string(authority) + std::string(CutParameters(tail));
  }
  size_t first_at = a.find('@');
  if (first_at != std::string_view::npos) {
    size_t colon = a.find(':', first_at + 1);
    if (colon != std::string_view::npos) {
      // scp-like user@host:path; the user part ends at the last "@" before the host's ":".
      size_t at = a.rfind('@', colon);
      std::string_view host = a.substr(at + 1, colon - at - 1);
      return std::string(host) + ":" + std::string(CutParameters(a.substr(colon + 1)));
    }
  }
  return std::string(a);
}

std::string WithoutCredentials(std::string_view value) {
  std::string_view a = TrimSpaceASCII(value);
  // A digest is read first: "api:2@sha256:abc" is an image, not the scp-like address of host "sha256".
  if (IsURL(a)) return StripCredentials(a);
  a = CutParameters(a);
  std::string_view digest;
  if (size_t at = a.rfind('@'); at != std::string_view::npos && IsDigest(a.substr(at + 1))) {
    digest = a.substr(at);
    a = a.substr(0, at);
  }
  if (digest.empty() && path::IsExternal(a)) return StripCredentials(a);
  return std::string(WithoutUserPrefix(a)) + std::string(digest);
}

std::string NameWithoutCredentials(std::string_view name) {
  std::string_view a = TrimSpaceASCII(name);
  if (IsURL(a)) return StripCredentials(a);
  return std::string(WithoutUserPrefix(a));
}

}  // namespace tovrik::base
