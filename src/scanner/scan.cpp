#include "scanner/scan.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

#include "base/context.h"
#include "base/path.h"
#include "base/queue.h"
#include "base/scope_exit.h"
#include "base/task_group.h"
#include "platform/fs.h"
#include "platform/system.h"
#include "scanner/analyze.h"
#include "scanner/bounded_read.h"
#include "scanner/directory_source.h"
#include "scanner/report_builder.h"
#include "scanner/source.h"
#include "scanner/tree_limit_report.h"
#include "scanner/tree_walk.h"

namespace tovrik::scanner {
namespace {

// Merged results on their way back to the worker that made them, which frees them: the merging task, which on a
// large tree is what the workers wait for, then does not (freeing a result took it a third as long as merging
// it), and what a worker allocated goes back to its own allocator cache, not through the shared lists that a
// task freeing everyone's results kept busy.
class SpentResults {
 public:
  void Put(std::vector<result> results) {
    std::lock_guard lock(mu_);
    batches_.push_back(std::move(results));
  }
  // Frees what has come back.
  void Free() {
    std::vector<std::vector<result>> taken;
    {
      std::lock_guard lock(mu_);
      if (batches_.empty()) return;
      taken.swap(batches_);
    }
  }

 private:
  std::mutex mu_;
  std::vector<std::vector<result>> batches_;
};

// Workers hand their results over in batches: one queue operation (and at most one wake-up of the merging task)
// serves several files.
constexpr size_t kResultBatch = 32;
struct ResultBatch {
  std::vector<result> results;
  SpentResults* home = nullptr;  // where the results go once merged; null: the merging task frees them
};
using ResultQueue = base::BoundedQueue<ResultBatch>;

base::Result<std::string> AbsoluteRoot(const std::string& root) {
  auto abs = platform::OSDirectories()->Absolute(root.empty() ? std::string_view(".") : std::string_view(root));
  if (!abs.ok()) return base::WrapWithText(abs.error(), "resolve scan root: " + abs.error().message());
  return base::path::Clean(*abs);
}

base::Error InspectRoot(const std::string& abs) {
  const platform::PathLookup found = platform::LookupPath(abs, true);
  if (found.err != 0) {
    const int err = found.err;
    const std::string text = "inspect scan root: stat " + abs + ": " + std::strerror(err);
    if (err == ENOENT) return base::WrapWithText(platform::ErrNotExist, text);
    if (err == EACCES || err == EPERM) return base::WrapWithText(platform::ErrPermission, text);
    return base::NewError(text);
  }
  if (!found.directory) return base::NewError("scan root must be a directory");
  return base::Error();
}

// The first fatal error of a run: kept once, and it cancels the run.
class ErrorSlot {
 public:
  explicit ErrorSlot(base::Context run) : run_(std::move(run)), slot_(1) {}
  void Report(base::Error err) {
    if (!err) return;
    (void)slot_.TryPush(std::move(err));
    run_.Cancel();
  }
  std::optional<base::Error> Take() { return slot_.TryPop(); }

 private:
  base::Context run_;
  base::BoundedQueue<base::Error> slot_;
};

// The failure of a file that ends the run: the one a single worker meets first, whatever the number of workers. One
// worker takes the files in the order the walk hands them out (job::order) and stops at the first that fails; so
// once a file fails, the walk stops handing out more, the files handed out before it are still analysed (one of
// them may fail too, and then comes first), and those after it are skipped. Neither the run nor the walk is
// cancelled for it, since the files handed out read their content under the walk's context: the job queue is
// closed, which ends the walk at its next hand-over, and the workers drain what it holds.
class FileFailures {
 public:
  explicit FileFailures(JobBatchQueue& jobs) : jobs_(jobs) {}
  void Report(uint64_t order, base::Error err) {
    std::lock_guard lock(mu_);
    if (first_ && first_order_ <= order) return;
    first_order_ = order;
    first_ = std::move(err);
    horizon_.store(order, std::memory_order_relaxed);
    jobs_.Close();
  }
  // Whether a file of this order comes after a failure: it is not analysed.
  bool Beyond(uint64_t order) const { return order > horizon_.load(std::memory_order_relaxed); }
  bool Failed() const { return horizon_.load(std::memory_order_relaxed) != kNone; }
  base::Error Take() {
    std::lock_guard lock(mu_);
    return first_;
  }

