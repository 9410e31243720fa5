// Documentation path rules: manuals, examples, samples, read-me, licence and change-log files.
//
// 18 patterns in a fixed order, single-line and case-sensitive, matched against a path relative to the
// scanned root ("/"-separated, letter case kept). Built on the first call, each pattern compiled on its first
// match; read-only afterwards, by any number of threads.
#pragma once

#include <span>
#include <string_view>

#include "vexalang/regex/regex.h"

namespace tovrik::vexalang::data {

// documentationPatterns.
std::span<const regex::Pattern* const> DocumentationPatterns();

// True when one of the patterns matches the path: one search of their union, for the paths that have at a segment
// start the literal bytes one of the patterns begins with.
bool MatchesDocumentationPath(std::string_view path);

namespace internal {
void BuildDocumentationPatterns();  // start-up only
}  // namespace internal

}  // namespace tovrik::vexalang::data
