// The `analyze` profiler of this folder's section: the catalog's row points here (sections/catalog.h).
#pragma once

#include "profile/profiler_row.h"

namespace tovrik::environments {

// Stands before the row because the row's initializer uses it.
inline constexpr std::string_view kProfilerExamples[] = {"analyze environments --json /checkout",
                                                         "analyze all --environments --json /checkout"};
// Designated initializers must follow the order in which ProfilerRow declares its members, so a
// new field has to go in its proper place here. The row is constexpr, so its initializer, the Bit
// call included, must stay computable at compile time, and inline lets several sources include
// this header while sharing one object.
inline constexpr profile::ProfilerRow kProfilerRow = {
    .name = "environments",
    .only = profile::Only::kDeclarations,
    .sections = profile::Bit(profile::SectionId::kEnvironments),
    .selector_help =
        "Map declared project environments using manifest evidence and bounded global.json and "
        "Python/Node/Rust toolchain inputs",
    .help =
        {"Map declared project environments without running builds",
         "Reuse project requirements and inspect bounded global.json and Python, Node, and Rust toolchain "
         "declarations. SDK selection is modeled from each project root, not an observed build invocation. "
         "Requirements, conditions, missing context, and unsupported constraints stay explicit, and installed tools "
         "are never probed.",
         kProfilerExamples},
    .dependency_context = "reports the toolchain selectors a repository declares"};

}  // namespace tovrik::environments
