// The Git snapshot of a scan or an inspection: the repository that belongs to a root, opened read-only, one
// selected tree, a few parallel read lanes over the repository's storage with one shared object cache, the
// repository's own `info/attributes` rules, and bounded blob reads.
//
// Opening locates the Git directory (`.git` directory, `.git` pointer file, a linked worktree's `commondir`, a bare
// repository), refuses SHA-256 repositories before any object is read, checks `HEAD`, selects the tree (an exact
// tree id or a revision resolved to a commit) and loads `info/attributes`. Under the automatic source, a
// repository that cannot be scanned as Git gives a fallback warning instead of an error, and the caller reads the
// directory.
//
// Lanes: each lane owns one storage, used by one reader at a time; a reader takes a free lane from a queue that
// honours cancellation. The primary storage (the first lane's) serves opening, revision resolution and the tree
// walk's collection phase, all before any file job is handed out.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/queue.h"
#include "gitvault/cache/object_lru.h"
#include "platform/fs.h"
#include "profile/report.h"
#include "scanner/attributes.h"
#include "scanner/git_objects.h"
#include "scanner/job.h"
#include "scanner/options.h"

namespace tovrik::base {
class Context;
}
namespace tovrik::gitvault::filesystem {
class SharedPacks;
}

namespace tovrik::scanner {

extern const base::Error ErrRepositoryMissing;  // "repository does not exist"

// Pointer files followed while locating a repository are read only up to this size.
inline constexpr int64_t kGitPointerFileMaxBytes = 4096;
// The object cache of a snapshot when the options give none.
inline constexpr int64_t kDefaultGitObjectCacheBytes = 100663296;
// Objects above this size are read by the storage without being held whole.
inline constexpr int64_t kGitLargeObjectThreshold = 131072;

// The settings every lane's storage gets.
struct gitLaneSettings {
  // Pack readers a lane keeps open: a lone lane keeps more, lanes that run side by side keep few each.
  static constexpr int kSingleLaneReaders = 8;
  static constexpr int kConcurrentLaneReaders = 2;
  int MaxOpenDescriptors = kSingleLaneReaders;  // kSingleLaneReaders with one lane, else kConcurrentLaneReaders
  int64_t LargeObjectThreshold = kGitLargeObjectThreshold;
  // One per snapshot, shared by its lanes: pack indexes decoded once, delta bases read once.
  std::shared_ptr<gitvault::filesystem::SharedPacks> packs;
};

// Opens one lane's storage over the Git file view, sharing `cache`.
using GitStorageOpener =
    std::function<base::Result<std::shared_ptr<GitObjects>>(const std::shared_ptr<platform::FileSystem>& git_view,
                                                            const std::shared_ptr<gitvault::cache::ObjectLRU>& cache,
                                                            const gitLaneSettings& settings)>;

// Opens a confined handle on the directory that holds `info/attributes`, given the Git directory path.
using AttributeRootOpener =
    std::function<base::Result<std::shared_ptr<platform::FileSystem>>(const std::string& git_dir)>;

struct localGitFilesystem {
  std::shared_ptr<platform::FileSystem> view;  // the Git directory, or a worktree's view over the common one
  std::string workRoot;                        // absolute
  std::string gitDir;                          // absolute
};

// Locates the repository of `path` (with `parent_search`, also in its ancestors; a bare repository is recognised
// only without it). ErrRepositoryMissing when there is none. Every directory is reached through `dirs`.
base::Result<localGitFilesystem> openLocalGitFilesystem(platform::Directories& dirs, const std::string& path,
                                                        bool parent_search);
// `HEAD` is a regular file and `objects` a directory, neither followed through a link.
bool isBareGitDirectory(platform::Directories& dirs, const std::string& dir);
// The Git directory, or the common directory its `commondir` names, reached through `dirs`.
base::Result<std::shared_ptr<platform::FileSystem>> attributeRootIn(platform::Directories& dirs,
                                                                    const std::string& git_dir);
// The same on the operating system's directories (the AttributeRootOpener of a scan).
base::Result<std::shared_ptr<platform::FileSystem>> attributeRoot(const std::string& git_dir);

// The blob's first bytes, at most `limit`, and its recorded size. Failures are recoverable
// "read Git blob %s: %w".
base::Result<ReadResult> blobRead(const GitBlob& blob, std::string_view path, int64_t limit);

class gitObjectLanes {
 public:
  explicit gitObjectLanes(std::vector<std::shared_ptr<GitObjects>> lanes);

  struct Lease {
    GitObjects* storage = nullptr;
    std::function<void()> release;  // call exactly once
  };
  // A free lane, or the context's error (also while waiting).
  base::Result<Lease> acquire(const base::Context& ctx);
  // At most `limit` bytes of the blob `id` read on a free lane, with its recorded size. `path` only names the blob
  // in messages. A read never waits for the index checks the open left running: what it reads through an index
  // whose check fails never counts, since the walk's outcome, and a failed run's, is then that check's failure
  // (gitOpenSteps).
  base::Result<ReadResult> read(const base::Context& ctx, std::string_view path, int64_t limit,
                                const plumbing::Hash& id);
  // The same read seen in place: a blob the storage holds whole is not copied; a streamed one is read into a
  // string the view keeps.
  base::Result<ContentView> readView(const base::Context& ctx, std::string_view path, int64_t limit,
                                     const plumbing::Hash& id);
  const std::shared_ptr<GitObjects>& primaryStorage() const { return lanes_.front(); }
  const std::vector<std::shared_ptr<GitObjects>>& storages() const { return lanes_; }
  size_t size() const { return lanes_.size(); }

