// The `analyze` profiler of this folder's section: the catalog's row points here (sections/catalog.h).
#pragma once

#include "profile/profiler_row.h"

namespace tovrik::structure {

// Both command lines name the worker explicitly, since the section requires that flag. The array
// must come before kProfilerRow, whose help refers to it.
inline constexpr std::string_view kProfilerExamples[] = {
    "analyze structure --structural-worker /tools/tovrik-structural-worker --json /checkout",
    "analyze structure --structural-worker /tools/tovrik-structural-worker --functions --hotspots --json /checkout"};
// The flag groups are joined with a bitwise or, while sections holds the bit of this one section.
// The adjacent string literals in help merge into one text, so each piece needs its own trailing
// space where the next one starts a new word.
inline constexpr profile::ProfilerRow kProfilerRow = {
    .name = "structure",
    .flags = profile::group::kFiles | profile::group::kStructure,
    .sections = profile::Bit(profile::SectionId::kStructure),
    .selector_help = "Run optional structural analysis with the specified worker",
    .help = {
        "Measure supported syntax through an explicitly supplied native worker",
        "Run a trusted structural worker on bounded selected source files. Requires --structural-worker; the worker "
        "is executable code that runs with your user's rights, not a sandbox. Unsupported languages, parse errors, "
        "file "
        "limits, and module scope stay "
        "visible. --functions adds function records and --hotspots ranks supported measurements without a "
        "software-quality grade.",
        kProfilerExamples}};

}  // namespace tovrik::structure
