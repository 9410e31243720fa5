/*
 * Runs the regex set-up and the table builders back to back under one once-flag, so callers
 * arriving during the first run wait for the whole sequence and later ones return at once.
 */
#include "vexalang/data/knowledge_base.h"

#include <mutex>

#include "vexalang/data/content.h"
#include "vexalang/data/documentation.h"
#include "vexalang/data/generated.h"
#include "vexalang/data/ident_tables.h"
#include "vexalang/data/language_info.h"
#include "vexalang/data/vendor.h"
#include "vexalang/regex/regex.h"

namespace tovrik::vexalang::data {

void Initialize() {
  static std::once_flag once;
  // Should a builder throw, the flag stays unset and the next call starts again from the first
  // step.
  std::call_once(once, [] {
    regex::Initialize();
    BuildAliasTable();
    internal::BuildHeuristics();
    internal::BuildDocumentationPatterns();
    BuildExtensionAndFilenameTables();
    // The generated-file extensions are a constant set; the path predicates are made here.
    internal::BuildGeneratedPathMatchers();
    BuildGeneratedContentDetectors();
    BuildGroupIdInterpreterTables();
    internal::BuildLanguageRecords();
    BuildLanguageTypes();
    internal::BuildVendorPatterns();
  });
}

}  // namespace tovrik::vexalang::data
