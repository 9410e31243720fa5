#include "scanner/tree_walk.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "base/context.h"
#include "base/quote.h"
#include "base/strings.h"
#include "base/task_group.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "gitvault/ioutil/io.h"
#include "gitvault/plumbing/filemode.h"

namespace tovrik::scanner {

const base::Error ErrEntryMissing = base::NewSentinel("entry not found");
const base::Error ErrDirectoryMissing = base::NewSentinel("directory not found");
const base::Error ErrTreeDepthExceeded = base::NewSentinel("maximum tree depth exceeded");

namespace {

namespace filemode = gitvault::filemode;

bool IsRegularMode(filemode::FileMode m) {
  return m == filemode::ModeRegular || m == filemode::ModeRegularGroupWritable || m == filemode::ModeExecutable;
}

base::Error WrapText(const base::Error& cause, const std::string& context) {
  return base::WrapWithText(cause, context + ": " + cause.message());
}

// One entry of the tree as the collection keeps it until its turn: directories are not kept, and an omitted entry's
// code and warning live beside the records (there are few).
struct WalkRecord {
  std::string path;
  plumbing::Hash id;
  filemode::FileMode mode = filemode::ModeEmpty;
  size_t omitted = 0;       // 0, or 1 + the index of its omission
  bool attributes = false;  // a regular file named `.gitattributes`
  // A regular file's recorded size and read place, once looked up. The size stays empty only when the context was
  // done before its lookup.
  std::optional<base::Result<int64_t>> size;
  std::optional<GitReadPlace> place;
};

// What the jobs of one batch share: the lanes their blobs are read on, the run's context and the scan's attribute
// rules. Each run of kJobBatch jobs (one batch, or several short ones near the end) has a holder of its own, so that a
// job's copies of these (made by the walk, dropped by the worker that takes the batch) count on a line of memory that
// only those two touch: with one holder for all jobs, that line went back and forth between every worker and the walk
// for each job, which cost the walk more than making the job.
struct JobShares {
  std::shared_ptr<gitObjectLanes> lanes;
  base::Context ctx;
  std::shared_ptr<const attributeResolver> rules;
};

// Where a job's blob is read from.
class BlobAt final : public ContentViews {
 public:
  BlobAt(std::shared_ptr<const JobShares> shares, std::string path, const plumbing::Hash& id)
      : shares_(std::move(shares)), path_(std::move(path)), id_(id) {}
  base::Result<ContentView> view(int64_t limit) const override {
    return shares_->lanes->readView(shares_->ctx, path_, limit, id_);
  }
  base::Result<ReadResult> read(int64_t limit) const { return shares_->lanes->read(shares_->ctx, path_, limit, id_); }

