// The `analyze` profiler of this folder's section: the catalog's row points here (sections/catalog.h).
#pragma once

#include "profile/profiler_row.h"

namespace tovrik::registries {

inline constexpr std::string_view kProfilerExamples[] = {
    "analyze registries --discovery --source directory --json /content",
    "analyze all --projects --registries --json /checkout"};
// Its text: the discovery census its --discovery adds, then its own section.
inline constexpr profile::SectionId kProfilerText[] = {profile::SectionId::kDiscovery, profile::SectionId::kRegistries};
inline constexpr profile::ProfilerRow kProfilerRow = {
    .name = "registries",
    .flags = profile::group::kDiscovery,
    .only = profile::Only::kRegistries,
    .sections = profile::Bit(profile::SectionId::kRegistries),
    .text = kProfilerText,
    .selector_help =
        "Read selected NuGet, npm, Maven and Cargo registry declarations; disclose qualified names and "
        "sanitized origins",
    .help = {"Observe selected NuGet, npm, Maven, and Cargo package-source declarations",
             "Read bounded NuGet.Config, .npmrc, Maven settings.xml, and Cargo .cargo/config inputs of the selected "
             "source and report their declarations and sanitized URL origins, never an effective feed set. No "
             "configuration is discovered outside the selected source, no variables are expanded, and no network "
             "requests or package managers are run. Qualified identifiers and origins can reveal internal "
             "infrastructure names.",
             kProfilerExamples},
    .dependency_context = "reports package-source declarations"};

}  // namespace tovrik::registries
