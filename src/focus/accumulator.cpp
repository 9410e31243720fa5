/*
 * Turns a scan's merged results into a focus plan and, when metrics are on, into one metrics
 * report per project. Add sorts incoming results into a job map, an inventory list and a barrier
 * list. Finish passes the two lists to the planner with the declarations report, then uses the job
 * map to analyse the planned files again. Because Finish moves the lists out, it must run once,
 * after the last Add and after the declarations collector has its report.
 */
#include "focus/accumulator.h"

#include <algorithm>
#include <unordered_map>

#include "base/context.h"
#include "base/quote.h"
#include "declarations/collector.h"
#include "focus/focus.h"
#include "json/writer.h"
#include "profile/section.h"
#include "scanner/analyze.h"
#include "scanner/bounded_read.h"

namespace tovrik::focus {

void FocusedMetrics::WriteJson(json::Writer& w) const {
  json::ObjectWriter o(w);
  o.Field("scope_id", ScopeID);
  o.FieldOmitEmpty("primary", Primary);
  // The array is written even when it has no elements, so "related" is present in the output while
  // "primary" may be missing.
  json::Writer& rw = o.Key("related");
  rw.BeginArray();
  for (const FocusedProjectMetrics& rel : Related) {
    json::ObjectWriter ro(rw);
    ro.Field("project", rel.Project);
    ro.Field("metrics", rel.Metrics);
  }
  rw.EndArray();
}

void qualifyIncompleteFocusMetrics(codemetrics::MetricsReport* report) {
  if (report == nullptr || profile::Is(report->status, profile::Status::kSkipped)) return;
  report->status = profile::Spell(profile::Status::kPartial);
  // The search makes repeated calls harmless: a report that already carries the reason keeps its
  // single row and still ends up "partial".
  for (const codemetrics::MetricSkip& s : report->skipped) {
    if (s.reason == codemetrics::kReasonFocusScopePartial) return;
  }
  report->skipped.push_back({std::string(codemetrics::kReasonFocusScopePartial), std::nullopt});
  // Appending breaks the order by reason, so the list is sorted again; with rows "binary" and
  // "unsupported_language" the new one lands between them.
  std::sort(report->skipped.begin(), report->skipped.end(),
            [](const codemetrics::MetricSkip& a, const codemetrics::MetricSkip& b) { return a.reason < b.reason; });
}

namespace {

constexpr std::string_view kTreeSizeLimit = "tree_size_limit";
constexpr std::string_view kFileReadError = "file_read_error";
// Compared with the map size before insertion, so the 200,000th file is still taken and the next
// one is an error.
constexpr size_t kMaxInventoryJobs = 200000;

// One instance serves one scan. The lists feed the planner, while jobs_ stays behind because
// measuring needs each file's original job.
class focusAccumulator : public scanner::Accumulator {
 public:
  // Dereferences options and Focus without a check; NewAccumulator returns early when there is no
  // focus request, so both exist here.
  explicit focusAccumulator(const scanner::CollectorSetup& setup) : request_(*setup.options->Focus) {
    const scanner::Options& o = *setup.options;
    // What measuring needs of the run: its file limit, its metrics options and its error policy.
    measureOptions_.MaxFileBytes = o.MaxFileBytes;
    measureOptions_.Metrics = o.Metrics;
    measureOptions_.ErrorPolicy = o.ErrorPolicy;
    // Without a snapshot tree_ stays empty, and the metrics reports are then created without a
    // tree.
    if (setup.snapshot != nullptr) tree_ = setup.source.tree;
  }

