#include "vexalang/data/documentation.h"

#include <array>

#include "vexalang/data/paths_table.h"

namespace tovrik::vexalang::data {

namespace {

struct DocumentationData {
  std::array<const regex::Pattern*, 18> patterns{};
  const regex::Pattern* union_pattern = nullptr;  // every file's path is searched once, not 18 times
};

// Made on the first call (one thread makes it, others arriving meanwhile wait); each pattern compiles on its
// first match.
const DocumentationData& Data() {
  static const DocumentationData* const data = [] {
    auto* d = new DocumentationData();
    const auto texts = internal::DocumentationPatternTexts();
    for (size_t i = 0; i < texts.size(); ++i) d->patterns[i] = regex::Deferred(texts[i]);
    d->union_pattern = regex::DeferredUnion(texts);
    return d;
  }();
  return *data;
}

}  // namespace

std::span<const regex::Pattern* const> DocumentationPatterns() { return Data().patterns; }

bool MatchesDocumentationPath(std::string_view path) { return Data().union_pattern->Match(path); }

namespace internal {

void BuildDocumentationPatterns() { (void)Data(); }

}  // namespace internal

}  // namespace tovrik::vexalang::data
