// The `analyze` profiler of this folder's section: the catalog's row points here (sections/catalog.h).
#pragma once

#include "profile/profiler_row.h"

namespace tovrik::formats {

// Named at namespace scope so that it lasts for the whole program, because the row below refers to
// it from its help.
inline constexpr std::string_view kProfilerExamples[] = {"analyze formats --source directory --json /content",
                                                         "analyze all --formats --discovery --json /checkout"};
// Designated initializers have to follow the order in which ProfilerRow declares its fields.
// `only` and `sections` both name the formats section, one as the selector and one as a bit of a
// mask, so a change to one needs the other.
inline constexpr profile::ProfilerRow kProfilerRow = {
    .name = "formats",
    .only = profile::Only::kFormats,
    .sections = profile::Bit(profile::SectionId::kFormats),
    .selector_help = "Inspect bounded content for format evidence, including data and artifact files",
    .help = {"Inspect bounded content for format evidence",
             "Inspect selected regular files, data and vendor paths included, for supported format evidence, keeping "
             "filename hints, header signatures, parsed prefixes, and complete syntax checks apart. Does not expand "
             "archives, execute content, or infer that XML contains logs. Inspect read scope, coverage, and omissions "
             "before relying on the results.",
             kProfilerExamples}};

}  // namespace tovrik::formats
