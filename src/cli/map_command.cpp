#include <future>
#include <optional>
#include <thread>
#include <utility>

#include "base/quote.h"
#include "base/stream.h"
#include "cli/diagnostics.h"
#include "cli/map_attach.h"
#include "cli/map_command.h"
#include "cli/map_settings.h"
#include "cli/map_summary.h"
#include "cli/output.h"
#include "cli/section_readers.h"
#include "cli/tree.h"
#include "declarations/records.h"
#include "deployables/collector.h"
#include "detectors/detectors.h"
#include "discovery/census.h"
#include "intentmap/detector.h"
#include "mapbuild/mapbuild.h"
#include "maprun/profiles.h"
#include "maprun/runtime_limits.h"
#include "maprun/stats.h"
#include "platform/system.h"
#include "profile/section.h"
#include "scanner/scan.h"

namespace tovrik::cli {
namespace {

class MapCommand : public command::Command {
 public:
  using Command::Command;
  bool summary = false;
  bool forest = false;
  int budgetFiles = 100000;
  std::vector<std::string> attach;
  std::string attachBinding;
  std::string statsJSON;
  std::string cpuProfile;
  std::string memProfile;
  maprun::MapSettingsFlags settings;
};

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

base::Error Warn(std::ostream& err, const base::Error& e) { return base::Put(err, "warning: " + e.message() + "\n"); }

// The digest of a plain directory, computed on a task of its own beside the scan. The task is always joined:
// when its outcome is not wanted, the run's context is cancelled first, so the join is short.
class DigestTask {
 public:
  DigestTask(base::Context ctx, std::string path, maprun::ResolvedMapSettings settings) {
    std::packaged_task<maprun::DigestOutcome()> task(
        [ctx = std::move(ctx), path = std::move(path), settings = std::move(settings)] {
          return maprun::DirectorySourceDigest(ctx, path, settings);
        });
    outcome_ = task.get_future();
    thread_ = std::thread(std::move(task));
  }
  ~DigestTask() { Join(); }
  DigestTask(const DigestTask&) = delete;
  DigestTask& operator=(const DigestTask&) = delete;