 private:
  // A free lane taken without waiting, first trying the one this thread had last; nullopt when all are busy.
  std::optional<size_t> tryTake();
  void giveBack(size_t index);
  // A blob as a free lane gives it: the object held whole (the lane already given back), or else the first
  // `limit` bytes of its stream, read on the lane.
  struct fetched {
    std::shared_ptr<const plumbing::MemoryObject> whole;
    int64_t size = 0;
    ReadResult streamed;
  };
  base::Result<fetched> fetch(const base::Context& ctx, std::string_view path, int64_t limit, const plumbing::Hash& id);

  // Each lane is taken by flipping its flag, with no lock: a reader on a lane of its own (one per worker) takes
  // and gives it back without touching what other readers touch. Only a reader that found every lane busy sleeps,
  // and only then does a release take the lock to wake it.
  std::vector<std::shared_ptr<GitObjects>> lanes_;
  std::unique_ptr<std::atomic<bool>[]> busy_;
  std::atomic<int> sleepers_{0};
  std::mutex mu_;
  std::condition_variable freed_;
};

// Makes `count` lanes over the view, sharing `packs` (none: packs of their own). Error: "Git object lane count must
// be positive".
base::Result<std::shared_ptr<gitObjectLanes>> newGitObjectLanes(
    const std::shared_ptr<platform::FileSystem>& git_view, const std::shared_ptr<gitvault::cache::ObjectLRU>& cache,
    int count, const GitStorageOpener& opener, std::shared_ptr<gitvault::filesystem::SharedPacks> packs = nullptr);

// The order in which to read the files whose read places are `places` (indexes into it): files of one delta
// family one after the other, by pack, by the offset of the family's whole object and by depth, so that the bases
// they share are made once and found cached; files with no place last; ties in the given order.
std::vector<size_t> gitReadOrder(const std::vector<std::optional<GitReadPlace>>& places);

struct gitSnapshot {
  bool gitlinks = false;  // the walk hands on the tree's gitlinks
  std::string explainPath;
  std::shared_ptr<gitObjectLanes> lanes;
  std::vector<std::shared_ptr<GitObjects>> storages;  // every lane's, in lane order; emptied by close
  std::string root;                                   // the work root (absolute)
  GitTree tree;
  std::shared_ptr<GitObjects> storage;  // the primary storage
  plumbing::Hash commit;                // zero when the caller named a tree
  int64_t maxTreeSize = kDefaultMaxTreeSize;
  profile::ErrorPolicy errorPolicy = profile::ErrorPolicy::kFail;
  std::vector<attributeRule> infoRules;
  std::vector<profile::Warning> infoWarnings;

  // Closes every lane's storage once, in lane order; the joined failures, one a line. A second call does nothing.
  base::Error close();
};

// The steps of an open that read objects while the trailers of the pack indexes it loads are checked aside
// (gitvault::filesystem::SharedPacks::DeferIndexChecks). A check that fails is the failure of the step whose
// lookups loaded its index, as that step gives it when the index is checked as it loads: its lookups then meet
// the index's error, which they pass up unchanged, and the step wraps it in its own text.
class gitOpenSteps {
 public:
  explicit gitOpenSteps(std::shared_ptr<gitvault::filesystem::SharedPacks> packs) : packs_(std::move(packs)) {}

  const std::shared_ptr<gitvault::filesystem::SharedPacks>& packs() const { return packs_; }
  // Begins the step whose failure is wrapped in `text`, and gives `text`.
  std::string begin(std::string text);
  // Joins the checks: none when every one passed, else the first failed one's error (by load order) as the step
  // that loaded its index gives it, or as it stands when no step did.
  base::Error failure() const;

 private:
  std::shared_ptr<gitvault::filesystem::SharedPacks> packs_;
  // Each step from the place, in load order, of the first check it may have left.
  std::vector<std::pair<size_t, std::string>> steps_;
};

struct openedGitSnapshot {
  std::unique_ptr<gitSnapshot> snapshot;  // none: read the directory
  std::optional<profile::Warning> fallback;
};

// Opens the snapshot of `root` (see the file comment), locating the repository through `dirs`. Options read:
// Source (already "auto", "git" or "directory"), Revision, Tree, GitObjectCacheBytes, MaxTreeSize, ErrorPolicy,
// Availability, ExplainPath.
base::Result<openedGitSnapshot> openGitSnapshotWith(const base::Context& ctx, const std::string& root,
                                                    bool parent_search, int lanes,
                                                    const AttributeRootOpener& attribute_root, const Options& options,
                                                    const GitStorageOpener& opener,
                                                    platform::Directories& dirs = *platform::OSDirectories());
// The same, the lanes reading through the packs of `steps`, which notes the open's steps that read objects
// (none: packs of their own).
base::Result<openedGitSnapshot> openGitSnapshotOverPacks(const base::Context& ctx, const std::string& root,
                                                         bool parent_search, int lanes,
                                                         const AttributeRootOpener& attribute_root,
                                                         const Options& options, const GitStorageOpener& opener,
                                                         gitOpenSteps* steps, platform::Directories& dirs);

}  // namespace tovrik::scanner
