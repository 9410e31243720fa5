// The `analyze` profiler of this folder's section: the catalog's row points here (sections/catalog.h).
#pragma once

#include "profile/profiler_row.h"

namespace tovrik::focus {

inline constexpr profile::ProfilerRow kProfilerRow = {
    .name = "focus",
    .flags = profile::group::kFiles | profile::group::kMetrics | profile::group::kFocus,
    .sections = profile::Bit(profile::SectionId::kFocus),
    .needs = profile::Need::kFocus,
};

}  // namespace tovrik::focus
