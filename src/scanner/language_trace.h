// The record of one path's language decision for `analyze explain`, and its preparation for the selected job.
//
// The scan engine analyses the explained path with a `LanguageTrace` attached: this file fills the trace's scope,
// limits, extent and attribute overrides before the per-file analysis runs, and the analysis appends its steps
// and sets its decision. The finished record becomes the report's explanation section.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "scanner/analyze.h"
#include "scanner/attributes.h"
#include "scanner/job.h"

namespace tovrik::base {
class Context;
}

namespace tovrik::scanner {

// One attribute override shown in an explanation (attribute, value, source, line, provenance).
using Override = tracedOverride;

struct LanguageTraceSource {
  std::string Mode;         // "git" or "directory"
  std::string Tree;         // 40 lower-case hexadecimal digits; "" for a directory
  std::string Consistency;  // "selected_git_tree" or "live_directory"
};

struct LanguageTraceScope {
  std::string Module;
  std::string Engine;
  std::string Evidence;
  std::string Inventory;
  std::string Content;
};

struct LanguageTraceExtent {
  int64_t FileBytes = 0;
  int64_t ReadBytes = 0;
  int64_t ClassifiedBytes = 0;
  bool ContentComplete = false;
};

struct LanguageTraceFact {
  std::string Kind, State, Project, Target, Evidence, Condition, Detail;
};

struct LanguageTraceStep {
  std::string Rule;
  std::string Provider;
  std::string Outcome;
  std::string Evidence;  // left out of documents when empty
};

struct LanguageTraceDecision {
  std::string Status;  // "included", "excluded" or "unavailable"
  std::string Reason;
  std::string DetectedLanguage;
  std::string ReportedLanguage;
  std::string Strategy;
};

struct LanguageTraceOmission {
  std::string Reason;
  int64_t Count = 0;
};

struct LanguageTrace {
  LanguageTraceSource Source;
  std::string Path;
  LanguageTraceScope Scope;
  LanguageTraceExtent Extent;
  int64_t ClassificationLimit = 0;
  std::vector<Override> Overrides;
  std::vector<LanguageTraceFact> Facts;
  std::vector<LanguageTraceStep> Steps;
  LanguageTraceDecision Decision;
  std::vector<LanguageTraceOmission> Omissions;
};

// -1, 0 or 1 by attribute name in byte order.
int compareTraceOverride(const Override& a, const Override& b);

// The override rows of a job: its traced rows, completed by rows (provenance "unavailable") for every override
// the record holds that no traced row names, sorted by attribute.
std::vector<Override> languageOverrides(const overrides& attrs, const std::vector<tracedOverride>& trace_rows);

// Fills `trace` for the job (path, scope defaults, classification limit, extent, override rows; steps and
// decision emptied). Errors: "language trace is required", "language trace path does not match selected job".
base::Error prepareLanguageTrace(LanguageTrace* trace, const job& j);

// Prepares the trace, attaches it to a copy of the options and runs the profiler fan-out (`analyzeFile`) on the
// job; a failed check gives an empty result and the check's error.
Analysis analyzeFileWithLanguageTrace(const base::Context& ctx, const AnalysisEnv& env,
                                      std::shared_ptr<LanguageTrace> trace, job j);

// Appends one step; does nothing without a trace.
void addLanguageTraceStep(LanguageTrace* trace, std::string_view rule, std::string_view provider,
                          std::string_view outcome, std::string_view evidence);
// Sets the decision to the status and reason alone (the other fields cleared); does nothing without a trace.
void setLanguageTraceDecision(LanguageTrace* trace, std::string_view status, std::string_view reason);
// The provider text of an attribute: the source of the first retained override row for it, else
// ".gitattributes (source unavailable)".
std::string languageTraceOverrideProvider(const LanguageTrace& trace, std::string_view attribute);

}  // namespace tovrik::scanner
