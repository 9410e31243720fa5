#include "vexalang/data/documentation.h"

#include <array>
#include <optional>

#include "vexalang/data/lead_filter.h"
#include "vexalang/data/paths_table.h"

namespace tovrik::vexalang::data {

namespace {

struct DocumentationData {
  std::array<const regex::Pattern*, 18> patterns{};
  const regex::Pattern* union_pattern = nullptr;  // every file's path is searched once, not 18 times
  // Every pattern begins with literal bytes at a segment start, so most paths are ruled out by looking at their
  // segment starts alone, without a search.
  std::optional<LeadFilter> filter;
};

// Made on the first call (one thread makes it, others arriving meanwhile wait); each pattern compiles on its
// first match.
const DocumentationData& Data() {
  static const DocumentationData* const data = [] {
    auto* d = new DocumentationData();
    const auto texts = internal::DocumentationPatternTexts();
    for (size_t i = 0; i < texts.size(); ++i) d->patterns[i] = regex::Deferred(texts[i]);
    d->union_pattern = regex::DeferredUnion(texts);
    d->filter = LeadFilter::Make(texts);
    return d;
  }();
  return *data;
}

}  // namespace

std::span<const regex::Pattern* const> DocumentationPatterns() { return Data().patterns; }

bool MatchesDocumentationPath(std::string_view path) {
  const DocumentationData& data = Data();
  if (data.filter && !data.filter->MayMatch(path)) return false;
  return data.union_pattern->Match(path);
}

namespace internal {

void BuildDocumentationPatterns() { (void)Data(); }

}  // namespace internal

}  // namespace tovrik::vexalang::data
