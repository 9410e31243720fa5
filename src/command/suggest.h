// Did-you-mean suggestions for mistyped command-line words (flag names, flag values, command names), and the
// refusal of a flag value outside its allowed words. Comparisons are byte-wise and case-sensitive.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace tovrik::command {

// Inputs longer than this get no suggestion.
inline constexpr size_t kMaxSuggestionInput = 64;

// OneEdit: the two byte strings differ by exactly one insertion, deletion, replacement or adjacent swap.
bool OneEdit(std::string_view a, std::string_view b);

// BoundedEditDistance: the byte Levenshtein distance, or bound + 1 as soon as it is known to exceed `bound`.
size_t BoundedEditDistance(std::string_view a, std::string_view b, size_t bound);

// NearbyName: the suggested candidate for `input`, or "" for none. An exact match wins at once; else a unique
// candidate one edit away (the same name listed twice counts once); else, for inputs of at least 6 bytes, the
// candidate of at least 6 bytes at the smallest distance up to 2 when no other entry shares that distance.
std::string NearbyName(std::string_view input, const std::vector<std::string>& candidates);

// EnumValueError: "<flag> must be <words>", with "; did you mean <candidate>?" when a different allowed value
// is near the given one. The given value is never part of the message.
base::Error EnumValueError(std::string_view flag, std::string_view words, std::string_view value,
                           const std::vector<std::string>& allowed);

}  // namespace tovrik::command
