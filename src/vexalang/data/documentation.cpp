#include "vexalang/data/documentation.h"

#include <array>

#include "vexalang/data/paths_table.h"

namespace tovrik::vexalang::data {

namespace {

using PatternList = std::array<const regex::Pattern*, 18>;

// Made on the first call (one thread makes it, others arriving meanwhile wait); each pattern compiles on its
// first match.
const PatternList& Patterns() {
  static const PatternList* const patterns = [] {
    auto* list = new PatternList();
    const auto texts = internal::DocumentationPatternTexts();
    for (size_t i = 0; i < texts.size(); ++i) (*list)[i] = regex::Deferred(texts[i]);
    return list;
  }();
  return *patterns;
}

}  // namespace

std::span<const regex::Pattern* const> DocumentationPatterns() { return Patterns(); }

bool MatchesDocumentationPath(std::string_view path) {
  for (const regex::Pattern* p : Patterns()) {
    if (p != nullptr && p->Match(path)) return true;
  }
  return false;
}

namespace internal {

void BuildDocumentationPatterns() { (void)Patterns(); }

}  // namespace internal

}  // namespace tovrik::vexalang::data
