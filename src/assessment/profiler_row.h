// The `analyze` profiler of this folder's section: the catalog's row points here (sections/catalog.h).
#pragma once

#include "profile/profiler_row.h"

namespace tovrik::assessment {

// Supplies the constant data that describes the assessment profiler: its name, flags, section bit,
// selector text, long help and example command lines. The examples stand first because the row's
// help refers to them. Both constants are inline, so several source files can include this header
// and still share one definition.
inline constexpr std::string_view kProfilerExamples[] = {"analyze assessment --source directory --json /content",
                                                         "analyze all --assessment --json /checkout",
                                                         "capabilities --schema assessment"};
// Designated initialisers must follow the order in which ProfilerRow declares its members.
// Adjacent literals in the long help are joined without a separator, so each piece needs its own
// trailing space.
inline constexpr profile::ProfilerRow kProfilerRow = {
    .name = "assessment",
    .flags = profile::group::kPackages,
    .sections = profile::Bit(profile::SectionId::kAssessment),
    .detectors = true,
    .selector_help =
        "Collect factual repository, project, workspace, and lockfile measurements with per-metric coverage",
    .help = {
        "Measure repository populations, project relationships, and lockfile associations",
        "Collect a versioned report of languages, regular-file and byte totals, manifest candidates, parsed "
        "projects and roots by ecosystem and role, workspace and solution groups, definite local dependency edges, "
        "qualified references, connected project groups, and static manifest and deployment entry points. Counts "
        "and structural coverage are reported separately, and connected groups are not independent applications. "
        "Lockfile association is separate from the named checks and follows --npm-workspace-locks semantics. The "
        "assessment works offline without Git, Syft, builds, or restore and assigns no size or monorepo verdict. "
        "--source directory and --source git choose current or committed content; --syft-report adds separate "
        "package evidence.",
        kProfilerExamples}};

}  // namespace tovrik::assessment
