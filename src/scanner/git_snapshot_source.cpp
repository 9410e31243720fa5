/*
 * Turns a directory path into an opened Git tree and serves blob reads from it to several threads.
 * Opening runs in a fixed order: find the Git directory, open one storage per lane, check the
 * object format and HEAD, pick the tree, then load the attribute rules; an exit after the lanes
 * exist closes them first. Reads take a lane by setting its flag, fetch the blob, and give the
 * lane back before bytes held in memory are cut to the limit. Text passed to `gitOpenSteps` before
 * each object lookup lets an index check that fails later be reported under the step that loaded
 * that index.
 */
#include "scanner/git_snapshot_source.h"

#include <algorithm>
#include <chrono>
#include <tuple>
#include <utility>

#include "base/context.h"
#include "base/path.h"
#include "base/quote.h"
#include "base/scope_exit.h"
#include "base/strings.h"
#include "base/unicode.h"
#include "gitvault/dotgit/dotgit.h"
#include "gitvault/filesystem/storage.h"
#include "gitvault/plumbing/errors.h"
#include "scanner/bounded_read.h"
#include "scanner/revision.h"

namespace tovrik::scanner {

// Callers test for this value with `base::Is`, so it is returned unwrapped. Under the automatic
// source it means "scan the directory instead"; any other failure to locate the repository is
// reported.
const base::Error ErrRepositoryMissing = base::NewSentinel("repository does not exist");

namespace {

constexpr std::string_view kInfoAttributesPath = "info/attributes";

// Puts the context before the cause's own message, as in "open Git repository: repository does not
// exist", and passes the cause along so that it stays the wrapped error.
base::Error WrapText(const base::Error& cause, const std::string& context) {
  return base::WrapWithText(cause, context + ": " + cause.message());
}

base::Result<std::string> Absolute(platform::Directories& dirs, const std::string& path) {
  TOVRIK_ASSIGN_OR_RETURN(std::string abs, dirs.Absolute(path));
  return base::path::Clean(abs);
}

// The absolute, lexically cleaned form of `target` read relative to `dir`.
std::string JoinClean(const std::string& dir, std::string_view target) {
  if (base::path::IsAbs(target)) return base::path::Clean(target);
  return base::path::Join({dir, target});
}

// Reads a pointer file of at most 4096 bytes, trimmed.
base::Result<std::string> ReadPointer(platform::FileSystem& dir, std::string_view name, const char* too_large) {
  // Callers check the size from Lstat first, but the file can grow before it is read. The bounded
  // read reports that as truncated, and it becomes an error here, so a cut-off path is never
  // followed.
  TOVRIK_ASSIGN_OR_RETURN(BoundedRead read, readBoundedSize(dir, name, kGitPointerFileMaxBytes));
  if (read.truncated) return base::NewError(too_large);
  return std::string(base::unicode::TrimSpace(read.content));
}

// Resolves the one level of indirection a linked worktree adds. With no `commondir` file the Git
// directory itself is returned and `*found` stays false; `*common_dir` is set only once a path has
// been read. A relative path counts from the Git directory: "../.." in /w/main/.git/worktrees/x
// gives /w/main/.git.
base::Result<std::shared_ptr<platform::FileSystem>> CommonDirectoryView(
    platform::Directories& dirs, const std::string& git_dir, const std::shared_ptr<platform::FileSystem>& git_fs,
    bool* found, std::string* common_dir) {
  *found = false;
  auto info = git_fs->Lstat("commondir");
  if (!info.ok()) {
    // Only a missing file means an ordinary repository. Any other Lstat failure is passed up,
    // since treating a worktree as ordinary would look for shared data in the wrong directory.
    if (base::Is(info.error(), platform::ErrNotExist)) return git_fs;
    return info.error();
  }
  *found = true;
  if (!info->IsRegular() || info->size > kGitPointerFileMaxBytes) {
    return base::NewError("Git commondir must be a regular file no larger than 4096 bytes");
  }
  TOVRIK_ASSIGN_OR_RETURN(std::string text, ReadPointer(*git_fs, "commondir", "Git commondir exceeds 4096 bytes"));
  if (text.empty()) return base::NewError("Git commondir is empty");
  *common_dir = JoinClean(git_dir, text);
  return dirs.OpenDir(*common_dir);
}

profile::Warning Fallback(std::string path, std::string code, std::string message) {
  return profile::Warning{std::move(path), std::move(code), std::move(message)};
}

// Closes every storage even after one has failed, so that one bad close does not leave the others
// open. The result wraps the first error, while its text holds all the messages, one a line. Null
// entries are skipped, and the vector is emptied so that a repeated call has nothing to close.
base::Error CloseAll(std::vector<std::shared_ptr<GitObjects>>& storages) {
  std::string joined;
  base::Error first;
  for (auto& s : storages) {
    if (!s) continue;
    base::Error err = s->Close();
    if (err) {
      if (!first) first = err;
      if (!joined.empty()) joined += "\n";
      joined += err.message();
    }
  }
  storages.clear();
  if (!first) return base::Error();
  return base::WrapWithText(first, joined);
}

// Accepts exactly 40 hex digits in either case. Abbreviated ids and names such as "HEAD" fail,
// which keeps an explicit tree option from being read as a revision.
bool IsFullHex(std::string_view s) {
  if (s.size() != 40) return false;
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

// Loads info/attributes into the snapshot.
base::Error LoadInfoAttributes(platform::FileSystem& root, gitSnapshot& s) {
  // The outcomes differ on purpose. A missing file changes nothing; a link, directory or oversized
  // file, or too many rules, adds a warning and the open goes on without these rules; a file that
  // cannot be inspected or read fails the open.
  const std::string source(kInfoAttributesSource);
  const std::string code(kUnsupportedGitattributes);
  auto info = root.Lstat(kInfoAttributesPath);
  if (!info.ok()) {
    if (base::Is(info.error(), platform::ErrNotExist)) return base::Error();
    return WrapText(info.error(), "inspect Git info attributes");
  }
  if (!info->IsRegular() || info->size > kAttributeFileMaxBytes) {
    s.infoWarnings.push_back({source, code, "non-regular or oversized attribute file ignored"});
    return base::Error();
  }
  auto read = readBoundedSize(root, kInfoAttributesPath, kAttributeFileMaxBytes);
  if (!read.ok()) return WrapText(read.error(), "read Git info attributes");
  // Reached when the file passed the size check above but had grown by the time it was read. This
  // is an error and not a warning, because part of a rule file could give different attributes.
  if (read->truncated) return base::NewError("Git info attributes exceeds 1 MiB");
  parsedAttributes parsed =
      parseGitAttributesBoundedFrom(".gitattributes", source, read->content, kAttributeScanRuleLimit);
  // Parser warnings are kept even when the rule limit is exceeded below, so the report can show
  // both. In that case none of the rules are stored, not even those under the limit.
  for (std::string& w : parsed.warnings) s.infoWarnings.push_back({source, code, std::move(w)});
  if (parsed.exceeded) {
    s.infoWarnings.push_back(
        {source, code,
         "attribute rules exceed " + std::to_string(kAttributeScanRuleLimit) + " rule limit; rules ignored"});
    return base::Error();
  }
  s.infoRules = std::move(parsed.rules);
  return base::Error();
}

}  // namespace

// Every failure, including a directory that cannot be opened, counts as "not bare", so the caller
// goes on to report a missing repository and not the underlying error.
bool isBareGitDirectory(platform::Directories& dirs, const std::string& dir) {
  auto fs = dirs.OpenDir(dir);
  if (!fs.ok()) return false;
  auto head = (*fs)->Lstat("HEAD");
  auto objects = (*fs)->Lstat("objects");
  return head.ok() && head->IsRegular() && objects.ok() && objects->IsDirectory();
}

// Checks the starting directory and, with `parent_search`, each ancestor up to the root: /a/b,
// then /a, then /. The nearest entry named `.git` decides. If it is malformed or unreadable the
// search fails there and does not go on to a repository further up.
base::Result<localGitFilesystem> openLocalGitFilesystem(platform::Directories& dirs, const std::string& path,
                                                        bool parent_search) {
  TOVRIK_ASSIGN_OR_RETURN(std::string current, Absolute(dirs, path));
  for (;;) {
    TOVRIK_ASSIGN_OR_RETURN(std::shared_ptr<platform::FileSystem> dir, dirs.OpenDir(current));
    auto info = dir->Lstat(".git");
    if (info.ok()) {
      std::string git_dir;
      if (info->IsDirectory()) {
        git_dir = base::path::Join({current, ".git"});
      } else {
        // Lstat reports a symbolic link as itself, so a `.git` that is a link is refused here and
        // not followed.
        if (!info->IsRegular()) return base::NewError("Git metadata path is not a directory or regular file");
        if (info->size > kGitPointerFileMaxBytes) return base::NewError("Git metadata pointer exceeds 4096 bytes");
        TOVRIK_ASSIGN_OR_RETURN(std::string text, ReadPointer(*dir, ".git", "Git metadata pointer exceeds 4096 bytes"));
        // The text is already trimmed, so a pointer with nothing after "gitdir: " has lost its
        // trailing space and fails this prefix check. The 8 below is the length of that prefix.
        if (!base::HasPrefix(text, "gitdir: ")) return base::NewError("invalid Git metadata pointer");
        const std::string_view target = base::unicode::TrimSpace(std::string_view(text).substr(8));
        if (target.empty()) return base::NewError("invalid Git metadata pointer");
        // A relative target counts from the directory that holds the pointer:
        // "../main/.git/worktrees/x" found in /w/feature gives /w/main/.git/worktrees/x.
        git_dir = JoinClean(current, target);
      }
      TOVRIK_ASSIGN_OR_RETURN(std::shared_ptr<platform::FileSystem> git_fs, dirs.OpenDir(git_dir));
      bool has_common = false;
      std::string common_dir;
      TOVRIK_ASSIGN_OR_RETURN(std::shared_ptr<platform::FileSystem> common,
                              CommonDirectoryView(dirs, git_dir, git_fs, &has_common, &common_dir));
      localGitFilesystem out;
      // A linked worktree needs both directories, so its view is built from its own Git directory
      // and the common one. `gitDir` still names the worktree's own directory, and
      // `attributeRootIn` follows `commondir` again from there.
      out.view = has_common
                     ? std::shared_ptr<platform::FileSystem>(gitvault::dotgit::NewRepositoryFilesystem(git_fs, common))
                     : git_fs;
      out.workRoot = current;
      out.gitDir = git_dir;
      return out;
    }
    if (!base::Is(info.error(), platform::ErrNotExist)) return info.error();
    if (!parent_search) {
      if (isBareGitDirectory(dirs, current)) {
        localGitFilesystem out;
        out.view = dir;
        out.workRoot = current;
        out.gitDir = current;
        return out;
      }
      return ErrRepositoryMissing;
    }
    const std::string parent = base::path::Dir(current);
    // The parent of the root is the root itself, which is what ends the loop when no ancestor has
    // a `.git`.
    if (parent == current) return ErrRepositoryMissing;
    current = parent;
  }
}

// Follows `commondir` a second time, independently of the view made while locating the repository,
// and returns a plain handle on a single directory. In a linked worktree the rules thus come from
// the common directory's info/attributes.
base::Result<std::shared_ptr<platform::FileSystem>> attributeRootIn(platform::Directories& dirs,
                                                                    const std::string& git_dir) {
  TOVRIK_ASSIGN_OR_RETURN(std::shared_ptr<platform::FileSystem> git_fs, dirs.OpenDir(git_dir));
  bool has_common = false;
  std::string common_dir;
  return CommonDirectoryView(dirs, git_dir, git_fs, &has_common, &common_dir);
}

base::Result<std::shared_ptr<platform::FileSystem>> attributeRoot(const std::string& git_dir) {
  return attributeRootIn(*platform::OSDirectories(), git_dir);
}

namespace {

using WholeBlob = std::shared_ptr<const plumbing::MemoryObject>;

// The blob's content when its storage holds or reads it whole; none when it is to be streamed.
// What a failed read of the blob at `path` is wrapped in; made only when a read fails.
std::string BlobContext(std::string_view path) { return "read Git blob " + std::string(path); }

// Has three outcomes: an error, a null pointer meaning "stream it", or the whole object. Callers
// must test the pointer before using it. A blob without a `Reader` is treated as a missing object.
base::Result<WholeBlob> wholeBlob(const GitBlob& blob, std::string_view path) {
  if (!blob.Reader) return recoverable(base::NewError(BlobContext(path) + ": " + plumbing::ErrObjectMissing.message()));
  if (!blob.Whole) return WholeBlob();
  auto whole = blob.Whole();
  if (!whole.ok()) return recoverable(WrapText(whole.error(), BlobContext(path)));
  return std::move(whole).value();
}

// Cuts the data to the limit but keeps the recorded size, so a caller can tell that content was
// left out. A 25-byte blob read with limit 10 gives 10 bytes and size 25; a limit of zero or less
// gives no bytes.
ReadResult wholeRead(const plumbing::MemoryObject& whole, int64_t size, int64_t limit) {
  const std::string_view content = whole.Content();
  const size_t take = limit <= 0 ? 0 : static_cast<size_t>(std::min<int64_t>(limit, content.size()));
  return ReadResult{std::string(content.substr(0, take)), size};
}

base::Result<ReadResult> streamRead(const GitBlob& blob, std::string_view path, int64_t limit) {
  auto stream = blob.Reader();
  if (!stream.ok()) return recoverable(WrapText(stream.error(), BlobContext(path)));
  std::unique_ptr<gitvault::ioutil::ReadCloser> reader = std::move(stream).value();
  auto data = readAllBounded(*reader, limit, blob.Size);
  // The reader is closed before either result is looked at, so it is closed on the failure path
  // too. A read error is reported ahead of a close error.
  base::Error close_err = reader->Close();
  if (!data.ok()) return recoverable(WrapText(data.error(), BlobContext(path)));
  if (close_err) return recoverable(WrapText(close_err, BlobContext(path)));
  return ReadResult{std::move(data).value(), blob.Size};
}

}  // namespace

base::Result<ReadResult> blobRead(const GitBlob& blob, std::string_view path, int64_t limit) {
  TOVRIK_ASSIGN_OR_RETURN(WholeBlob whole, wholeBlob(blob, path));
  if (whole) return wholeRead(*whole, blob.Size, limit);
  return streamRead(blob, path, limit);
}

// Must be called before the step's first object lookup. It records how many index checks have been
// left so far, which is the place the next index loaded will take.
std::string gitOpenSteps::begin(std::string text) {
  steps_.emplace_back(packs_->IndexChecksLeft(), text);
  return text;
}

base::Error gitOpenSteps::failure() const {
  size_t at = 0;
  const base::Error failed = packs_->JoinIndexChecks(&at);
  if (!failed) return failed;
  // Steps that loaded no index begin where the next one does: the step of a check is the last that began at or
  // before its place.
  const std::string* step = nullptr;
  // Keeps the last step that began at or before the failed check. With steps A at 0, B at 0 and C
  // at 2, a failure at place 1 belongs to B and one at place 2 to C. If no step began that early,
  // the error is returned without added text.
  for (const auto& [first, text] : steps_) {
    if (first <= at) step = &text;
  }
  return step != nullptr ? WrapText(failed, *step) : failed;
}

// `lanes_` is declared before `busy_`, so it is already filled when its size is used for the flag
// array. Swapping the two members would size the array from an empty vector.
gitObjectLanes::gitObjectLanes(std::vector<std::shared_ptr<GitObjects>> lanes)
    : lanes_(std::move(lanes)), busy_(std::make_unique<std::atomic<bool>[]>(lanes_.size())) {
  for (size_t i = 0; i < lanes_.size(); ++i) busy_[i].store(false);
}

std::optional<size_t> gitObjectLanes::tryTake() {
  // The lane a thread had last is most likely free for it again (the lanes are as many as the workers).
  thread_local size_t last = 0;
  const size_t n = lanes_.size();
  // Tries each lane once, starting from the remembered one: with 4 lanes and `last` at 3 the order
  // is 3, 0, 1, 2. `last` belongs to the thread, not to this object, so it may come from a larger
  // set of lanes; the modulo keeps the index in range.
  for (size_t k = 0; k < n; ++k) {
    const size_t i = (last + k) % n;
    // A plain load first skips busy lanes without writing to their flags. The exchange then
    // decides between threads that saw the same lane free: only the one that gets false back owns
    // it.
    if (busy_[i].load(std::memory_order_seq_cst)) continue;
    if (!busy_[i].exchange(true, std::memory_order_seq_cst)) {
      last = i;
      return i;
    }
  }
  return std::nullopt;
}

void gitObjectLanes::giveBack(size_t index) {
  // The flag is cleared before the sleeper count is read, while a sleeper raises the count before
  // it reads the flags. With sequentially consistent operations at least one side sees the other,
  // so a wake-up cannot be lost between them. Reordering or weakening these operations breaks
  // that.
  busy_[index].store(false, std::memory_order_seq_cst);
  if (sleepers_.load(std::memory_order_seq_cst) == 0) return;
  // A sleeper counted itself under the lock before its last look at the flags: taking the lock here means it is
  // either asleep (and woken now) or will see this lane free.
  { std::lock_guard<std::mutex> lock(mu_); }
  freed_.notify_all();
}

namespace {

// Tells the processor that this is a spin loop. On other architectures it does nothing, and the
// loop still works.
void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// How long a reader spins for a lane before it sleeps on the queue. While lanes are all busy, a reader that
// sleeps must be woken by the releasing one, and on virtual machines that wake-up leaves the lane idle for tens of
// microseconds; a lane is held for a few hundred microseconds at most, so a reader that waits a little longer
// than that finds one without sleeping.
constexpr auto kLaneSpin = std::chrono::microseconds(500);

}  // namespace

// Tries the flags once, then spins for a bounded time, then sleeps. A context that is already
// cancelled gets no lane, even if one is free.
base::Result<gitObjectLanes::Lease> gitObjectLanes::acquire(const base::Context& ctx) {
  if (ctx.Done()) return ctx.Err();
  std::optional<size_t> free_lane = tryTake();
  if (!free_lane) {
    const auto until = std::chrono::steady_clock::now() + kLaneSpin;
    for (int spin = 1; !free_lane; ++spin) {
      cpuRelax();
      free_lane = tryTake();
      // The context and the clock are looked at only on every 64th turn, so most turns just retry
      // the flags. The spin can therefore run slightly past its limit.
      if (!free_lane && spin % 64 == 0 && (ctx.Done() || std::chrono::steady_clock::now() >= until)) break;
    }
  }
  if (!free_lane) {
    // The callback locks `mu_` itself, so it is registered before this thread takes that mutex.
    // Being declared first, the registration is also destroyed after the lock has been released.
    // Passing through the mutex before notifying keeps a cancellation from slipping in between the
    // predicate check and the sleep.
    base::CancelRegistration wake = ctx.OnCancel([this] {
      { std::lock_guard<std::mutex> lock(mu_); }
      freed_.notify_all();
    });
    std::unique_lock<std::mutex> lock(mu_);
    sleepers_.fetch_add(1, std::memory_order_seq_cst);
    freed_.wait(lock, [&] {
      // Cancellation is tested before a lane is tried, so a cancelled waiter leaves without having
      // taken one. An empty `free_lane` after the wait therefore means cancellation, and no flag
      // is left set.
      if (ctx.Done()) return true;
      free_lane = tryTake();
      return free_lane.has_value();
    });
    sleepers_.fetch_sub(1, std::memory_order_seq_cst);
    if (!free_lane) return ctx.Err();
  }
  const size_t index = *free_lane;
  Lease lease;
  lease.storage = lanes_[index].get();
  // The lease holds a raw storage pointer and `this`, so the lanes object must outlive it. A
  // second call of `release` could free a lane that another reader has taken since.
  lease.release = [this, index] { giveBack(index); };
  return lease;
}

base::Result<gitObjectLanes::fetched> gitObjectLanes::fetch(const base::Context& ctx, std::string_view path,
                                                            int64_t limit, const plumbing::Hash& id) {
  fetched out;
  TOVRIK_ASSIGN_OR_RETURN(Lease lease, acquire(ctx));
  // Gives the lane back on every return path. `blob` is declared after it and so is destroyed
  // first, while the lane is still held.
  base::ScopeExit release(lease.release);
  auto blob = lease.storage->GetBlob(id);
  if (!blob.ok()) {
    // A file entry naming a tree (or a commit, or a tag) is named as such, not as a missing object.
    return recoverable(WrapText(NameMistypedObject(*lease.storage, id, plumbing::ObjectType::ObjectBlob, blob.error()),
                                BlobContext(path)));
  }
  TOVRIK_ASSIGN_OR_RETURN(out.whole, wholeBlob(*blob, path));
  if (!out.whole) {
    // The stream holds the lane until it is closed.
    TOVRIK_ASSIGN_OR_RETURN(out.streamed, streamRead(*blob, path, limit));
    return out;
  }
  // The storage's part ends with the object in memory, which is shared and only read from here on: what the
  // reader takes of it needs no lane, so the next reader can have it meanwhile.
  out.size = blob->Size;
  return out;
}

base::Result<ReadResult> gitObjectLanes::read(const base::Context& ctx, std::string_view path, int64_t limit,
                                              const plumbing::Hash& id) {
  // The lane is already free when `fetch` returns, so copying a large blob out of memory here does
  // not hold up other readers.
  TOVRIK_ASSIGN_OR_RETURN(fetched got, fetch(ctx, path, limit, id));
  if (!got.whole) return std::move(got.streamed);
  return wholeRead(*got.whole, got.size, limit);
}

base::Result<ContentView> gitObjectLanes::readView(const base::Context& ctx, std::string_view path, int64_t limit,
                                                   const plumbing::Hash& id) {
  TOVRIK_ASSIGN_OR_RETURN(fetched got, fetch(ctx, path, limit, id));
  if (!got.whole) {
    auto kept = std::make_shared<const std::string>(std::move(got.streamed.data));
    // The view points into the string owned by the shared pointer. Moving that pointer into the
    // result leaves the string where it is, so the view stays valid as long as the result keeps
    // its owner.
    const std::string_view data = *kept;
    return ContentView{std::move(kept), data, got.streamed.size};
  }
  const std::string_view content = got.whole->Content();
  const size_t take = limit <= 0 ? 0 : static_cast<size_t>(std::min<int64_t>(limit, content.size()));
  return ContentView{std::move(got.whole), content.substr(0, take), got.size};
}

// Sorts indexes and leaves `places` untouched. For places none, (pack 1, root 50, depth 2), (pack
// 1, root 50, depth 0) and (pack 0, root 90, depth 1) the result is 3, 2, 1, 0. The leading bool
// puts entries without a place last, since false sorts before true.
std::vector<size_t> gitReadOrder(const std::vector<std::optional<GitReadPlace>>& places) {
  std::vector<size_t> order(places.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  auto key = [&](size_t i) {
    const std::optional<GitReadPlace>& p = places[i];
    return p ? std::make_tuple(false, p->pack, p->root, p->depth) : std::make_tuple(true, size_t{0}, int64_t{0}, 0);
  };
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return key(a) < key(b); });
  return order;
}

base::Result<std::shared_ptr<gitObjectLanes>> newGitObjectLanes(
    const std::shared_ptr<platform::FileSystem>& git_view, const std::shared_ptr<gitvault::cache::ObjectLRU>& cache,
    int count, const GitStorageOpener& opener, std::shared_ptr<gitvault::filesystem::SharedPacks> packs) {
  if (count <= 0) return base::NewError("Git object lane count must be positive");
  gitLaneSettings settings;
  settings.MaxOpenDescriptors =
      count == 1 ? gitLaneSettings::kSingleLaneReaders : gitLaneSettings::kConcurrentLaneReaders;
  // Made once, before the loop, so that all lanes get the same packs object even when the caller
  // passes none.
  settings.packs = packs ? std::move(packs) : std::make_shared<gitvault::filesystem::SharedPacks>();
  std::vector<std::shared_ptr<GitObjects>> lanes;
  for (int i = 0; i < count; ++i) {
    auto storage = opener(git_view, cache, settings);
    if (!storage.ok()) {
      (void)CloseAll(lanes);
      return storage.error();
    }
    lanes.push_back(std::move(storage).value());
  }
  return std::make_shared<gitObjectLanes>(std::move(lanes));
}

base::Error gitSnapshot::close() {
  // `CloseAll` empties this list, which is what makes a second call do nothing. The lanes object
  // keeps its own pointers to the same storages, now closed, so no read may start after this.
  if (storages.empty()) return base::Error();
  storage.reset();
  return CloseAll(storages);
}

base::Result<openedGitSnapshot> openGitSnapshotWith(const base::Context& ctx, const std::string& root,
                                                    bool parent_search, int lane_count,
                                                    const AttributeRootOpener& attribute_root, const Options& options,
                                                    const GitStorageOpener& opener, platform::Directories& dirs) {
  return openGitSnapshotOverPacks(ctx, root, parent_search, lane_count, attribute_root, options, opener, nullptr, dirs);
}

// Returns a snapshot, a fallback warning, an error, or a result with neither snapshot nor warning.
// That last one tells the caller to read the directory without a message; it is given for the
// directory source and, in automatic mode, when no repository is found.
base::Result<openedGitSnapshot> openGitSnapshotOverPacks(const base::Context& ctx, const std::string& root,
                                                         bool parent_search, int lane_count,
                                                         const AttributeRootOpener& attribute_root,
                                                         const Options& options, const GitStorageOpener& opener,
                                                         gitOpenSteps* steps, platform::Directories& dirs) {
  if (options.Source == kSourceDirectory) return openedGitSnapshot{};
  if (ctx.Done()) return ctx.Err();
  // Callers pass "auto" for an empty source; an empty one is read the same way.
  const bool auto_source = options.Source.empty() || options.Source == kSourceAuto;
  // Falling back to the directory is allowed only when the caller asked for nothing specific.
  // Naming a revision or a tree, or choosing Git outright, turns the same conditions into errors.
  const bool automatic = auto_source && options.Revision.empty() && options.Tree.empty();

  auto located = openLocalGitFilesystem(dirs, root, parent_search);
  if (!located.ok()) {
    if (automatic && base::Is(located.error(), ErrRepositoryMissing)) return openedGitSnapshot{};
    return WrapText(located.error(), "open Git repository");
  }

  const int64_t cache_bytes =
      options.GitObjectCacheBytes > 0 ? options.GitObjectCacheBytes : kDefaultGitObjectCacheBytes;
  // Every lane reads through the one cache: with several lanes it is spread over shards, each with its own lock.
  const size_t shards = lane_count > 1 ? gitvault::cache::kConcurrentObjectLRUShards : 1;
  auto cache = std::shared_ptr<gitvault::cache::ObjectLRU>(gitvault::cache::NewObjectLRU(cache_bytes, shards));
  auto made = newGitObjectLanes(located->view, cache, lane_count, opener, steps ? steps->packs() : nullptr);
  if (!made.ok()) return WrapText(made.error(), "open bounded Git storage");
  auto snapshot = std::make_unique<gitSnapshot>();
  snapshot->lanes = std::move(made).value();
  snapshot->storages = snapshot->lanes->storages();
  snapshot->storage = snapshot->lanes->primaryStorage();
  GitObjects& primary = *snapshot->storage;

  // From here on every exit without a snapshot closes the lanes' storages.
  auto give_up = [&](base::Result<openedGitSnapshot> outcome) -> base::Result<openedGitSnapshot> {
    // A close failure replaces the outcome only when that outcome was a fallback. If the open has
    // already failed, the first error is kept, as it says more about the cause.
    base::Error close_err = snapshot->close();
    if (close_err && outcome.ok()) return WrapText(close_err, "close Git storage");
    return outcome;
  };
  // Each step that reads objects is named before it begins, by the text its failure is wrapped in.
  auto step = [&](std::string text) { return steps ? steps->begin(std::move(text)) : text; };
  auto fall_back = [&](profile::Warning w) {
    openedGitSnapshot out;
    out.fallback = std::move(w);
    return give_up(std::move(out));
  };

  if (std::optional<std::string> format = primary.ObjectFormat(); format && *format == "sha256") {
    if (automatic) {
      return fall_back(Fallback(".git/config", "git_object_format_unsupported",
                                "repository uses sha256 object format; git mode not available, using directory scan"));
    }
    return give_up(base::NewError("unsupported Git object format sha256: use --source directory"));
  }

  // HEAD is looked up even when an exact tree was given, so a repository without a HEAD reference
  // is refused in that case as well.
  auto head = primary.Ref(plumbing::HEAD);
  if (!head.ok()) {
    if (automatic && base::Is(head.error(), plumbing::ErrReferenceMissing)) {
      return fall_back(Fallback(".git/HEAD", "git_head_not_found",
                                "HEAD reference not found; git mode not available, using directory scan"));
    }
    return give_up(WrapText(head.error(), "open Git repository"));
  }

  if (!options.Tree.empty()) {
    if (!IsFullHex(options.Tree)) {
      return give_up(base::NewError("tree must be a full 40-character hexadecimal Git object ID"));
    }
    const plumbing::Hash id = plumbing::NewHash(options.Tree);
    const std::string resolving = step("resolve Git tree " + base::Quote(options.Tree));
    auto tree = primary.GetTree(id);
    if (!tree.ok()) {
      // The lookup error is passed through `NameMistypedObject` with the expected type, so an id
      // that belongs to a commit, for example, can be reported as such and not as missing.
      const base::Error err = NameMistypedObject(primary, id, plumbing::ObjectType::ObjectTree, tree.error());
      return give_up(WrapText(err, resolving));
    }
    // `commit` is left at zero on this path, and the content source then reports an empty commit
    // string.
    snapshot->tree = std::move(tree).value();
  } else {
    const std::string revision = options.Revision.empty() ? "HEAD" : options.Revision;
    const std::string resolving = step("resolve Git revision " + base::Quote(revision));
    // Without a revision the default is "HEAD", but the fallback below tests `options.Revision`
    // itself. An unborn repository is therefore an error when the caller typed "HEAD" and a
    // directory scan when nothing was given.
    auto commit_id = resolveLocalRevision(primary, revision);
    if (!commit_id.ok()) {
      if (auto_source && options.Revision.empty() && base::Is(commit_id.error(), plumbing::ErrReferenceMissing) &&
          isUnbornRepository(primary)) {
        return fall_back(Fallback(".git", "git_no_commits_or_corrupt_gitdir",
                                  "HEAD branch has no commits visible in the reference store (unborn repository or "
                                  "corrupt commondir); using directory scan"));
      }
      return give_up(WrapText(commit_id.error(), resolving));
    }
    const std::string reading_commit = step("resolve Git commit");
    // Each lookup has its own step, begun just before it, so that a late index failure is reported
    // under the lookup that loaded the index: first the revision, then the commit, then its tree.
    auto commit = primary.GetCommit(*commit_id);
    if (!commit.ok()) return give_up(WrapText(commit.error(), reading_commit));
    const std::string reading_tree = step("read Git tree");
    auto tree = primary.GetTree(commit->TreeHash);
    if (!tree.ok()) return give_up(WrapText(tree.error(), reading_tree));
    snapshot->tree = std::move(tree).value();
    snapshot->commit = *commit_id;
  }

  auto work_root = Absolute(dirs, located->workRoot);
  if (!work_root.ok()) return give_up(work_root.error());
  snapshot->root = std::move(work_root).value();
  snapshot->maxTreeSize = options.MaxTreeSize > 0 ? options.MaxTreeSize : kDefaultMaxTreeSize;
  snapshot->errorPolicy = options.ErrorPolicy;

  auto attr_root = attribute_root(located->gitDir);
  if (!attr_root.ok()) return give_up(attr_root.error());
  // The last step that can fail. Until it has passed, the snapshot stays with this function, so
  // `give_up` can still close its storages.
  if (base::Error err = LoadInfoAttributes(**attr_root, *snapshot)) return give_up(err);

  snapshot->gitlinks = options.Sections.Has(SectionId::kAvailability);
  snapshot->explainPath = options.ExplainPath;
  openedGitSnapshot out;
  out.snapshot = std::move(snapshot);
  return out;
}

}  // namespace tovrik::scanner
