#include "scanner/git_snapshot.h"

#include <utility>

#include "scanner/git_storage_objects.h"
#include "scanner/tree_walk.h"

namespace tovrik::scanner {

namespace {

class GitSnapshotSource final : public ContentSource {
 public:
  explicit GitSnapshotSource(std::unique_ptr<gitSnapshot> s) : s_(std::move(s)) {}
  ~GitSnapshotSource() override { (void)s_->close(); }

  base::Error walk(const base::Context& ctx, JobQueue& jobs, const SendFunction& send) override {
    JobSink sink(jobs);
    return scanner::walk(ctx, *s_, sink, send);
  }
  base::Error walkBatches(const base::Context& ctx, JobBatchQueue& jobs, const SendFunction& send,
                          HeadMarks* marks) override {
    JobSink sink(jobs, marks);
    return scanner::walk(ctx, *s_, sink, send);
  }
  std::string Mode() const override { return "git"; }
  std::string Tree() const override { return s_->tree.Hash.String(); }
  std::string Commit() const override { return s_->commit.IsZero() ? std::string() : s_->commit.String(); }
  base::Error close() override { return s_->close(); }

 private:
  std::unique_ptr<gitSnapshot> s_;
};

}  // namespace

std::unique_ptr<ContentSource> newGitSnapshotSource(std::unique_ptr<gitSnapshot> snapshot) {
  return std::make_unique<GitSnapshotSource>(std::move(snapshot));
}

base::Result<GitOpening> openGitSnapshotWithAttributeRoot(const base::Context& ctx, const std::string& root,
                                                          bool parent_search, int lanes, const Options& options) {
  const std::shared_ptr<platform::Directories> dirs =
      options.GitDirectories ? options.GitDirectories : platform::OSDirectories();
  const AttributeRootOpener attribute_root = [&dirs](const std::string& git_dir) {
    return attributeRootIn(*dirs, git_dir);
  };
  TOVRIK_ASSIGN_OR_RETURN(openedGitSnapshot opened, openGitSnapshotWith(ctx, root, parent_search, lanes, attribute_root,
                                                                        options, openGitStorageObjects, *dirs));
  GitOpening out;
  out.fallback = std::move(opened.fallback);
  if (opened.snapshot) out.snapshot = newGitSnapshotSource(std::move(opened.snapshot));
  return out;
}

}  // namespace tovrik::scanner
