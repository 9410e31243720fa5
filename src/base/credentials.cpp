#include "base/credentials.h"

#include "base/path.h"
#include "base/strings.h"

namespace tovrik::base {

namespace {

std::string_view CutQueryAndFragment(std::string_view s) { return s.substr(0, s.find_first_of("?#")); }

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

// The name part of an image reference without a "user[:password]@" prefix before its registry host.
std::string_view WithoutUserPrefix(std::string_view name) {
  size_t slash = name.find('/');
  if (slash == std::string_view::npos) return name;
  size_t at = name.rfind('@', slash);
  if (at == std::string_view::npos) return name;
  std::string_view host = name.substr(at + 1, slash - at - 1);
  bool registry = host.find_first_of(".:") != std::string_view::npos || host == "localhost";
  bool password = name.substr(0, at).find(':') != std::string_view::npos;
  return registry || password ? name.substr(at + 1) : name;
}

}  // namespace

// Everything that could carry a secret goes: the whole user information (up to the last "@" of the authority,
// so a password holding "@" does not leak its tail), the query and the fragment.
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
    return std::string(prefix) + std::string(authority) + std::string(CutQueryAndFragment(tail));
  }
  size_t first_at = a.find('@');
  if (first_at != std::string_view::npos) {
    size_t colon = a.find(':', first_at + 1);
    if (colon != std::string_view::npos) {
      // scp-like user@host:path; the user part ends at the last "@" before the host's ":".
      size_t at = a.rfind('@', colon);
      std::string_view host = a.substr(at + 1, colon - at - 1);
      return std::string(host) + ":" + std::string(CutQueryAndFragment(a.substr(colon + 1)));
    }
  }
  return std::string(a);
}

std::string WithoutCredentials(std::string_view value) {
  std::string_view a = TrimSpaceASCII(value);
  // A digest is read first: "api:2@sha256:abc" is an image, not the scp-like address of host "sha256".
  if (IsURL(a)) return StripCredentials(a);
  std::string_view digest;
  if (size_t at = a.rfind('@'); at != std::string_view::npos && IsDigest(a.substr(at + 1))) {
    digest = a.substr(at);
    a = a.substr(0, at);
  }
  if (digest.empty() && path::IsExternal(a)) return StripCredentials(a);
  return std::string(WithoutUserPrefix(a)) + std::string(digest);
}

}  // namespace tovrik::base
