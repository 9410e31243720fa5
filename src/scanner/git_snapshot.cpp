#include "scanner/git_snapshot.h"

#include <optional>
#include <utility>
#include <vector>

#include "base/task_group.h"
#include "gitvault/filesystem/storage.h"
#include "scanner/git_storage_objects.h"
#include "scanner/tree_walk.h"

namespace tovrik::scanner {

namespace {

class GitSnapshotSource final : public ContentSource {
 public:
  // `steps`, when given, are the open's, whose index checks may still be under way.
  GitSnapshotSource(std::unique_ptr<gitSnapshot> s, std::optional<gitOpenSteps> steps)
      : s_(std::move(s)), steps_(std::move(steps)) {}
  // Closing has no outcome to report here (a caller that wants it calls close() first); what is left is memory,
  // given back beside the caller's next steps: a scan's caches hold up to their bounds in many small objects, and
  // freeing them took the calling task about as long as writing the map document out, which it now does
  // meanwhile. The run waits for it before the next snapshot is opened (so that no two scans' caches are held at
  // once) and when it ends.
  ~GitSnapshotSource() override {
    (void)s_->close();
    base::TaskGroup::Current().Release(std::move(s_));
  }

  base::Error walk(const base::Context& ctx, JobQueue& jobs, const SendFunction& send) override {
    JobSink sink(jobs);
    return Walk(ctx, sink, send);
  }
  base::Error walkBatches(const base::Context& ctx, JobBatchQueue& jobs, const SendFunction& send,
                          HeadMarks* marks) override {
    JobSink sink(jobs, marks);
    return Walk(ctx, sink, send);
  }
  std::string Mode() const override { return "git"; }
  std::string Tree() const override { return s_->tree.Hash.String(); }
  std::string Commit() const override { return s_->commit.IsZero() ? std::string() : s_->commit.String(); }
  base::Error close() override { return s_->close(); }
  base::Error openingFailure() override { return IndexFailure(); }

 private:
  // The walk reads through the indexes the open loaded while their checks run; it takes their outcome when it
  // ends, before its own: a failed check is the run's failure, whatever the walk and the file reads met.
  base::Error Walk(const base::Context& ctx, JobSink& sink, const SendFunction& send) {
    base::Error err = scanner::walk(ctx, *s_, sink, send);
    base::Error failed = IndexFailure();
    return failed ? failed : err;
  }
  // None when every index check passed; else the failure of the open's step that loaded the failed index.
  base::Error IndexFailure() { return steps_ ? steps_->failure() : base::Error(); }

  std::unique_ptr<gitSnapshot> s_;
  std::optional<gitOpenSteps> steps_;
};

}  // namespace

std::unique_ptr<ContentSource> newGitSnapshotSource(std::unique_ptr<gitSnapshot> snapshot) {
  return std::make_unique<GitSnapshotSource>(std::move(snapshot), std::nullopt);
}

base::Result<GitOpening> openGitSnapshotWithAttributeRoot(const base::Context& ctx, const std::string& root,
                                                          bool parent_search, int lanes, const Options& options) {
  base::TaskGroup::Current().WaitReleased();
  const std::shared_ptr<platform::Directories> dirs =
      options.GitDirectories ? options.GitDirectories : platform::OSDirectories();
  const AttributeRootOpener attribute_root = [dirs](const std::string& git_dir) {
    return attributeRootIn(*dirs, git_dir);
  };
  // The run goes on while the trailers of the pack indexes the open loads are checked: the walk, and a run that
  // fails, take the checks' outcome before their own; an open that fails or falls back takes it here.
  auto packs = std::make_shared<gitvault::filesystem::SharedPacks>();
  gitOpenSteps steps(packs);
  packs->DeferIndexChecks(true);
  base::Result<openedGitSnapshot> opened = openGitSnapshotOverPacks(ctx, root, parent_search, lanes, attribute_root,
                                                                    options, openGitStorageObjects, &steps, *dirs);
  packs->DeferIndexChecks(false);
  if (!opened.ok() || !opened->snapshot) {
    if (base::Error failed = steps.failure()) return failed;
  }
  if (!opened.ok()) return opened.error();
  GitOpening out;
  out.fallback = std::move(opened->fallback);
  if (opened->snapshot) {
    out.snapshot = std::make_unique<GitSnapshotSource>(std::move(opened->snapshot), std::move(steps));
  }
  return out;
}

}  // namespace tovrik::scanner