 private:
  static constexpr uint64_t kNone = std::numeric_limits<uint64_t>::max();
  JobBatchQueue& jobs_;
  std::atomic<uint64_t> horizon_{kNone};
  std::mutex mu_;
  uint64_t first_order_ = kNone;
  base::Error first_;
};

// The merge on several lanes (reportBuilder::planLanes): the merging task hands the batches it took at once to
// each other lane as one group, merges its own lane's part of them, and the lane that is done with a group last
// sends its results home. Each lane keeps the first error it meets; the run gets the one the merge on one lane
// would have met first (the earliest result, then the lowest merge place), once every lane has gone past that
// result.
// The groups a lane may hold besides the one it merges: a group holds up to a queue of batches, and none goes back
// to its worker before the slowest lane is done with it, so a lane further behind holds the merging task (and so
// the workers) back, as the one-lane merge does.
constexpr size_t kLaneGroups = 2;

class MergeLanes {
 public:
  MergeLanes(reportBuilder& builder, ErrorSlot& errors) : builder_(builder), errors_(errors) {}
  MergeLanes(const MergeLanes&) = delete;
  MergeLanes& operator=(const MergeLanes&) = delete;
  ~MergeLanes() { Stop(); }

  // Starts the tasks of lanes 1 to count - 1, each with room for `capacity` groups; false (and none left
  // running) when one could not start.
  bool Start(size_t count, size_t capacity) {
    base::TaskGroup& group = base::TaskGroup::Current();
    const base::Error started = base::CatchAll([&] {
      lanes_.reserve(count - 1);
      for (size_t i = 1; i < count; ++i) {
        lanes_.push_back(std::make_unique<Lane>(capacity));
        Lane* lane = lanes_.back().get();
        TOVRIK_ASSIGN_OR_RETURN(lane->task, group.Start([this, lane, i] {
          drain(i, *lane->queue);
          return base::Error();
        }));
      }
      return base::Error();
    });
    if (!started) return true;
    Stop();
    lanes_.clear();
    return false;
  }

  // Merges a group of batches, in their order, on every lane; lane 0's part on the calling thread. A group
  // wakes a lane that has caught up once, however many batches it holds.
  void Merge(std::vector<ResultBatch> batches) {
    auto group = std::make_shared<Group>();
    group->first = arrived_;
    for (const ResultBatch& b : batches) arrived_ += b.results.size();
    group->end = arrived_;
    group->batches = std::move(batches);
    group->pending.store(lanes_.size() + 1);
    const base::Context background;
    for (auto& lane : lanes_) {
      if (lane->queue->Push(background, group)) done(*group);  // only a closed queue refuses
    }
    take(0, *group);
  }

  // Lets the lanes finish what they hold and waits for them.
  void Stop() {
    for (auto& lane : lanes_) lane->queue->Close();
    for (auto& lane : lanes_) errors_.Report(lane->task.join());
    reportBefore(std::numeric_limits<uint64_t>::max());
  }

 private:
  struct Group {
    std::vector<ResultBatch> batches;
    uint64_t first = 0;  // the arrival index of its first result
    uint64_t end = 0;    // past its last
    std::atomic<size_t> pending{0};
  };
  using Queue = base::BoundedQueue<std::shared_ptr<Group>>;
  struct Lane {
    explicit Lane(size_t capacity) : queue(std::make_unique<Queue>(capacity)) {}
    std::unique_ptr<Queue> queue;
    base::Task task;
  };
  struct Failure {
    uint64_t index = 0;
    size_t position = 0;
    base::Error err;
  };

  void drain(size_t lane, Queue& queue) {
    const base::Context background;
    for (;;) {
      auto next = queue.Pop(background);
      if (!next.ok()) return;
      take(lane, **next);
    }
  }

