// Tests for path components that HFS+ or NTFS would treat as "." followed by a name (disguised "..").
#pragma once

#include <string_view>

namespace tovrik::gitvault::pathutil {

// Ignoring the HFS+ ignorable code points, is `name` "." followed by `needle` (ASCII case-insensitive)?
bool IsHFSDot(std::string_view name, std::string_view needle);
// Is `name` "." + `needle` followed only by spaces and dots, up to the end or a ":" (NTFS)?
// Short-name forms apply only to needles and prefixes of six bytes or more.
bool IsNTFSDot(std::string_view name, std::string_view needle, std::string_view short_prefix);

}  // namespace tovrik::gitvault::pathutil