  base::Error Add(scanner::result& r) override {
    for (const profile::Warning& w : r.warnings) {
      if (w.code != kTreeSizeLimit) continue;
      inventoryComplete_ = false;
      treeLimit_ = true;
    }
    if (r.selectedJob && !r.selectedJob->path.empty() && r.selectedJob->size >= 0) {
      const scanner::job& j = *r.selectedJob;
      // The map would silently ignore a second entry while the inventory list would grow, so a
      // repeated path is refused before either is touched.
      if (jobs_.count(j.path) != 0) {
        return base::NewError("focus inventory contains duplicate path " + base::Quote(j.path));
      }
      if (jobs_.size() >= kMaxInventoryJobs) {
        inventoryComplete_ = false;
        return base::NewError("focus inventory path limit reached");
      }
      jobs_.emplace(j.path, j);
      inventory_.push_back(File{j.path, j.size});
      return base::Error();
    }
    // A path that did become a job is already in the inventory; one that is merely named like a
    // manifest, such as a link, is kept as a barrier to ownership.
    if (!r.selectedJob && IsProjectManifestCandidate(r.path)) barriers_.push_back(r.path);
    return base::Error();
  }

  base::Error Finish(const scanner::FinishContext& fc) override {
    // A cut-off tree gives no plan at all, not a partial one, so this comes before any other work.
    if (treeLimit_) return base::NewError("focus inventory omitted: tree size limit reached");
    const declarations::Collector* collector = declarations::Collector::FromScan(fc.declarations);
    if (collector == nullptr || collector->report() == nullptr) {
      return base::NewError("focus requires a finished declaration prepass");
    }
    const declarations::Report& decl = *collector->report();
    Input in;
    in.Source = decl.Source;
    in.Tree = decl.Tree;
    in.Inventory = std::move(inventory_);
    in.InventoryComplete = inventoryComplete_;
    in.OwnershipBarriers = std::move(barriers_);
    // The status alone is not enough: one omitted file or one omitted diagnostic also makes the
    // declarations incomplete for the planner.
    in.DeclarationsComplete = profile::Is(decl.Status, profile::Status::kComplete) && decl.Coverage.OmittedFiles == 0 &&
                              decl.Coverage.OmittedDiagnostics == 0;
    in.OmittedProjects = decl.Coverage.OmittedFiles;
    for (declarations::ProjectRecord& rec : collector->ProjectRecords()) {
      in.Records.push_back(ProjectRecord{std::move(rec.Project), rec.Parsed && rec.Complete});
    }
    auto built = Build(fc.Ctx(), request_, in);
    if (!built.ok()) return base::WrapWithText(built.error(), "plan focus: " + built.error().message());
    const Result& plan = *built;
    // Stored before the metrics check, so a run without metrics still reports its plan and ends on
    // the next line.
    fc.report->focus = plan.Report;
    if (!measureOptions_.Metrics) return base::Error();

    auto section = std::make_shared<FocusedMetrics>();
    section->ScopeID = plan.Report->Scope.ID;
    auto primary = measure(fc, plan.PrimaryPathList());
    if (!primary.ok()) {
      return base::WrapWithText(primary.error(), "measure primary project " + base::Quote(request_.Project) + ": " +
                                                     primary.error().message());
    }
    section->Primary = std::move(primary).value();
    // Sorting must come before unique, which only drops neighbouring repeats: a request for b, a,
    // b is measured as a, then b.
    std::vector<std::string> related = request_.Related;
    std::sort(related.begin(), related.end());
    related.erase(std::unique(related.begin(), related.end()), related.end());
    for (const std::string& name : related) {
      std::vector<std::string> paths;
      // A requested project without planned paths is measured over an empty list and still gets
      // its own entry.
      auto set = plan.RelatedPaths.find(name);
      if (set != plan.RelatedPaths.end()) paths.assign(set->second.begin(), set->second.end());
      auto measured = measure(fc, paths);
      if (!measured.ok()) {
        return base::WrapWithText(measured.error(),
                                  "measure related project " + base::Quote(name) + ": " + measured.error().message());
      }
      section->Related.push_back({name, std::move(measured).value()});
    }
    // An incomplete selection touches the whole section, so the primary and each related report
    // are marked, however well their own files were read.
    if (!plan.SelectionComplete) {
      qualifyIncompleteFocusMetrics(section->Primary ? &*section->Primary : nullptr);
      for (FocusedProjectMetrics& rel : section->Related) qualifyIncompleteFocusMetrics(&rel.Metrics);
    }
    // Assigned last, so a failed measurement leaves no half-filled section in the report.
    fc.report->focused_metrics = std::move(section);
    return base::Error();
  }

