// Case-insensitive binding of member names to declared field names, the way Go's encoding/json binds them:
// a field whose name equals the member name exactly wins; failing that, the first field (in declared order)
// whose name equals it under simple case folding.
//
// Folding: ASCII letters fold to each other; other characters fold through their simple upper- then lower-case
// mappings, so U+212A KELVIN SIGN matches "k", U+017F LONG S matches "s" and the Greek sigmas match each other.
// U+0130 and U+0131 (the Turkish dotted and dotless I) fold only to themselves. Invalid UTF-8 bytes fold to
// U+FFFD. Pure functions; safe from any thread.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace tovrik::json {

inline constexpr size_t kNoField = static_cast<size_t>(-1);

// True when `a` and `b` are equal under the folding above.
bool EqualFold(std::string_view a, std::string_view b);

// The index in `fields` that the member name `name` binds to, or kNoField.
size_t BindName(std::string_view name, std::span<const std::string_view> fields);

}  // namespace tovrik::json
