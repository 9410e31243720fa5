#include "base/credentials.h"

#include "base/strings.h"

namespace tovrik::base {

namespace {

std::string_view CutQueryAndFragment(std::string_view s) { return s.substr(0, s.find_first_of("?#")); }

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

}  // namespace tovrik::base
