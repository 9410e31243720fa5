// The `analyze` profiler of this folder's section: the catalog's row points here (sections/catalog.h).
#pragma once

#include "profile/profiler_row.h"

namespace tovrik::declarations {

// Must stay above kProfilerRow, whose initializer names it. As an inline constant it has one
// definition shared by all files that include this header.
inline constexpr std::string_view kProfilerExamples[] = {
    "analyze declarations --json /checkout", "analyze declarations --source git --rev HEAD --json /checkout",
    "analyze all --declarations --discovery --json /checkout"};
// The designators have to follow the member order of profile::ProfilerRow, or the initializer does
// not compile. Being constexpr, the row is built at compile time, so it can be used without regard
// to the start-up order of other globals.
inline constexpr profile::ProfilerRow kProfilerRow = {
    .name = "declarations",
    .only = profile::Only::kDeclarations,
    .sections = profile::Bit(profile::SectionId::kDeclarations),
    .selector_help = "Read declared project identities, workspace relationships, requirements, and interfaces",
    .help = {"Read static project declarations and named interfaces",
             "Read bounded npm, Go, Python/uv, Cargo, and supported .NET/JVM manifests and describe workspace "
             "membership, local references, requirements, and named interfaces without executing package managers or "
             "build scripts. Standalone declaration analysis does not classify unrelated file contents. Inspect "
             "declaration states, target status, diagnostics, and coverage before relying on the results.",
             kProfilerExamples}};

}  // namespace tovrik::declarations
