/*
 * Completes the trace of the explained file and turns it into the report's explanation section.
 * completeLanguageTrace works on a copy or a placeholder, then adds the source and the omissions
 * drawn from the report's warnings, so those must be complete before the call;
 * finishLanguageExplanation passes the result to the section builder.
 */
#include "scanner/explanation.h"

#include "scanner/source.h"

namespace tovrik::scanner {

LanguageTrace completeLanguageTrace(const ContentSource* snapshot, const profile::Report& report,
                                    const LanguageTrace* trace, bool unmatched, const Options& o) {
  LanguageTrace t;
  if (trace != nullptr) {
    t = *trace;
  } else {
    t.Path = o.ExplainPath;
    t.Scope.Module = "languages";
    t.Scope.Engine = "tovrik/vexalang";
    t.Scope.Evidence = "fresh";
    t.Scope.Inventory = "selected-source-metadata-walk";
    t.Scope.Content = "not-inspected";
    t.ClassificationLimit = kClassificationWindow;
    setLanguageTraceDecision(&t, "unavailable", unmatched ? "non_regular_file" : "not_in_selected_inventory");
  }
  if (snapshot != nullptr) {
    t.Source = LanguageTraceSource{"git", snapshot->Tree(), "selected_git_tree"};
  } else {
    t.Source = LanguageTraceSource{"directory", "", "live_directory"};
  }
  for (const profile::Warning& w : report.warnings) {
    // Overrides even a decision the analysis reached, since this runs after the trace is copied.
    if (w.code == "tree_size_limit") {
      setLanguageTraceDecision(&t, "unavailable", "tree_size_limit");
      t.Omissions.push_back({"tree_size_limit", 1});
    } else if (w.code == "unsupported_gitattributes") {
      t.Omissions.push_back({"unsupported_gitattributes", 1});
    }
  }
  return t;
}

base::Error finishLanguageExplanation(const ContentSource* snapshot, profile::Report& report,
                                      const LanguageTrace* trace, bool unmatched, const Options& o,
                                      const SectionReaders& readers) {
  const LanguageTrace complete = completeLanguageTrace(snapshot, report, trace, unmatched, o);
  // A refusal returns here, before the report is changed.
  auto section = readers.LanguageReport(complete);
  if (!section.ok()) return section.error();
  report.explanation = std::move(section).value();
  // Without a document the schema version stays as it was.
  if (report.explanation) report.schema_version = "1.6.0";
  return base::Error();
}

}  // namespace tovrik::scanner
