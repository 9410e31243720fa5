#include "codemetrics/ucxprocessor/database.h"

#include <algorithm>
#include <iterator>

#include "codemetrics/ucxprocessor/grammar_data.h"

namespace tovrik::codemetrics::ucxprocessor {

const Language* LookupLanguage(std::string_view name) {
  using internal::GrammarEntry;
  const GrammarEntry* begin = std::begin(internal::kGrammarDatabase);
  const GrammarEntry* end = std::end(internal::kGrammarDatabase);
  // std::string_view compares as unsigned bytes, the order the table is sorted in.
  const GrammarEntry* it =
      std::lower_bound(begin, end, name, [](const GrammarEntry& e, std::string_view n) { return e.name < n; });
  if (it == end || it->name != name) return nullptr;
  return &it->record;
}

}  // namespace tovrik::codemetrics::ucxprocessor
