// The `map` command: one directory, or one Git revision or tree of the repository there, turned into a map
// document in one pass, written as indented JSON or as the terminal summary; or, with --forest, the forest
// document of a directory of repositories.
//
// The command checks its flags and resolves the settings, scopes the CPU profile and the runtime limits
// (restored on every way out), hands the run to `maprun`, shows the warnings that come back, and writes the
// output.
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/quote.h"
#include "base/stream.h"
#include "cli/diagnostics.h"
#include "cli/map_forest.h"
#include "cli/map_settings_flags.h"
#include "cli/map_summary.h"
#include "cli/output.h"
#include "cli/section_readers.h"
#include "cli/tree.h"
#include "mapdoc/stream.h"
#include "maprun/forest_run.h"
#include "maprun/map_run.h"
#include "maprun/profiles.h"
#include "maprun/runtime_limits.h"
#include "platform/system.h"
#include "profile/report.h"
#include "scanner/options.h"

namespace tovrik::cli {
namespace {

class MapCommand : public command::Command {
 public:
  using Command::Command;
  bool summary = false;
  bool forest = false;
  int budgetFiles = kDefaultBudgetFiles;
  std::vector<std::string> attach;
  std::string attachBinding;
  std::string statsJSON;
  std::string cpuProfile;
  std::string memProfile;
  maprun::MapSettingsFlags settings;
};

// --attach-binding: unset, or the one binding a caller may assert. The run checks it only once the map is built.
const command::Choices& AttachBindingChoices() {
  static const auto* choices =
      new command::Choices("attach-binding", {"caller-asserted"},
                           {.refusal = command::Refusal::kSupportsOnly, .listed = false, .empty_allowed = true});
  return *choices;
}

// Runs `fn` when the scope ends, however it ends.
class Finally {
 public:
  explicit Finally(std::function<void()> fn) : fn_(std::move(fn)) {}
  ~Finally() {
    if (fn_) fn_();
  }
  Finally(const Finally&) = delete;
  Finally& operator=(const Finally&) = delete;

