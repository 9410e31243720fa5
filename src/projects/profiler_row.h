// The `analyze` profilers of this folder's sections: the catalog's rows point here (sections/catalog.h).
#pragma once

#include "profile/profiler_row.h"

namespace tovrik::projects {

// Declared ahead of the row because the row's constant initializer names it.
inline constexpr std::string_view kProfilerExamples[] = {"analyze projects --json /checkout",
                                                         "analyze all --projects --declarations --json /checkout"};
// The help initializer takes a summary, a long description and the examples, separated by commas.
// The description is several adjacent literals that the compiler joins without a separator, so
// each piece must end in its own space, and a comma added between two pieces would split it into
// separate initializers.
inline constexpr profile::ProfilerRow kProfilerRow = {
    .name = "projects",
    .sections = profile::Bit(profile::SectionId::kProjects),
    .selector_help = "Map projects, declared build requirements, and content composition",
    .help = {"Discover supported project manifests and shared build inputs",
             "Read bounded .NET and JVM declarations without executing MSBuild, Maven, or Gradle, and keep "
             "filename-based project identities for the other documented manifest names. Unresolved expressions, "
             "conditions, missing targets, and parser limits remain visible. Project attribution describes static "
             "evidence, not the effective build graph. Use declarations for deeper ecosystem semantics and graph for "
             ".NET reference components.",
             kProfilerExamples}};

inline constexpr std::string_view kGraphProfilerExamples[] = {"analyze graph --json /checkout",
                                                              "analyze graph --source directory --json /checkout"};
// Both section bits are combined, so the graph row also asks for the project inventory, as its
// selector help and description promise. Dropping the projects bit would make those texts untrue.
// The designated fields must keep the order in which ProfilerRow declares them.
inline constexpr profile::ProfilerRow kGraphProfilerRow = {
    .name = "graph",
    .sections = profile::Bit(profile::SectionId::kGraph) | profile::Bit(profile::SectionId::kProjects),
    .selector_help = "Analyze static .NET project-reference graphs (includes project inventory)",
    .help = {"Describe static .NET project-reference graphs",
             "Derive .NET ProjectReference components, cycles, and degrees from project declarations. Conditional, "
             "unresolved, and missing targets remain separate evidence. Does not execute MSBuild or establish that a "
             "build succeeds. The JSON output includes the project inventory and graph coverage.",
             kGraphProfilerExamples}};

}  // namespace tovrik::projects
