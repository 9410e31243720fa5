// The kind of a language.
#pragma once

#include <cstdint>
#include <string_view>

namespace tovrik::vexalang::data {

enum Type : std::int64_t {
  kTypeUnknown = 0,
  kTypeData = 1,
  kTypeProgramming = 2,
  kTypeMarkup = 3,
  kTypeProse = 4,
};

// "data" 1, "programming" 2, "markup" 3, "prose" 4; any other text (another case, blanks, "") 0.
Type TypeForString(std::string_view word);

}  // namespace tovrik::vexalang::data