  // One lane's part of a group; a lane stops at its first failing step of a result, as the one-lane merge does.
  void take(size_t lane, Group& group) {
    errors_.Report(base::CatchAll([&] {
      uint64_t index = group.first;
      for (ResultBatch& batch : group.batches) {
        for (result& r : batch.results) {
          size_t position = 0;
          base::Error err = builder_.mergeLane(lane, r, position);
          if (err) fail(Failure{index, position, std::move(err)});
          ++index;
        }
      }
      return base::Error();
    }));
    done(group);
  }

  void fail(Failure f) {
    std::lock_guard lock(mu_);
    if (first_ && std::tie(first_->index, first_->position) <= std::tie(f.index, f.position)) return;
    first_ = std::move(f);
  }

  // The last lane done with a group: every lane is past its results (each takes the groups in order), so no
  // earlier failure can come.
  void done(Group& group) {
    if (group.pending.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    reportBefore(group.end);
    for (ResultBatch& batch : group.batches) {
      if (batch.home == nullptr) continue;
      errors_.Report(base::CatchAll([&] {
        batch.home->Put(std::move(batch.results));
        return base::Error();
      }));
    }
  }

  // Reports the first failure when it is at an arrival index below `end` (every lane is past it).
  void reportBefore(uint64_t end) {
    base::Error err;
    {
      std::lock_guard lock(mu_);
      if (!first_ || reported_ || first_->index >= end) return;
      reported_ = true;
      err = first_->err;
    }
    errors_.Report(std::move(err));
  }

  reportBuilder& builder_;
  ErrorSlot& errors_;
  std::vector<std::unique_ptr<Lane>> lanes_;
  uint64_t arrived_ = 0;
  std::mutex mu_;
  std::optional<Failure> first_;
  bool reported_ = false;
};

// A worker's jobs from the batches of a walk: the batch taken last is worked through first.
class BatchedJobs {
 public:
  explicit BatchedJobs(JobBatchQueue& q) : q_(q) {}
  std::optional<job> TryNext() {
    while (at_ == batch_.size()) {
      std::optional<JobBatch> next = q_.TryPop();
      if (!next) return std::nullopt;
      Take(std::move(*next));
    }
    return std::move(batch_[at_++]);
  }
  base::Result<job> Next(const base::Context& run) {
    while (at_ == batch_.size()) {
      auto next = q_.Pop(run);
      if (!next.ok()) return next.error();
      Take(std::move(next).value());
    }
    return std::move(batch_[at_++]);
  }

