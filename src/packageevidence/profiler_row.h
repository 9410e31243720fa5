// The `analyze` profiler of this folder's section: the catalog's row points here (sections/catalog.h).
#pragma once

#include "profile/profiler_row.h"

namespace tovrik::packageevidence {

// Describes the packages profiler as constant data: its name, flag group, required input and help
// text. The examples are declared ahead of the row because the row's help refers to them by name.
inline constexpr std::string_view kProfilerExamples[] = {
    "analyze packages --syft-report /reports/syft.json --json /checkout",
    "analyze packages --syft-report /reports/syft.json --syft-root / --json /checkout"};
// The need and the help agree that --syft-report is required, while --syft-root is optional and so
// appears in the second example alone.
inline constexpr profile::ProfilerRow kProfilerRow = {
    .name = "packages",
    .flags = profile::group::kPackages,
    .needs = profile::Need::kSyftReport,
    .help = {
        "Import an existing Syft JSON report with project context",
        "Import a bounded native Syft JSON report and read project declarations for optional attribution. Requires "
        "--syft-report; never executes Syft. --syft-root maps report coordinates explicitly; mapping alone does not "
        "verify that the report corresponds to the source.",
        kProfilerExamples}};

}  // namespace tovrik::packageevidence
