// Vendor path rules: paths of dependency directories, build output, copies of well-known libraries, editor
// and CI settings.
//
// `vendorPatterns` holds the 168 rules in their fixed order; `vendorPatternUnion` unites them in one pattern
// (3,953 bytes) that matches a path exactly when one of the rules does, so a path costs one match.
// Paths are relative to the scanned root, "/"-separated, letter case kept; matching is case-sensitive.
// Built on the first call, each pattern compiled on its first match; read-only afterwards, by any number of
// threads.
#pragma once

#include <span>
#include <string_view>

#include "vexalang/regex/regex.h"

namespace tovrik::vexalang::data {

std::span<const regex::Pattern* const> VendorPatterns();
// Never null.
const regex::Pattern* VendorPatternUnion();

// True when the path is a vendor path: a rule of literal bytes at a segment start found without a search (most
// vendor paths), else one match of the union; only were the union absent would the rules be walked in order
// (absent entries skipped).
bool MatchesVendorPath(std::string_view path);

namespace internal {
void BuildVendorPatterns();  // start-up only
}  // namespace internal

}  // namespace tovrik::vexalang::data
