#include "vexalang/data/documentation.h"

#include <array>

#include "vexalang/data/paths_table.h"

namespace tovrik::vexalang::data {

namespace {

std::array<const regex::Pattern*, 18> documentation_patterns{};

}  // namespace

std::span<const regex::Pattern* const> DocumentationPatterns() { return documentation_patterns; }

bool MatchesDocumentationPath(std::string_view path) {
  for (const regex::Pattern* p : documentation_patterns) {
    if (p != nullptr && p->Match(path)) return true;
  }
  return false;
}

namespace internal {

void BuildDocumentationPatterns() {
  const auto texts = DocumentationPatternTexts();
  for (size_t i = 0; i < texts.size(); ++i) documentation_patterns[i] = regex::Deferred(texts[i]);
}

}  // namespace internal

}  // namespace tovrik::vexalang::data
