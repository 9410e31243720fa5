#include "vexalang/data/vendor.h"

#include <array>
#include <cassert>

#include "vexalang/data/lead_filter.h"
#include "vexalang/data/paths_table.h"

namespace tovrik::vexalang::data {

namespace {

struct VendorData {
  std::array<const regex::Pattern*, 168> patterns{};
  const regex::Pattern* union_pattern = nullptr;
  // Most vendor paths are found by a rule of literal bytes at a segment start ("(^|/)[Tt]ests?/fixtures/"), which
  // needs no search.
  LiteralRules literal_rules;
};

// Made on the first call (one thread makes it, others arriving meanwhile wait); each pattern compiles on its
// first match.
const VendorData& Data() {
  static const VendorData* const data = [] {
    auto* d = new VendorData();
    const auto texts = internal::VendorPatternTexts();
    for (size_t i = 0; i < texts.size(); ++i) d->patterns[i] = regex::Deferred(texts[i]);
    d->union_pattern = regex::Deferred(internal::VendorUnionText());
    d->literal_rules = LiteralRules::Make(texts);
    return d;
  }();
  return *data;
}

}  // namespace

std::span<const regex::Pattern* const> VendorPatterns() { return Data().patterns; }

const regex::Pattern* VendorPatternUnion() { return Data().union_pattern; }

bool MatchesVendorPath(std::string_view path) {
  const VendorData& data = Data();
  if (data.literal_rules.Matches(path)) return true;
  if (data.union_pattern != nullptr) return data.union_pattern->Match(path);
  for (const regex::Pattern* p : data.patterns) {
    if (p != nullptr && p->Match(path)) return true;
  }
  return false;
}

namespace internal {

void BuildVendorPatterns() { (void)Data(); }

}  // namespace internal

}  // namespace tovrik::vexalang::data
