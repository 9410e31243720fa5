// URI references as schema identities and references use them: parsing into the five components and resolving a
// reference against an absolute base by the strict algorithm of RFC 3986 section 5.2, dot segments removed.
// Internal to the schemas component.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace tovrik::schemas::internal {

struct Uri {
  std::optional<std::string> scheme;
  std::optional<std::string> authority;
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  // The recomposed text (RFC 3986 section 5.3).
  std::string Text() const;
};

// Splits a URI reference. Fails on text no URI reference can hold: control characters, spaces, a "%" not
// followed by two hexadecimal digits, or a colon in the first segment of a relative path.
base::Result<Uri> ParseUri(std::string_view text);

// The target of `reference` resolved against `base` (which should carry a scheme).
Uri ResolveUri(const Uri& base, const Uri& reference);

// The same on texts: parse both, resolve, recompose; without its fragment when `drop_fragment`.
base::Result<std::string> ResolveText(std::string_view base, std::string_view reference, bool drop_fragment);

}  // namespace tovrik::schemas::internal
