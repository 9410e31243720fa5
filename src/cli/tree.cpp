// The command tree: root, `analyze`, the profilers and their flags.
#include "cli/tree.h"

#include <cassert>
#include <iterator>
#include <string>
#include <vector>

#include "cli/analyze.h"
#include "cli/cli_contract.h"
#include "cli/diagnostics.h"
#include "cli/profilers.h"
#include "cli/version.h"
#include "codemetrics/metrics.h"
#include "profile/section.h"
#include "scanner/options.h"

namespace tovrik::cli {
namespace {

using command::Command;

// The root owns the tree's options record, so every run function can capture a reference to it.
class RootCommand : public Command {
 public:
  using Command::Command;
  // Flags hold pointers to these fields and run functions hold references to the record, so it
  // must live as long as the commands do. The root is allocated on the heap, and handing over its
  // unique_ptr does not move the record.
  Options options;
};

// The example lines of a command: each example after two spaces and the program name.
template <typename Examples>
std::string JoinExamples(std::string_view name, const Examples& examples) {
  // Newlines go between examples, not after the last: the name "prog" with "a" and "b" gives "
  // prog a\n  prog b".
  std::string out;
  for (std::string_view e : examples) {
    if (!out.empty()) out += '\n';
    out.append("  ").append(name).append(" ").append(e);
  }
  return out;
}

// Needed because a braced list cannot deduce the template parameter of JoinExamples; the named
// initializer_list type lets callers write their examples in place.
std::string ExampleLines(std::string_view name, std::initializer_list<std::string_view> examples) {
  return JoinExamples(name, examples);
}

// A bool flag that selects section `id` (its bit of the record's selected sections).
void SectionFlag(command::FlagSet& f, Options& o, profile::SectionId id, std::string_view name,
                 std::string_view usage) {
  // A section is one bit of a set and has no address that a plain Bool flag could bind to, so the
  // flag reads and writes it through two callbacks. They capture the record by reference and the
  // id by value.
  f.BoolFunc([&o, id] { return o.selected.Has(id); }, [&o, id](bool on) { o.selected.Set(id, on); }, std::string(name),
             "", false, std::string(usage));
}

// The flags of one profiler command, by its row's flag groups in a fixed order; each binds its field of the
// shared record.
void AddProfilerFlags(Command& cmd, const Profiler& p, Options& o) {
  auto& f = cmd.Flags();
  // A profiler's row may carry several groups as bits of one mask, so the blocks below are
  // independent tests and a command can gain flags from many of them.
  auto has = [&p](FlagGroups g) { return (p.flags & g) != 0; };
  if (has(group::kFiles)) {
    f.Bool(&o.metricsFiles, "files", "", false, "Include per-file metrics or structural observations");
  }
  if (has(group::kStructure)) {
    f.Bool(&o.structureHotspots, "hotspots", "", false,
           "Summarize measured function populations and retain highest-valued metric evidence");
    f.Bool(&o.structureFunctions, "functions", "", false,
           "Include bounded function-space metrics from the structural worker");
    f.String(&o.structuralWorker, "structural-worker", "", "", "Path to the optional native structural worker");
    // The default equals the maximum named in the help text, so a user has reason only to lower
    // it.
    f.Int64(&o.structuralMaxFileBytes, "structural-max-file-bytes", "", 8388608,
            "Maximum complete source bytes for structural analysis (at most 8388608)");
    f.Duration(&o.structuralTimeout, "structural-timeout", "", std::chrono::seconds(10),
               "Time limit for each structural worker invocation");
  }
  if (has(group::kMetrics)) {
    // The default is whichever choice comes first in MetricsScopeChoices, now the source scope;
    // reordering that list would change what a command without the flag does.
    f.Choice(&o.metricsScope, MetricsScopeChoices(), "", MetricsScopeChoices().choices().front(),
             "Metrics selection: source (language statistics) or text (all detected text languages)");
    // Unlike the structural limit, this default leaves room to go up: 268435456 is sixteen times
    // 16777216.
    f.Int64(&o.metricsMaxFileBytes, "metrics-max-file-bytes", "", 16777216,
            "Skip metrics for larger files; maximum 268435456 bytes");
  }
  if (has(group::kDiscovery)) {
    SectionFlag(f, o, profile::SectionId::kDiscovery, "discovery",
                "Summarize regular-file metadata and candidate manifests/artifacts");
  }
  if (has(group::kNpmLocks)) {
    f.Bool(&o.npmWorkspaceLocks, "npm-workspace-locks", "", false,
           "Compare npm workspace members with the lockfile of the nearest workspace root that lists them; implies "
           "--lockfiles");
  }
  if (has(group::kSelectors)) {
    // Turns the profiler table into on/off flags for a command that combines modules. A row with
    // no selector help gets no flag, so a new profiler becomes selectable here by filling in that
    // text.
    for (const Profiler& selectable : Profilers()) {
      if (selectable.selector_help.empty()) continue;
      // A row with a member pointer sets that field of the record. Any other row selects its
      // section by id, so a row with selector help and no member pointer must have an id, which is
      // dereferenced unchecked.
      if (selectable.selector != nullptr) {
        f.Bool(&(o.*(selectable.selector)), std::string(selectable.name), "", false,
               std::string(selectable.selector_help));
      } else {
        SectionFlag(f, o, *selectable.id, selectable.name, selectable.selector_help);
      }
    }
  }
  if (has(group::kRulesFile)) {
    f.String(&o.rulesFile, "rules-file", "", "",
             "Apply an explicit caller-supplied JSON ruleset; never discovers rulesets automatically");
  }
  // Besides its flags, this call replaces the command's short help, long help and examples.
  if (has(group::kFocus)) AddFocusFlags(cmd, o);
  if (has(group::kPackages)) AddPackageFlags(cmd, o);
}

// Builds the `analyze` group with a subcommand for each row of the profiler table, in table order.
// All of them write to the one options record passed in, which must outlive the returned command.
std::unique_ptr<Command> NewAnalyzeCommand(std::string_view name, Options& options) {
  auto analyze = std::make_unique<Command>("analyze");
  analyze->short_help = "Run a selected profiler";
  analyze->long_help =
      "Choose the profiler for the evidence you need. Discovery inventories metadata; languages retains "
      "Linguist-compatible output; all combines languages and ecosystem hints with explicitly selected optional "
      "modules. Git repository roots use committed HEAD unless --source directory is selected. No heavier "
      "profiler is enabled by choosing this group.";
  analyze->example =
      ExampleLines(name, {"analyze discovery --json /checkout", "analyze languages --source directory --json /content",
                          "analyze all --declarations --metrics --json /checkout"});
  // Choosing no profiler starts no scan: the group's own run function just returns the selection
  // error built from its arguments.
  analyze->run = [](Command& cmd, const command::Args& args) { return AnalysisSelectionError(cmd, args); };

  for (const Profiler& profiler : Profilers()) {
    auto cmd = std::make_unique<Command>(std::string(profiler.name) + " [path]");
    cmd->short_help = "Analyze " + std::string(profiler.name);
    cmd->args = PathArgs;
    // Copied into the closure as a view, so the name's text in the profiler table must remain
    // valid for as long as the command can run.
    const std::string_view profiler_name = profiler.name;
    cmd->run = [&options, profiler_name](Command& c, const command::Args& args) {
      return Run(c, args, options, profiler_name);
    };
    // Help comes before flags because AddFocusFlags, reached through AddProfilerFlags, sets the
    // focus command's texts itself, and the later assignment is the one that stays.
    SetExtendedCommandHelp(*cmd, profiler.name, name);
    AddProfilerFlags(*cmd, profiler, options);
    analyze->AddCommand(std::move(cmd));
  }
  if (auto explain = NewExplainCommand(options)) analyze->AddCommand(std::move(explain));
  return analyze;
}

}  // namespace

// Builds the tree from the top down: the record and root texts first, then the persistent flags,
// then the subcommands. The streams are kept by pointer, so both must outlive the returned
// command.
std::unique_ptr<Command> NewRootCommand(std::string_view name, std::ostream& out, std::ostream& err) {
  auto root = std::make_unique<RootCommand>(std::string(name) + " [path]");
  Options& o = root->options;
  // Must be set before the subcommands are built, because AddFocusFlags reads it during
  // construction to write its examples; a later assignment would leave them without the program's
  // name.
  o.displayName = std::string(name);
  root->version = EffectiveVersion();

  root->short_help = "Profile source code repos and other directories of computer content";
  root->long_help =
      "Analyze languages in a Git revision, or profile a plain directory without Git. With no subcommand, emit "
      "the github-linguist directory output format. Git repository roots use committed HEAD content by default; "
      "--source directory scans current files.\n"
      "\n"
      "Automation: --json emits data on stdout; diagnostics and warnings go to stderr. Success exits 0; handled "
      "errors exit 1 except map compare --exit-code errors, which exit 3. Successful reports may have partial "
      "coverage: inspect module status, coverage, and omissions. Empty language statistics do not prove an empty "
      "directory; analyze discovery inventories metadata. Legacy --json and analyze all --json have different "
      "output contracts. Use capabilities --cli --json for CLI contracts, capabilities --guide for workflows, and "
      "capabilities --schema profile --json for an offline schema. Plain capabilities describes planning modules; "
      "plan creates inert saved-report follow-ups.";
  root->example = ExampleLines(name, {"--json /checkout", "analyze discovery --source directory --json /content",
                                      "analyze all --declarations --json /checkout", "capabilities --cli --json"});
  root->SetVersionTemplate(std::string(name) + " {{.Version}}\n");
  root->args = PathArgs;
  // Without a subcommand the root runs the languages profiler. Run finishes first, and its error
  // then passes through MissingPathCommandHint together with the arguments.
  root->run = [&o](Command& cmd, const command::Args& args) {
    return MissingPathCommandHint(cmd, args, Run(cmd, args, o, LanguagesProfiler().name));
  };
  root->SetOut(&out);
  root->SetErr(&err);
  root->SetFlagErrorFunc(FlagErrorWithHint);

  // Registered as persistent flags on the root so that subcommands accept them too. Wherever such
  // a flag is given, it sets the same field of the shared record.
  auto& pf = root->PersistentFlags();
  pf.Bool(&o.json, "json", "j", false, "Emit JSON");
  pf.Bool(&o.breakdown, "breakdown", "b", false,
          "Include file paths in language results (no effect on other profilers)");
  pf.Bool(&o.strategies, "strategies", "s", false,
          "Show the language detection strategy for each file, text output (no effect on other profilers)");
  pf.Int(&o.workers, "workers", "", 0, "Number of concurrent file workers (0 selects automatically)");
  pf.Int64(&o.maxFileBytes, "max-file-bytes", "", 0,
           "Skip files larger than this many bytes (0 disables the optional size limit)");
  pf.Choice(&o.source, SourceChoices(), "", std::string(scanner::kSourceAuto),
            "Content source: auto (Git when present), git, or directory");
  // The default is a real revision name, not an empty string, so a non-empty value here does not
  // show that the user gave --rev.
  pf.String(&o.revision, "rev", "r", "HEAD", "Git revision to analyze");
  pf.String(&o.tree, "tree", "", "", "Exact Git tree object ID to analyze (mutually exclusive with --rev)");
  pf.Choice(&o.onError, OnErrorChoices(), "", std::string(profile::Spell(profile::ErrorPolicy::kFail)),
            "Per-file read errors: fail or continue with explicit omissions");
  pf.Int(&o.maxTreeSize, "tree-size", "t", 100000, "Maximum number of files scanned");
  root->MarkFlagsMutuallyExclusive({"rev", "tree"});

  // Needs no null test, unlike the optional commands below, since NewAnalyzeCommand always returns
  // a command.
  root->AddCommand(NewAnalyzeCommand(name, o));
  // Top-level commands of the saved-report and map roads, in this order.
  if (auto c = NewCompareCommand(o)) root->AddCommand(std::move(c));
  if (auto c = NewPlanCommand(o)) root->AddCommand(std::move(c));
  if (auto c = NewCapabilitiesCommand(o)) root->AddCommand(std::move(c));
  // The map subcommands hang on this command, so when it is absent none of them is created either.
  if (auto map = NewMapCommand(o)) {
    map->AddCommand(NewMapSettingsCommand(o));
    if (auto compare = NewMapCompareCommand(o)) map->AddCommand(std::move(compare));
    if (auto route = NewMapRouteCommand(o)) map->AddCommand(std::move(route));
    if (auto locate = NewMapLocateCommand(o)) map->AddCommand(std::move(locate));
    root->AddCommand(std::move(map));
  }
  // Called last so that it receives the finished tree; a command attached after this point would
  // not be there when it runs.
  HideRefusedFlagsInHelp(*root);
  return root;
}

// Finds the record by going from the command to its root, which must be the RootCommand made by
// NewRootCommand. A subcommand therefore has to be attached to that tree before this is called on
// it.
Options& TreeOptions(Command& cmd) {
  auto* root = dynamic_cast<RootCommand*>(&cmd.Root());
  assert(root != nullptr && "not a tree built by NewRootCommand");
  return root->options;
}

const command::Choices& SourceChoices() {
  // Created on the first call and deliberately never deleted, so references to it stay valid even
  // while other static objects are being destroyed at exit. The two functions below work the same
  // way.
  static const auto* choices =
      new command::Choices("source", {std::string(scanner::kSourceAuto), std::string(scanner::kSourceGit),
                                      std::string(scanner::kSourceDirectory)});
  return *choices;
}

const command::Choices& OnErrorChoices() {
  // Takes its values from the profile module's own array, so a policy added there becomes a valid
  // choice without a change here.
  static const auto* choices =
      new command::Choices("on-error", std::vector<std::string>(std::begin(profile::kErrorPolicies),
                                                                std::end(profile::kErrorPolicies)));
  return *choices;
}

const command::Choices& MetricsScopeChoices() {
  // Order matters: AddProfilerFlags takes the first entry as the default of --metrics-scope.
  static const auto* choices = new command::Choices("metrics-scope", {std::string(codemetrics::kScopeSource),
                                                                      std::string(codemetrics::kScopeText)});
  return *choices;
}

// Zero arguments pass as well as one, leaving a missing path to the run function. Three arguments
// give "received 3", and the suffix is built from the first, which is sure to exist once the count
// is above one.
base::Error PathArgs(Command& cmd, const std::vector<std::string>& args) {
  if (args.size() <= 1) return base::Error();
  return base::NewError("expected at most one directory path, received " + std::to_string(args.size()) +
                        SubcommandTypoSuffix(cmd, args[0]));
}

// Relies on the record's displayName being set already, since the example lines are composed here
// and not when help is printed.
void AddFocusFlags(Command& cmd, Options& o) {
  cmd.short_help = "Profile a declared project with its original-root context";
  cmd.long_help =
      "Select a .NET or Python/uv project by its root-relative manifest path. The plan uses static declarations "
      "and directory ownership, not evaluated compiler inputs. Shared declarations remain context; metrics count "
      "only the primary project and separately requested related projects. The original root inventory is still "
      "traversed.";
  cmd.example = ExampleLines(o.displayName, {"analyze focus --project services/app/app.csproj --metrics --json .",
                                             "analyze focus --affected-by Directory.Build.props --json ."});
  auto& f = cmd.Flags();
  f.String(&o.focusProject, "project", "", "", "Primary root-relative .NET or Python/uv manifest path");
  // Repeatable, so the values collect in a list that starts out empty, whereas --project holds a
  // single path.
  f.StringArray(&o.focusRelated, "related-project", "", {},
                "Explicit additional project to profile separately (repeatable)");
  f.String(&o.focusAffectedBy, "affected-by", "", "",
           "Query projects with retained context evidence for this root-relative input");
  f.Bool(&o.metrics, "metrics", "", false,
         "Count lines separately for the primary and explicitly selected related projects");
}

// Only registers the flags. The rule that the digest and the source tree need each other appears
// here as help text, and nothing in this function enforces it.
void AddPackageFlags(Command& cmd, Options& o) {
  auto& f = cmd.Flags();
  f.String(&o.syftReport, "syft-report", "", "",
           "Import a previously generated Syft JSON report; does not execute Syft");
  f.String(&o.syftRoot, "syft-root", "", "", "Explicit report coordinate root mapped to this inventory (commonly /)");
  // The default can be raised eightfold before it reaches the stated maximum: 8 times 16777216 is
  // 134217728.
  f.Int64(&o.syftMaxBytes, "syft-report-max-bytes", "", 16777216, "Maximum imported report bytes (at most 134217728)");
  f.String(&o.syftReportSHA256, "syft-report-sha256", "", "",
           "Report digest for a caller-supplied source binding; requires --syft-source-tree");
  f.String(&o.syftSourceTree, "syft-source-tree", "", "",
           "Git tree the caller attests was cataloged; requires --syft-report-sha256");
}

void SetExtendedCommandHelp(command::Command& cmd, std::string_view profiler, std::string_view program_name) {
  const Profiler* row = FindProfiler(profiler);
  // An unknown profiler or a row without a description leaves the command exactly as it was,
  // including the plain short help that NewAnalyzeCommand gave it.
  if (row == nullptr || row->help.description.empty()) return;
  const ProfilerHelp& help = row->help;
  std::vector<std::string> examples(help.examples.begin(), help.examples.end());
  // An empty summary marks a profiler described by a generated sentence. Its examples are
  // generated too: whatever the row lists is replaced by the single line "analyze <profiler>
  // --json /checkout". The description still comes from the row in both cases.
  if (help.summary.empty()) {
    cmd.short_help = "Report " + std::string(profiler) + " inferred from supported filename and manifest hints";
    examples = {"analyze " + std::string(profiler) + " --json /checkout"};
  } else {
    cmd.short_help = std::string(help.summary);
  }
  cmd.long_help = std::string(help.description);
  cmd.example = JoinExamples(program_name, examples);
}

}  // namespace tovrik::cli
