// The `analyze` profiler of this folder's section: the catalog's row points here (sections/catalog.h).
#pragma once

#include "profile/profiler_row.h"

namespace tovrik::lockfiles {

// The row below names this array in its help, so it has to be declared first. Its static storage
// lets the row refer to it for the whole run.
inline constexpr std::string_view kProfilerExamples[] = {"analyze lockfiles --json /checkout",
                                                         "analyze lockfiles --npm-workspace-locks --json /checkout",
                                                         "analyze all --lockfiles --environments --json /checkout"};
// Designated initializers must follow the order in which ProfilerRow declares its fields, so a new
// entry goes at its declared place and not at the end. The long help text is one string joined
// from adjacent literals: each piece carries its own trailing space, and dropping one would run
// two words together.
inline constexpr profile::ProfilerRow kProfilerRow = {
    .name = "lockfiles",
    .flags = profile::group::kNpmLocks,
    .only = profile::Only::kDeclarations,
    .sections = profile::Bit(profile::SectionId::kLockfiles),
    .selector_help = "Associate selected npm and NuGet lockfiles and run named static declaration checks",
    .help =
        {"Associate selected lockfiles and compare named dependency declarations",
         "Read npm lockfile v2/v3 and NuGet packages.lock.json v1/v2, reporting lockfile association apart from the "
         "named static checks (npm direct declaration text, NuGet direct package presence). Missing, unsupported, "
         "and indeterminate evidence stay distinct; there is no dependency-graph resolution, freshness check, "
         "restore, or registry contact. Yarn, pnpm, and Bun lockfiles are reported as unsupported. An ancestor npm "
         "lockfile is indeterminate unless --npm-workspace-locks applies the workspace-root selection: the nearest "
         "ancestor whose workspaces list the project owns its lockfile.",
         kProfilerExamples},
    .dependency_context = "runs the named npm and NuGet declaration checks"};

}  // namespace tovrik::lockfiles
