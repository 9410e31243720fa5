// The `analyze` profiler of this folder's section: the catalog's row points here (sections/catalog.h).
#pragma once

#include "profile/profiler_row.h"

namespace tovrik::rules {

inline constexpr std::string_view kProfilerExamples[] = {
    "analyze rules --rules-file /trusted/observations.json --json /checkout",
    "analyze rules --discovery --rules-file /trusted/observations.json --source directory --json /content",
    "analyze all --rules-file /trusted/observations.json --json /checkout"};
// Its text: the discovery census its --discovery adds, then its own section.
inline constexpr profile::SectionId kProfilerText[] = {profile::SectionId::kDiscovery, profile::SectionId::kRules};
inline constexpr profile::ProfilerRow kProfilerRow = {
    .name = "rules",
    .flags = profile::group::kDiscovery | profile::group::kRulesFile,
    .only = profile::Only::kRules,
    .needs = profile::Need::kRulesFile,
    .text = kProfilerText,
    .help = {
        "Apply explicit rules to selected file metadata and bounded content",
        "Apply a caller-supplied JSON ruleset to selected regular files, including files outside language "
        "statistics. Metadata predicates run before bounded complete-file literal matching. Rules add observations; "
        "they cannot disable modules, change language inclusion, execute commands, or load other configuration. "
        "Inspect coverage and omitted candidates before treating the observations as complete.",
        kProfilerExamples}};

}  // namespace tovrik::rules
