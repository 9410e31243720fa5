// Content heuristics: for each ambiguous extension, the ordered rules that pick a language from content.
//
// `heuristicsByExtension` has 164 rows keyed by lower-case extension with its leading dot (".h", ".pl").
// Every row owns its rules and patterns, also where two rows hold equal rules. Patterns are multi-line
// (`^`/`$` at line feeds) except the ".txt" filter-list rule, which uses the shared single-line header
// pattern. Built once, on the first lookup; read-only afterwards, by any number of threads.
#pragma once

#include <string_view>
#include <unordered_map>

#include "vexalang/data/rule/rule.h"

namespace tovrik::vexalang::data {

using HeuristicsTable = std::unordered_map<std::string_view, rule::Heuristics>;

// heuristicsByExtension (built on the first call).
const HeuristicsTable& HeuristicsByExtension();

// The row of a lower-case extension (".pl"), or null when the extension has no heuristics.
const rule::Heuristics* HeuristicsForExtension(std::string_view extension);

namespace internal {
// Builds heuristicsByExtension (start-up only).
void BuildHeuristics();
}  // namespace internal

}  // namespace tovrik::vexalang::data
