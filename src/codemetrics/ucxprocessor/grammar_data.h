// Internal: the generated tables behind the grammar database and the grammar table.
#pragma once

#include <cstddef>
#include <string_view>

#include "codemetrics/ucxprocessor/database.h"

namespace tovrik::codemetrics::ucxprocessor::internal {

struct GrammarEntry {
  std::string_view name;
  Language record;
};

inline constexpr std::size_t kGrammarCount = 203;
// Sorted by the bytes of `name`; names are unique (data/grammars.cpp).
extern const GrammarEntry kGrammarDatabase[kGrammarCount];

struct LanguageGrammar {
  std::string_view language;
  std::string_view grammar;
};

inline constexpr std::size_t kLanguageCount = 204;
// Sorted by the bytes of `language`; languages are unique (data/language_table.cpp).
extern const LanguageGrammar kLanguageGrammars[kLanguageCount];

}  // namespace tovrik::codemetrics::ucxprocessor::internal
