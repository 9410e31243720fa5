// Removing what could carry a secret from a remote address, for every reader that reports one.
#pragma once

#include <string>
#include <string_view>

namespace tovrik::base {

// The address without user information, query or fragment: "https://u:p@host/r?t=1#f" -> "https://host/r",
// "git@host:o/r.git" -> "host:o/r.git". Surrounding ASCII white space is trimmed; other text stays as it is.
std::string StripCredentials(std::string_view address);

}  // namespace tovrik::base
