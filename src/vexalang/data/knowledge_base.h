// The language knowledge base's start-up step.
//
// `Initialize` builds every language table of the system, once, in a fixed order: the alias table, the
// content heuristics, the documentation patterns, the extension and file-name tables, the generated-file
// extensions, path predicates and content detectors, the group, id and interpreter tables, the language
// records, the type table, and last the vendor patterns and their union. It first runs the regex
// component's own step (the filter-list header pattern).
//
// Call it on one thread before the command line is read and before any worker exists; afterwards every
// table is read-only and may be read by any number of threads without locks. Calling it again is cheap
// and does nothing.
#pragma once

namespace tovrik::vexalang::data {

void Initialize();

}  // namespace tovrik::vexalang::data