  maprun::DigestOutcome Take() {
    maprun::DigestOutcome out = outcome_.get();
    Join();
    return out;
  }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::future<maprun::DigestOutcome> outcome_;
  std::thread thread_;
};

base::Error WriteWarnings(std::ostream& err, const profile::Report& report) {
  for (const profile::Warning& w : report.warnings) {
    TOVRIK_RETURN_IF_ERROR(
        base::Put(err, "warning: " + TerminalValue(w.path) + ": " + TerminalValue(w.message) + " (" + w.code + ")\n"));
  }
  return base::Error();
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
  if (o.source != "auto" && o.source != "git" && o.source != "directory")
    return EnumValueError("--source", "auto, git, or directory", o.source, {"auto", "git", "directory"});
  if (o.onError != "fail" && o.onError != "continue")
    return EnumValueError("--on-error", "fail or continue", o.onError, {"fail", "continue"});
  const bool rev_given = cmd.Changed("rev");
  const bool tree_given = cmd.Changed("tree");
  if (o.source == "directory" && (rev_given || tree_given))
    return base::NewError("--rev and --tree require a Git source");
  if (o.source == "auto" && (rev_given || tree_given)) o.source = "git";
  if (tree_given && o.tree.empty()) return base::NewError("--tree requires a full Git tree object ID");

  TOVRIK_ASSIGN_OR_RETURN(maprun::ResolvedMapSettings settings,
                          ResolveMapSettings(cmd, o, cmd.budgetFiles, cmd.settings));

  // What runs on the way out, in reverse order of declaration: the run's context is cancelled (and the digest
  // task joined), the runtime limits are restored, then the CPU profile is stopped and written.
  maprun::CPUProfileRun cpu = maprun::StartCPUProfile(cmd.cpuProfile);
  if (cpu.err) return cpu.err;
  Finally stop_profile([&cpu, &err] {
    if (base::Error e = cpu.stop()) (void)Warn(err, e);
  });
  std::optional<maprun::StatsRecorder> recorder;
  std::unique_ptr<scanner::RunCounters> counters;
  if (!cmd.statsJSON.empty()) {
    recorder.emplace();
    counters = std::make_unique<scanner::RunCounters>();
  }
  Finally restore(maprun::ApplyMapRuntimeSettings(settings));

  const std::string path = args.empty() ? "." : args[0];
  const platform::PathLookup found = platform::LookupPath(path, true);
  if (found.err == 0 && !found.directory) return base::NewError("map requires a directory");

  // A forest document joins no attachments and carries no run statistics or heap profile: those flags are
  // neither checked nor used there, while the CPU profile and the runtime limits apply.
  if (cmd.forest) {
    if (o.source == "git") return base::NewError("--forest requires --source auto or --source directory");
    return RunForest(cmd, path, cmd.summary, o, settings);
  }

  const base::Context run = base::Context::WithCancel(cmd.Context());
  std::optional<DigestTask> digest_task;
  Finally cancel([&run, &digest_task] {
    run.Cancel();
    digest_task.reset();
  });
  if (!settings.DigestScope.empty() &&
      (o.source == "directory" || (o.source == "auto" && !maprun::HasRootDotGit(path)))) {
    digest_task.emplace(run, path, settings);
  }
  if (!cmd.memProfile.empty()) maprun::StartHeapProfile();

  SnapshotRequest request;
  request.scan = MapScanOptions(o, rev_given, settings);
  request.scan.RunCounters = counters.get();
  request.intentObservations = settings.IntentObservations;
  request.revision = rev_given ? o.revision : std::string();
  if (!o.tree.empty()) request.revision = "tree:" + o.tree;
  request.digest = [&] {
    if (digest_task) return digest_task->Take();
    return maprun::DirectorySourceDigest(cmd.Context(), path, settings);
  };
  request.scanEnded = [&recorder] {
    if (recorder) recorder->EndScan();
  };
  request.warnings = &err;
  SnapshotStage stage = SnapshotStage::kScan;
  auto mapped = MapSnapshot(cmd.Context(), path, request, &stage);
  if (!mapped.ok()) {
    if (stage == SnapshotStage::kScan) return MissingPathCommandHint(cmd.Root(), args, mapped.error());
    return mapped.error();
  }
  SnapshotMap& snapshot = mapped.value();

  if (!cmd.attachBinding.empty() && cmd.attachBinding != "caller-asserted")
    return base::NewError("--attach-binding supports only caller-asserted");
  // The builder hands the map over normalised (and so validated), and a map with attachments comes back from the
  // join normalised again: either way it is written as it stands.
  TOVRIK_ASSIGN_OR_RETURN(mapdoc::Document doc,
                          JoinMapAttachments(cmd.Context(), err, std::move(snapshot.doc), cmd.attach,
                                             cmd.attachBinding == "caller-asserted", settings.AttachmentRecordLimit));

  if (recorder) {
    recorder->EndBuild();
    std::string mode;
    if (const auto* disc = profile::SectionAs<discovery::Report>(snapshot.report.discovery)) mode = disc->source.mode;
    const maprun::StatsDoc stats = maprun::BuildStatsDoc("map", mode, snapshot.report, counters.get(), *recorder);
    if (base::Error e = maprun::WriteStatsJSON(cmd.statsJSON, stats)) TOVRIK_RETURN_IF_ERROR(Warn(err, e));
  }
  if (!cmd.memProfile.empty()) {
    if (base::Error e = maprun::WriteHeapProfile(cmd.memProfile)) TOVRIK_RETURN_IF_ERROR(Warn(err, e));
  }

  if (cmd.summary || (!o.json && TerminalOutput(out))) return WriteMapSummary(out, doc);
  TOVRIK_ASSIGN_OR_RETURN(std::string text, mapdoc::MarshalNormalized(doc));
  return WriteWhole(out, text);
}

}  // namespace

scanner::Options MapScanOptions(const Options& o, bool rev_given, const maprun::ResolvedMapSettings& settings) {
  scanner::Options s;
  s.Environments = true;
  s.Availability = true;
  s.Discovery = true;
  s.Formats = true;
  s.Registries = true;
  s.Declarations = true;
  s.Source = o.source;
  s.Revision = rev_given ? o.revision : std::string();
  s.Tree = o.tree;
  s.ErrorPolicy = profile::ParseErrorPolicy(o.onError).value_or(profile::ErrorPolicy::kFail);
  s.MaxTreeSize = settings.MaxFiles;
  s.Workers = settings.Workers;
  s.MaxFileBytes = settings.MaxFileBytes;
  s.GitObjectCacheBytes = settings.GitCacheBytes;
  s.SummarizeTrees = settings.SummarizeTrees;
  return s;
}

base::Result<SnapshotMap> MapSnapshot(const base::Context& ctx, const std::string& path, const SnapshotRequest& request,
                                      SnapshotStage* failed) {
  SnapshotStage ignored;
  SnapshotStage& stage = failed ? *failed : ignored;
  auto deployables = deployables::NewCollector();
  auto intent = std::make_shared<intentmap::Detector>(
      request.intentObservations > 0 ? request.intentObservations : intentmap::kDefaultMaxObservations);
  scanner::Options options = request.scan;
  options.Detectors = detectors::Default();
  options.Detectors.push_back(deployables);
  options.Detectors.push_back(intent);

  stage = SnapshotStage::kScan;
  auto scanned = scanner::Scan(ctx, path, std::move(options), AnalyzeSectionReaders());
  if (request.scanEnded) request.scanEnded();
  if (!scanned.ok()) return scanned.error();
  SnapshotMap out;
  out.report = std::move(scanned).value();

  stage = SnapshotStage::kIntent;
  if (const auto* declared = dynamic_cast<const declarations::Report*>(out.report.declarations.get()))
    intent->AddDeclarations(declared->Projects);
  TOVRIK_ASSIGN_OR_RETURN(intentmap::Report intent_report, intent->Finish(ctx));

  stage = SnapshotStage::kWarnings;
  if (request.warnings) TOVRIK_RETURN_IF_ERROR(WriteWarnings(*request.warnings, out.report));

  const deployables::Report deployed = deployables->Finish();
  mapbuild::Inputs in;
  in.Revision = request.revision;
  const auto* disc = profile::SectionAs<discovery::Report>(out.report.discovery);
  if (disc) in.Commit = disc->source.commit;
  in.Deployables = &deployed;
  in.Intent = &intent_report;
  if (disc && disc->source.mode == "directory" && request.digest) {
    stage = SnapshotStage::kDigest;
    maprun::DigestOutcome digest = request.digest();
    if (digest.err) return digest.err;
    in.Digest = std::move(digest.digest);
    in.Binding = std::move(digest.binding);
  }
  stage = SnapshotStage::kBuild;
  TOVRIK_ASSIGN_OR_RETURN(out.doc, mapbuild::Build(&out.report, in));
  return out;
}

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
  f.Int(&cmd->budgetFiles, "budget-files", "", 100000,
        "Maximum source entries to inventory; a hit returns partial coverage and exit 0");
  f.StringArray(&cmd->attach, "attach", "", {},
                "Join a saved provider report as KIND=PATH (repeatable: syft-json, sarif, noir-json, "
                "bifrost-code-query-json)");
  f.String(&cmd->attachBinding, "attach-binding", "", "",
           "Assert saved reports belong to this fully digested plain directory: caller-asserted (never verified)");
  f.String(&cmd->statsJSON, "stats-json", "", "",
           "Write a run-statistics document (deterministic cost counters and timing) to this path; never enters "
           "the map payload");
  f.String(&cmd->cpuProfile, "cpuprofile", "", "", "Write a CPU profile to this path (diagnostic)");
  f.String(&cmd->memProfile, "memprofile", "", "", "Write a heap profile after the scan to this path (diagnostic)");
  AddMapSettingsFlags(*cmd, cmd->settings, name);
  MapCommand& self = *cmd;
  cmd->run = [&self, &options](command::Command&, const command::Args& args) { return RunMap(self, args, options); };
  cmd->AddCommand(NewMapSettingsCommand(options));
  return cmd;
}

}  // namespace tovrik::cli
