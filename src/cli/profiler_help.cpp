// The summaries, descriptions and examples of the profiler commands.
#include <string>
#include <vector>

#include "cli/tree.h"

namespace tovrik::cli {
namespace {

// One row of help text, which SetExtendedCommandHelp finds by name and turns into a command's
// short, long and example texts. The text members are views that own nothing, so whatever they
// point at must outlive the table; the rows use string literals and a constexpr constant, which
// last for the whole run. Rows are filled by position, and the first three members share one type,
// so reordering them here without reordering the rows would still compile and put texts in the
// wrong place.
struct ProfilerHelp {
  // Compared exactly, case included, with the profiler name the caller passes in, so it has to be
  // spelled as that caller spells it.
  std::string_view name;
  std::string_view summary;  // empty: composed from the name (frameworks, ecosystems)
  // Copied unchanged into the long help, whether the summary is stated or composed.
  std::string_view description;
  // The program name is left out because it is known only when the help is set, and it is put in
  // front of each entry then. A row with an empty summary leaves this empty too, since its list
  // would be replaced by one composed example.
  std::vector<std::string_view> examples;  // arguments after the program name
};

// Shared by the frameworks and ecosystems rows, so an edit here changes the long help of both
// commands. Their short help and example still differ, because those are composed from the name.
constexpr std::string_view kFindingsDescription =
    "Run the built-in detectors over the selected files and return findings with their evidence paths. Findings "
    "are hints under the supported detector rules, not proof of installed packages, runtime behavior, or build "
    "success. Use analyze declarations for bounded manifest parsing and workspace relationships.";

// Hands out a reference to a single table, built on the first call and kept until the program
// ends. Callers may therefore hold references to its rows without copying them.
const std::vector<ProfilerHelp>& Table() {
  // A function-local static is initialized once, even when several threads make the first call
  // together, and being const it does not change afterwards. Names are unique, so the order of the
  // rows has no effect on a lookup. The first languages example has no "analyze languages" in
  // front, because language statistics also run from the root command.
  static const std::vector<ProfilerHelp> table = {
      {"languages",
       "Classify source languages with Linguist-compatible statistics",
       "Report included language bytes and percentages. Git sources use the selected commit or exact tree (HEAD by "
       "default); --source directory reads current files. Vendored, generated, binary, and non-detectable files "
       "follow Linguist selection rules and the supported .gitattributes overrides. Empty statistics do not prove "
       "an empty directory; use discovery for a metadata inventory.",
       {"--json /checkout", "analyze languages --source directory --breakdown /content"}},
      {"discovery",
       "Inventory file metadata and candidate manifests or artifacts",
       "Inventory regular-file metadata, vendor and data paths included, without reading source payloads. Filename "
       "hints neither validate formats nor parse manifests. Git storage and bounded attributes may still be read. "
       "Inspect status and omissions before treating counts as complete.",
       {"analyze discovery --source directory --json /content",
        "analyze discovery --source git --rev HEAD --json /checkout"}},
      {"formats",
       "Inspect bounded content for format evidence",
       "Inspect selected regular files, data and vendor paths included, for supported format evidence, keeping "
       "filename hints, header signatures, parsed prefixes, and complete syntax checks apart. Does not expand "
       "archives, execute content, or infer that XML contains logs. Inspect read scope, coverage, and omissions "
       "before relying on the results.",
       {"analyze formats --source directory --json /content", "analyze all --formats --discovery --json /checkout"}},
      {"rules",
       "Apply explicit rules to selected file metadata and bounded content",
       "Apply a caller-supplied JSON ruleset to selected regular files, including files outside language "
       "statistics. Metadata predicates run before bounded complete-file literal matching. Rules add observations; "
       "they cannot disable modules, change language inclusion, execute commands, or load other configuration. "
       "Inspect coverage and omitted candidates before treating the observations as complete.",
       {"analyze rules --rules-file /trusted/observations.json --json /checkout",
        "analyze rules --discovery --rules-file /trusted/observations.json --source directory --json /content",
        "analyze all --rules-file /trusted/observations.json --json /checkout"}},
      {"registries",
       "Observe selected NuGet, npm, Maven, and Cargo package-source declarations",
       "Read bounded NuGet.Config, .npmrc, Maven settings.xml, and Cargo .cargo/config inputs of the selected "
       "source and report their declarations and sanitized URL origins, never an effective feed set. No "
       "configuration is discovered outside the selected source, no variables are expanded, and no network "
       "requests or package managers are run. Qualified identifiers and origins can reveal internal "
       "infrastructure names.",
       {"analyze registries --discovery --source directory --json /content",
        "analyze all --projects --registries --json /checkout"}},
      {"metrics",
       "Count lines, comments, code, and lexical complexity with ucx",
       "Measure the selected files with the ucx counter. The default scope follows language-statistics inclusion; "
       "--metrics-scope text includes all detected text languages. Lexical complexity is a counting heuristic, not "
       "a quality score. Use --files for bounded per-file detail, and inspect coverage before comparing totals.",
       {"analyze metrics --files --json /checkout", "analyze metrics --metrics-scope text --json /content"}},
      {"projects",
       "Discover supported project manifests and shared build inputs",
       "Read bounded .NET and JVM declarations without executing MSBuild, Maven, or Gradle, and keep "
       "filename-based project identities for the other documented manifest names. Unresolved expressions, "
       "conditions, missing targets, and parser limits remain visible. Project attribution describes static "
       "evidence, not the effective build graph. Use declarations for deeper ecosystem semantics and graph for "
       ".NET reference components.",
       {"analyze projects --json /checkout", "analyze all --projects --declarations --json /checkout"}},
      {"declarations",
       "Read static project declarations and named interfaces",
       "Read bounded npm, Go, Python/uv, Cargo, and supported .NET/JVM manifests and describe workspace "
       "membership, local references, requirements, and named interfaces without executing package managers or "
       "build scripts. Standalone declaration analysis does not classify unrelated file contents. Inspect "
       "declaration states, target status, diagnostics, and coverage before relying on the results.",
       {"analyze declarations --json /checkout", "analyze declarations --source git --rev HEAD --json /checkout",
        "analyze all --declarations --discovery --json /checkout"}},
      {"environments",
       "Map declared project environments without running builds",
       "Reuse project requirements and inspect bounded global.json and Python, Node, and Rust toolchain "
       "declarations. SDK selection is modeled from each project root, not an observed build invocation. "
       "Requirements, conditions, missing context, and unsupported constraints stay explicit, and installed tools "
       "are never probed.",
       {"analyze environments --json /checkout", "analyze all --environments --json /checkout"}},
      {"lockfiles",
       "Associate selected lockfiles and compare named dependency declarations",
       "Read npm lockfile v2/v3 and NuGet packages.lock.json v1/v2, reporting lockfile association apart from the "
       "named static checks (npm direct declaration text, NuGet direct package presence). Missing, unsupported, "
       "and indeterminate evidence stay distinct; there is no dependency-graph resolution, freshness check, "
       "restore, or registry contact. Yarn, pnpm, and Bun lockfiles are reported as unsupported. An ancestor npm "
       "lockfile is indeterminate unless --npm-workspace-locks applies the workspace-root selection: the nearest "
       "ancestor whose workspaces list the project owns its lockfile.",
       {"analyze lockfiles --json /checkout", "analyze lockfiles --npm-workspace-locks --json /checkout",
        "analyze all --lockfiles --environments --json /checkout"}},
      {"assessment",
       "Measure repository populations, project relationships, and lockfile associations",
       "Collect a versioned report of languages, regular-file and byte totals, manifest candidates, parsed "
       "projects and roots by ecosystem and role, workspace and solution groups, definite local dependency edges, "
       "qualified references, connected project groups, and static manifest and deployment entry points. Counts "
       "and structural coverage are reported separately, and connected groups are not independent applications. "
       "Lockfile association is separate from the named checks and follows --npm-workspace-locks semantics. The "
       "assessment works offline without Git, Syft, builds, or restore and assigns no size or monorepo verdict. "
       "--source directory and --source git choose current or committed content; --syft-report adds separate "
       "package evidence.",
       {"analyze assessment --source directory --json /content", "analyze all --assessment --json /checkout",
        "capabilities --schema assessment"}},
      {"availability",
       "Inspect source-acquisition boundaries without fetching content",
       "Inspect bounded file prefixes for Git LFS pointers and keep selected Gitlinks and submodule declarations. "
       "Directory mode can inspect confined sparse-checkout metadata, while committed-tree mode keeps checkout "
       "evidence separate. Does not fetch, hydrate, or execute filters.",
       {"analyze availability --json /checkout", "analyze availability --source directory --json /checkout",
        "analyze all --availability --declarations --json /checkout"}},
      {"graph",
       "Describe static .NET project-reference graphs",
       "Derive .NET ProjectReference components, cycles, and degrees from project declarations. Conditional, "
       "unresolved, and missing targets remain separate evidence. Does not execute MSBuild or establish that a "
       "build succeeds. The JSON output includes the project inventory and graph coverage.",
       {"analyze graph --json /checkout", "analyze graph --source directory --json /checkout"}},
      {"packages",
       "Import an existing Syft JSON report with project context",
       "Import a bounded native Syft JSON report and read project declarations for optional attribution. Requires "
       "--syft-report; never executes Syft. --syft-root maps report coordinates explicitly; mapping alone does not "
       "verify that the report corresponds to the source.",
       {"analyze packages --syft-report /reports/syft.json --json /checkout",
        "analyze packages --syft-report /reports/syft.json --syft-root / --json /checkout"}},
      {"structure",
       "Measure supported syntax through an explicitly supplied native worker",
       "Run a trusted structural worker on bounded selected source files. Requires --structural-worker; the worker "
       "is executable code that runs with your user's rights, not a sandbox. Unsupported languages, parse errors, file "
       "limits, and module scope stay "
       "visible. --functions adds function records and --hotspots ranks supported measurements without a "
       "software-quality grade.",
       {"analyze structure --structural-worker /tools/tovrik-structural-worker --json /checkout",
        "analyze structure --structural-worker /tools/tovrik-structural-worker --functions --hotspots --json "
        "/checkout"}},
      {"frameworks", "", kFindingsDescription, {}},
      {"ecosystems", "", kFindingsDescription, {}},
      {"all",
       "Combine language statistics, ecosystem hints, and selected profilers",
       "Run the default language and filename-based detectors in one scan, adding optional profilers only when "
       "flags such as --assessment, --discovery, --declarations, --environments, --metrics, and --structure "
       "request them. Each module keeps its own population, coverage, and omissions, so totals need not describe "
       "identical files. Structural analysis requires an explicitly selected worker.",
       {"analyze all --discovery --json /content",
        "analyze all --declarations --environments --metrics --json /checkout"}},
  };
  return table;
}

}  // namespace

// Fills the short help, long help and example text of cmd from the row whose name equals profiler,
// and puts program_name in front of every example. A name without a row leaves cmd untouched and
// reports nothing, so a profiler added without a row here keeps whatever help its command already
// had.
void SetExtendedCommandHelp(command::Command& cmd, std::string_view profiler, std::string_view program_name) {
  // A linear search is enough for a table this short. The row is bound by reference, so its
  // example vector is not copied for the rows that are passed over.
  for (const ProfilerHelp& help : Table()) {
    if (help.name != profiler) continue;
    // Owned strings rather than views, because the composed example below is a temporary string
    // that a view would outlive. For frameworks and ecosystems this starts out empty.
    std::vector<std::string> examples(help.examples.begin(), help.examples.end());
    // An empty summary is the sole mark of a composed row; the test does not look at the name. Any
    // examples such a row listed would be dropped, so a row that needs its own examples must also
    // state its own summary.
    if (help.summary.empty()) {
      // For "frameworks" this gives "Report frameworks inferred from supported filename and
      // manifest hints". The name is converted to a string first because joining a string and a
      // string_view with + is not available before C++26.
      cmd.short_help = "Report " + std::string(profiler) + " inferred from supported filename and manifest hints";
      // Replaces the list instead of adding to it, so a composed row has exactly one example, such
      // as "analyze ecosystems --json /checkout".
      examples = {"analyze " + std::string(profiler) + " --json /checkout"};
    } else {
      cmd.short_help = std::string(help.summary);
    }
    // Outside the branch above because stated and composed rows take the description in the same
    // way.
    cmd.long_help = std::string(help.description);
    // Collects the examples as one block, one to a line. With program name "prog", the metrics row
    // becomes "  prog analyze metrics --files --json /checkout", a newline, then "  prog analyze
    // metrics --metrics-scope text --json /content".
    std::string text;
    for (const std::string& e : examples) {
      // The newline goes before every example but the first, so the block has no blank first line
      // and no trailing newline. Testing for empty text is a reliable sign of the first pass,
      // because each pass appends at least the indent.
      if (!text.empty()) text += '\n';
      // Two spaces of indent, the program name, one space, then the arguments. The views are
      // appended by their length, so program_name need not end in a null character.
      text.append("  ").append(program_name).append(" ").append(e);
    }
    // The text is not read again after this, so its buffer can be moved instead of copied. The
    // assignment replaces any example the command had before.
    cmd.example = std::move(text);
    // Stops at the first match; a second row with the same name would never be reached.
    return;
  }
}

}  // namespace tovrik::cli
