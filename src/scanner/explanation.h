// The end of a targeted language explanation: the merging task completes the explained file's trace (or a
// placeholder when the walk never analysed the path) with the source identity and the run's omissions, and hands
// it to the explanation builder, whose document becomes the report's `explanation` section.
#pragma once

#include <memory>

#include "base/error.h"
#include "profile/report.h"
#include "scanner/collectors.h"
#include "scanner/language_trace.h"
#include "scanner/options.h"

namespace tovrik::scanner {

class ContentSource;

// The trace as the builder receives it. Without `trace`, a placeholder for `o.ExplainPath` whose decision is
// "unavailable" / "non_regular_file" when `unmatched` (the walk met the path as something other than a regular
// file) and "unavailable" / "not_in_selected_inventory" otherwise. The source is the Git snapshot's (mode "git",
// its tree, "selected_git_tree") or, without one, the live directory; each `tree_size_limit` warning of the report
// makes the decision "unavailable" / "tree_size_limit" and adds one omission, each `unsupported_gitattributes`
// warning adds one omission.
LanguageTrace completeLanguageTrace(const ContentSource* snapshot, const profile::Report& report,
                                    const LanguageTrace* trace, bool unmatched, const Options& o);

// Completes the trace and stores the builder's document as the report's `explanation` (schema "1.6.0"). A trace
// the builder refuses is returned as its error. A builder that gives no document leaves the section out.
base::Error finishLanguageExplanation(const ContentSource* snapshot, profile::Report& report,
                                      const LanguageTrace* trace, bool unmatched, const Options& o,
                                      const SectionReaders& readers);

}  // namespace tovrik::scanner
