#include "cli/profilers.h"

#include <string>
#include <vector>

#include "cli/report_text.h"
#include "cli/tree.h"
#include "command/command.h"

namespace tovrik::cli {
namespace {

using scanner::Only;

constexpr std::string_view kFindingsDescription =
    "Run the built-in detectors over the selected files and return findings with their evidence paths. Findings "
    "are hints under the supported detector rules, not proof of installed packages, runtime behavior, or build "
    "success. Use analyze declarations for bounded manifest parsing and workspace relationships.";

constexpr std::string_view kLanguagesExamples[] = {"--json /checkout",
                                                   "analyze languages --source directory --breakdown /content"};
constexpr std::string_view kDiscoveryExamples[] = {"analyze discovery --source directory --json /content",
                                                   "analyze discovery --source git --rev HEAD --json /checkout"};
constexpr std::string_view kFormatsExamples[] = {"analyze formats --source directory --json /content",
                                                 "analyze all --formats --discovery --json /checkout"};
constexpr std::string_view kRulesExamples[] = {
    "analyze rules --rules-file /trusted/observations.json --json /checkout",
    "analyze rules --discovery --rules-file /trusted/observations.json --source directory --json /content",
    "analyze all --rules-file /trusted/observations.json --json /checkout"};
constexpr std::string_view kRegistriesExamples[] = {"analyze registries --discovery --source directory --json /content",
                                                    "analyze all --projects --registries --json /checkout"};
constexpr std::string_view kMetricsExamples[] = {"analyze metrics --files --json /checkout",
                                                 "analyze metrics --metrics-scope text --json /content"};
constexpr std::string_view kProjectsExamples[] = {"analyze projects --json /checkout",
                                                  "analyze all --projects --declarations --json /checkout"};
constexpr std::string_view kDeclarationsExamples[] = {"analyze declarations --json /checkout",
                                                      "analyze declarations --source git --rev HEAD --json /checkout",
                                                      "analyze all --declarations --discovery --json /checkout"};
constexpr std::string_view kEnvironmentsExamples[] = {"analyze environments --json /checkout",
                                                      "analyze all --environments --json /checkout"};
constexpr std::string_view kLockfilesExamples[] = {"analyze lockfiles --json /checkout",
                                                   "analyze lockfiles --npm-workspace-locks --json /checkout",
                                                   "analyze all --lockfiles --environments --json /checkout"};
constexpr std::string_view kAssessmentExamples[] = {"analyze assessment --source directory --json /content",
                                                    "analyze all --assessment --json /checkout",
                                                    "capabilities --schema assessment"};
constexpr std::string_view kAvailabilityExamples[] = {"analyze availability --json /checkout",
                                                      "analyze availability --source directory --json /checkout",
                                                      "analyze all --availability --declarations --json /checkout"};
constexpr std::string_view kGraphExamples[] = {"analyze graph --json /checkout",
                                               "analyze graph --source directory --json /checkout"};
constexpr std::string_view kPackagesExamples[] = {
    "analyze packages --syft-report /reports/syft.json --json /checkout",
    "analyze packages --syft-report /reports/syft.json --syft-root / --json /checkout"};
constexpr std::string_view kStructureExamples[] = {
    "analyze structure --structural-worker /tools/tovrik-structural-worker --json /checkout",
    "analyze structure --structural-worker /tools/tovrik-structural-worker --functions --hotspots --json "
    "/checkout"};
constexpr std::string_view kAllExamples[] = {"analyze all --discovery --json /content",
                                             "analyze all --declarations --environments --metrics --json /checkout"};

// Profiler: name, flag groups, exclusive mode, sections, input, traits, report section, text and JSON writers,
// the selector flag of `all` with its help line, and the command help.
const Profiler kTable[] = {
    {.name = "languages",
     .traits = traits::kSingleFile | traits::kQuietWithoutHead,
     .text = WriteLanguagesOutput,
     .json = WriteLanguagesOutput,
     .help =
         {"Classify source languages with Linguist-compatible statistics",
          "Report included language bytes and percentages. Git sources use the selected commit or exact tree (HEAD by "
          "default); --source directory reads current files. Vendored, generated, binary, and non-detectable files "
          "follow Linguist selection rules and the supported .gitattributes overrides. Empty statistics do not prove "
          "an empty directory; use discovery for a metadata inventory.",
          kLanguagesExamples}},
    {.name = "discovery",
     .only = Only::kDiscovery,
     .sections = section::kDiscovery,
     .id = profile::SectionId::kDiscovery,
     .help =
         {"Inventory file metadata and candidate manifests or artifacts",
          "Inventory regular-file metadata, vendor and data paths included, without reading source payloads. Filename "
          "hints neither validate formats nor parse manifests. Git storage and bounded attributes may still be read. "
          "Inspect status and omissions before treating counts as complete.",
          kDiscoveryExamples}},
    {.name = "formats",
     .only = Only::kFormats,
     .sections = section::kFormats,
     .id = profile::SectionId::kFormats,
     .selector = &Options::formats,
     .selector_help = "Inspect bounded content for format evidence, including data and artifact files",
     .help = {"Inspect bounded content for format evidence",
              "Inspect selected regular files, data and vendor paths included, for supported format evidence, keeping "
              "filename hints, header signatures, parsed prefixes, and complete syntax checks apart. Does not expand "
              "archives, execute content, or infer that XML contains logs. Inspect read scope, coverage, and omissions "
              "before relying on the results.",
              kFormatsExamples}},
    {.name = "rules",
     .flags = group::kDiscovery | group::kRulesFile,
     .only = Only::kRules,
     .needs = Need::kRulesFile,
     .id = profile::SectionId::kRules,
     .text = WriteRulesText,
     .help =
         {"Apply explicit rules to selected file metadata and bounded content",
          "Apply a caller-supplied JSON ruleset to selected regular files, including files outside language "
          "statistics. Metadata predicates run before bounded complete-file literal matching. Rules add observations; "
          "they cannot disable modules, change language inclusion, execute commands, or load other configuration. "
          "Inspect coverage and omitted candidates before treating the observations as complete.",
          kRulesExamples}},
    {.name = "registries",
     .flags = group::kDiscovery,
     .only = Only::kRegistries,
     .sections = section::kRegistries,
     .id = profile::SectionId::kRegistries,
     .text = WriteRegistriesText,
     .selector = &Options::registries,
     .selector_help = "Read selected NuGet, npm, Maven and Cargo registry declarations; disclose qualified names and "
                      "sanitized origins",
     .help = {"Observe selected NuGet, npm, Maven, and Cargo package-source declarations",
              "Read bounded NuGet.Config, .npmrc, Maven settings.xml, and Cargo .cargo/config inputs of the selected "
              "source and report their declarations and sanitized URL origins, never an effective feed set. No "
              "configuration is discovered outside the selected source, no variables are expanded, and no network "
              "requests or package managers are run. Qualified identifiers and origins can reveal internal "
              "infrastructure names.",
              kRegistriesExamples}},
    {.name = "metrics",
     .flags = group::kFiles | group::kMetrics,
     .sections = section::kMetrics,
     .text = WriteMetricsText,
     .selector = &Options::metrics,
     .selector_help = "Count code, comment, and blank lines and estimate complexity with ucx",
     .help =
         {"Count lines, comments, code, and lexical complexity with ucx",
          "Measure the selected files with the ucx counter. The default scope follows language-statistics inclusion; "
          "--metrics-scope text includes all detected text languages. Lexical complexity is a counting heuristic, not "
          "a quality score. Use --files for bounded per-file detail, and inspect coverage before comparing totals.",
          kMetricsExamples}},
    {.name = "projects",
     .sections = section::kProjects,
     .id = profile::SectionId::kProjects,
     .selector = &Options::projects,
     .selector_help = "Map projects, declared build requirements, and content composition",
     .help = {"Discover supported project manifests and shared build inputs",
              "Read bounded .NET and JVM declarations without executing MSBuild, Maven, or Gradle, and keep "
              "filename-based project identities for the other documented manifest names. Unresolved expressions, "
              "conditions, missing targets, and parser limits remain visible. Project attribution describes static "
              "evidence, not the effective build graph. Use declarations for deeper ecosystem semantics and graph for "
              ".NET reference components.",
              kProjectsExamples}},
    {.name = "declarations",
     .only = Only::kDeclarations,
     .sections = section::kDeclarations,
     .id = profile::SectionId::kDeclarations,
     .selector = &Options::declarations,
     .selector_help = "Read declared project identities, workspace relationships, requirements, and interfaces",
     .help = {"Read static project declarations and named interfaces",
              "Read bounded npm, Go, Python/uv, Cargo, and supported .NET/JVM manifests and describe workspace "
              "membership, local references, requirements, and named interfaces without executing package managers or "
              "build scripts. Standalone declaration analysis does not classify unrelated file contents. Inspect "
              "declaration states, target status, diagnostics, and coverage before relying on the results.",
              kDeclarationsExamples}},
    {.name = "environments",
     .only = Only::kDeclarations,
     .sections = section::kEnvironments,
     .id = profile::SectionId::kEnvironments,
     .selector = &Options::environments,
     .selector_help = "Map declared project environments using manifest evidence and bounded global.json and "
                      "Python/Node/Rust toolchain inputs",
     .help =
         {"Map declared project environments without running builds",
          "Reuse project requirements and inspect bounded global.json and Python, Node, and Rust toolchain "
          "declarations. SDK selection is modeled from each project root, not an observed build invocation. "
          "Requirements, conditions, missing context, and unsupported constraints stay explicit, and installed tools "
          "are never probed.",
          kEnvironmentsExamples}},
    {.name = "lockfiles",
     .flags = group::kNpmLocks,
     .only = Only::kDeclarations,
     .sections = section::kLockfiles,
     .id = profile::SectionId::kLockfiles,
     .selector = &Options::lockfiles,
     .selector_help = "Associate selected npm and NuGet lockfiles and run named static declaration checks",
     .help =
         {"Associate selected lockfiles and compare named dependency declarations",
          "Read npm lockfile v2/v3 and NuGet packages.lock.json v1/v2, reporting lockfile association apart from the "
          "named static checks (npm direct declaration text, NuGet direct package presence). Missing, unsupported, "
          "and indeterminate evidence stay distinct; there is no dependency-graph resolution, freshness check, "
          "restore, or registry contact. Yarn, pnpm, and Bun lockfiles are reported as unsupported. An ancestor npm "
          "lockfile is indeterminate unless --npm-workspace-locks applies the workspace-root selection: the nearest "
          "ancestor whose workspaces list the project owns its lockfile.",
          kLockfilesExamples}},
    {.name = "assessment",
     .flags = group::kPackages,
     .sections = section::kAssessment | section::kDetectors,
     .id = profile::SectionId::kAssessment,
     .selector = &Options::assessment,
     .selector_help =
         "Collect factual repository, project, workspace, and lockfile measurements with per-metric coverage",
     .help =
         {"Measure repository populations, project relationships, and lockfile associations",
          "Collect a versioned report of languages, regular-file and byte totals, manifest candidates, parsed "
          "projects and roots by ecosystem and role, workspace and solution groups, definite local dependency edges, "
          "qualified references, connected project groups, and static manifest and deployment entry points. Counts "
          "and structural coverage are reported separately, and connected groups are not independent applications. "
          "Lockfile association is separate from the named checks and follows --npm-workspace-locks semantics. The "
          "assessment works offline without Git, Syft, builds, or restore and assigns no size or monorepo verdict. "
          "--source directory and --source git choose current or committed content; --syft-report adds separate "
          "package evidence.",
          kAssessmentExamples}},
    {
        .name = "focus",
        .flags = group::kFiles | group::kMetrics | group::kFocus,
        .sections = section::kFocus,
        .needs = Need::kFocus,
        .id = profile::SectionId::kFocus,
    },
    {.name = "availability",
     .only = Only::kAvailability,
     .sections = section::kAvailability,
     .id = profile::SectionId::kAvailability,
     .selector = &Options::availability,
     .selector_help = "Inspect bounded source-availability evidence without fetching missing material",
     .help =
         {"Inspect source-acquisition boundaries without fetching content",
          "Inspect bounded file prefixes for Git LFS pointers and keep selected Gitlinks and submodule declarations. "
          "Directory mode can inspect confined sparse-checkout metadata, while committed-tree mode keeps checkout "
          "evidence separate. Does not fetch, hydrate, or execute filters.",
          kAvailabilityExamples}},
    {.name = "graph",
     .sections = section::kGraph | section::kProjects,
     .id = profile::SectionId::kGraph,
     .selector = &Options::graph,
     .selector_help = "Analyze static .NET project-reference graphs (includes project inventory)",
     .help = {"Describe static .NET project-reference graphs",
              "Derive .NET ProjectReference components, cycles, and degrees from project declarations. Conditional, "
              "unresolved, and missing targets remain separate evidence. Does not execute MSBuild or establish that a "
              "build succeeds. The JSON output includes the project inventory and graph coverage.",
              kGraphExamples}},
    {.name = "packages",
     .flags = group::kPackages,
     .needs = Need::kSyftReport,
     .id = profile::SectionId::kPackageEvidence,
     .help =
         {"Import an existing Syft JSON report with project context",
          "Import a bounded native Syft JSON report and read project declarations for optional attribution. Requires "
          "--syft-report; never executes Syft. --syft-root maps report coordinates explicitly; mapping alone does not "
          "verify that the report corresponds to the source.",
          kPackagesExamples}},
    {.name = "structure",
     .flags = group::kFiles | group::kStructure,
     .sections = section::kStructure,
     .id = profile::SectionId::kStructure,
     .selector = &Options::structure,
     .selector_help = "Run optional structural analysis with the specified worker",
     .help =
         {"Measure supported syntax through an explicitly supplied native worker",
          "Run a trusted structural worker on bounded selected source files. Requires --structural-worker; the worker "
          "is executable code that runs with your user's rights, not a sandbox. Unsupported languages, parse errors, "
          "file "
          "limits, and module scope stay "
          "visible. --functions adds function records and --hotspots ranks supported measurements without a "
          "software-quality grade.",
          kStructureExamples}},
    {.name = "frameworks",
     .sections = section::kDetectors,
     .text = WriteFrameworksText,
     .json = WriteFrameworksJSON,
     .help = {"", kFindingsDescription, {}}},
    {.name = "ecosystems",
     .sections = section::kDetectors,
     .text = WriteEcosystemsText,
     .json = WriteEcosystemsJSON,
     .help = {"", kFindingsDescription, {}}},
    {.name = "all",
     .flags = group::kFiles | group::kStructure | group::kMetrics | group::kDiscovery | group::kNpmLocks |
              group::kSelectors | group::kRulesFile | group::kPackages,
     .sections = section::kDetectors,
     .text = WriteAllText,
     .help =
         {"Combine language statistics, ecosystem hints, and selected profilers",
          "Run the default language and filename-based detectors in one scan, adding optional profilers only when "
          "flags such as --assessment, --discovery, --declarations, --environments, --metrics, and --structure "
          "request them. Each module keeps its own population, coverage, and omissions, so totals need not describe "
          "identical files. Structural analysis requires an explicitly selected worker.",
          kAllExamples}},
};

}  // namespace

std::span<const Profiler> Profilers() { return kTable; }

const Profiler* FindProfiler(std::string_view name) {
  for (const Profiler& p : kTable) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

const Profiler& LanguagesProfiler() { return kTable[0]; }

Sections SelectedSections(const Profiler& p, const Options& options) {
  Sections s = p.sections;
  if ((p.flags & group::kSelectors) != 0) {
    for (const Profiler& other : kTable) {
      if (other.selector != nullptr && options.*(other.selector)) s |= other.sections;
    }
  }
  if ((p.flags & group::kMetrics) != 0 && options.metrics) s |= section::kMetrics;
  return s;
}

void SetExtendedCommandHelp(command::Command& cmd, std::string_view profiler, std::string_view program_name) {
  const Profiler* row = FindProfiler(profiler);
  if (row == nullptr || row->help.description.empty()) return;
  const ProfilerHelp& help = row->help;
  std::vector<std::string> examples(help.examples.begin(), help.examples.end());
  if (help.summary.empty()) {
    cmd.short_help = "Report " + std::string(profiler) + " inferred from supported filename and manifest hints";
    examples = {"analyze " + std::string(profiler) + " --json /checkout"};
  } else {
    cmd.short_help = std::string(help.summary);
  }
  cmd.long_help = std::string(help.description);
  std::string text;
  for (const std::string& e : examples) {
    if (!text.empty()) text += '\n';
    text.append("  ").append(program_name).append(" ").append(e);
  }
  cmd.example = std::move(text);
}

}  // namespace tovrik::cli