 private:
  std::shared_ptr<const JobShares> shares_;
  std::string path_;  // names the blob in messages
  plumbing::Hash id_;
};

struct Omission {
  std::string code;
  std::string warning;
};

std::string_view BaseName(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// `dir`/`name`, or `name` in the root, made in one allocation.
std::string JoinPath(std::string_view dir, std::string_view name) {
  std::string out;
  if (dir.empty()) {
    out = name;
    return out;
  }
  out.reserve(dir.size() + 1 + name.size());
  out.append(dir);
  out.push_back('/');
  out.append(name);
  return out;
}

size_t ScopeDepth(const attributeRule& r) {
  return r.scope.empty() ? 0 : 1 + static_cast<size_t>(std::count(r.scope.begin(), r.scope.end(), '/'));
}

base::Error Refused(const base::Context& ctx) { return ctx.Err() ? ctx.Err() : base::kErrCanceled; }

// Tasks that list a tree's directories at most. Past four, a large tree (babel's 13,000 directories) is listed
// only a little sooner while the processor time spent on it grows by half: the tasks meet on the object caches'
// locks and on the allocator's shared lists, since every tree they read is new memory that is kept.
constexpr size_t kListingTasks = 4;

// Below this many files one lane looks their sizes up faster than several tasks started for it.
constexpr size_t kParallelSizesFrom = 256;
// How many consecutive ids a lookup task takes at a time.
constexpr size_t kSizesRun = 64;

// The recorded sizes of `ids` and their read places, looked up on every free lane at once (each lane by one task,
// the calling task among them), or on `primary` alone when there is one lane or few ids. A size slot stays empty
// only when the context was done before its lookup.
// What a lookup lets out (memory ran out) is the error.
using LookedUpSizes = std::vector<std::optional<base::Result<int64_t>>>;
base::Result<LookedUpSizes> LookUpSizes(const base::Context& ctx, GitObjects& primary, gitObjectLanes* lanes,
                                        const std::vector<plumbing::Hash>& ids,
                                        std::vector<std::optional<GitReadPlace>>& places) {
  LookedUpSizes sizes(ids.size());
  places.assign(ids.size(), std::nullopt);
  const size_t tasks = lanes == nullptr || ids.size() < kParallelSizesFrom ? 1 : lanes->size();
  if (tasks <= 1) {
    for (size_t i = 0; i < ids.size() && !ctx.Done(); ++i) {
      GitObjects::SizedPlace found = primary.SizeAndReadPlace(ids[i]);
      sizes[i] = std::move(found.size);
      places[i] = found.place;
    }
    return sizes;
  }
  // Each lane by one task; a task whose lane cannot be had (the context is done) leaves the ids to the others.
  std::atomic<size_t> next{0};
  TOVRIK_RETURN_IF_ERROR(base::TaskGroup::Current().ForEach(base::Context::Background(), tasks, tasks, [&](size_t) {
    auto lease = lanes->acquire(ctx);
    if (!lease.ok()) return base::Error();
    const base::Error failed = base::CatchAll([&] {
      // Runs of ids, not one at a time: the shared counter is taken once a run, and neighbouring slots (several
      // share a cache line) are written by one task.
      for (size_t from = next.fetch_add(kSizesRun); from < ids.size(); from = next.fetch_add(kSizesRun)) {
        const size_t to = std::min(ids.size(), from + kSizesRun);
        for (size_t i = from; i < to && !ctx.Done(); ++i) {
          GitObjects::SizedPlace found = lease->storage->SizeAndReadPlace(ids[i]);
          sizes[i] = std::move(found.size);
          places[i] = found.place;
        }
        if (ctx.Done()) break;
      }
      return base::Error();
    });
    if (failed) next = ids.size();
    lease->release();
    return failed;
  }));
  return sizes;
}

// The tree of the directory entry at `path`; one whose id names another type of object says so, with the path.
base::Result<GitTree> ReadSubtree(GitObjects& store, const plumbing::Hash& id, std::string_view path) {
  auto tree = store.GetTree(id);
  if (tree.ok()) return tree;
  const base::Error err = NameMistypedObject(store, id, plumbing::ObjectType::ObjectTree, tree.error());
  if (!base::Is(err, ErrObjectTypeMismatch)) return err;
  return WrapText(err, "Git tree entry " + base::Quote(path));
}

// One directory of a collection made on several lanes at once: its entries in stored order, each kept as the walk
// keeps it, or, for a directory entered, that directory's own listing, made by whichever task took it.
struct ListedDirectory {
  plumbing::Hash id;  // its tree (none for the root)
  std::string path;
  size_t level = 1;             // the trees a walk in it holds, itself included: 1 for the root
  rarePart<Omission> omission;  // its object is no tree, and the walk goes on past it
  struct Entry {
    WalkRecord record;
    rarePart<Omission> omission;
    std::unique_ptr<ListedDirectory> directory;  // a directory entered
  };
  std::vector<Entry> entries;
};

// Frees a listing without one call frame per level of the tree (a tree may nest a thousand directories).
void FreeListing(std::unique_ptr<ListedDirectory> top) {
  std::vector<std::unique_ptr<ListedDirectory>> pending;
  if (top) pending.push_back(std::move(top));
  while (!pending.empty()) {
    std::unique_ptr<ListedDirectory> dir = std::move(pending.back());
    pending.pop_back();
    for (ListedDirectory::Entry& e : dir->entries) {
      if (e.directory) pending.push_back(std::move(e.directory));
    }
  }
}

// The tree's entries as the walk goes through them: each list in walk order, the records themselves held in place
// (in `flat` after a walk one entry at a time, in `listed` after a collection on several lanes), so that putting
// them in order moves none.
struct Collected {
  std::vector<WalkRecord*> files;   // the regular files that are not omitted
  std::vector<WalkRecord*> others;  // every other record: an omitted entry, or an entry that is no regular file
  // The files the walk must see in order before any job (indexes into `files`): attribute files, and files whose
  // size could not be had.
  std::vector<size_t> checked;
  // Beside each file: its read place, and its size when it could be had (else kNoSize).
  std::vector<std::optional<GitReadPlace>> places;
  std::vector<int64_t> sizes;
  std::vector<Omission> omissions;
  std::vector<WalkRecord> flat;
  std::unique_ptr<ListedDirectory> listed;

  Collected() = default;
  Collected(Collected&&) = default;
  Collected& operator=(Collected&&) = default;
  ~Collected() { FreeListing(std::move(listed)); }

  static constexpr int64_t kNoSize = -1;

  void Note(WalkRecord* file) {
    const base::Result<int64_t>* size = file->size ? &*file->size : nullptr;
    const bool sized = size != nullptr && size->ok();
    if (!sized || file->attributes) checked.push_back(files.size());
    files.push_back(file);
    places.push_back(file->place);
    sizes.push_back(sized ? **size : kNoSize);
  }
};

// The collection of a tree whose directories are read on several lanes at once (each lane by one task, the calling
// task among them), put together in walk order. The task that lists a directory also looks up the recorded
// sizes and read places of its regular files, on the same lane. It gives nothing, for the walk one entry at a time to
// decide, whenever that walk might not end with the whole tree collected: an entry that fails it, a tree that reaches
// the size limit, a context that is done. That walk's outcome is then exactly as before (its first failure in walk
// order, or the limit met before it), and only trees that fail or are too large are read twice, the second time
// only up to where the walk stops.
class ParallelCollection {
 public:
  ParallelCollection(const base::Context& ctx, bool keep_going, int64_t max_files)
      : ctx_(ctx), keep_going_(keep_going), max_files_(max_files) {}

  // No collection when the walk must go one entry at a time; an error when a listing let one out.
  base::Result<std::optional<Collected>> Run(GitObjects& primary, gitObjectLanes& lanes, const GitTree& root) {
    Collected out;
    out.listed = std::make_unique<ListedDirectory>();
    // The root's own entries first, on this task: a tree without subdirectories needs no other.
    if (!List(primary, *out.listed, &root, nullptr)) return std::optional<Collected>();
    if (!queue_.empty()) TOVRIK_RETURN_IF_ERROR(Spread(lanes));
    if (failed_) return failed_;
    if (abandoned_ || ctx_.Done()) return std::optional<Collected>();
    Order(out, files_.load());
    return std::optional<Collected>(std::move(out));
  }

 private:
  // Lists `dir` from `given`, or from its tree read on `store`, and queues its subdirectories, but for one that
  // the caller lists next when it gives `keep` (that one takes over the count of `dir` as being listed). False:
  // the collection is given up.
  bool List(GitObjects& store, ListedDirectory& dir, const GitTree* given, ListedDirectory** keep) {
    if (abandoned_.load(std::memory_order_relaxed) || ctx_.Done()) return false;
    GitTree read;
    if (given == nullptr) {
      auto sub = ReadSubtree(store, dir.id, dir.path);
      if (!sub.ok()) {
        if (!keep_going_ || !base::Is(sub.error(), ErrObjectTypeMismatch)) return false;
        dir.omission = Omission{kOmissionGitObjectType, sub.error().message() + "; entry omitted"};
        return true;
      }
      read = std::move(sub).value();
      given = &read;
    }
    std::vector<ListedDirectory*> found;
    int64_t files = 0;
    dir.entries.reserve(given->Entries.size());
    for (const GitTreeEntry& e : given->Entries) {
      ListedDirectory::Entry& out = dir.entries.emplace_back();
      out.record.path = JoinPath(dir.path, e.Name);
      out.record.id = e.Hash;
      out.record.mode = e.Mode;
      if (base::Error unsafe = validateGitTreeComponent(e.Name)) {
        if (!keep_going_) return false;
        out.omission = Omission{kOmissionUnsafeGitPath, unsafe.message() + "; entry omitted"};
        continue;
      }
      if (e.Mode != filemode::ModeDirectory) {
        ++files;
        if (IsRegularMode(e.Mode)) {
          out.record.attributes = e.Name == ".gitattributes";
          GitObjects::SizedPlace found = store.SizeAndReadPlace(e.Hash);
          out.record.size = std::move(found.size);
          out.record.place = found.place;
        }
        continue;
      }
      if (dir.level > kMaxGitTreeDepth) {
        if (!keep_going_) return false;
        out.omission = Omission{kOmissionTreeDepthLimit, ErrTreeDepthExceeded.message() + "; directory omitted"};
        continue;
      }
      // The record of a directory entered is used only when its object turns out to be no tree, and then takes
      // back its path (see Order).
      out.directory = std::make_unique<ListedDirectory>();
      out.directory->id = e.Hash;
      out.directory->path = std::move(out.record.path);
      out.directory->level = dir.level + 1;
      found.push_back(out.directory.get());
    }
    if (files_.fetch_add(files, std::memory_order_relaxed) + files >= max_files_) return false;
    if (keep != nullptr && !found.empty()) {
      *keep = found.back();
      found.pop_back();
    }
    if (found.empty()) return true;
    size_t wake = 0;
    {
      std::lock_guard lock(mu_);
      queue_.insert(queue_.end(), found.begin(), found.end());
      pending_ += found.size();
      wake = std::min(found.size(), idle_);
    }
    // Only as many tasks as there are new directories for, and only idle ones: waking every task for each
    // directory had them queue on the lock, and the system's own locks behind it.
    for (size_t i = 0; i < wake; ++i) ready_.notify_one();
    return true;
  }

  // Takes queued directories until none is queued or being listed, or the collection is given up.
  // A task goes on with a subdirectory of the one it listed, while it has one, without the queue.
  void Work(GitObjects& store) {
    ListedDirectory* next = nullptr;
    for (;;) {
      if (next == nullptr) {
        std::unique_lock lock(mu_);
        ++idle_;
        ready_.wait(lock, [&] { return !queue_.empty() || pending_ == 0 || abandoned_; });
        --idle_;
        if (queue_.empty() || abandoned_) return;
        next = queue_.back();
        queue_.pop_back();
      }
      ListedDirectory* kept = nullptr;
      bool listed = false;
      if (base::Error err = base::CatchAll([&] {
            listed = List(store, *next, nullptr, &kept);
            return base::Error();
          })) {
        std::lock_guard lock(mu_);
        if (!failed_) failed_ = std::move(err);
      }
      next = kept;
      if (listed && kept != nullptr) continue;
      std::lock_guard lock(mu_);
      if (!listed) abandoned_ = true;
      if (--pending_ == 0 || !listed) ready_.notify_all();
      if (!listed) return;
    }
  }

  // The queued directories, listed by one task per lane up to kListingTasks, this one among them.
  [[nodiscard]] base::Error Spread(gitObjectLanes& lanes) {
    auto work = [&] {
      auto lease = lanes.acquire(ctx_);
      if (!lease.ok()) return;
      Work(*lease->storage);
      lease->release();
    };
    const size_t tasks = std::min(lanes.size(), kListingTasks);
    return base::TaskGroup::Current().ForEach(base::Context::Background(), tasks, tasks, [&](size_t) {
      work();
      return base::Error();
    });
  }

  // The records of the listing in walk order. `files` (the tree-size count) is room enough for the files.
  static void Order(Collected& out, int64_t files) {
    out.files.reserve(static_cast<size_t>(files));
    out.places.reserve(static_cast<size_t>(files));
    out.sizes.reserve(static_cast<size_t>(files));
    std::vector<std::pair<ListedDirectory*, size_t>> stack{{out.listed.get(), 0}};
    while (!stack.empty()) {
      ListedDirectory* dir = stack.back().first;
      const size_t at = stack.back().second++;
      if (at == dir->entries.size()) {
        stack.pop_back();
        continue;
      }
      ListedDirectory::Entry& e = dir->entries[at];
      if (e.directory && !e.directory->omission) {
        stack.emplace_back(e.directory.get(), 0);
        continue;
      }
      // What is left is a record of its own: a directory only when omitted.
      rarePart<Omission>& omission = e.directory ? e.directory->omission : e.omission;
      if (omission) {
        if (e.directory) e.record.path = std::move(e.directory->path);
        out.omissions.push_back(std::move(*omission));
        e.record.omitted = out.omissions.size();
        out.others.push_back(&e.record);
      } else if (IsRegularMode(e.record.mode)) {
        out.Note(&e.record);
      } else {
        out.others.push_back(&e.record);
      }
    }
  }

  const base::Context& ctx_;
  const bool keep_going_;
  const int64_t max_files_;
  std::atomic<int64_t> files_{0};  // entries that are not directories, as the tree-size check counts them
  std::atomic<bool> abandoned_{false};
  std::mutex mu_;
  std::condition_variable ready_;
  std::vector<ListedDirectory*> queue_;
  size_t pending_ = 0;  // directories queued or being listed
  size_t idle_ = 0;     // tasks waiting for a directory
  base::Error failed_;  // the first failure that escaped a listing, returned to the calling task
};

// Files of at least this many bytes are handed out first, largest first, each to a worker alone: in read order
// the few files that take longest came wherever their place put them, often last, and the run waited on the one
// worker that had each while the others were idle.
constexpr int64_t kHandedOutFirstFrom = 65536;

// The order in which the files that have a size get their jobs (indexes into them): the large ones first,
// largest first, then the rest in read order (see gitReadOrder).
std::vector<size_t> HandOutOrder(const Collected& c) {
  std::vector<size_t> with_size;
  std::vector<std::optional<GitReadPlace>> places;
  with_size.reserve(c.files.size());
  places.reserve(c.files.size());
  for (size_t f = 0; f < c.files.size(); ++f) {
    if (c.sizes[f] == Collected::kNoSize) continue;
    with_size.push_back(f);
    places.push_back(c.places[f]);
  }
  std::vector<size_t> order = gitReadOrder(places);
  for (size_t& i : order) i = with_size[i];
  const auto large_end =
      std::stable_partition(order.begin(), order.end(), [&](size_t f) { return c.sizes[f] >= kHandedOutFirstFrom; });
  std::stable_sort(order.begin(), large_end, [&](size_t a, size_t b) { return c.sizes[a] > c.sizes[b]; });
  return order;
}

}  // namespace

base::Error validateGitTreeComponent(std::string_view name) {
  auto unsafe = [&] { return base::NewError("unsafe Git tree component " + base::Quote(name)); };
  if (name.empty() || base::ContainsByte(name, '/') || base::ContainsByte(name, '\0') || !base::utf8::Valid(name)) {
    return unsafe();
  }
  // The backslash-separated pieces, taken in place: every entry of the tree is checked.
  bool any = false;
  for (size_t from = 0; from <= name.size();) {
    const size_t to = std::min(name.find('\\', from), name.size());
    const std::string_view piece = name.substr(from, to - from);
    from = to + 1;
    if (piece.empty()) continue;
    any = true;
    if (piece == "." || piece == ".." || base::unicode::EqualFold(piece, ".git") ||
        base::unicode::EqualFold(piece, "git~1")) {
      return unsafe();
    }
  }
  if (!any) return unsafe();
  return base::Error();
}

gitTreeIterator::gitTreeIterator(GitObjects& store, GitTree root, bool omit) : store_(store), omit_(omit) {
  stack_.push_back(gitTreeFrame{std::move(root), std::string(), 0});
}

base::Result<gitTreeIterator::Item> gitTreeIterator::Next() {
  while (!stack_.empty()) {
    gitTreeFrame& top = stack_.back();
    if (top.next >= top.tree.Entries.size()) {
      stack_.pop_back();
      continue;
    }
    Item item;
    item.entry = top.tree.Entries[top.next++];
    item.path = JoinPath(top.base, item.entry.Name);
    if (base::Error unsafe = validateGitTreeComponent(item.entry.Name)) {
      if (!omit_) return unsafe;
      item.omission = kOmissionUnsafeGitPath;
      item.warning = unsafe.message() + "; entry omitted";
      return item;
    }
    if (item.entry.Mode == filemode::ModeDirectory) {
      if (stack_.size() > kMaxGitTreeDepth) {
        if (!omit_) return ErrTreeDepthExceeded;
        item.omission = kOmissionTreeDepthLimit;
        item.warning = ErrTreeDepthExceeded.message() + "; directory omitted";
        return item;
      }
      auto sub = ReadSubtree(store_, item.entry.Hash, item.path);
      if (!sub.ok()) {
        if (!omit_ || !base::Is(sub.error(), ErrObjectTypeMismatch)) return sub.error();
        item.omission = kOmissionGitObjectType;
        item.warning = sub.error().message() + "; entry omitted";
        return item;
      }
      stack_.push_back(gitTreeFrame{std::move(sub).value(), item.path, 0});
    }
    return item;
  }
  return gitvault::ioutil::ErrEndOfStream;
}

base::Error resolveJobAttributes(const base::Context& ctx, job& j) {
  if (!j.attributeRules) return base::Error();
  TOVRIK_ASSIGN_OR_RETURN(resolvedAttributes resolved, j.attributeRules->resolve(ctx, j.path, j.traceAttributes));
  j.attrs = std::move(resolved.attrs);
  j.traceOverrides = std::move(resolved.trace);
  j.attributeRules.reset();
  return base::Error();
}

base::Error walk(const base::Context& ctx, gitSnapshot& snapshot, JobSink& jobs, const SendFunction& send) {
  std::vector<profile::Warning> warnings = snapshot.infoWarnings;
  const std::string code(kUnsupportedGitattributes);
  const int64_t info_rules = static_cast<int64_t>(snapshot.infoRules.size());
  std::shared_ptr<gitObjectLanes> lanes = snapshot.lanes;
  GitObjects& primary = *snapshot.storage;
  const bool keep_going = snapshot.errorPolicy == kPolicyContinue;

  // Collection: the tree's entries in walk order, read once, which is also the tree-size check (it ends at the
  // entry that reaches the limit, and its errors, cancellation included, are the check's). No job exists before
  // it ends, so a tree at the limit has handed none out. With several lanes the directories are read on all of
  // them at once; a tree that this collection does not see through to its end is walked one entry at a time.
  std::optional<Collected> collected;
  if (lanes != nullptr && lanes->size() > 1) {
    TOVRIK_ASSIGN_OR_RETURN(
        collected, ParallelCollection(ctx, keep_going, snapshot.maxTreeSize).Run(primary, *lanes, snapshot.tree));
  }
  if (!collected) {
    collected.emplace();
    std::vector<WalkRecord>& flat = collected->flat;
    gitTreeIterator it(primary, snapshot.tree, keep_going);
    int64_t counted = 0;  // entries that are not directories, as the tree-size check counts them
    for (;;) {
      if (ctx.Done()) return WrapText(ctx.Err(), "walk Git tree");
      auto next = it.Next();
      if (!next.ok()) {
        if (base::Is(next.error(), gitvault::ioutil::ErrEndOfStream)) break;
        return WrapText(next.error(), "walk Git tree");
      }
      gitTreeIterator::Item& item = *next;
      const bool omitted = !item.omission.empty();
      if (!omitted && item.entry.Mode != filemode::ModeDirectory && ++counted >= snapshot.maxTreeSize) {
        result r;
        r.warnings.push_back(
            {".", "tree_size_limit",
             "Git tree has at least " + std::to_string(snapshot.maxTreeSize) + " entries; language analysis omitted"});
        if (!send(std::move(r))) return Refused(ctx);
        return base::Error();
      }
      if (!omitted && item.entry.Mode == filemode::ModeDirectory) continue;
      WalkRecord& rec = flat.emplace_back();
      rec.path = std::move(item.path);
      rec.id = item.entry.Hash;
      rec.mode = item.entry.Mode;
      rec.attributes = !omitted && IsRegularMode(rec.mode) && BaseName(rec.path) == ".gitattributes";
      if (omitted) {
        collected->omissions.push_back({std::move(item.omission), std::move(item.warning)});
        rec.omitted = collected->omissions.size();
      }
    }
    // The recorded sizes of the files and their read places, looked up on all lanes at once.
    std::vector<plumbing::Hash> file_ids;
    std::vector<WalkRecord*> file_records;
    for (WalkRecord& rec : flat) {
      if (rec.omitted != 0 || !IsRegularMode(rec.mode)) {
        collected->others.push_back(&rec);
        continue;
      }
      file_records.push_back(&rec);
      file_ids.push_back(rec.id);
    }
    std::vector<std::optional<GitReadPlace>> places;
    TOVRIK_ASSIGN_OR_RETURN(LookedUpSizes sizes, LookUpSizes(ctx, primary, lanes.get(), file_ids, places));
    collected->files.reserve(file_records.size());
    collected->places.reserve(file_records.size());
    collected->sizes.reserve(file_records.size());
    for (size_t f = 0; f < file_records.size(); ++f) {
      file_records[f]->size = std::move(sizes[f]);
      file_records[f]->place = places[f];
      collected->Note(file_records[f]);
    }
  }
  const std::vector<WalkRecord*>& files = collected->files;

  // The head marks see every file that gets a job before the first one; they do not depend on the order of the
  // files, and take as long as the rest of what comes before the first job together, so a task of their own sees
  // to them meanwhile (this one when none can be started). Nothing below changes a file's path or size before
  // the task is joined.
  auto foresee = [&] {
    std::vector<ForeseenFile> out;
    out.reserve(files.size());
    for (size_t f = 0; f < files.size(); ++f) {
      if (collected->sizes[f] != Collected::kNoSize) out.push_back(ForeseenFile{files[f]->path, collected->sizes[f]});
    }
    return jobs.foresee(out);
  };
  base::Task foreseeing;
  if (jobs.foresees()) foreseeing = base::TaskGroup::Current().Aside(foresee);

  // In walk order, what fails the walk (a size that cannot be had under the failing policy, an attribute file that
  // cannot be read) and the attribute files, as if each size had been looked up right when its entry was met. No
  // job exists before this ends: every job's attributes depend on all attribute files, and no failure of the walk
  // can come after a job is out.
  std::vector<attributeRule> rules;
  for (size_t f : collected->checked) {
    const WalkRecord& rec = *files[f];
    if (ctx.Done()) return ctx.Err();
    if (!rec.size) return Refused(ctx);
    const base::Result<int64_t>& size = *rec.size;
    if (!size.ok()) {
      if (!keep_going) return WrapText(size.error(), "read Git object size " + rec.path);
      continue;
    }
    if (*size > kAttributeFileMaxBytes) {
      warnings.push_back({rec.path, code, "attribute file exceeds 1 MiB; rules ignored"});
      continue;
    }
    TOVRIK_ASSIGN_OR_RETURN(ReadResult content, lanes->read(ctx, rec.path, kAttributeFileMaxBytes, rec.id));
    const int64_t budget = kAttributeScanRuleLimit - static_cast<int64_t>(rules.size()) - info_rules;
    parsedAttributes parsed = parseGitAttributesBoundedFrom(rec.path, rec.path, content.data, budget);
    if (parsed.exceeded) {
      warnings.push_back(
          {rec.path, code,
           "attribute rules exceed " + std::to_string(kAttributeScanRuleLimit) + " rule limit; rules ignored"});
      continue;
    }
    for (attributeRule& r : parsed.rules) rules.push_back(std::move(r));
    for (std::string& w : parsed.warnings) warnings.push_back({rec.path, code, std::move(w)});
  }
  if (ctx.Done()) return ctx.Err();
  std::stable_sort(rules.begin(), rules.end(),
                   [](const attributeRule& a, const attributeRule& b) { return ScopeDepth(a) < ScopeDepth(b); });
  rules.insert(rules.end(), snapshot.infoRules.begin(), snapshot.infoRules.end());
  const auto resolver = std::make_shared<const attributeResolver>(std::move(rules));

  if (!warnings.empty()) {
    result r;
    r.warnings = std::move(warnings);
    if (!send(std::move(r))) return Refused(ctx);
  }

  // Emission: the entries' own results (omitted entries, entries that are no regular file, files whose object is
  // missing), then the jobs, which no result depends on, handed out in batches as they are made; the workers
  // resolve each job's attributes.
  for (WalkRecord* rec : collected->others) {
    if (ctx.Done()) return ctx.Err();
    if (rec->omitted != 0) {
      // An omitted entry is a skipped result with its warning; a name that is not valid UTF-8 is shown with
      // replacement characters (the warning's quoted name keeps its bytes as escapes).
      Omission& o = collected->omissions[rec->omitted - 1];
      result r;
      r.path = base::utf8::ReplaceInvalid(rec->path);
      r.skipped = true;
      r.omission = o.code;
      r.warnings.push_back({r.path, std::move(o.code), std::move(o.warning)});
      if (!send(std::move(r))) return Refused(ctx);
      continue;
    }
    result r;
    r.skipped = true;
    if (snapshot.gitlinks && rec->mode == filemode::ModeGitlink) r.gitlink = Gitlink{rec->path, rec->id.String()};
    r.path = std::move(rec->path);
    if (!send(std::move(r))) return Refused(ctx);
  }
  for (size_t f : collected->checked) {
    const base::Result<int64_t>& size = *files[f]->size;
    if (size.ok()) continue;
    const std::string& path = files[f]->path;
    result r;
    r.path = path;
    r.skipped = true;
    r.omission = "missing_git_object";
    r.warnings.push_back(
        {path, "missing_git_object", "Git object could not be read; file skipped: " + size.error().message()});
    if (!send(std::move(r))) return Refused(ctx);
  }
  const std::vector<size_t> order = HandOutOrder(*collected);
  TOVRIK_RETURN_IF_ERROR(foreseeing.join());

  std::shared_ptr<const JobShares> shares;
  size_t shared_by = 0;  // jobs made with `shares`
  // A file that takes long goes to a worker alone, so that the next one finds it and the files after it elsewhere.
  // Near the end each batch is at most the jobs left shared by twice the lanes (one per worker): the workers then
  // run out of jobs at about the same time, instead of all but one waiting while that one goes through a whole
  // batch (on a small tree, much of the run's last round of batches).
  const size_t lane_count = lanes != nullptr ? lanes->size() : 1;
  size_t batch_for = kJobBatch;  // the jobs of the batch being filled
  for (size_t at = 0; at < order.size(); ++at) {
    const size_t f = order[at];
    WalkRecord& rec = *files[f];
    if (jobs.kept() == 0) batch_for = std::clamp<size_t>((order.size() - at) / (2 * lane_count), 1, kJobBatch);
    if (!shares || shared_by == kJobBatch) {
      shares = std::make_shared<const JobShares>(JobShares{lanes, ctx, resolver});
      shared_by = 0;
    }
    ++shared_by;
    const int64_t size = collected->sizes[f];
    job j;
    j.size = size;
    j.traceAttributes = !snapshot.explainPath.empty() && rec.path == snapshot.explainPath;
    auto blob = std::make_shared<const BlobAt>(shares, rec.path, rec.id);
    // The rules are held through the job's own blob (which holds the batch's shares): the worker drops them on a
    // line of memory that no other job touches.
    j.attributeRules = std::shared_ptr<const attributeResolver>(blob, shares->rules.get());
    j.read = [blob](int64_t limit) { return blob->read(limit); };
    j.readView = std::move(blob);
    j.path = std::move(rec.path);
    base::Error err = jobs.Put(ctx, std::move(j));
    if (!err && (size >= kHandedOutFirstFrom || jobs.kept() >= batch_for)) err = jobs.Flush(ctx);
    if (err) return ctx.Err() ? ctx.Err() : err;
  }
  base::Error err = jobs.Flush(ctx);
  if (err) return ctx.Err() ? ctx.Err() : err;
  return base::Error();
}

base::Result<GitTreeEntry> findEntry(gitSnapshot& snapshot, std::string_view path) {
  if (path.empty() || path.front() == '/' || path.back() == '/') {
    return base::NewError("unsafe Git path " + base::Quote(path));
  }
  const std::vector<std::string_view> parts = base::Split(path, "/");
  const GitTree* current = &snapshot.tree;
  GitTree held;
  size_t entered = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    TOVRIK_RETURN_IF_ERROR(validateGitTreeComponent(parts[i]));
    const GitTreeEntry* found = nullptr;
    for (const GitTreeEntry& e : current->Entries) {
      if (e.Name == parts[i]) {
        found = &e;
        break;
      }
    }
    if (found == nullptr) return ErrEntryMissing;
    if (i + 1 == parts.size()) return *found;
    if (found->Mode != filemode::ModeDirectory) return ErrDirectoryMissing;
    if (entered == kMaxGitTreeDepth) return ErrTreeDepthExceeded;
    const size_t upto = static_cast<size_t>(parts[i].data() + parts[i].size() - path.data());
    TOVRIK_ASSIGN_OR_RETURN(GitTree sub, ReadSubtree(*snapshot.storage, found->Hash, path.substr(0, upto)));
    held = std::move(sub);
    current = &held;
    ++entered;
  }
  return ErrEntryMissing;
}

}  // namespace tovrik::scanner
