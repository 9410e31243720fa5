// The one rule for repository text on its way into a map value: what the map cannot hold is withheld, with its
// reason, so that no file of the repository can make a map fail validation. The component graph's map form and
// the map builder both withhold by it; the analyzer joins refuse a tool's name or version by it.
#pragma once

#include <cstddef>
#include <string_view>

namespace tovrik::componentmap {

// The longest repository text copied into one map value.
inline constexpr size_t kMapTextBound = 8192;

// Why a text may not stand as a map value: "absolute_path" (it reads as one: "/x", "\x", "C:/x"; refused only
// when `absoluteAllowed` is false), "control_characters" (bytes 0x00-0x1F or 0x7F) or "text_too_long" (over
// kMapTextBound bytes); "" when it may.
std::string_view WithheldReason(std::string_view text, bool absoluteAllowed = false);

// Whether the text holds a byte 0x00-0x1F or 0x7F, which no map text may (a path included).
bool HasControlCharacters(std::string_view text);

}  // namespace tovrik::componentmap
