// The directory content source: a walk of the live directory below the confined scan root, in byte order of the
// names within each directory and depth first, skipping `.git` directories, excluded directories and (when asked)
// summarised environment trees, and applying the `.gitattributes` files it meets on the way down. Each directory
// is listed once: a listing task lists ahead of the walk and enforces the tree-size limit as it goes.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/queue.h"
#include "platform/fs.h"
#include "scanner/env_tree.h"
#include "scanner/options.h"
#include "scanner/source.h"

namespace tovrik::scanner {

inline constexpr int64_t kAttributeFileLimit = 1048576;
inline constexpr int64_t kAttributeRuleBudget = 10000;

// One directory as the listing took it, for the walk: its entries (byte order of names), what the walk does with
// each entry that is a directory, and the environment trees among them; or the error of a listing that failed
// (only a permission error of a "continue" run reaches the walk: any other ends the listing and the run).
enum class DirectoryStep : uint8_t { kFile, kEnter, kSkip, kSummarize, kTooDeep };
struct ListedDirectory {
  std::string path;
  base::Error err;
  std::vector<platform::DirEntry> entries;
  std::vector<DirectoryStep> steps;     // one per entry
  std::vector<EnvTreeMatch> summaries;  // one per kSummarize step, in order
};

class DirectorySource final : public ContentSource {
 public:
  // `options` must be the checked options of the run and outlive the source.
  DirectorySource(std::shared_ptr<platform::FileSystem> root, const Options& options)
      : root_(std::move(root)), options_(options), listings_(std::numeric_limits<size_t>::max()) {}

  // The one listing of the tree, run in a task of its own beside the walk: it lists every directory the walk
  // enters, in the walk's order, hands each listing over as soon as it is made, and counts the entries that count
  // toward the tree-size limit (anything but directories, outside `.git`, excluded and summarised directories).
  // Returns whether the count reached MaxTreeSize (a directory holding exactly MaxTreeSize countable entries
  // reaches it), or the listing's error. Both end the listing at once, and `stopped` is called first so that
  // the run's other tasks can stop: a tree over the limit is analysed no further. It runs under the caller's
  // context, not the run's, so a run that fails for another reason still learns whether the tree was over the
  // limit: that outcome stands above every other. Call it once per source.
  base::Result<bool> list(const base::Context& ctx, const std::function<void()>& stopped);
  // The walk: takes each directory's listing from `list` (waiting for it under `ctx`) and makes the jobs and
  // results. A listing that ended early (the limit or a failure) ends the walk too, with the context's error
  // or kErrListingEnded.
  base::Error walk(const base::Context& ctx, JobQueue& jobs, const SendFunction& send) override;
  // The same walk handing its jobs over in batches of kJobBatch (the last one may be shorter). The workers wait for
  // a batch at most while the walk makes it: as the walk goes on, it makes the next batch while they work through
  // the last one.
  base::Error walkBatches(const base::Context& ctx, JobBatchQueue& jobs, const SendFunction& send,
                          HeadMarks* marks) override;
  std::string Mode() const override { return std::string(kSourceDirectory); }
  std::string Tree() const override { return ""; }
  std::string Commit() const override { return ""; }
  base::Error close() override { return base::Error(); }

 private:
  std::shared_ptr<platform::FileSystem> root_;
  const Options& options_;
  // Unbounded: the listing never waits for the walk, which waits for the workers.
  base::BoundedQueue<ListedDirectory> listings_;
};

// The end of the listings before the walk was done with them: the listing stopped at the limit or failed.
extern const base::Error kErrListingEnded;  // "directory listing ended early"

}  // namespace tovrik::scanner
