/*
 * Turns the per-file results of a scan into one profile report. MakeAccumulators creates a
 * collector per selected section, and reportBuilder feeds the results to them, either one at a
 * time through merge or split over lanes through planLanes and mergeLane. The builder itself keeps
 * languages, findings, warnings and counts in maps and in the report under construction. Once
 * merging is over, finish completes the collectors phase by phase, with some of that work running
 * ahead on tasks, then flattens the maps into sorted lists. It moves the report out, so it is the
 * last call on a builder.
 */
#include "scanner/report_builder.h"

#include <algorithm>
#include <memory>

#include "base/context.h"
#include "base/path.h"
#include "base/quote.h"
#include "base/task_group.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "scanner/explanation.h"
#include "scanner/source.h"

namespace tovrik::scanner {
namespace {

// Serves two ways: warnOnce writes this code, and finish looks for it to learn which paths already
// carry such a warning.
constexpr std::string_view kFileReadError = "file_read_error";

using Phase = AccumulatorRow::Phase;
using S = profile::SectionId;

// Every section the registry gives a scan phase, in document order.
const std::vector<AccumulatorRow>& CollectedRows() {
  // Built once and never changed afterwards, because RowsBy and the held accumulators keep
  // pointers to its elements.
  static const std::vector<AccumulatorRow> rows = [] {
    std::vector<AccumulatorRow> out;
    for (const profile::SectionRow& row : profile::SectionRows()) {
      if (row.phase == Phase::kNone) continue;
      out.push_back({row.id, row.tree_limit, row.read_error, row.add_context});
    }
    return out;
  }();
  return rows;
}

// The rows ordered by one of the registry's positions.
std::vector<const AccumulatorRow*> RowsBy(int profile::SectionRow::*position) {
  std::vector<const AccumulatorRow*> rows;
  for (const AccumulatorRow& row : CollectedRows()) rows.push_back(&row);
  std::sort(rows.begin(), rows.end(), [position](const AccumulatorRow* a, const AccumulatorRow* b) {
    return a->section().*position < b->section().*position;
  });
  return rows;
}

const std::vector<const AccumulatorRow*>& FinishOrder() {
  static const std::vector<const AccumulatorRow*> rows = RowsBy(&profile::SectionRow::finish);
  return rows;
}

int FinishPosition(const AccumulatorRow* row) { return row->section().finish; }

}  // namespace

// The span views a function-level static, so it stays valid after the call.
std::span<const AccumulatorRow* const> AccumulatorRows() { return FinishOrder(); }

// Constructs in make order but returns in finish order, as the two registry positions are
// independent. For example, sections with make positions 1 and 2 and finish positions 9 and 4 are
// constructed in that order and returned swapped. On an error the collectors made so far are
// destroyed with the local vector.
base::Result<Accumulators> MakeAccumulators(const SectionReaders& readers, const CollectorSetup& setup) {
  static const std::vector<const AccumulatorRow*> order = RowsBy(&profile::SectionRow::make);
  Accumulators made;
  for (const AccumulatorRow* row : order) {
    if (!setup.options->Sections.Has(row->id)) continue;
    auto acc = readers.NewCollector(row->id, setup);
    if (!acc.ok()) return acc.error();
    // A reader may answer without an error and without a collector; that section is left out, so
    // later code can use the held pointer unchecked.
    if (*acc) made.push_back(HeldAccumulator{row, std::move(acc).value()});
  }
  std::sort(made.begin(), made.end(), [](const HeldAccumulator& a, const HeldAccumulator& b) {
    return FinishPosition(a.row) < FinishPosition(b.row);
  });
  return made;
}

// The result points into `made`, so that vector must not grow, shrink or be reordered while the
// merge order is in use.
std::vector<HeldAccumulator*> MergeOrder(Accumulators& made) {
  std::vector<HeldAccumulator*> order;
  order.reserve(made.size());
  for (HeldAccumulator& held : made) order.push_back(&held);
  std::sort(order.begin(), order.end(), [](const HeldAccumulator* a, const HeldAccumulator* b) {
    return a->row->section().merge < b->row->section().merge;
  });
  return order;
}

const Accumulator* DeclarationsOf(const Accumulators& made) {
  for (const HeldAccumulator& held : made) {
    if (held.row->id == S::kDeclarations) return held.accumulator.get();
  }
  return nullptr;
}

bool validRelativePath(std::string_view p) {
  static constexpr base::path::RelativeRule kFindingPath{.root = true, .utf8 = true, .backslash = true};
  return base::path::IsRootRelative(p, kFindingPath);
}

// Rules are checked from kind to evidence, and the first one broken decides the message. An empty
// root is refused here, which is why count replaces it with "." beforehand.
base::Error validateFinding(const profile::Finding& f) {
  if (f.kind != profile::kKindEcosystem && f.kind != profile::kKindFramework && f.kind != profile::kKindLayout) {
    return base::NewError("unsupported finding kind " + base::Quote(f.kind));
  }
  // Trimming first means that a name or detector made of white space alone counts as empty.
  if (base::unicode::TrimSpace(f.name).empty() || base::unicode::TrimSpace(f.detector).empty()) {
    return base::NewError("finding name and detector must not be empty");
  }
  if (!validRelativePath(f.root)) return base::NewError("finding root must be a normalized relative path");
  if (f.evidence.empty()) return base::NewError("finding must contain file evidence");
  for (const std::string& e : f.evidence) {
    // The path check accepts "." because it is a valid root, but evidence has to name a file, so
    // it is excluded separately.
    if (e == "." || !validRelativePath(e)) {
      return base::NewError("finding evidence must contain normalized relative file paths");
    }
  }
  return base::Error();
}

reportBuilder::reportBuilder(std::string root, const Options& options, const SectionReaders& readers,
                             CollectorSetup setup, Accumulators accumulators, std::optional<profile::Warning> fallback)
    : options_(options),
      readers_(readers),
      setup_(std::move(setup)),
      acc_(std::move(accumulators)),
      report_(profile::newReport(std::move(root))) {
  if (fallback) report_.warnings.push_back(std::move(*fallback));
  // Taken from acc_ after the move into the member, because merge_ points at its elements. From
  // here on acc_ must keep its size and order.
  merge_ = MergeOrder(acc_);
  const Options& o = options_;
  if (o.Metrics && !o.Focus) {
    std::optional<std::string_view> tree;
    // The tree stays unset for other source modes, so the metrics report can tell "no tree" from a
    // tree value.
    if (setup_.source.mode == kSourceGit) tree = setup_.source.tree;
    report_.metrics = codemetrics::newMetricsReport(*o.Metrics, tree);
    // The accumulator gets the address of the metrics inside report_, so report_ has to stay in
    // place until metrics_ has finished.
    metrics_ = std::make_unique<codemetrics::metricsAccumulator>(&*report_.metrics);
  }
}

base::Error reportBuilder::addTo(const HeldAccumulator& held, result& r) {
  base::Error err = held.accumulator->Add(r);
  if (!err || held.row->addContext.empty()) return err;
  return base::WrapWithText(err, std::string(held.row->addContext) + err.message());
}

base::Error reportBuilder::merge(result& r) {
  // A result with envTree stands for a summarized tree, not a file: it skips the Add step, the
  // counts and the warnings. The collectors see its path before the tree is moved into the report.
  if (r.envTree) {
    for (HeldAccumulator* held : merge_) held->accumulator->AddSummarizedTree(r.envTree->path);
    report_.summarized_trees.push_back(std::move(*r.envTree));
    return base::Error();
  }
  if (!options_.ExplainPath.empty() && !r.path.empty() && r.path == options_.ExplainPath) {
    explained_ = r.languageTrace;
    // A null explained_ alone is ambiguous. This flag separates a file that was merged without a
    // trace from one whose result never came.
    explainedUnmatched_ = r.languageTrace == nullptr;
  }
  for (HeldAccumulator* held : merge_) {
    if (base::Error err = addTo(*held, r)) return err;
  }
  // Comes after the collectors because it empties r.warnings, which they may still want to read.
  mergeOwn(r, &r.warnings);
  return base::Error();
}

// Spreads the collectors that merge apart over the extra lanes in turn. With five collectors, of
// which 1, 3 and 4 merge apart, and most = 3, there are min(2, 3) = 2 extra lanes: lane 0 gets 0
// and 2, lane 1 gets 1 and 4, lane 2 gets 3. Indexes stay ascending within a lane, which keeps the
// merge order there. A `most` of 0 is treated as 1.
size_t reportBuilder::planLanes(size_t most) {
  lanes_.assign(1, {});
  std::vector<size_t> apart;
  for (size_t i = 0; i < merge_.size(); ++i)
    (merge_[i]->accumulator->traits().mergesApart ? apart : lanes_[0]).push_back(i);
  const size_t extra = std::min(most > 0 ? most - 1 : 0, apart.size());
  if (extra == 0) {
    // Lane 0 holds just the collectors that do not merge apart at this point, so it is refilled
    // with all of them in merge order.
    lanes_[0].clear();
    for (size_t i = 0; i < merge_.size(); ++i) lanes_[0].push_back(i);
    return 1;
  }
  lanes_.resize(1 + extra);
  for (size_t k = 0; k < apart.size(); ++k) lanes_[1 + k % extra].push_back(apart[k]);
  return lanes_.size();
}

base::Error reportBuilder::mergeLane(size_t lane, result& r, size_t& position) {
  const std::vector<size_t>& mine = lanes_[lane];
  base::Error err;
  if (r.envTree) {
    for (const size_t i : mine) {
      // Set before the step runs, so that it already names the right place when the step fails.
      // With five collectors, a failure of collector 3 reports 3 and one in the builder's own part
      // reports 5, so the caller can pick the lower.
      position = i;
      err = base::CatchAll([&] {
        merge_[i]->accumulator->AddSummarizedTree(r.envTree->path);
        return base::Error();
      });
      if (err) return err;
    }
    // report_, explained_ and the other builder state are written by lane 0 alone, which is what
    // lets the lanes run together without a lock here.
    if (lane != 0) return base::Error();
    position = merge_.size();
    return base::CatchAll([&] {
      // A copy, unlike in merge, since other lanes may still be reading the path of this tree.
      report_.summarized_trees.push_back(*r.envTree);
      return base::Error();
    });
  }
  if (lane == 0 && !options_.ExplainPath.empty() && !r.path.empty() && r.path == options_.ExplainPath) {
    explained_ = r.languageTrace;
    explainedUnmatched_ = r.languageTrace == nullptr;
  }
  for (const size_t i : mine) {
    position = i;
    const HeldAccumulator* held = merge_[i];
    err = base::CatchAll([&] { return addTo(*held, r); });
    if (err) return err;
  }
  if (lane != 0) return base::Error();
  position = merge_.size();
  return base::CatchAll([&] {
    mergeOwn(r, nullptr);
    return base::Error();
  });
}

void reportBuilder::mergeOwn(const result& r, std::vector<profile::Warning>* take) {
  // Has to precede the move of the warnings below: `codes` holds views into their strings, and
  // `take` is the same vector as r.warnings when it is given.
  if (metrics_) {
    std::vector<std::string_view> codes;
    codes.reserve(r.warnings.size());
    for (const profile::Warning& w : r.warnings) codes.push_back(w.code);
    codemetrics::MetricsResult mr;
    mr.path = r.path;
    mr.warning_codes = codes;
    mr.row = r.metrics ? &*r.metrics : nullptr;
    mr.omission = r.omission;
    metrics_->add(mr);
  }
  if (options_.IncludeStrategies && !r.strategy.empty() && !r.path.empty()) report_.strategies[r.path] = r.strategy;
  if (take != nullptr) {
    for (profile::Warning& w : *take) report_.warnings.push_back(std::move(w));
    take->clear();
  } else {
    report_.warnings.insert(report_.warnings.end(), r.warnings.begin(), r.warnings.end());
  }
  count(r);
}

// A result without a path is not a file and counts nowhere. A skipped file counts as scanned and
// skipped, and adds neither language bytes nor findings; others count as scanned and analyzed.
void reportBuilder::count(const result& r) {
  if (r.path.empty()) return;
  ++report_.summary.scanned_files;
  if (r.skipped) {
    ++report_.summary.skipped_files;
    return;
  }
  ++report_.summary.analyzed_files;
  if (!r.language.empty()) {
    auto it = languages_.find(r.language);
    if (it == languages_.end()) {
      profile::Language row;
      row.name = r.language;
      it = languages_.emplace(r.language, std::move(row)).first;
    }
    profile::Language& row = it->second;
    // Keeps the smallest path in string order, not the first to arrive, so that arrival order does
    // not show: "b.c" followed by "a.c" leaves "a.c".
    if (row.first_file.empty() || r.path < row.first_file) row.first_file = r.path;
    row.bytes += r.size;
    ++row.file_count;
    if (options_.IncludeFiles) row.files.push_back(r.path);
    report_.summary.language_bytes += r.size;
  }
  for (const profile::Finding& found : r.findings) {
    profile::Finding f = found;
    if (f.root.empty()) f.root = ".";
    base::Error err = validateFinding(f);
    if (err) {
      // A bad finding costs a warning on its file and is dropped; the file's other findings are
      // still taken and the run goes on.
      report_.warnings.push_back({r.path, "invalid_finding", f.detector + ": " + err.message()});
      continue;
    }
    FindingKey key{f.kind, f.name, f.root, f.detector};
    auto it = findings_.find(key);
    if (it == findings_.end()) {
      findings_.emplace(std::move(key), std::move(f));
    } else {
      auto& ev = it->second.evidence;
      // The same finding from several files becomes one entry with their evidence joined.
      // Duplicates are left in until finish sorts and removes them.
      ev.insert(ev.end(), f.evidence.begin(), f.evidence.end());
    }
  }
}

// The first message for a path wins. As collectors finish in a fixed order, the same one wins in
// each run.
void reportBuilder::warnOnce(const std::string& path, const std::string& message) {
  if (warned_.count(path) != 0) return;
  warned_.emplace(path, true);
  report_.warnings.push_back({path, std::string(kFileReadError), message});
}

size_t reportBuilder::treeSizeWarnings() const {
  size_t n = 0;
  for (const profile::Warning& w : report_.warnings) n += w.code == kTreeSizeLimit ? 1 : 0;
  return n;
}

// The finishing work that collectors do aside (Accumulator::FinishAside), each on a task of the run's group started
// when finishing starts, and waited for at the collector's turn, so that the sections finish in their order and the
// report is the same as when each did all of it at its turn. The tasks run and read on at most `workers` threads
// together (FinishReaders), and only on places of the group that are spare: a collector past them does all of its
// finish at its turn. Leaving cancels what still runs and waits for it.
class reportBuilder::AsideFinishes {
 public:
  AsideFinishes(const base::Context& ctx, platform::FileSystem* root, Accumulators& acc, int workers)
      : ctx_(base::Context::WithCancel(ctx)), readers_(static_cast<size_t>(std::max(workers, 0))) {
    // With one worker the run keeps to one task.
    if (workers <= 1) return;
    // Every task holds its place before the first starts, so that none is left without one by another that
    // started first and took what was free.
    std::vector<Accumulator*> placed;
    for (HeldAccumulator& held : acc) {
      Accumulator* a = held.accumulator.get();
      // Takes a place from the shared reader limit for the task itself, so a running task counts
      // against the same `workers` that its reads do.
      if (a->traits().finishesAside && readers_.Take(1) == 1) placed.push_back(a);
    }
    base::TaskGroup& group = base::TaskGroup::Current();
    for (Accumulator* a : placed) {
      base::Task task = group.Beside([a, root, ctx = ctx_, readers = &readers_] {
        // The collector may use the shared readers only while its aside work runs; they are
        // withdrawn before the task gives its own place back.
        a->ShareFinishReaders(readers);
        base::Error err = base::CatchAll([&] { return a->FinishAside(ctx, root); });
        a->ShareFinishReaders(nullptr);
        readers->Give(1);
        return err;
      });
      // A task that cannot start leaves the work to the collector's own turn.
      if (!task.joinable()) {
        readers_.Give(1);
        continue;
      }
      tasks_.push_back(Aside{a, std::move(task)});
    }
  }
  AsideFinishes(const AsideFinishes&) = delete;
  AsideFinishes& operator=(const AsideFinishes&) = delete;
  ~AsideFinishes() {
    // Cancelling comes first so that the joins below are short when finish leaves early on an
    // error. The joins must happen before readers_ goes away, because the tasks hold a pointer to
    // it.
    ctx_.Cancel();
    tasks_.clear();  // each joins as it goes
  }

