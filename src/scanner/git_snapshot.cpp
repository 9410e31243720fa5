#include "scanner/git_snapshot.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "base/task_group.h"
#include "gitvault/filesystem/storage.h"
#include "scanner/git_storage_objects.h"
#include "scanner/tree_walk.h"

namespace tovrik::scanner {

namespace {

// What the open of a snapshot whose index checks failed gives when every index is checked as it loads: the
// outcome a damaged index has always had, which stands above whatever the unchecked index led to meanwhile.
using StrictOpen = std::function<base::Result<openedGitSnapshot>()>;

class GitSnapshotSource final : public ContentSource {
 public:
  GitSnapshotSource(std::unique_ptr<gitSnapshot> s, std::shared_ptr<gitvault::filesystem::SharedPacks> packs,
                    StrictOpen strict)
      : s_(std::move(s)), packs_(std::move(packs)), strict_(std::move(strict)) {}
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
  // The walk's outcome counts once the packs' index checks are joined; when one failed, the run ends with what
  // the open gives when the index is checked as it loads.
  base::Error Walk(const base::Context& ctx, JobSink& sink, const SendFunction& send) {
    base::Error err;
    {
      gitWalkTask walking;
      err = scanner::walk(ctx, *s_, sink, send);
    }
    base::Error failed = IndexFailure();
    return failed ? failed : err;
  }
  // None when every index check passed; else what the open gives when the indexes are checked as they load (made
  // once: the walk and the run that ended before it ask the same).
  base::Error IndexFailure() {
    base::Error failed = packs_ ? packs_->JoinIndexChecks() : base::Error();
    if (!failed) return failed;
    if (!strictFailure_) {
      base::Result<openedGitSnapshot> strict = strict_();
      if (strict.ok() && strict->snapshot) (void)strict->snapshot->close();
      strictFailure_ = strict.ok() ? failed : strict.error();
    }
    return *strictFailure_;
  }

  std::unique_ptr<gitSnapshot> s_;
  std::shared_ptr<gitvault::filesystem::SharedPacks> packs_;
  StrictOpen strict_;
  std::optional<base::Error> strictFailure_;
};

}  // namespace

std::unique_ptr<ContentSource> newGitSnapshotSource(std::unique_ptr<gitSnapshot> snapshot) {
  return std::make_unique<GitSnapshotSource>(std::move(snapshot), nullptr, nullptr);
}

base::Result<GitOpening> openGitSnapshotWithAttributeRoot(const base::Context& ctx, const std::string& root,
                                                          bool parent_search, int lanes, const Options& options) {
  base::TaskGroup::Current().WaitReleased();
  const std::shared_ptr<platform::Directories> dirs =
      options.GitDirectories ? options.GitDirectories : platform::OSDirectories();
  const AttributeRootOpener attribute_root = [dirs](const std::string& git_dir) {
    return attributeRootIn(*dirs, git_dir);
  };
  // The run goes on while the trailers of the pack indexes the open loads are checked: the scan's walk joins the
  // checks before its outcome counts, and no file is read before they are joined.
  auto packs = std::make_shared<gitvault::filesystem::SharedPacks>();
  packs->DeferIndexChecks(true);
  base::Result<openedGitSnapshot> opened = openGitSnapshotOverPacks(ctx, root, parent_search, lanes, attribute_root,
                                                                    options, openGitStorageObjects, packs, *dirs);
  packs->DeferIndexChecks(false);
  StrictOpen strict = [root, parent_search, lanes, attribute_root, options, dirs] {
    return openGitSnapshotWith(base::Context::Background(), root, parent_search, lanes, attribute_root, options,
                               openGitStorageObjects, *dirs);
  };
  if ((!opened.ok() || !opened->snapshot) && packs->JoinIndexChecks()) {
    opened = strict();
    packs.reset();  // the strict open's packs were checked as they loaded
  }
  if (!opened.ok()) return opened.error();
  GitOpening out;
  out.fallback = std::move(opened->fallback);
  if (opened->snapshot) {
    out.snapshot = std::make_unique<GitSnapshotSource>(std::move(opened->snapshot), packs, std::move(strict));
  }
  return out;
}

}  // namespace tovrik::scanner
