// The `analyze` profiler of this folder's section: the catalog's row points here (sections/catalog.h).
#pragma once

#include "profile/profiler_row.h"

namespace tovrik::availability {

// The row below refers to this array, so it has to be declared first and be a constant with static
// storage.
inline constexpr std::string_view kProfilerExamples[] = {"analyze availability --json /checkout",
                                                         "analyze availability --source directory --json /checkout",
                                                         "analyze all --availability --declarations --json /checkout"};
// Designated initializers must follow the member order of ProfilerRow, so a member cannot be moved
// here alone. `sections` is a bit set holding just this section's bit. The nested help takes its
// values by position: the short line, the long text, then the examples; swapping the two texts
// would still compile.
inline constexpr profile::ProfilerRow kProfilerRow = {
    .name = "availability",
    .only = profile::Only::kAvailability,
    .sections = profile::Bit(profile::SectionId::kAvailability),
    .selector_help = "Inspect bounded source-availability evidence without fetching missing material",
    .help = {
        "Inspect source-acquisition boundaries without fetching content",
        "Inspect bounded file prefixes for Git LFS pointers and keep selected Gitlinks and submodule declarations. "
        "Directory mode can inspect confined sparse-checkout metadata, while committed-tree mode keeps checkout "
        "evidence separate. Does not fetch, hydrate, or execute filters.",
        kProfilerExamples}};

}  // namespace tovrik::availability
