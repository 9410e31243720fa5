// The focus comparison modules ("focus_primary", "focus_related", "focus_context", "focus_relations" and, when
// the section carries its query, "focus_affected_projects") and the focused metrics' ("focused_metrics_primary",
// when the section has primary metrics, and "focused_metrics_related").
#pragma once

#include "comparison/modules.h"

namespace tovrik::focus {

// The module rows and builders the section catalog binds to the focus and focused-metrics sections.
extern const comparison::ModuleSource kCompareModules;
extern const comparison::ModuleSource kFocusedMetricsCompareModules;

}  // namespace tovrik::focus
