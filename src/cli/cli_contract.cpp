/*
 * Builds a description of the command-line interface from the live command tree and renders it as
 * JSON or as a short text listing. DescribeCLI walks the tree, reads the flags of the visible
 * commands and joins them with fixed tables of restrictions, exit codes, environment, outputs and
 * schemas. Lookups use a canonical path whose first word is tovrik, so they work under another
 * program name too. One refusal test, InheritedFlagRefused, serves both the contract's flag lists
 * and the filtered help text. The default help command and flags must exist before the walk, and
 * DescribeCLI adds them itself.
 */
#include "cli/cli_contract.h"

#include <algorithm>
#include <map>
#include <ostream>
#include <set>

#include "base/stream.h"
#include "base/strings.h"
#include "capabilities/capabilities.h"
#include "cli/diagnostics.h"
#include "command/choice.h"
#include "json/writer.h"
#include "profile/sections.h"
#include "schemas/schemas.h"

namespace tovrik::cli {
namespace {

using command::Command;

// CommandRestrictions gives this to the root and to the direct children of analyze, ahead of the
// command's own text.
constexpr std::string_view kSourcePathRestriction =
    "At most one source path. --rev and --tree are mutually exclusive. --rev requires a Git source.";

// Replaces the usage text of the inherited --json flag in the contract of the help command.
constexpr std::string_view kHelpJsonDescription =
    "Ignored by help; help always emits plain text. Use tovrik capabilities --guide --json or tovrik capabilities "
    "--cli --json for structured guidance. Retained only for parser compatibility.";
// Put before the flag's own usage text, so the other inherited flags of help still say what they
// mean for an analysis command.
constexpr std::string_view kHelpInheritedPrefix =
    "Ignored by help; retained only for parser compatibility. Analysis-command meaning: ";

// Restrictions keyed by canonical path; they are looked up before the restrictions keyed by the command's name.
const std::map<std::string_view, std::string_view>& PathRestrictions() {
  // Allocated once and never freed, so the table stays usable while other static objects are
  // destroyed. Without its row here, tovrik map compare would fall through to the row named
  // compare, which describes saved aggregate reports instead of map documents.
  static const auto* table = new std::map<std::string_view, std::string_view>{
      {"tovrik map compare",
       "Exactly two saved map documents; inherited source scan flags are rejected. By default zero means comparison "
       "completed and handled errors exit 1. --exit-code selects outcome statuses: 0 unchanged, 1 changed, 2 "
       "uncertain, 3 handled errors. --on-uncertain requires --exit-code and can explicitly allow uncertainty; "
       "reports retain the original status and caveats."},
      {"tovrik map settings",
       "No source is scanned. --preset and repeatable --set resolve effective values; inherited analysis flags are "
       "rejected. Resource notes are contractual qualifications, not measured ceiling claims."},
  };
  return *table;
}

// Keyed by the command's own name, so a row applies wherever the command sits in the tree: route
// serves tovrik map route, and focus serves tovrik analyze focus. A new command that reuses one of
// these names at another place picks up the same text unless PathRestrictions has a row for its
// full path.
const std::map<std::string_view, std::string_view>& NameRestrictions() {
  static const auto* table = new std::map<std::string_view, std::string_view>{
      {"all",
       "Optional modules require explicit flags; --environments and --lockfiles reuse declarations, "
       "--npm-workspace-locks implies --lockfiles, --assessment implies discovery, declarations, and lockfiles with "
       "npm workspace semantics, --graph includes projects. --files and metrics options require --metrics unless "
       "--files is used with --structure. Structural options require --structure."},
      {"map",
       "At most one directory path. --budget-files and --tree-size are alternative inventory limits. Named resource "
       "flags override --set, which overrides --preset. --json and --summary are mutually exclusive. --attach is "
       "repeatable KIND=PATH and accepts syft-json, sarif, noir-json, and bifrost-code-query-json reports. Coverage "
       "remains explicit when the source exceeds a budget or an observer cannot answer a question."},
      {"help",
       "Help always emits plain text. Inherited analysis options and --json are accepted only for parser "
       "compatibility and ignored; use tovrik capabilities --guide --json or tovrik capabilities --cli --json for "
       "structured guidance."},
      {"plan",
       "Exactly one saved aggregate report and at least one --module or --question. Module/question vocabulary and "
       "prerequisites come from default capabilities. One --project, only for focus. Cataloged --input values are "
       "the union of caller-supplied prerequisites; each is accepted only when required by a selected module."},
      {"focus",
       "Exactly one of --project or --affected-by. --affected-by cannot combine with --related-project or "
       "--metrics. --breakdown/--strategies unsupported."},
      {"route",
       "Exactly one saved map document; inherited source scan flags are rejected. Output plans are inert templates "
       "with placeholders and require caller validation before execution."},
      {"rules", "Requires --rules-file; rules are caller-supplied, never discovered automatically."},
      {"locate",
       "Exactly one saved map and one SARIF 2.1.0 log; inherited source scan flags are rejected. Default output is "
       "annotated SARIF; --summary selects a separate JSON count object."},
      {"analyze",
       "Group entry point: choose a profiler subcommand. Inherited scan flags are advisory here and validated by the "
       "selected subcommand."},
      {"compare", "Exactly two saved aggregate reports; no source scan options."},
      {"explain",
       "Exactly one of --file or --project. --report prohibits source path and inherited scan options. "
       "--breakdown/--strategies unsupported."},
      {"packages", "Requires --syft-report. --syft-report-sha256 and --syft-source-tree must be supplied together."},
      {"structure",
       "Requires an explicit --structural-worker. --functions and --hotspots opt into bounded additional output."},
      {"capabilities",
       "No positional arguments. --cli, --guide, --accuracy, and --schema are mutually exclusive by flag presence. "
       "Schema output is JSON whether or not --json is supplied. --accuracy reads the embedded binary data; it "
       "never accesses the network or scans anything."},
  };
  return *table;
}

// True for a command exactly two levels below the root whose parent is named analyze. For tovrik
// analyze focus the parent is analyze and its parent is the root, so it matches; tovrik analyze
// fails because its parent has no parent. The root's name is not looked at, so the result is the
// same under an alias.
bool IsAnalyzeChild(const Command& cmd) {
  const Command* parent = cmd.Parent();
  return parent != nullptr && parent->Parent() != nullptr && parent->Parent()->Parent() == nullptr &&
         parent->Name() == "analyze";
}

// Sorting has to come first, because std::unique removes only neighbouring duplicates: b, a, b
// becomes a, b, b and then a, b.
std::vector<std::string> SortedUnique(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
  return v;
}

// Turns an indented help block into one entry per line of text. Blank lines are dropped, so an
// empty example gives an empty list.
std::vector<std::string> ExampleLines(std::string_view example) {
  std::vector<std::string> out;
  for (std::string_view line : base::SplitLines(example)) {
    std::string_view trimmed = base::TrimSpaceASCII(line);
    if (!trimmed.empty()) out.emplace_back(trimmed);
  }
  return out;
}

// Copies the declaration as it stands; only the allowed values depend on the command, since the
// same flag name can have a list in one command and none in another. CommandContract may overwrite
// the description afterwards.
CLIFlagContract FlagContract(const Command& cmd, const command::Flag& f, bool inherited,
                             const PlannerVocabulary& planner) {
  CLIFlagContract c;
  c.name = f.name;
  c.shorthand = f.shorthand;
  c.type = f.value->Type();
  c.default_text = f.default_text;
  c.description = f.usage;
  c.inherited = inherited;
  c.allowed_values = FlagAllowedValues(cmd, f.name, planner);
  return c;
}

// Describes one command from its help fields, the restriction and output tables, and its two flag
// sets. The command is not const because its default flags are added here, which must happen
// before the sets are read.
CLICommandContract CommandContract(Command& cmd, const PlannerVocabulary& planner) {
  cmd.InitDefaultFlags();
  CLICommandContract c;
  const std::string path = cmd.CommandPath();
  // This path keeps the first word of the running tree, unlike the canonical path used for
  // lookups: a tree named tovk gives the words tovk and map.
  for (std::string_view word : base::Split(path, " ")) c.path.emplace_back(word);
  c.usage = cmd.UseLine();
  c.summary = cmd.short_help;
  c.description = cmd.long_help;
  c.examples = ExampleLines(cmd.example);
  c.restrictions = CommandRestrictions(cmd);
  c.output_contracts = CommandOutputContracts(cmd);

  // Help accepts inherited flags but ignores them, so their descriptions are rewritten below;
  // flags that help declares itself keep their usage text.
  const bool help_command = CanonicalCommandPath(cmd) == "tovrik help";
  // The ordered map gives the flags in bytewise order of their names and holds one entry per name.
  std::map<std::string, CLIFlagContract> flags;
  // Sends each flag of a set one of three ways: a hidden flag is left out, a refused one is
  // recorded by name alone, and any other becomes an entry. The hidden test comes first, so a
  // hidden flag is not listed as rejected either.
  auto add = [&](const command::FlagSet& set, bool inherited) {
    for (const auto& f : set.InOrder()) {
      if (f->hidden) continue;
      if (InheritedFlagRefused(cmd, f->name)) {
        c.rejected_inherited_flags.push_back("--" + f->name);
        continue;
      }
      CLIFlagContract flag = FlagContract(cmd, *f, inherited, planner);
      if (help_command && inherited) {
        flag.description =
            f->name == "json" ? std::string(kHelpJsonDescription) : std::string(kHelpInheritedPrefix) + f->usage;
      }
      flags[f->name] = std::move(flag);
    }
  };
  // Inherited flags go in first so that a local flag of the same name replaces the inherited
  // entry. In the opposite order the contract would publish the meaning the command has
  // overridden.
  add(cmd.InheritedFlags(), true);
  add(cmd.LocalFlags(), false);
  // The entries can be moved out because the map is local and is not read again.
  for (auto& [name, flag] : flags) c.flags.push_back(std::move(flag));
  // The names were collected in declaration order; sorting gives an order that does not depend on
  // it, and a name met in both sets appears once.
  c.rejected_inherited_flags = SortedUnique(std::move(c.rejected_inherited_flags));
  return c;
}

// Appends the command itself and then its children, depth first. A hidden command returns before
// its children are visited, so its whole subtree stays out of the contract, including children
// that are not hidden themselves.
void Visit(Command& cmd, const PlannerVocabulary& planner, std::vector<CLICommandContract>* out) {
  if (cmd.hidden) return;
  out->push_back(CommandContract(cmd, planner));
  for (Command* child : cmd.SortedCommands()) Visit(*child, planner, out);
}

// Code 1 has two meanings: an ordinary handled error, or a changed comparison under map compare
// --exit-code. In that mode errors move to 3, which keeps a failure distinct from a difference.
std::vector<CLIExitCode> ExitCodes() {
  return {
      {0,
       "Successful command; reports can still have partial coverage. Comparisons exit zero by default. With map "
       "compare --exit-code, zero means unchanged under the selected uncertainty policy. The legacy tree-size limit "
       "returns empty statistics with a warning."},
      {1,
       "Handled CLI, input, analysis, cancellation, or output error, with diagnostics on stderr, except map compare "
       "--exit-code errors use 3; or a changed map comparison with the complete report on stdout and no error "
       "diagnostic."},
      {2,
       "Only map compare --exit-code: uncertain comparison under --on-uncertain fail (the default). The complete "
       "comparison report is on stdout; this is an outcome, not a parser error."},
      {3,
       "Only map compare --exit-code: handled command, input, or output error, with a diagnostic on stderr. Default "
       "map compare invocations retain the legacy error exit 1."},
      // This program ignores SIGPIPE and ends itself with 141 when standard output reports a broken pipe, so the
      // status is the one a shell shows for a process ended by that signal.
      {141,
       "On POSIX systems, a downstream reader that closes the output pipe early ends the run with status 141 (128 "
       "plus SIGPIPE, signal 13): tovrik ignores the signal itself and exits 141 as soon as writing to standard "
       "output fails with a broken pipe, keeping the status of the default broken-pipe handling. Treat 141 as an "
       "early close by the consumer rather than an error of tovrik."},
  };
}

// Adjacent string literals join at compile time, so the commas alone separate the entries: eight
// source lines make four rules here. A forgotten comma would still compile and silently merge two
// rules.
std::vector<std::string> SourceSelection() {
  return {
      "With no path, analyze the current directory. At a committed Git repository root, auto reads HEAD; dirty and "
      "untracked files are excluded.",
      "Plain directories, uncommitted repositories, and explicitly requested repository subdirectories use "
      "filesystem contents in auto mode.",
      "--source directory reads current files; --source git requires committed Git content. --rev chooses a commit; "
      "--tree selects an exact tree and is mutually exclusive with --rev.",
      "Use ./name or -- name for paths named commands, and -- for dash-leading paths. Single-file inspection uses "
      "its separate legacy layout and HEAD behavior.",
  };
}

// This program has no runtime of its own that an environment variable configures: the processor count comes
// from the process itself and the memory target from the map command's flag alone, and the rows say so.
std::vector<CLIEnvironment> Environment() {
  // Of the three rows only SystemRoot names an environment variable, and its text says it is not
  // read; the other two describe settings of the run.
  return {
      {"processor count", "operating system (CPU affinity and cpuset limits)",
       "Automatic file workers use the smaller of that setting and 16; map --cpu-limit sets it for the run; "
       "--workers selects the worker count explicitly. This build takes it from the processors the process may run "
       "on; no environment variable changes it."},
      {"soft memory limit", "tovrik run setting",
       "map --memory-limit sets that cooperative memory target for the run. This build records the target in the "
       "run's settings and nothing consults it: no cache shrinks and memory use is unchanged; no environment "
       "variable sets it. Neither setting is a hard limit on processor time, resident memory, subprocesses, or the "
       "operating system."},
      {"SystemRoot", "Windows worker cancellation",
       "Not read by this build: a structural worker's process tree is ended through its own process group, so no "
       "system directory is looked up."},
  };
}

// Each row holds id, shape, schema, schema scope and qualification, in that order. The ids are the
// strings CommandOutputContracts returns, and nothing here checks one list against the other, so a
// renamed id must be changed in both. Where the schema is empty, the scope reads unavailable or
// self-described; where one is named, it reads whole output.
std::vector<CLIOutputContract> OutputContracts() {
  return {
      {"languages-directory", "language-keyed object", "languages", "whole output",
       "Legacy directory JSON; percentages are strings, including documented NaN for attributed empty files."},
      {"languages-file", "single-file inspection object", "", "unavailable",
       "Distinct legacy single-file layout; no bundled schema currently covers this variant."},
      {"findings", "finding array", "findings", "whole output", "Standalone ecosystem/framework results."},
      {"profile", "versioned aggregate profile", "profile", "whole output",
       "Version depends on selected modules. Module schemas below describe components, not the full standalone "
       "analyzer envelope."},
      {"map", "portable node and edge map", "map", "whole output",
       "Question coverage distinguishes unknown and partial evidence; --summary selects a separate compact text "
       "view."},
      {"map-summary", "compact text map", "", "unavailable",
       "Human summary omits detailed facts and evidence; use --json for the full map."},
      {"map-routing", "inert analyzer plan array", "", "self-described",
       "Plans contain placeholders and prerequisites; no plan is executed and host tool availability is not "
       "checked."},
      {"map-comparison", "saved map comparison", "", "self-described",
       "Stable IDs distinguish material, evidence, coverage, and indeterminate changes without opening either "
       "source."},
      {"map-settings", "effective map settings", "", "self-described",
       "Typed execution and coverage controls with resolved values, categories, origins, and honest resource-limit "
       "qualifications."},
      {"sarif-located", "SARIF 2.1.0 log with tovrik.map location properties", "", "self-described",
       "Upstream SARIF with a tovrik.map property extension. Unknown SARIF fields are retained; source binding and "
       "URI resolution determine annotation resolution."},
      {"sarif-location-summary", "resolution and per-node count object", "", "self-described",
       "Selected by --summary; emits counts instead of the annotated SARIF log."},
      {"comparison", "saved-report comparison", "comparison", "whole output",
       "Successful comparisons can contain differences; inspect coverage and module compatibility."},
      {"planner-capabilities", "planner module registry", "capabilities", "whole output",
       "Default capabilities output retains its independent versioned contract."},
      {"plan", "inert follow-up plan", "planning", "whole output",
       "argv placeholders and executable:false require caller revalidation; reported cost is evidence, not a timing "
       "prediction."},
      {"cli-capabilities", "versioned CLI contract", "cli-capabilities", "whole output",
       "This explicit CLI metadata view uses its independent schema_version 1.0.0."},
      {"guide", "versioned guide sections and example argv", "guide", "whole output",
       "Static guidance; examples are never executed."},
      {"accuracy-cards", "embedded accuracy cards", "", "self-described",
       "Precision and recall per map question derived from hand-labeled ground truth; embedded in the binary. Does "
       "not access the network or scan anything."},
      {"json-schema", "Draft 2020-12 compound schema", "", "self-described",
       "Offline bundled resources have identifiers, not URLs that need fetching."},
      {"help-text", "unstructured help", "", "unavailable",
       "Plain-text usage suitable for humans; --json is accepted but ignored. Use capabilities --guide --json for "
       "structured guidance."},
  };
}

// Sorts the exported schemas into whole documents and parts of the profile report. For a part,
// profile_pointer is a JSON Pointer to its place in that report; for a whole document it is left
// unset.
std::vector<CLISchemaResource> SchemaResources() {
  std::vector<CLISchemaResource> out;
  for (const std::string& name : schemas::Names()) {
    CLISchemaResource r;
    r.name = name;
    // A section's own schema text describes the report member of its key.
    if (const profile::SectionRow* row = profile::FindSection(name); row != nullptr && row->schema == name) {
      // The pointer has one step here: a section and schema both named x give /x. A section row
      // that names a different schema does not reach this branch.
      r.scope = "profile component";
      r.profile_pointer = "/" + name;
    } else if (name == "hotspots") {
      // Hotspots sit inside the structure member, not at the top of the report, so the pointer has
      // two steps and is spelled out.
      r.scope = "profile component";
      r.profile_pointer = "/structure/hotspots";
    } else {
      r.scope = "whole output";
    }
    // The program name is a literal, so this argv is the same whatever name the program runs
    // under.
    r.export_argv = {"tovrik", "capabilities", "--schema", name, "--json"};
    out.push_back(std::move(r));
  }
  return out;
}

// Statements for the reader of the contract. Nothing in this code consults them, so a change of
// behavior elsewhere has to be carried into them by hand.
std::vector<std::string> Behavior() {
  return {
      "No tovrik-specific environment configuration, telemetry, or scan-time downloads.",
      "Output is unstyled and noninteractive, including when NO_COLOR, CI, or TERM=dumb is set. These variables do "
      "not activate a separate rendering mode.",
      "Reports contain no wall-clock timestamps; SOURCE_DATE_EPOCH does not change them.",
      "Core inspection does not execute inspected code. Structural analysis executes only the explicitly supplied "
      "trusted worker; the worker is not a sandbox.",
      "Saved-report planning, comparison, and capabilities never open the report's declared source root. Planned "
      "argv is inert and requires caller revalidation.",
      "Metadata describes supported command syntax and explicit semantic restrictions; it is not a host "
      "tool-availability probe.",
  };
}

}  // namespace

// The records' JSON forms, members in their documented order (found by argument-dependent lookup).
void WriteJson(json::Writer& w, const CLIFlagContract& f) {
  // default_text is published under the key default, which C++ reserves as a keyword and so cannot
  // be a member name.
  json::ObjectWriter o(w);
  o.Field("name", f.name)
      .Field("shorthand", f.shorthand)
      .Field("type", f.type)
      .Field("default", f.default_text)
      .Field("description", f.description)
      .Field("inherited", f.inherited)
      .Field("allowed_values", f.allowed_values);
}

// These overloads stand outside the unnamed namespace for a reason: argument-dependent lookup
// searches the namespace of the record types and ignores names that are visible there only through
// a using-directive. The flags list relies on the overload for CLIFlagContract being found that
// way.
void WriteJson(json::Writer& w, const CLICommandContract& c) {
  json::ObjectWriter o(w);
  o.Field("path", c.path)
      .Field("usage", c.usage)
      .Field("summary", c.summary)
      .Field("description", c.description)
      .Field("examples", c.examples)
      .Field("flags", c.flags)
      .Field("rejected_inherited_flags", c.rejected_inherited_flags)
      .Field("restrictions", c.restrictions)
      .Field("output_contracts", c.output_contracts);
}

void WriteJson(json::Writer& w, const CLIExitCode& e) {
  json::ObjectWriter o(w);
  o.Field("code", e.code).Field("meaning", e.meaning);
}

void WriteJson(json::Writer& w, const CLIEnvironment& e) {
  json::ObjectWriter o(w);
  o.Field("name", e.name).Field("scope", e.scope).Field("effect", e.effect);
}

void WriteJson(json::Writer& w, const CLIOutputContract& c) {
  json::ObjectWriter o(w);
  o.Field("id", c.id)
      .Field("shape", c.shape)
      .Field("schema", c.schema)
      .Field("schema_scope", c.schema_scope)
      .Field("qualification", c.qualification);
}

void WriteJson(json::Writer& w, const CLISchemaResource& r) {
  json::ObjectWriter o(w);
  o.Field("name", r.name)
      .Field("scope", r.scope)
      .Field("profile_pointer", r.profile_pointer)
      .Field("export_argv", r.export_argv);
}

// Replaces the first word of the path, whatever it is: tovk map compare becomes tovrik map
// compare. A path without a space is the root alone and becomes tovrik. The tables and path
// comparisons below rely on this form.
std::string CanonicalCommandPath(const Command& cmd) {
  const std::string path = cmd.CommandPath();
  const base::CutResult cut = base::Cut(path, " ");
  return cut.found ? "tovrik " + std::string(cut.after) : "tovrik";
}

// Answers from the command and the flag name alone, first by the saved-report rule and then for
// two flags that three further commands do not take. The path comparison is exact, so tovrik map
// compare is not covered by the entry for tovrik map and depends on the first rule.
bool InheritedFlagRefused(const Command& cmd, std::string_view flag) {
  if (SavedReportFlagRejected(cmd, flag)) return true;
  if (flag != "breakdown" && flag != "strategies") return false;
  const std::string path = CanonicalCommandPath(cmd);
  return path == "tovrik map" || path == "tovrik analyze focus" || path == "tovrik analyze explain";
}

// Works on the children of the given command at every depth, so it reaches tovrik map as well as
// tovrik analyze focus. The command passed in gets no filter itself.
void HideRefusedFlagsInHelp(Command& root) {
  for (Command* child : root.SortedCommands()) {
    HideRefusedFlagsInHelp(*child);
    // The saved-input commands write their own help, which lists their local flags only.
    if (SavedReportFlagRejected(*child, "workers") || !InheritedFlagRefused(*child, "breakdown")) continue;
    // The filter edits the finished default help line by line, so it depends on the row layout
    // noted below. The lambda captures nothing and receives its command as an argument, which
    // keeps it valid after this loop has ended.
    child->SetHelpFunc([](Command& c, std::ostream& out) -> base::Error {
      const std::string full = c.DefaultHelpText();
      std::string text;
      for (std::string_view line : base::SplitLines(full)) {
        // A flag row reads "  -b, --name ..." or "      --name ...".
        std::string_view row = base::TrimLeft(line, " ");
        // Drops the shorthand and the separator, four characters in all: "-b, --breakdown" becomes
        // "--breakdown". The size test has to come first, because it guards the indexed reads.
        if (row.size() > 4 && row[0] == '-' && row[1] != '-' && row[2] == ',') row.remove_prefix(4);
        if (base::HasPrefix(row, "--")) {
          // The name ends at the first space or bracket. In "--breakdown  text" the space is at
          // index 11, and 11 - 2 gives the nine letters of breakdown. If neither character occurs,
          // the count is still huge and substr stops at the end of the row.
          std::string_view name = row.substr(2, row.find_first_of(" [") - 2);
          if (InheritedFlagRefused(c, name)) continue;
        }
        // Appends the untouched line rather than the trimmed row, so the indentation and the
        // shorthand survive.
        text.append(line).append("\n");
      }
      return base::Put(out, text);
    });
  }
}

// Takes the values from the flag's own declaration or, for plan, from the planner's vocabulary. An
// empty result means that no list is published, not that the flag accepts nothing.
std::vector<std::string> FlagAllowedValues(const Command& cmd, std::string_view flag,
                                           const PlannerVocabulary& planner) {
  const std::string path = CanonicalCommandPath(cmd);
  // An enumerated flag lists what its declaration lists, except where help ignores it as an inherited flag.
  const command::Flag* local = cmd.LocalFlags().Lookup(flag);
  // A local declaration wins over an inherited one of the same name, which matches the entry
  // CommandContract keeps.
  const command::Flag* f = local != nullptr ? local : cmd.InheritedFlags().Lookup(flag);
  if (f != nullptr && f->value->choices() != nullptr) {
    // A null local means that help got the flag by inheritance and will ignore its value, so
    // listing choices would mislead. An enumerated flag declared by help itself would keep its
    // list.
    if (local == nullptr && path == "tovrik help") return {};
    return f->value->choices()->ContractValues();
  }
  // Reached when the flag has no enumerated declaration or is not declared at all, as with the
  // bare plan command in the tests.
  if (path == "tovrik plan") {
    if (flag == "question") return SortedUnique(planner.questions);
    if (flag == "module") return SortedUnique(planner.modules);
    if (flag == "input") {
      std::vector<std::string> inputs;
      // Drops two inputs that a caller does not pass through --input. For example source,
      // structural-worker, project, structural-worker leaves structural-worker once.
      for (const std::string& input : planner.inputs) {
        if (input != "source" && input != "project") inputs.push_back(input);
      }
      return SortedUnique(std::move(inputs));
    }
  }
  return {};
}

// The order of the tests matters. Languages, ecosystems and frameworks are children of analyze as
// well, so their exact paths must be matched before the general rule that gives every other child
// the profile output.
std::vector<std::string> CommandOutputContracts(const Command& cmd) {
  const std::string path = CanonicalCommandPath(cmd);
  if (path == "tovrik" || path == "tovrik analyze languages") return {"languages-directory", "languages-file"};
  if (path == "tovrik analyze") return {};
  if (path == "tovrik analyze ecosystems" || path == "tovrik analyze frameworks") return {"findings"};
  if (IsAnalyzeChild(cmd)) return {"profile"};
  static const auto* table = new std::map<std::string_view, std::vector<std::string>>{
      {"tovrik map", {"map", "map-summary"}},
      {"tovrik map compare", {"map-comparison"}},
      {"tovrik map route", {"map-routing"}},
      {"tovrik map locate", {"sarif-located", "sarif-location-summary"}},
      {"tovrik map settings", {"map-settings"}},
      {"tovrik compare", {"comparison"}},
      {"tovrik plan", {"plan"}},
      {"tovrik capabilities", {"planner-capabilities", "cli-capabilities", "guide", "json-schema", "accuracy-cards"}},
      {"tovrik help", {"help-text"}},
  };
  // A path without a row gives an empty list, not an error, so a new command outside analyze shows
  // no outputs until it gets a row here.
  auto it = table->find(path);
  return it == table->end() ? std::vector<std::string>{} : it->second;
}

// Returns at most two entries: the source path rule, then one text from the tables. Thus tovrik
// analyze focus gets two, while tovrik map compare gets one, from the path table. A command found
// in neither table gets no text of its own.
std::vector<std::string> CommandRestrictions(const Command& cmd) {
  std::vector<std::string> out;
  // A command without a parent is the root, which can take a source path directly.
  if (cmd.Parent() == nullptr || IsAnalyzeChild(cmd)) out.emplace_back(kSourcePathRestriction);
  const std::string path = CanonicalCommandPath(cmd);
  // The full path is tried first so that it can override the shorter name; the name table is read
  // only when the path has no row.
  if (auto it = PathRestrictions().find(path); it != PathRestrictions().end()) {
    out.emplace_back(it->second);
  } else if (auto named = NameRestrictions().find(cmd.Name()); named != NameRestrictions().end()) {
    out.emplace_back(named->second);
  }
  return out;
}

// Fills the contract in two parts, the commands from the tree and the rest from the fixed tables.
// The tree is changed on the way, since default flags and the help command are added to it.
CLIContract DescribeCLI(Command& root, const PlannerVocabulary& planner) {
  // Has to run before the walk, or a tree that had not yet been given its default help command
  // would be described without it.
  root.InitDefaultHelpCommand();
  root.InitDefaultFlags();
  // schema_version and kind are not assigned below, so they keep the values a new CLIContract
  // starts with.
  CLIContract c;
  c.provider_version = std::string(capabilities::kProviderVersion);
  Visit(root, planner, &c.commands);
  // Orders the whole list by the joined path, across all levels. A prefix sorts before a longer
  // string, so a command comes ahead of its own children: tovrik map, then tovrik map compare.
  std::stable_sort(c.commands.begin(), c.commands.end(), [](const CLICommandContract& a, const CLICommandContract& b) {
    return base::Join(a.path, " ") < base::Join(b.path, " ");
  });
  c.exit_codes = ExitCodes();
  c.source_selection = SourceSelection();
  c.environment = Environment();
  c.output_contracts = OutputContracts();
  c.schema_resources = SchemaResources();
  c.behavior = Behavior();
  return c;
}

void WriteJson(json::Writer& w, const CLIContract& c) {
  json::ObjectWriter o(w);
  o.Field("schema_version", c.schema_version)
      .Field("kind", c.kind)
      .Field("provider_version", c.provider_version)
      .Field("commands", c.commands)
      .Field("exit_codes", c.exit_codes)
      .Field("source_selection", c.source_selection)
      .Field("environment", c.environment)
      .Field("output_contracts", c.output_contracts)
      .Field("schema_resources", c.schema_resources)
      .Field("behavior", c.behavior);
}

// Serializes into a writer of its own and touches no stream, leaving the output and its errors to
// the caller.
std::string CLIContractJSON(const CLIContract& c) {
  json::Writer w(json::Style::kCompact);
  WriteJson(w, c);
  auto doc = w.Document();
  // Every member is a string, a small integer, a boolean or a list of them: the writer cannot refuse any.
  return doc.ok() ? *doc : std::string();
}

// The program name is passed separately because the contract does not carry the invoked name as a
// field. The command lines below use the contract's own paths, so they show the name of the tree
// it was built from. The text is assembled in full and handed over in one Put, whose error is
// returned.
base::Error WriteCLIContract(std::ostream& out, std::string_view program_name, const CLIContract& c) {
  std::string text = "CLI capabilities: " + std::string(program_name) + " " + c.provider_version + " (contract " +
                     c.schema_version + ")\n" +
                     "Use --json for command flags, output contracts, schema resources, and restrictions.\n";
  for (const CLICommandContract& cmd : c.commands) {
    text += "  " + base::Join(cmd.path, " ") + ": " + cmd.summary + "\n";
  }
  return base::Put(out, text);
}

}  // namespace tovrik::cli