 private:
  void Take(JobBatch b) {
    batch_ = std::move(b);
    at_ = 0;
  }
  JobBatchQueue& q_;
  JobBatch batch_;
  size_t at_ = 0;
};

// A worker keeps up to kResultBatch results of its own and sends them together: when it has that many, before
// it waits for a job, and when the jobs are done.
template <typename Jobs>
void Worker(const base::Context& run, const AnalysisEnv& env, Jobs jobs, ResultQueue& results, SpentResults* spent,
            FileFailures& failures) {
  const Options& o = *env.options;
  // Room for a whole batch at once: a result is large, and growing the batch moved every result before it.
  ResultBatch batch;
  batch.home = spent;
  batch.results.reserve(kResultBatch);
  auto flush = [&] {
    if (spent != nullptr) spent->Free();
    if (batch.results.empty()) return true;
    const bool sent = !results.Push(run, std::move(batch));
    batch = ResultBatch();
    batch.home = spent;
    batch.results.reserve(kResultBatch);
    return sent;
  };
  auto send = [&](result&& r) {
    batch.results.push_back(std::move(r));
    return batch.results.size() < kResultBatch || flush();
  };
  for (;;) {
    std::optional<job> ready = jobs.TryNext();
    if (!ready) {
      if (!flush()) return;
      auto next = jobs.Next(run);
      if (!next.ok()) return;  // closed and drained, or cancelled
      ready = std::move(next).value();
    }
    if (run.Done()) return;
    job j = std::move(*ready);
    if (failures.Beyond(j.order)) continue;
    const uint64_t order = j.order;
    if (resolveJobAttributes(run, j)) return;  // the run is done
    Analysis a = analyzeSelectedFile(run, env, std::move(j));
    if (!a.err) {
      if (!send(std::move(a.res))) return;
      continue;
    }
    if (o.ErrorPolicy == kPolicyContinue && !run.Done() && isRecoverableFileError(a.err)) {
      result r = std::move(a.res);
      r.skipped = true;
      r.omission = "file_read_error";
      r.warnings.push_back({r.path, "file_read_error", a.err.message()});
      if (!send(std::move(r))) return;
      continue;
    }
    // A cancelled run's errors are its cause's, not the file's.
    if (run.Done()) return;
    failures.Report(order, std::move(a.err));
  }
}

base::Result<profile::Report> Run(const base::Context& ctx, const std::string& abs, const Options& o,
                                  const SectionReaders& readers, ContentSource* git,
                                  std::optional<profile::Warning> fallback,
                                  std::shared_ptr<platform::FileSystem> root) {
  std::unique_ptr<DirectorySource> directory;
  ContentSource* source = git;
  if (source == nullptr) {
    directory = std::make_unique<DirectorySource>(root, o);
    source = directory.get();
  }
  CollectorSetup setup;
  setup.options = &o;
  setup.source = SourceIdentity{source->Mode(), source->Tree(), source->Commit()};
  setup.snapshot = git;

  auto made = MakeAccumulators(readers, setup);
  if (!made.ok()) return made.error();
  Accumulators acc = std::move(made).value();
  // The collectors that do part of their work in the workers; the walk marks the files whose leading bytes each
  // of them wants.
  HeadReaders heads;
  for (const HeldAccumulator& held : acc) {
    HeadDemand demand = held.accumulator->headDemand();
    if ((demand.bytes <= 0 && !demand.everyFile) || heads.size() == kMaxHeadReaders) continue;
    heads.push_back(HeadReader{held.accumulator.get(), std::move(demand)});
  }
  HeadMarks marks(heads);

  base::Context run = base::Context::WithCancel(ctx);
  base::ScopeExit cancel_on_exit([run]() mutable { run.Cancel(); });

  const size_t worker_count = static_cast<size_t>(o.Workers);
  // Workers pop jobs until the queue is closed or the run is done, and the merging task pops results until the
  // closer has closed their queue.
  // - Both walks hand their jobs over in batches (see walkBatches): per file, the hand-over of single jobs cost
  //   more than the rest of a rules-only or discovery-only file's work (a lock, and often a sleep and a wake-up,
  //   for every file), and eight workers taking single jobs spent most of their waiting on the queue's lock.
  //   A directory walk makes its jobs as it goes: its queue holds 2 × Workers batches, so that it never runs far
  //   ahead of the workers, and it sleeps until three quarters of them are taken. A Git walk has read its whole
  //   tree before it makes the first job and then only makes them: its queue takes them all, so that the walk is
  //   never put to sleep and woken again while workers wait for jobs (on a loaded machine one wake-up can take
  //   longer than the workers need to empty a short queue).
  // - Merging a result costs far less than making it, so results wait only while the merging task waits for a
  //   processor: their queue holds 2 × Workers batches (the walk's own results come one to a batch), and the
  //   merging task is woken once a quarter of them are in, not for every batch.
  const size_t job_capacity = git != nullptr ? std::numeric_limits<size_t>::max() : 2 * worker_count;
  JobBatchQueue job_batches(job_capacity, std::max<size_t>(1, job_capacity / 4), 1);
  const size_t result_capacity = 2 * worker_count;
  ResultQueue results(result_capacity, result_capacity, std::max<size_t>(1, result_capacity / 4));
  ErrorSlot errors(run);
  SendFunction send = [&results, &run](result r) {
    ResultBatch one;
    one.results.push_back(std::move(r));
    return !results.Push(run, std::move(one));
  };
  AnalysisEnv env{root, &o, &readers, heads.empty() ? nullptr : &heads};

  // A directory is listed once, by a listing task that runs ahead of the walk and enforces the tree-size limit.
  // A tree at or over the limit gives the tree-limit report from accumulators made anew, as if no file had been
  // merged, and the listing's outcome (its error, or the limit) stands above every other error of the run.
  std::optional<base::Result<bool>> listed;
  auto list = [&] {
    base::Result<bool> out = false;
    base::Error thrown = base::CatchAll([&] {
      out = directory->list(ctx, [&run] { run.Cancel(); });
      return base::Error();
    });
    if (thrown) {
      out = thrown;
      run.Cancel();
    }
    listed = std::move(out);
  };

  reportBuilder builder(abs, o, readers, setup, std::move(acc), std::move(fallback));

  // Each task's body is a barrier: what it lets out (an exhausted allocation, ...) is the run's error, and a task
  // that cannot start ends the run the same way, after the started ones are stopped and joined.
  // The walk stops, and its outcome does not count, once a file has failed (FileFailures).
  FileFailures failures(job_batches);
  auto produce = [&] {
    base::Error walked = base::CatchAll([&] {
      HeadMarks* const marking = marks.empty() ? nullptr : &marks;
      if (git != nullptr) return source->walkBatches(run, job_batches, send, marking);
      base::Error err = directory->walkBatches(run, job_batches, send, marking);
      if (err) err = base::WrapWithText(err, "walk directory: " + err.message());
      return err;
    });
    if (!failures.Failed()) errors.Report(std::move(walked));
    job_batches.Close();
  };
  // One return place per worker, made before any task starts and freed after the last merge.
  const auto spent = std::make_unique<SpentResults[]>(static_cast<size_t>(o.Workers));
  auto work = [&](size_t index) {
    errors.Report(base::CatchAll([&] {
      Worker(run, env, BatchedJobs(job_batches), results, &spent[index], failures);
      return base::Error();
    }));
  };
  base::TaskGroup& group = base::TaskGroup::Current();
  base::Task lister;
  base::Task producer;
  std::vector<base::Task> workers;
  auto join_tasks = [&] {
    errors.Report(producer.join());
    for (auto& w : workers) errors.Report(w.join());
    results.Close();
    return base::Error();
  };
  base::Task closer;
  const auto start = [&group](base::Task& into, std::function<base::Error()> fn) {
    TOVRIK_ASSIGN_OR_RETURN(into, group.Start(std::move(fn)));
    return base::Error();
  };
  base::Error started = base::CatchAll([&] {
    if (directory) {
      TOVRIK_RETURN_IF_ERROR(start(lister, [&] {
        list();
        return base::Error();
      }));
    }
    TOVRIK_RETURN_IF_ERROR(start(producer, [&] {
      produce();
      return base::Error();
    }));
    workers.resize(worker_count);
    for (size_t i = 0; i < worker_count; ++i) {
      TOVRIK_RETURN_IF_ERROR(start(workers[i], [&work, i] {
        work(i);
        return base::Error();
      }));
    }
    return start(closer, join_tasks);
  });
  if (started) {
    errors.Report(base::WrapWithText(started, "start scan task: " + started.message()));
    job_batches.Close();
    (void)join_tasks();
    errors.Report(lister.join());
    if (auto err = errors.Take()) return *err;
    return started;
  }

  // The merging task drains the queue to its end, so that no sender stays blocked. It hands the results it has
  // merged back to their workers (see SpentResults); what comes back after a worker's last send is freed with
  // the return places. With more than one worker it merges on lanes of threads of their own too, as many as the
  // collectors that merge apart can use and at most as many as the workers in all.
  MergeLanes lanes(builder, errors);
  size_t lane_count = builder.planLanes(worker_count);
  if (lane_count > 1 && !lanes.Start(lane_count, kLaneGroups)) lane_count = builder.planLanes(1);
  const base::Context background;
  for (;;) {
    auto next = results.Pop(background);
    if (!next.ok()) break;
    if (lane_count > 1) {
      // With the batches that wait behind it: the lanes take them as one group.
      std::vector<ResultBatch> group;
      group.push_back(std::move(next).value());
      while (group.size() < result_capacity) {
        std::optional<ResultBatch> more = results.TryPop();
        if (!more) break;
        group.push_back(std::move(*more));
      }
      lanes.Merge(std::move(group));
      continue;
    }
    for (result& r : next->results) errors.Report(base::CatchAll([&] { return builder.merge(r); }));
    if (next->home == nullptr) continue;
    errors.Report(base::CatchAll([&] {
      next->home->Put(std::move(next->results));
      return base::Error();
    }));
  }
  lanes.Stop();
  errors.Report(closer.join());
  errors.Report(lister.join());
  // The results merged since each worker's last send wait in the return places: they are freed on a task of their
  // own while the sections finish (freeing them here took 1.3 to 4.8 ms, alone, after the finish), and that task
  // is joined before the return places go. Without a task they go with the places.
  base::Task freeing = group.Aside([places = spent.get(), n = worker_count] {
    for (size_t i = 0; i < n; ++i) places[i].Free();
    return base::Error();
  });

  if (directory) {
    if (!listed->ok()) {
      const base::Error err = listed->error();
      return base::WrapWithText(err, "walk directory: " + err.message());
    }
    if (**listed) {
      if (o.Focus) return base::NewError("focus inventory omitted: tree size limit reached");
      auto fresh = MakeAccumulators(readers, setup);
      if (!fresh.ok()) return fresh.error();
      return treeLimitReport(ctx, *root, abs, o, readers, *fresh);
    }
  }
  if (base::Error failed = failures.Take()) return failed;
  if (auto err = errors.Take()) return *err;
  if (ctx.Done()) return ctx.Err();
  return builder.finish(run, root.get());
}

// The checked options of a scan, whose file workers keep within the run's task group: `--workers` chooses them
// up to the processors the run may use.
base::Result<Options> CheckedWithinRun(const base::Context& ctx, Options options) {
  TOVRIK_ASSIGN_OR_RETURN(Options o, CheckOptions(ctx, std::move(options), ProcessorLimit()));
  const size_t places = base::TaskGroup::Current().size();
  if (static_cast<size_t>(o.Workers) > places) o.Workers = static_cast<int>(places);
  return o;
}

}  // namespace

base::Result<profile::Report> Scan(const base::Context& ctx, const std::string& root, Options options) {
  return Scan(ctx, root, std::move(options), DefaultSectionReaders());
}

base::Result<profile::Report> Scan(const base::Context& ctx, const std::string& root, Options options,
                                   const SectionReaders& readers) {
  auto checked = CheckedWithinRun(ctx, std::move(options));
  if (!checked.ok()) return checked.error();
  const Options o = std::move(checked).value();
  auto abs = AbsoluteRoot(root);
  if (!abs.ok()) return abs.error();
  TOVRIK_RETURN_IF_ERROR(InspectRoot(*abs));

  auto git = openGitSnapshotWithAttributeRoot(ctx, *abs, false, gitObjectLaneCount(o.Workers), o);
  if (!git.ok()) return git.error();
  GitOpening opening = std::move(git).value();
  base::Result<profile::Report> report = base::NewError("scan not run");
  {
    auto opened = platform::NewOSFileSystem(*abs);
    if (opened.ok()) {
      report =
          Run(ctx, *abs, o, readers, opening.snapshot.get(), std::move(opening.fallback), std::move(opened).value());
    } else {
      const base::Error err = opened.error();
      report = base::WrapWithText(err, "open scan root: " + err.message());
    }
  }
  // A run that ended early (a section refused its setup, the root could not be opened) has not met the checks the
  // opening left running; their failure is what a damaged index has always made of the whole run.
  if (!report.ok() && opening.snapshot) {
    if (base::Error failed = opening.snapshot->openingFailure()) report = failed;
  }
  if (opening.snapshot) {
    base::Error close_err = opening.snapshot->close();
    if (close_err && report.ok()) {
      return base::WrapWithText(close_err, "close Git storage: " + close_err.message());
    }
  }
  return report;
}

namespace internal {

base::Result<profile::Report> ScanFileSystem(const base::Context& ctx, const std::string& root_name,
                                             std::shared_ptr<platform::FileSystem> fs, Options options,
                                             const SectionReaders& readers) {
  auto checked = CheckedWithinRun(ctx, std::move(options));
  if (!checked.ok()) return checked.error();
  const Options o = std::move(checked).value();
  return Run(ctx, root_name, o, readers, nullptr, std::nullopt, std::move(fs));
}

}  // namespace internal

}  // namespace tovrik::scanner