 private:
  // Counts the given paths with the scan's own per-file analysis, under the run's error policy: a recoverable
  // file problem under "continue" becomes a "file_read_error" omission and a warning, as in the walk.
  base::Result<codemetrics::MetricsReport> measure(const scanner::FinishContext& fc,
                                                   const std::vector<std::string>& paths) {
    std::optional<std::string_view> tree;
    if (tree_) tree = *tree_;
    codemetrics::MetricsReport report = codemetrics::newMetricsReport(*measureOptions_.Metrics, tree);
    // The accumulator works on report through this pointer, so finish() has to come before the
    // return.
    codemetrics::metricsAccumulator acc(&report);
    // The root stays owned by the scan; this handle only lends it to the analysis.
    std::shared_ptr<platform::FileSystem> root(std::shared_ptr<platform::FileSystem>(), fc.root);
    // The handle has no owner behind it: it does not delete the file system and must not be used
    // after this call.
    scanner::AnalysisEnv env{root, &measureOptions_, &scanner::DefaultSectionReaders()};
    const bool keepGoing = measureOptions_.ErrorPolicy == scanner::kPolicyContinue;
    for (const std::string& path : paths) {
      // Checked before each file, so a cancelled run stops between two files.
      if (fc.Ctx().Done()) return fc.Ctx().Err();
      auto held = jobs_.find(path);
      // The planner should return only paths it was given; one without a job cannot be opened and
      // ends the measurement.
      if (held == jobs_.end()) {
        return base::NewError("selected path " + base::Quote(path) + " is unavailable from the source session");
      }
      scanner::Analysis a = scanner::analyzeFile(fc.Ctx(), env, held->second);
      if (a.err) {
        // Cancellation is tested again even under "continue"; otherwise a read broken off by it
        // could be recorded as an unreadable file.
        if (!keepGoing || fc.Ctx().Done() || !scanner::isRecoverableFileError(a.err)) return a.err;
        a.res.path = path;
        a.res.skipped = true;
        a.res.omission = std::string(kFileReadError);
        a.res.warnings.push_back({path, std::string(kFileReadError), a.err.message()});
      }
      // These are views into the warning strings, so acc.add must run before the loop below moves
      // the warnings into the scan report.
      std::vector<std::string_view> codes;
      codes.reserve(a.res.warnings.size());
      for (const profile::Warning& w : a.res.warnings) codes.push_back(w.code);
      codemetrics::MetricsResult mr;
      mr.path = a.res.path;
      mr.warning_codes = codes;
      mr.row = a.res.metrics ? &*a.res.metrics : nullptr;
      mr.omission = a.res.omission;
      acc.add(mr);
      for (profile::Warning& w : a.res.warnings) fc.report->warnings.push_back(std::move(w));
    }
    acc.finish();
    return report;
  }

  Request request_;
  scanner::Options measureOptions_;
  std::optional<std::string> tree_;
  std::unordered_map<std::string, scanner::job> jobs_;
  std::vector<File> inventory_;
  std::vector<std::string> barriers_;
  bool inventoryComplete_ = true;
  bool treeLimit_ = false;
};

}  // namespace

base::Result<std::unique_ptr<scanner::Accumulator>> NewAccumulator(const scanner::CollectorSetup& setup) {
  const scanner::Options& o = *setup.options;
  if (!o.Focus) return std::unique_ptr<scanner::Accumulator>();
  // Zero stands for the default limit, which then has to pass the same maximum as an explicit
  // value.
  const int64_t treeSize = o.MaxTreeSize == 0 ? scanner::kDefaultMaxTreeSize : o.MaxTreeSize;
  if (treeSize > kMaxFocusTreeSize) {
    return base::NewError("focus tree size limit must not exceed " + std::to_string(kMaxFocusTreeSize));
  }
  if (!o.Focus->AffectedBy.empty() && o.Metrics) return base::NewError("affected-by focus does not support metrics");
  return std::unique_ptr<scanner::Accumulator>(std::make_unique<focusAccumulator>(setup));
}

}  // namespace tovrik::focus