  // Waits for the work `a` does aside, if any: its error.
  base::Error Wait(const Accumulator* a) {
    // A collector without a task is not found and yields no error, so callers need not know which
    // ones work aside.
    for (Aside& t : tasks_) {
      if (t.by == a) return t.task.join();
    }
    return base::Error();
  }

 private:
  struct Aside {
    Accumulator* by = nullptr;
    base::Task task;
  };
  base::Context ctx_;
  FinishReaders readers_;
  std::vector<Aside> tasks_;
};

base::Error reportBuilder::finishAccumulators(const FinishContext& fc, Phase phase, AsideFinishes& aside) {
  for (HeldAccumulator& held : acc_) {
    const AccumulatorRow& row = *held.row;
    if (row.phase() != phase) continue;
    // Finish must not start while the collector's own task is still working on it. An error from
    // the task ends finishing before Finish is called.
    TOVRIK_RETURN_IF_ERROR(aside.Wait(held.accumulator.get()));
    TOVRIK_RETURN_IF_ERROR(held.accumulator->Finish(fc));
    if (row.readError.empty()) continue;
    for (const std::string& p : held.accumulator->ReadErrors()) warnOnce(p, std::string(row.readError));
  }
  return base::Error();
}

base::Result<profile::Report> reportBuilder::finish(const base::Context& ctx, platform::FileSystem* root) {
  // Paths already reported during the merge are marked first, so that finishing does not add a
  // second read warning for them.
  for (const profile::Warning& w : report_.warnings) {
    if (w.code == kFileReadError) warned_.emplace(w.path, true);
  }
  // The tree-size warnings are counted here, before finishing can add warnings to the report, so
  // the collectors all see the same number.
  FinishContext fc{&ctx, root, DeclarationsOf(acc_), &report_, treeSizeWarnings()};
  AsideFinishes aside(ctx, root, acc_, options_.Workers);

  TOVRIK_RETURN_IF_ERROR(finishAccumulators(fc, Phase::kFirst, aside));
  if (metrics_) metrics_->finish();
  TOVRIK_RETURN_IF_ERROR(finishAccumulators(fc, Phase::kMain, aside));
  // A targeted explanation runs with no accumulated section.
  if (!options_.ExplainPath.empty()) {
    TOVRIK_RETURN_IF_ERROR(
        finishLanguageExplanation(setup_.snapshot, report_, explained_.get(), explainedUnmatched_, options_, readers_));
  }
  TOVRIK_RETURN_IF_ERROR(finishAccumulators(fc, Phase::kLast, aside));

  const int64_t total = report_.summary.language_bytes;
  report_.languages.clear();
  report_.languages.reserve(languages_.size());
  for (auto& [name, row] : languages_) {
    // With 300 of 1200 bytes this gives 25.0. When the scanned files are all empty the total is 0
    // and the division is skipped.
    if (total > 0) row.percentage = static_cast<double>(row.bytes) * 100.0 / static_cast<double>(total);
    std::sort(row.files.begin(), row.files.end());
    report_.languages.push_back(std::move(row));
  }
  std::sort(report_.languages.begin(), report_.languages.end(), [](const auto& a, const auto& b) {
    // Largest language first; equal sizes fall back to the name, which is unique because it is the
    // map key.
    if (a.bytes != b.bytes) return a.bytes > b.bytes;
    return a.name < b.name;
  });
  for (auto& [key, f] : findings_) {
    std::sort(f.evidence.begin(), f.evidence.end());
    // std::unique drops only neighbours that are equal, so it relies on the sort just above.
    f.evidence.erase(std::unique(f.evidence.begin(), f.evidence.end()), f.evidence.end());
    if (f.kind == profile::kKindLayout) {
      report_.layouts.push_back(std::move(f));
    } else if (f.kind == profile::kKindEcosystem) {
      report_.ecosystems.push_back(std::move(f));
    } else {
      // validateFinding admits three kinds, so what remains here is a framework.
      report_.frameworks.push_back(std::move(f));
    }
  }
  auto by_root = [](const profile::Finding& a, const profile::Finding& b) {
    // Kind, root, name and detector form the map key, so two findings merged by count cannot tie
    // within one of these lists.
    return std::tie(a.root, a.name, a.detector) < std::tie(b.root, b.name, b.detector);
  };
  std::sort(report_.layouts.begin(), report_.layouts.end(), by_root);
  std::sort(report_.ecosystems.begin(), report_.ecosystems.end(), by_root);
  std::sort(report_.frameworks.begin(), report_.frameworks.end(), by_root);
  // Warnings were appended in the order results arrived, which can differ from run to run; sorting
  // on all three fields removes that.
  std::sort(report_.warnings.begin(), report_.warnings.end(), [](const auto& a, const auto& b) {
    return std::tie(a.path, a.code, a.message) < std::tie(b.path, b.code, b.message);
  });
  report_.schema_version = profile::SchemaVersionFor(report_);
  if (!options_.IncludeStrategies) report_.strategies.clear();
  // The explicit move is needed because report_ is a member and would otherwise be copied.
  return std::move(report_);
}

}  // namespace tovrik::scanner