 private:
  std::function<void()> fn_;
};

// The finished map, left for the end of the process to reclaim: taking apart the records of a large map one by
// one costs a noticeable share of the run just before the process ends and the system frees them all at once.
// Only the latest is held, so a process that runs the command again (as the tests do) holds one map at most.
void KeepUntilExit(mapdoc::Document&& doc) {
  static std::atomic<mapdoc::Document*> kept{nullptr};
  delete kept.exchange(new mapdoc::Document(std::move(doc)));
}

base::Error Warn(std::ostream& err, const base::Error& e) {
  return base::Put(err, "warning: " + base::TerminalValue(e.message()) + "\n");
}

base::Error WriteWarnings(std::ostream& err, const std::vector<profile::Warning>& warnings) {
  for (const profile::Warning& w : warnings) TOVRIK_RETURN_IF_ERROR(base::Put(err, WarningLine(w)));
  return base::Error();
}

// Forest mode, handed the run once the settings are resolved and the runtime limits applied. A forest document
// joins no attachments and carries no run statistics or heap profile.
base::Error RunForest(command::Command& cmd, const std::string& path, bool summary, const maprun::MapOptions& options,
                      const maprun::ResolvedMapSettings& settings) {
  std::ostream& out = cmd.OutOrDiscard();
  const ProfileSectionReaders readers;
  maprun::ForestRequest request;
  request.path = path;
  request.options = options;
  request.settings = settings;
  request.readers = &readers;
  request.keepMaps = !summary;
  TOVRIK_ASSIGN_OR_RETURN(maprun::ForestDocument doc, maprun::RunForest(cmd.Context(), request));
  if (summary) return writeForestSummary(out, doc);
  auto text = maprun::ForestJSON(doc);
  if (!text.ok()) return base::WrapWithText(text.error(), "marshal forest: " + text.error().message());
  doc = maprun::ForestDocument();
  return WriteWhole(out, *text);
}

base::Error RunMap(MapCommand& cmd, const command::Args& args, Options& o) {
  std::ostream& err = cmd.ErrOrDiscard();
  std::ostream& out = cmd.OutOrDiscard();
  for (std::string_view flag : {"breakdown", "strategies"}) {
    if (cmd.Changed(flag)) return base::NewError("--" + std::string(flag) + " applies to language output, not map");
  }
  if (o.json && cmd.summary) return base::NewError("--json and --summary select different map output formats");
  if (cmd.budgetFiles < 1) return base::NewError("--budget-files must be positive");
  if (cmd.Changed("budget-files") && cmd.Changed("tree-size"))
    return base::NewError("--budget-files and --tree-size set the same inventory limit; choose one");
  if (o.maxFileBytes < 0 || o.workers < 0) return base::NewError("--max-file-bytes and --workers must be nonnegative");
  TOVRIK_RETURN_IF_ERROR(SourceChoices().Check(o.source));
  TOVRIK_RETURN_IF_ERROR(OnErrorChoices().Check(o.onError));
  const bool rev_given = cmd.Changed("rev");
  const bool tree_given = cmd.Changed("tree");
  if (o.source == scanner::kSourceDirectory && (rev_given || tree_given))
    return base::NewError("--rev and --tree require a Git source");
  if (o.source == scanner::kSourceAuto && (rev_given || tree_given)) o.source = scanner::kSourceGit;
  if (tree_given && o.tree.empty()) return base::NewError("--tree requires a full Git tree object ID");

  TOVRIK_ASSIGN_OR_RETURN(maprun::ResolvedMapSettings settings,
                          ResolveMapSettings(cmd, o, cmd.budgetFiles, cmd.settings));

  maprun::MapOptions map_options;
  map_options.source = o.source;
  if (rev_given) map_options.revision = o.revision;
  map_options.tree = o.tree;
  map_options.errorPolicy = profile::ParseErrorPolicy(o.onError).value_or(profile::ErrorPolicy::kFail);

  // What runs on the way out, in reverse order of declaration: the run is ended (its context cancelled and the
  // digest task joined), the runtime limits are restored, then the CPU profile is stopped and written.
  maprun::CPUProfileRun cpu = maprun::StartCPUProfile(cmd.cpuProfile);
  if (cpu.err) return cpu.err;
  Finally stop_profile([&cpu, &err] {
    if (base::Error e = cpu.stop()) (void)Warn(err, e);
  });
  Finally restore(maprun::ApplyMapRuntimeSettings(settings));

  const std::string path = args.empty() ? "." : args[0];
  const platform::PathLookup found = platform::LookupPath(path, true);
  if (found.err == 0 && !found.directory) return base::NewError("map requires a directory");

  // The forest neither checks nor uses the attachment, statistics and heap-profile flags, while the CPU
  // profile and the runtime limits apply.
  if (cmd.forest) {
    if (o.source == scanner::kSourceGit) return base::NewError("--forest requires --source auto or --source directory");
    return RunForest(cmd, path, cmd.summary || (!o.json && TerminalOutput(out)), map_options, settings);
  }

  const ProfileSectionReaders readers;
  maprun::MapRunRequest request;
  request.path = path;
  request.options = std::move(map_options);
  request.settings = settings;
  request.readers = &readers;
  request.statsPath = cmd.statsJSON;
  request.heapProfile = cmd.memProfile;
  request.attach = cmd.attach;
  request.attachBindingAsserted = !cmd.attachBinding.empty();
  request.attachBindingError = AttachBindingChoices().Check(cmd.attachBinding);
  maprun::MapRunOutcome run = maprun::RunMap(cmd.Context(), std::move(request));
  TOVRIK_RETURN_IF_ERROR(WriteWarnings(err, run.scanWarnings));
  for (const providerjoin::Diagnostic& d : run.joinDiagnostics) {
    TOVRIK_RETURN_IF_ERROR(base::Put(err, "warning: provider " + base::TerminalValue(d.kind) + ": " +
                                              base::TerminalValue(d.message) + "\n"));
  }
  for (const base::Error& e : run.sideFileErrors) TOVRIK_RETURN_IF_ERROR(Warn(err, e));
  if (run.err) return run.scanFailed ? MissingPathCommandHint(cmd.Root(), args, run.err) : run.err;
  const mapdoc::Document& doc = run.doc;

  // A run cancelled by now writes nothing, and one cancelled while its map is streamed stops at the next piece,
  // its output cut short (no whole document) and the context's error its outcome.
  const base::Context& ctx = cmd.Context();
  base::Error written;
  if (ctx.Done()) {
    written = ctx.Err();
  } else if (cmd.summary || (!o.json && TerminalOutput(out))) {
    written = WriteMapSummary(out, doc);
  } else {
    // Streamed in pieces: a map of hundreds of megabytes is never held as text beside its records.
    // The long record lists are encoded on no more threads than the run's workers.
    written = mapdoc::StreamNormalized(
        doc,
        [&](std::string_view piece) {
          if (ctx.Done()) return ctx.Err();
          return WriteWhole(out, piece);
        },
        settings.Workers);
  }
  KeepUntilExit(std::move(run.doc));
  return written;
}

}  // namespace

std::unique_ptr<command::Command> NewMapCommand(Options& options) {
  auto cmd = std::make_unique<MapCommand>("map [path]");
  cmd->short_help = "Map directory content and evidence-backed relationships in one pass";
  cmd->long_help =
      "Produce a portable, deterministic map from the selected Git tree or directory. Cheap native observers run "
      "together. JSON is the default when stdout is redirected; a terminal gets a compact summary. Use --json to "
      "force the map document or --summary to force the summary. Use --forest to discover nested Git roots and "
      "produce a forest document. Supported declarations include literal Gradle workspace includes, root Procfile "
      "processes and direct Aspire project calls backed by AppHost SDK and project references. Launch "
      "relationships remain partial; commands and arguments are withheld. Use map settings --json for observer "
      "limits. Unknown questions and limits remain visible as coverage. Inspected content is never executed.";
  const std::string& name = options.displayName;
  cmd->example = "  " + name + " map --json /checkout\n  " + name + " map --summary --source directory /content\n  " +
                 name + " map --forest /disk\n  " + name + " map --budget-files 50000 --json /checkout";
  cmd->args = PathArgs;
  auto& f = cmd->Flags();
  f.Bool(&cmd->summary, "summary", "", false, "Print a compact human-readable map summary");
  f.Bool(&cmd->forest, "forest", "", false,
         "Discover nested Git roots and produce a forest document instead of a single map");
  f.Int(&cmd->budgetFiles, "budget-files", "", kDefaultBudgetFiles,
        "Maximum source entries to inventory; a hit returns partial coverage and exit 0");
  f.StringArray(&cmd->attach, "attach", "", {},
                "Join a saved provider report as KIND=PATH (repeatable: syft-json, sarif, noir-json, "
                "bifrost-code-query-json)");
  f.Choice(&cmd->attachBinding, AttachBindingChoices(), "", "",
           "Assert saved reports belong to this fully digested plain directory: caller-asserted (never verified)");
  f.String(&cmd->statsJSON, "stats-json", "", "",
           "Write a run-statistics document (deterministic cost counters and timing) to this path; never enters "
           "the map payload");
  f.String(&cmd->cpuProfile, "cpuprofile", "", "", "Write a CPU profile to this path (diagnostic)");
  f.String(&cmd->memProfile, "memprofile", "", "", "Write a heap profile after the scan to this path (diagnostic)");
  AddMapSettingsFlags(*cmd, cmd->settings, name);
  MapCommand& self = *cmd;
  cmd->run = [&self, &options](command::Command&, const command::Args& args) { return RunMap(self, args, options); };
  return cmd;
}

}  // namespace tovrik::cli
