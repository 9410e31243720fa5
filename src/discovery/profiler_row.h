// The `analyze` profiler of this folder's section: the catalog's row points here (sections/catalog.h).
#pragma once

#include "profile/profiler_row.h"

namespace tovrik::discovery {

// The word after `analyze` in both examples is the row's name, so renaming the profiler means
// editing these too.
inline constexpr std::string_view kProfilerExamples[] = {"analyze discovery --source directory --json /content",
                                                         "analyze discovery --source git --rev HEAD --json /checkout"};
// The `.only` and `.sections` fields name the same section, one as a mode and one as a bit, and
// have to stay in step. The help refers to kProfilerExamples, which therefore comes first.
inline constexpr profile::ProfilerRow kProfilerRow = {
    .name = "discovery",
    .only = profile::Only::kDiscovery,
    .sections = profile::Bit(profile::SectionId::kDiscovery),
    .help = {
        "Inventory file metadata and candidate manifests or artifacts",
        "Inventory regular-file metadata, vendor and data paths included, without reading source payloads. Filename "
        "hints neither validate formats nor parse manifests. Git storage and bounded attributes may still be read. "
        "Inspect status and omissions before treating counts as complete.",
        kProfilerExamples}};

}  // namespace tovrik::discovery
