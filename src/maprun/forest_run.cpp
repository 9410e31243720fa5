/*
 * Runs a whole forest and returns either a finished ForestDocument or the error that ended it.
 * Discovery comes first, because the paths it finds decide what the residual scan leaves out. The
 * resolved roots are then mapped one after another, the residual directory is scanned and mapped,
 * and the source digest is taken last. A root whose map fails only adds a reason to the roots
 * question, while a failure in a shared step ends the run. The coverages gathered on the way
 * settle the document's status.
 */
#include "maprun/forest_run.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "base/path.h"
#include "base/task_group.h"
#include "deployables/collector.h"
#include "discovery/census.h"
#include "forest/confined_dirs.h"
#include "intentmap/detector.h"
#include "mapbuild/mapbuild.h"
#include "maprun/digest.h"
#include "platform/fs.h"
#include "platform/system.h"
#include "profile/section.h"
#include "scanner/scan.h"

namespace tovrik::maprun {
namespace {

// Both caps go to DiscoverRoots. Reaching one is no error here: the cut shows up as a reason in
// the coverage, and the run goes on with what was found.
constexpr int kMaxRoots = 1000;
constexpr int64_t kEnvTreeEntryCap = 1000000;

constexpr std::string_view kQuestionSourceBinding = mapdoc::questions::kSourceBinding;
constexpr std::string_view kQuestionRoots = "roots";
constexpr std::string_view kQuestionResidual = "residual";
constexpr std::string_view kQuestionEnvTrees = "environment_trees";
constexpr std::string_view kResidualNotComplete = "residual_map_not_complete_see_residual_coverage";

// A question's reasons in the order first met, each once.
void AddReason(mapdoc::Coverage& c, std::string_view reason) {
  // The status drops even when the reason is already listed, so a caller never sets it beside this
  // call. Two roots with failed maps leave one "map_build_failed".
  c.status = mapdoc::CoverageStatus::kPartial;
  if (std::find(c.reasons.begin(), c.reasons.end(), reason) == c.reasons.end()) c.reasons.emplace_back(reason);
}

mapdoc::QuestionCoverage Question(std::string_view name, mapdoc::Coverage coverage) {
  return mapdoc::QuestionCoverage{std::string(name), ".", std::move(coverage)};
}

mapdoc::Coverage Complete() { return mapdoc::Coverage{mapdoc::CoverageStatus::kComplete, {}}; }

// The outcome of one root's map.
struct RootMap {
  // Filled only when the status is "ok"; the reason is filled only when it is "failed".
  std::optional<mapdoc::Document> doc;
  std::string status;
  std::string reason;
  int64_t inventoryFiles = 0;
};

// The map's scan options for one snapshot of the forest: its own source, no revision or tree, no tree summaries
// (discovery counted the environment trees).
scanner::Options ForestScanOptions(const ForestRequest& request, std::string_view source) {
  // Changed on a copy: the request is shared by the root scans and the residual scan, which need
  // different sources.
  MapOptions options = request.options;
  options.source = std::string(source);
  options.revision.clear();
  options.tree.clear();
  scanner::Options s = MapScanOptions(options, request.settings);
  s.SummarizeTrees = false;
  return s;
}

// A root: its committed content with the map's sections, past unreadable files, its Git storage reached only
// through the forest's confined directories.
scanner::Options RootScanOptions(const ForestRequest& request, const std::shared_ptr<platform::Directories>& dirs) {
  scanner::Options s = ForestScanOptions(request, scanner::kSourceGit);
  s.ErrorPolicy = profile::ErrorPolicy::kContinue;
  s.GitDirectories = dirs;
  return s;
}

// The residual: the forest's current files outside every root and environment tree, under the run's error
// policy, with the forest's sections less the ones removed below.
scanner::Options ResidualScanOptions(const ForestRequest& request, const std::set<std::string>& excluded) {
  scanner::Options s = ForestScanOptions(request, scanner::kSourceDirectory);
  // Removed for the residual alone; the scans of the roots keep these sections if the request has
  // them.
  s.Sections.Remove(profile::SectionId::kEnvironments);
  s.Sections.Remove(profile::SectionId::kAvailability);
  s.Sections.Remove(profile::SectionId::kRegistries);
  for (const std::string& p : excluded) s.ExcludePaths.emplace(p, true);
  return s;
}

// Turns a failure into a status and a reason instead of returning an error, so that one broken
// root does not end the forest. A scan error is classified by its text, a failure in a later stage
// by the stage alone.
RootMap BuildRootMap(const base::Context& ctx, const std::string& path, const scanner::Options& scan,
                     const scanner::SectionReaders& readers) {
  SnapshotRequest request;
  request.scan = scan;
  request.readers = &readers;
  request.intentObservations = intentmap::kDefaultMaxObservations;
  SnapshotFailure failure;
  auto mapped = MapSnapshot(ctx, path, request, &failure);
  RootMap out;
  if (!mapped.ok()) {
    out.status = std::string(kForestMapFailed);
    switch (failure.stage) {
      case SnapshotStage::kScan: out.reason = classifyMapError(mapped.error()); break;
      case SnapshotStage::kIntent: out.reason = "intent_finish_error"; break;
      default: out.reason = "mapbuild_error"; break;
    }
    return out;
  }
  out.status = std::string(kForestMapOK);
  // Without a discovery section the count stays 0.
  if (const auto* disc = profile::SectionAs<discovery::Report>(mapped->report.discovery))
    out.inventoryFiles = disc->inventory.files;
  out.doc = std::move(mapped->doc);
  return out;
}

// Fills the record by position, so the values must stay in the order of SummarizedTree's fields.
// RunForest uses it both for the residual's report and for the document's own list.
profile::SummarizedTree TreeRecord(const scanner::EnvTreeSummary& s) {
  return profile::SummarizedTree{s.Match.Path, s.Match.Kind, s.Match.Ecosystem, s.Match.Marker, s.Match.Basis,
                                 s.Entries,    s.Bytes,      s.Bounded,         s.LowerBound,   s.Reason};
}

// The residual map: what the builder derives from the directory profile alone, with empty deployment and intent
// reports.
base::Result<mapdoc::Document> ResidualMap(const base::Context& ctx, const profile::Report& report) {
  // A collector and a detector that were fed nothing are finished at once to get the empty
  // reports. The builder takes them by pointer, so both locals must live until Build returns.
  const deployables::Report deployed = deployables::NewCollector()->Finish();
  const intentmap::Detector detector(intentmap::kDefaultMaxObservations);
  TOVRIK_ASSIGN_OR_RETURN(intentmap::Report intent, detector.Finish(ctx));
  mapbuild::Inputs in;
  in.Deployables = &deployed;
  in.Intent = &intent;
  return mapbuild::Build(ctx, &report, in);
}

// Puts the failed step before the cause's own text, as in "forest: open root: " followed by the
// message.
base::Error Wrapped(const base::Error& cause, std::string_view context) {
  return base::WrapWithText(cause, std::string(context) + ": " + cause.message());
}

}  // namespace

std::string classifyMapError(const base::Error& err) {
  // By the words of the error's text, first match wins: a revision error naming HEAD stays a HEAD problem even
  // when its text also speaks of a timeout.
  static constexpr std::pair<std::string_view, std::string_view> kTable[] = {
      {"no git repository", "no_git_repository"},
      {"HEAD", "head_unresolvable"},
      {"tree size", "tree_size_limit"},
      {"timeout", "timeout"},
      {"context", "timeout"},
  };
  const std::string& text = err.message();
  // A plain substring search that respects case: "HEAD" matches anywhere in the text, "head" does
  // not.
  for (const auto& [words, reason] : kTable) {
    if (text.find(words) != std::string::npos) return std::string(reason);
  }
  return "scan_error";
}

base::Result<ForestDocument> RunForest(const base::Context& ctx, const ForestRequest& request) {
  // The forest's task group: every root's map, the residual and the digest keep to the run's processors, and
  // what a root's scan frees beside the caller is freed before the forest is handed back.
  const base::RunTasks tasks(request.settings.CPULimit);
  auto absolute = platform::OSDirectories()->Absolute(request.path);
  if (!absolute.ok()) return Wrapped(absolute.error(), "forest: resolve path");
  const std::string abs = base::path::Clean(*absolute);
  const platform::PathLookup found = platform::LookupPath(abs, true);
  if (found.err != 0 || !found.directory) return base::NewError("--forest requires a directory");

  auto opened = platform::NewOSFileSystem(abs);
  if (!opened.ok()) return Wrapped(opened.error(), "forest: open root");
  const std::shared_ptr<platform::FileSystem> root = std::move(opened).value();
  // One set of confined directories, shared by the scans of all the roots.
  const std::shared_ptr<platform::Directories> dirs = forest::NewForestDirectories(root, abs);

  TOVRIK_ASSIGN_OR_RETURN(forest::Discovery found_roots,
                          forest::DiscoverRoots(ctx, root, kMaxRoots, true, true, kEnvTreeEntryCap));
  // Complete before the first root is mapped: the working-tree count of a root at "app" must
  // already know of another root at "app/sub", and the residual scan takes the same set.
  std::set<std::string> excluded;
  for (const forest::RootIdentity& r : found_roots.Roots) excluded.insert(r.Path);
  for (const scanner::EnvTreeSummary& t : found_roots.EnvTrees) excluded.insert(t.Match.Path);

  const scanner::Options root_options = RootScanOptions(request, dirs);
  ForestDocument doc;
  mapdoc::Coverage roots_q = Complete();
  // A capped or limited discovery makes the question partial, yet the roots that were found are
  // still mapped.
  if (found_roots.Capped) AddReason(roots_q, found_roots.Reason);
  for (const std::string& limit : found_roots.Limits) AddReason(roots_q, limit);
  for (forest::RootIdentity& id : found_roots.Roots) {
    // A root whose map a cancellation cut short is no failed root: the forest ends there with the context's error.
    if (ctx.Done()) return ctx.Err();
    ForestRoot entry;
    const std::string root_abs = base::path::Join({abs, id.Path});
    // Remotes are classified before the identity is moved into the entry; after the move only
    // entry.identity may be read.
    for (forest::Remote& remote : id.Remotes) remote = forest::ClassifyRemote(remote, abs, root_abs);
    entry.identity = std::move(id);
    // A root that is not resolved gets no map and keeps an empty map status, which the JSON leaves
    // out.
    if (entry.identity.IdentityStatus == forest::kIdentityResolved) {
      RootMap built = BuildRootMap(ctx, root_abs, root_options, *request.readers);
      entry.mapStatus = built.status;
      entry.mapReason = built.reason;
      if (built.doc) {
        // The summary is taken before the map is moved away. When maps are not kept, the map is
        // freed at the end of this block and only the summary remains.
        SummarizeRootMap(*built.doc, entry);
        if (request.keepMaps) entry.map = std::move(built.doc);
      }
      // A bare repository has no working tree to count, so its three counts stay 0. Unlike a
      // failed map, an error from the count ends the run.
      if (entry.identity.Kind != forest::kKindBare) {
        TOVRIK_ASSIGN_OR_RETURN(const forest::WorkingTreeCounts counts,
                                forest::CountWorkingTreeFiles(ctx, *root, entry.identity.Path, excluded));
        // With 12 files counted and 10 in the inventory this gives 2. With 8 counted and 10 in the
        // inventory, as when committed files were deleted, it gives 0 rather than -2.
        entry.workingTreeOnlyFiles = std::max<int64_t>(0, counts.Files - built.inventoryFiles);
        entry.symlinkFiles = counts.Symlinks;
        entry.specialFiles = counts.SpecialFiles;
      }
    }
    if (entry.identity.IdentityStatus == forest::kIdentityUnknown) AddReason(roots_q, "identity_unknown");
    if (entry.mapStatus == kForestMapFailed) AddReason(roots_q, "map_build_failed");
    if (entry.workingTreeOnlyFiles > 0) AddReason(roots_q, "working_tree_only_files");
    doc.roots.push_back(std::move(entry));
  }

  // Catches a cancellation during the last root, which the check at the top of the loop would not
  // see again.
  if (ctx.Done()) return ctx.Err();
  auto scanned = scanner::Scan(ctx, abs, ResidualScanOptions(request, excluded), *request.readers);
  // Looked at before the scan's own result, so a cancelled run returns the context's error and not
  // a wrapped scan failure. The map below follows the same order.
  if (ctx.Done()) return ctx.Err();
  if (!scanned.ok()) return Wrapped(scanned.error(), "forest residual scan");
  profile::Report residual = std::move(scanned).value();
  // The scan was told to skip these trees, so their records are added by hand, and before
  // ResidualMap reads the report.
  for (const scanner::EnvTreeSummary& t : found_roots.EnvTrees) residual.summarized_trees.push_back(TreeRecord(t));
  ForestTotals totals;
  if (const auto* disc = profile::SectionAs<discovery::Report>(residual.discovery)) {
    totals = ForestTotals{disc->inventory.files, disc->inventory.bytes};
  } else {
    // Without a discovery section the totals are summed over the languages: 3 files of 100 bytes
    // in one and 2 files of 50 bytes in another give 5 files and 150 bytes.
    for (const profile::Language& l : residual.languages) {
      totals.files += l.file_count;
      totals.bytes += l.bytes;
    }
  }
  doc.residualTotals = totals;
  auto residual_map = ResidualMap(ctx, residual);
  if (ctx.Done()) return ctx.Err();
  if (!residual_map.ok()) return Wrapped(residual_map.error(), "forest residual map");
  doc.residual = std::move(residual_map).value();

  mapdoc::Coverage env_q = Complete();
  bool lower_bound = false;
  for (const scanner::EnvTreeSummary& t : found_roots.EnvTrees) {
    doc.environmentTrees.push_back(TreeRecord(t));
    if (!t.LowerBound) continue;
    lower_bound = true;
    // Set directly, because a lower-bound tree may carry no reason and then AddReason is not
    // called for it.
    env_q.status = mapdoc::CoverageStatus::kPartial;
    if (!t.Reason.empty()) AddReason(env_q, t.Reason);
  }
  // The stand-by reason is used only when no lower-bound tree named one, so a partial answer here
  // does not go without a reason.
  if (lower_bound && env_q.reasons.empty()) AddReason(env_q, "entry_cap_reached");

  DigestOutcome digest = DirectorySourceDigest(ctx, abs, request.settings);
  if (digest.err) return digest.err;
  doc.digest = std::move(digest.digest);
  mapdoc::Coverage binding =
      digest.binding.value_or(mapdoc::Coverage{mapdoc::CoverageStatus::kUnknown, {"source_digest_disabled"}});

  // The residual map's own status is taken over, and the reason only points the reader to the
  // coverage inside that map.
  mapdoc::Coverage residual_q{doc.residual->status, {}};
  if (residual_q.status != mapdoc::CoverageStatus::kComplete) residual_q.reasons.emplace_back(kResidualNotComplete);

  doc.coverage = {Question(kQuestionSourceBinding, std::move(binding)), Question(kQuestionRoots, std::move(roots_q)),
                  Question(kQuestionResidual, std::move(residual_q)), Question(kQuestionEnvTrees, std::move(env_q))};
  // Starts complete, and one question with any other status makes it partial. An unknown question
  // counts as partial too, so a returned document is never left at the default unknown.
  doc.status = mapdoc::CoverageStatus::kComplete;
  for (const mapdoc::QuestionCoverage& q : doc.coverage) {
    if (q.coverage.status != mapdoc::CoverageStatus::kComplete) doc.status = mapdoc::CoverageStatus::kPartial;
  }
  return doc;
}

}  // namespace tovrik::maprun
