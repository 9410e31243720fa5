/*
 * Finds a language's grammar by binary search over a constant table, which works only while the
 * table stays sorted by language bytes.
 */
#include "codemetrics/ucxprocessor/grammar_table.h"

#include <algorithm>
#include <iterator>

#include "codemetrics/ucxprocessor/grammar_data.h"

namespace tovrik::codemetrics::ucxprocessor {

std::pair<std::string_view, bool> Grammar(std::string_view language) {
  using internal::LanguageGrammar;
  const LanguageGrammar* begin = std::begin(internal::kLanguageGrammars);
  const LanguageGrammar* end = std::end(internal::kLanguageGrammars);
  const LanguageGrammar* it =
      std::lower_bound(begin, end, language,
                       [](const LanguageGrammar& e, std::string_view name) { return e.language < name; });
  // lower_bound stops at the first entry not less than the name, which for an absent name is a
  // neighbour or the end.
  if (it == end || it->language != language) return {std::string_view(), false};
  return {it->grammar, true};
}

}  // namespace tovrik::codemetrics::ucxprocessor
