#include "vexalang/data/vendor.h"

#include <array>
#include <cassert>

#include "vexalang/data/paths_table.h"

namespace tovrik::vexalang::data {

namespace {

std::array<const regex::Pattern*, 168> vendor_patterns{};
const regex::Pattern* vendor_pattern_union = nullptr;

}  // namespace

std::span<const regex::Pattern* const> VendorPatterns() { return vendor_patterns; }

const regex::Pattern* VendorPatternUnion() { return vendor_pattern_union; }

bool MatchesVendorPath(std::string_view path) {
  if (vendor_pattern_union != nullptr) return vendor_pattern_union->Match(path);
  for (const regex::Pattern* p : vendor_patterns) {
    if (p != nullptr && p->Match(path)) return true;
  }
  return false;
}

namespace internal {

void BuildVendorPatterns() {
  const auto texts = VendorPatternTexts();
  for (size_t i = 0; i < texts.size(); ++i) vendor_patterns[i] = regex::Deferred(texts[i]);
  vendor_pattern_union = regex::Deferred(VendorUnionText());
}

}  // namespace internal

}  // namespace tovrik::vexalang::data
