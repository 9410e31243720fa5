// The scan engine's bridge to the focus planner: during the merge it collects the inventory of selected files
// and the manifest-named paths that block ownership; after the declarations prepass it plans; with metrics it
// re-analyses exactly the planned populations with the metrics accumulator, one report per project.
//
// A focus scan reads no content during the walk: every selected file becomes an inventory entry and a
// declarations candidate, and the profile carries `focus` (and, with metrics, `focused_metrics` instead of
// `metrics`). Everything here runs on the scan's merging task.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "codemetrics/metrics.h"
#include "profile/report.h"
#include "scanner/collectors.h"

namespace tovrik::focus {

inline constexpr int64_t kMaxFocusTreeSize = 200000;

struct FocusedProjectMetrics {
  std::string Project;
  codemetrics::MetricsReport Metrics;
};

// The profile section `focused_metrics`. JSON: scope_id, primary (left out when absent), related.
class FocusedMetrics : public profile::Section {
 public:
  std::string ScopeID;
  std::optional<codemetrics::MetricsReport> Primary;
  std::vector<FocusedProjectMetrics> Related;

  void WriteJson(json::Writer& w) const override;
};

// The accumulator when the scan carries a focus request, else nullptr. Errors: "focus tree size limit must not
// exceed 200000", "affected-by focus does not support metrics".
base::Result<std::unique_ptr<scanner::Accumulator>> NewAccumulator(const scanner::CollectorSetup& setup);

// Marks a measured report of an incomplete selection: status "partial" and one "focus_scope_partial" skip row
// without a count. Nothing for an absent or "skipped" report.
void qualifyIncompleteFocusMetrics(codemetrics::MetricsReport* report);

}  // namespace tovrik::focus
