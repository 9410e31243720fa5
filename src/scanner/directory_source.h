// The directory content source: a walk of the live directory below the confined scan root, in byte order of the
// names within each directory and depth first, skipping `.git` directories, excluded directories and (when asked)
// summarised environment trees, and applying the `.gitattributes` files it meets on the way down.
#pragma once

#include <memory>
#include <string>

#include "base/error.h"
#include "platform/fs.h"
#include "scanner/options.h"
#include "scanner/source.h"

namespace tovrik::scanner {

inline constexpr int64_t kAttributeFileLimit = 1048576;
inline constexpr int64_t kAttributeRuleBudget = 10000;
inline constexpr size_t kJobBatch = 32;

class DirectorySource final : public ContentSource {
 public:
  // `options` must be the checked options of the run and outlive the source.
  DirectorySource(std::shared_ptr<platform::FileSystem> root, const Options& options)
      : root_(std::move(root)), options_(options) {}

  base::Error walk(const base::Context& ctx, JobQueue& jobs, const SendFunction& send) override;
  // The same walk handing its jobs over in batches of kJobBatch (the last one may be shorter). The workers wait for
  // a batch at most while the walk makes it: as the walk goes on, it makes the next batch while they work through
  // the last one.
  base::Error walkBatches(const base::Context& ctx, JobBatchQueue& jobs, const SendFunction& send);
  std::string Mode() const override { return std::string(kSourceDirectory); }
  std::string Tree() const override { return ""; }
  std::string Commit() const override { return ""; }
  base::Error close() override { return base::Error(); }

 private:
  std::shared_ptr<platform::FileSystem> root_;
  const Options& options_;
};

// The tree-size pre-count of a directory source: whether at least MaxTreeSize countable entries (anything but
// directories, outside `.git`, excluded and summarised directories) exist below the root.
base::Result<bool> directoryTreeLimit(const base::Context& ctx, platform::FileSystem& root, const Options& options);

}  // namespace tovrik::scanner
