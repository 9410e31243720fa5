// Report assembly: the merging task's state for one run. Results are merged in arrival order; `finish` then
// completes every section in a fixed order and sorts every list, so that the report does not depend on worker
// count or timing.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/error.h"
#include "codemetrics/metrics.h"
#include "profile/report.h"
#include "profile/sections.h"
#include "scanner/collectors.h"
#include "scanner/job.h"
#include "scanner/options.h"

namespace tovrik::scanner {

// What the scan does with one accumulated section at each step: its registry row (profile/sections.h) gives
// its phase, its make, merge and finish positions, its tree-limit form, its read-error warning and the prefix of
// its per-result errors; its collector comes from the readers by its id.
struct AccumulatorRow {
  using Phase = profile::ScanPhase;
  using TreeLimit = profile::TreeLimit;
  profile::SectionId id;  // a scan makes it when its options select the section
  TreeLimit treeLimit;
  std::string_view readError;   // the warning of a selected file it could not read; empty: it reports none
  std::string_view addContext;  // the prefix of an error of its per-result step; empty: the error as it is

  const profile::SectionRow& section() const { return profile::Row(id); }
  std::string_view name() const { return section().key; }
  Phase phase() const { return section().phase; }
};

// Every accumulated section, in finish order.
std::span<const AccumulatorRow* const> AccumulatorRows();

// One made accumulator and its row.
struct HeldAccumulator {
  const AccumulatorRow* row = nullptr;
  std::unique_ptr<Accumulator> accumulator;
};

// The accumulators `Scan` makes before the walk, in finish order (absent ones left out).
using Accumulators = std::vector<HeldAccumulator>;

// The made accumulators in the order the merge feeds them (a tree-limit report writes its first forms in it too).
std::vector<HeldAccumulator*> MergeOrder(Accumulators& made);
// The declarations collector among them, or nullptr.
const Accumulator* DeclarationsOf(const Accumulators& made);

// The accumulators of the selected sections, made in a fixed order (the first constructor error refuses the run).
base::Result<Accumulators> MakeAccumulators(const SectionReaders& readers, const CollectorSetup& setup);

// Checks one finding; the error names the first broken rule.
base::Error validateFinding(const profile::Finding& f);
// A valid relative path of a finding: valid UTF-8, not empty, no leading or trailing "/", no empty, "." or ".."
// element ("." alone is the root).
bool validRelativePath(std::string_view p);

class reportBuilder {
 public:
  // Makes the report (with the fallback warning first, when there is one) and the section collectors.
  reportBuilder(std::string root, const Options& options, const SectionReaders& readers, CollectorSetup setup,
                Accumulators accumulators, std::optional<profile::Warning> fallback);
  reportBuilder(const reportBuilder&) = delete;
  reportBuilder& operator=(const reportBuilder&) = delete;

  // Merges one result, taking what the report keeps of it (the rest is left to the caller to free); an error ends
  // the run (the caller keeps draining).
  base::Error merge(result& r);

  // The merge on several lanes at once: every lane takes every result in arrival order, and each collector is fed
  // on one lane only, so that it sees what `merge` would show it. Lane 0 keeps the collectors that do not merge
  // apart (ParallelTraits::mergesApart) and the builder's own part (its counts, warnings, metrics); the others share
  // the collectors that do. Plans at most `most` lanes (at least one) and returns their count; with one lane the
  // caller uses `merge`.
  size_t planLanes(size_t most);
  // One lane's part of merging `r`. Every lane reads `r` while the others do, so lane 0 copies what `merge` takes.
  // On an error, `position` is the place of the step that failed in the one-lane merge (a collector's merge
  // index; the builder's own part comes after them): of a result's errors, `merge` would have reported the one
  // at the lowest place.
  base::Error mergeLane(size_t lane, result& r, size_t& position);
  // Finishes every section and sorts; the report or the first finishing error.
  base::Result<profile::Report> finish(const base::Context& ctx, platform::FileSystem* root);

 private:
  using FindingKey = std::tuple<std::string, std::string, std::string, std::string>;

  // The builder's own part of merging `r`, after its collectors. It moves the warnings out of `take` (r's own) when
  // given, else copies them.
  void mergeOwn(const result& r, std::vector<profile::Warning>* take);
  // One collector's Add of `r`, its error wrapped in the collector's merge context.
  static base::Error addTo(const HeldAccumulator& held, result& r);
  void count(const result& r);
  class AsideFinishes;
  // Finishes the accumulators of one phase in table order, with their read-error warnings.
  base::Error finishAccumulators(const FinishContext& fc, AccumulatorRow::Phase phase, AsideFinishes& aside);
  void warnOnce(const std::string& path, const std::string& message);
  size_t treeSizeWarnings() const;

  const Options& options_;
  const SectionReaders& readers_;
  CollectorSetup setup_;
  Accumulators acc_;
  std::vector<HeldAccumulator*> merge_;
  std::vector<std::vector<size_t>> lanes_;  // each lane's collectors, by merge index (see planLanes)
  profile::Report report_;

  std::unique_ptr<codemetrics::metricsAccumulator> metrics_;

  std::map<std::string, profile::Language, std::less<>> languages_;
  std::map<FindingKey, profile::Finding> findings_;
  std::shared_ptr<LanguageTrace> explained_;
  bool explainedUnmatched_ = false;
  std::map<std::string, bool, std::less<>> warned_;
};

}  // namespace tovrik::scanner
