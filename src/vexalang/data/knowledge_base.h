// The language knowledge base, built ahead of use.
//
// Nothing of the knowledge base is built at load time or when the command line is read: each table is built on
// its first lookup and each pattern compiled on its first match, once, whichever thread comes first (the others
// wait for it). A run that never identifies a language builds nothing.
//
// `Initialize` builds every table now, in a fixed order: the alias table, the content heuristics, the
// documentation patterns, the extension and file-name tables, the generated-file path predicates and content
// detectors, the group, id and interpreter tables, the language records, the type table, and last the vendor
// patterns and their union. Nothing needs to call it; it serves callers that want the whole cost paid at one
// point (tests that walk every table). Calling it again is cheap and does nothing; any thread may call it.
#pragma once

namespace tovrik::vexalang::data {

void Initialize();

}  // namespace tovrik::vexalang::data
