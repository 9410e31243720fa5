// URI references as analyzer reports write them (RFC 3986): splitting into scheme, authority, path, query and
// fragment, and percent-decoding of a path segment.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovrik::providerjoin::internal {

struct URIRef {
  std::string scheme;  // as written; empty for a relative reference
  bool has_authority = false;
  std::string host;      // user information removed
  std::string raw_path;  // escaped, as written
  bool has_query = false;
  std::string raw_query;
  bool has_fragment = false;
  std::string raw_fragment;
};

// Splits a URI reference. Refused (nullopt): a control character, a malformed escape in the authority, path or
// fragment, a reference that begins with ":", and a relative reference whose first segment holds a colon (it
// would read as a scheme).
std::optional<URIRef> ParseURIRef(std::string_view text);

// A URI reference as it may be passed on: scheme, authority without user information, and path, with neither
// query nor fragment ("file://u:p@host/a;b.c?t=1#f" -> "file://host/a;b.c"). A ";" stays: in a path it is part of
// the segment, a file name may hold it. Unparseable text loses what base::WithoutCredentials removes.
std::string WithoutCredentials(std::string_view text);

// The path in escaped form: the text as written when every byte is a valid path character or escape, else each
// byte that is not escaped as %XX.
std::string EscapedPath(std::string_view rawPath);

}  // namespace tovrik::providerjoin::internal
