// Content sources of a scan: a Git tree (the Git snapshot source) or the live directory.
//
// A source's `walk` runs in the producer task. It puts one `job` per regular file into the job queue and hands
// the results it makes itself (skipped entries, warnings, summarised trees) to the merging task through `send`,
// which answers false once the run is cancelled. A walk that meets a done context or a refused send ends with the
// context's error.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/queue.h"
#include "profile/report.h"
#include "scanner/heads.h"
#include "scanner/job.h"
#include "scanner/options.h"

namespace tovrik::scanner {

using JobQueue = base::BoundedQueue<job>;
// Jobs handed over several at a time: one queue operation, and at most one wake-up of a worker, serves a batch.
using JobBatch = std::vector<job>;
using JobBatchQueue = base::BoundedQueue<JobBatch>;
using SendFunction = std::function<bool(result)>;

inline constexpr size_t kJobBatch = 32;

// Where a walk puts its jobs: one at a time into a job queue, or kept back and handed over in batches of kJobBatch
// (the walk calls Flush for a shorter one: at its end, and after a job that it wants a worker to take alone). With head
// marks, each job is marked as it is put (see HeadMarks); a walk that knows its files before the first job hands them
// to `foresee` first.
class JobSink {
 public:
  explicit JobSink(JobQueue& single) : single_(&single) {}
  explicit JobSink(JobBatchQueue& batches, HeadMarks* marks = nullptr) : batches_(&batches), marks_(marks) {}

  // Whether the marks want to see every file before the first job.
  bool foresees() const { return marks_ != nullptr && !marks_->empty(); }
  [[nodiscard]] base::Error foresee(const std::vector<ForeseenFile>& files) {
    return foresees() ? marks_->foresee(files) : base::Error();
  }

  base::Error Put(const base::Context& ctx, job j) {
    j.order = handed_++;
    if (marks_ != nullptr) marks_->mark(j);
    if (single_ != nullptr) return single_->Push(ctx, std::move(j));
    batch_.push_back(std::move(j));
    return batch_.size() < kJobBatch ? base::Error() : Flush(ctx);
  }
  // The jobs kept back for the next batch.
  size_t kept() const { return batch_.size(); }
  // Hands over the jobs kept back.
  base::Error Flush(const base::Context& ctx) {
    if (batches_ == nullptr || batch_.empty()) return base::Error();
    base::Error err = batches_->Push(ctx, std::move(batch_));
    batch_ = JobBatch();
    batch_.reserve(kJobBatch);
    return err;
  }

 private:
  JobQueue* single_ = nullptr;
  JobBatchQueue* batches_ = nullptr;
  HeadMarks* marks_ = nullptr;
  JobBatch batch_;
  uint64_t handed_ = 0;  // the jobs put so far
};

class ContentSource {
 public:
  virtual ~ContentSource() = default;
  virtual base::Error walk(const base::Context& ctx, JobQueue& jobs, const SendFunction& send) = 0;
  // The same walk handing its jobs over in batches of at most kJobBatch, marked by `marks` (may be null).
  virtual base::Error walkBatches(const base::Context& ctx, JobBatchQueue& jobs, const SendFunction& send,
                                  HeadMarks* marks) = 0;
  // "git" or "directory".
  virtual std::string Mode() const = 0;
  // The selected tree id as 40 lower-case hexadecimal digits; "" for a directory.
  virtual std::string Tree() const = 0;
  // The commit the tree came from as 40 lower-case hexadecimal digits; "" for a directory or a named tree.
  virtual std::string Commit() const = 0;
  // Releases the source's storages; a second call does nothing.
  virtual base::Error close() = 0;
  // For a run that failed without walking: the failure the opening itself stands for once the checks it left
  // running are joined (a Git source's pack index trailers), which comes before the run's own; none otherwise.
  virtual base::Error openingFailure() { return base::Error(); }
};

// What opening the Git side gives: a snapshot source, or none (read the directory) with at most one fallback
// warning.
struct GitOpening {
  std::unique_ptr<ContentSource> snapshot;
  std::optional<profile::Warning> fallback;
};

// Opens the Git snapshot for a scan root. Defined by the Git snapshot source; source.cpp holds a stand-in (every run
// reads the directory) that drops out when a header "scanner/git_snapshot.h" exists. `lanes` is the number of
// parallel read lanes (1 to kMaxGitLanes). Options read: Source (already "auto", "git" or "directory"), Revision, Tree,
// MaxTreeSize, ErrorPolicy, GitObjectCacheBytes, Availability, ExplainPath.
base::Result<GitOpening> openGitSnapshotWithAttributeRoot(const base::Context& ctx, const std::string& root,
                                                          bool parent_search, int lanes, const Options& options);

// The number of Git read lanes for a worker count: one per worker, at most kMaxGitLanes. The lanes share their
// pack indexes and caches, so a lane costs only its open packs (two descriptors), while a worker that waits for
// a lane is a worker lost: with fewer lanes than workers, more workers were slower than fewer.
inline constexpr int kMaxGitLanes = 16;
inline int gitObjectLaneCount(int workers) {
  return workers < 1 ? 1 : (workers > kMaxGitLanes ? kMaxGitLanes : workers);
}

}  // namespace tovrik::scanner
