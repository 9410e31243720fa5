// The object store of one Git directory: objects by id from loose files, packs (through their idx files) and
// alternate repositories; object sizes without content; iteration over every object; the repository's
// configuration and references. It only reads.
//
// Lookups search the loose objects first until the pack indexes have been loaded (by the first operation that
// needs packs), and the packs first afterwards; only "object not found" lets a lookup go on to the next source,
// and last to the alternates. Pack indexes load once per store: a load error is reported to the operation that
// met it, later lookups see the packs loaded before it.
//
// A repository may be packed while it is read (`git gc --auto` after a commit): git writes the new pack and its
// index, then deletes the loose files (and, with `repack -a -d`, the old packs). So, as git does itself, a lookup
// that finds an object nowhere while the store's pack list is older than the lookup lists objects/pack once more;
// when a pack is new, its index is loaded (appended to the list) and the lookup is tried once again, loose object
// first. A miss therefore costs one directory listing, and an index load only for a pack not met before; alternates
// are searched by stores made for the lookup, which list their packs afresh. A listed pack without an index (git
// puts the index in place last) is left for a later listing, and a pack whose file has gone is passed over. A
// listing is taken again while it brings a pack not searched yet, a few times at most (a new pack may be repacked
// away in turn before it is opened); the packs' first listing is taken again, over a few milliseconds, while a
// pack in it lacks its index (git deletes a pack's index first), and only a pack still without one is an error.
// A large loose object found at lookup and pruned before it is read is looked up once more when read.
//
// Open packs live in a ring of `MaxOpenDescriptors` slots,
// first opened first closed (0: each pack is opened for one lookup). The search through alternates keeps a set
// of the directories met and a depth cap, so alternates that lead back (the repository itself, an empty line, a
// cycle) end the search instead of recursing.
//
// Not safe for concurrent use: each read lane owns one store. The object cache is shared and locks itself, and so
// are the pack indexes and the delta bases when the stores over one repository share them (`SharedPacks`).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/task_group.h"
#include "gitvault/cache/delta_base_cache.h"
#include "gitvault/cache/object_lru.h"
#include "gitvault/config/config.h"
#include "gitvault/dotgit/dotgit.h"
#include "gitvault/format/idxfile/idxfile.h"
#include "gitvault/format/packfile/packfile.h"
#include "gitvault/storer/storer.h"
#include "platform/fs.h"

namespace tovrik::gitvault::filesystem {

// What the stores over one repository share: each pack's index, decoded once (with its reverse order, made once
// when first needed), each pack file's read-only mapping, and the delta bases read from the packs. Thread-safe.
class SharedPacks {
 public:
  explicit SharedPacks(int64_t delta_base_bytes = cache::kDefaultDeltaBaseCacheBytes)
      : bases_(std::make_shared<cache::DeltaBaseCache>(delta_base_bytes)) {}
  using Loader = std::function<base::Result<std::shared_ptr<format::idxfile::MemoryIndex>>()>;
  // The index of pack `pack`, loaded by `load` the first time; a failed load is not kept (the next caller loads
  // again and meets the error itself). Callers wait while another loads.
  base::Result<std::shared_ptr<format::idxfile::MemoryIndex>> Index(const plumbing::Hash& pack, const Loader& load);
  const std::shared_ptr<cache::DeltaBaseCache>& Bases() const { return bases_; }
  // Pack `pack` mapped read-only, made from `file` (an open pack file already checked against its index) the
  // first time and shared afterwards by every reader of that pack; none when the file cannot be mapped (it is
  // then read), or when its size differs from the size of the file first mapped.
  std::shared_ptr<format::packfile::PackMapping> Mapping(const plumbing::Hash& pack, platform::File& file);
  // Whether `id` was a loose object of `dir` when its loose objects were listed, by the first caller (every id
  // is, when listing fails): most objects of a read are packed, and a lookup that knows one is not loose need not
  // try to open its file first.
  bool ListedLoose(dotgit::DotGit& dir, const plumbing::Hash& id);

  // While set, an index loaded from a mapped file is used at once and its trailer is checked on a task of its own
  // (the digest of a large pack's index is milliseconds the first lookup would otherwise wait for); indexes loaded
  // while it is not set are checked as they load. Whoever sets it joins the checks before anything read through
  // those indexes counts (JoinIndexChecks).
  void DeferIndexChecks(bool defer) { defer_checks_.store(defer, std::memory_order_relaxed); }
  bool DefersIndexChecks() const { return defer_checks_.load(std::memory_order_relaxed); }
  // Checks the trailer of `idx` (loaded from `name`) on a task of its own (here, when none can be started).
  void CheckLater(std::string name, std::shared_ptr<format::idxfile::MemoryIndex> idx);
  // How many checks were left for later so far: the next one takes this place in load order.
  size_t IndexChecksLeft();
  // Waits for every check started so far: the error of the first index loaded whose check failed, wrapped as
  // its load would have been, or none; with `at`, also that index's place in load order.
  base::Error JoinIndexChecks(size_t* at = nullptr);
  // Some check has already failed (no waiting): lookups through the packs end at once instead of reading what a
  // damaged index says.
  bool IndexCheckFailed() const { return check_failed_.load(std::memory_order_acquire); }
  // The error of the first index loaded whose check has failed so far (with `at`, its place), or none.
  base::Error FailedIndexCheck(size_t* at = nullptr);

  SharedPacks(const SharedPacks&) = delete;
  SharedPacks& operator=(const SharedPacks&) = delete;
  ~SharedPacks();

 private:
  std::mutex mu_;
  std::map<plumbing::Hash, std::shared_ptr<format::idxfile::MemoryIndex>> indexes_;
  std::map<plumbing::Hash, std::shared_ptr<format::packfile::PackMapping>> mappings_;
  std::shared_ptr<cache::DeltaBaseCache> bases_;
  std::once_flag loose_listed_;
  std::optional<std::unordered_set<plumbing::Hash, plumbing::HashHasher>> loose_;  // none: listing failed
  std::atomic<bool> defer_checks_{false};
  std::mutex checks_mu_;                 // guards the checks' outcomes
  std::vector<base::Error> check_errs_;  // by load order
  std::atomic<bool> check_failed_{false};
  std::atomic<bool> unjoined_{false};  // some check was started and not joined yet
  std::mutex join_mu_;                 // held while the checks are joined
  std::vector<base::Task> checks_;
};

struct Options {
  bool ExclusiveAccess = false;
  // Every opened pack stays open until Close, with no ring.
  bool KeepDescriptors = false;
  // Slots of the open-pack ring; 0 (or less) opens each pack for one lookup.
  int64_t MaxOpenDescriptors = 0;
  // Loose objects declared larger are returned unread; packed ones larger are streamed when read. 0: never.
  int64_t LargeObjectThreshold = 0;
  std::shared_ptr<platform::FileSystem> AlternatesFS;
  // Shared with the other stores over the same repository; none: the store keeps its own.
  std::shared_ptr<SharedPacks> Shared;
};

// How many alternates deep a lookup follows alternates of alternates.
inline constexpr int kMaxAlternateDepth = 5;

class ObjectStorage final : public storer::EncodedObjectStorer {
 public:
  ObjectStorage(std::shared_ptr<dotgit::DotGit> dir, std::shared_ptr<cache::Object> cache, Options options);
  ~ObjectStorage() override;
  ObjectStorage(const ObjectStorage&) = delete;
  ObjectStorage& operator=(const ObjectStorage&) = delete;

  // The object of that id and type (ObjectAny: every type); plumbing::ErrObjectMissing when none.
  base::Result<storer::ObjectPtr> GetEncodedObject(plumbing::ObjectType type, const plumbing::Hash& id) override;
  // The content size, read from the loose header or the pack entry (alternates searched too).
  base::Result<int64_t> EncodedObjectSize(const plumbing::Hash& id) override;
  // Loose objects first (ascending listing order), then pack after pack; an id both loose and packed once.
  base::Result<std::unique_ptr<storer::EncodedObjectIter>> IterEncodedObjects(plumbing::ObjectType type) override;
  base::Error HasEncodedObject(const plumbing::Hash& id) override;
  // Where a packed object is made from (see Packfile::ChainPlace), with its pack's place in the pack list;
  // plumbing::ErrObjectMissing for an object in no pack of this store.
  struct ChainPlace {
    size_t pack = 0;
    int64_t root = 0;
    int depth = 0;
  };
  base::Result<ChainPlace> DeltaChainPlace(const plumbing::Hash& id);
  // EncodedObjectSize, then DeltaChainPlace, with the same outcomes, in one search of the packs and one read of
  // the entry's header where the object is in an open pack and its size is read there.
  struct SizedChainPlace {
    base::Result<int64_t> size;
    base::Result<ChainPlace> place;
  };
  SizedChainPlace SizeAndDeltaChainPlace(const plumbing::Hash& id);
  // The store is read-only: these fail with dotgit::ErrNotSupported (NewEncodedObject gives an empty object).
  base::Error AddAlternate(const std::string& path) override;
  storer::ObjectPtr NewEncodedObject() override;
  base::Result<plumbing::Hash> SetEncodedObject(const storer::ObjectPtr& obj) override;
  // Closes the open packs; the first close error is returned. The store can be used again afterwards.
  base::Error Close();

  // The pack ids held by the ring, slot by slot (zero ids for empty slots); empty before the first pack read.
  std::vector<plumbing::Hash> RingSlots() const { return pack_list_; }
  // How many packs are open through lookups (ring or kept).
  size_t OpenPackCount() const { return packfiles_ ? packfiles_->size() : 0; }

 private:
  struct PackHandle {
    format::packfile::Packfile* p = nullptr;
    std::unique_ptr<format::packfile::Packfile> owned;  // a pack opened for one lookup
  };
  // The directories an alternates search met; made only when an alternate is searched (holding the first
  // store's own directory first), not on every lookup.
  using Visited = std::optional<std::set<std::string, std::less<>>>;

  base::Result<storer::ObjectPtr> Lookup(plumbing::ObjectType type, const plumbing::Hash& id, Visited& visited,
                                         int depth);
  base::Result<int64_t> SizeLookup(const plumbing::Hash& id, Visited& visited, int depth);
  base::Error RequireIndex();
  base::Error LoadIdxFile(const plumbing::Hash& id);
  // Loads the index of a listed pack. A pack that `appeared` after the first listing and whose index is not there
  // yet is left out with no error (git is still writing it); in the first listing's last look, a missing index is
  // an error.
  base::Error LoadListedPack(const plumbing::Hash& id, bool appeared);
  // The first listing of objects/pack, its packs' indexes loaded (see the top of this file).
  base::Error LoadFirstListing();
  // Lists objects/pack again and loads the packs not in the list yet; true when one was added, or when a pack
  // found gone is listed again (a repack of the same objects writes a pack of the same name).
  base::Result<bool> RescanPacks();
  // How many listings a miss takes at most before it stands.
  static constexpr int kMaxRelistings = 4;
  // A loose object above LargeObjectThreshold, read when asked for (and looked up again if its file is gone).
  storer::ObjectPtr LargeLooseObject(const plumbing::Hash& id, plumbing::ObjectType type, int64_t size);
  // After a miss: after each listing of RescanPacks that adds a pack (kMaxRelistings at most), `loose` then
  // `packed` tried once more, until one finds it or fails otherwise (or RescanPacks' error); nullopt when the first
  // listing added none, and the miss stands.
  template <typename T, typename Loose, typename Packed>
  std::optional<base::Result<T>> RetryAfterRescan(const Loose& loose, const Packed& packed);
  // The pack holding `id` and its offset, or nullopt (packs found gone passed over).
  std::optional<std::pair<size_t, int64_t>> FindObjectInPackfile(const plumbing::Hash& id);
  base::Result<PackHandle> Packfile(size_t pack);
  struct InPack {
    size_t pack = 0;
    int64_t offset = 0;
    PackHandle h;
  };
  // The pack holding `id`, open, with the entry's offset; nullopt when no pack has it. A pack whose file is gone
  // is marked so and the search goes on.
  base::Result<std::optional<InPack>> OpenPackHolding(const plumbing::Hash& id);
  base::Error StorePackfile(const plumbing::Hash& id, std::unique_ptr<format::packfile::Packfile> p,
                            format::packfile::Packfile** out);
  base::Result<storer::ObjectPtr> GetFromUnpacked(const plumbing::Hash& id);
  // `want` is the type asked for (ObjectAny: any), which tells the pack reader where the cache cannot hold it.
  base::Result<storer::ObjectPtr> GetFromPackfile(const plumbing::Hash& id, plumbing::ObjectType want);
  // Calls `fn` with a store over each alternate not met yet, until it answers true.
  void ForEachAlternate(Visited& visited, int depth, const std::function<bool(ObjectStorage&)>& fn);

  friend class ObjectsIter;
  friend class LazyPackfilesIter;

  Options options_;
  std::shared_ptr<SharedPacks> shared_;
  std::shared_ptr<cache::Object> object_cache_;
  std::shared_ptr<dotgit::DotGit> dir_;
  // Loaded indexes in pack-list order; absent until the first operation that needs packs.
  std::optional<std::vector<std::pair<plumbing::Hash, std::shared_ptr<format::idxfile::MemoryIndex>>>> index_;
  // The error that ended the loading of `index_`, handed to every later operation that needs the packs.
  base::Error index_err_;
  // By place in `index_`: the packs whose file was found gone (deleted by a repack after their index loaded).
  std::vector<bool> gone_;
  // How many times a pack was found gone: a lookup that met one lists the packs again before it misses.
  uint64_t packs_found_gone_ = 0;
  // The last id found in a pack and where: the walk asks for an object's size and then its chain place, and
  // the second asks the indexes nothing.
  struct Found {
    plumbing::Hash id;
    size_t pack = 0;
    int64_t offset = 0;
  };
  std::optional<Found> last_found_;
  std::vector<plumbing::Hash> pack_list_;
  size_t pack_list_idx_ = 0;
  std::optional<std::map<plumbing::Hash, std::unique_ptr<format::packfile::Packfile>>> packfiles_;
};

std::unique_ptr<ObjectStorage> NewObjectStorageWithOptions(std::shared_ptr<dotgit::DotGit> dir,
                                                           std::shared_ptr<cache::Object> cache, Options options);

class ReferenceStorage final : public storer::ReferenceStorer {
 public:
  explicit ReferenceStorage(std::shared_ptr<dotgit::DotGit> dir) : dir_(std::move(dir)) {}
  // `Ref` of the repository directory.
  base::Result<plumbing::ReferencePtr> Reference(const plumbing::ReferenceName& name) override;
  // `Refs` of the repository directory, in its order.
  base::Result<std::unique_ptr<storer::ReferenceIter>> IterReferences() override;
  // Read-only: these fail with dotgit::ErrNotSupported.
  base::Error CheckAndSetReference(const plumbing::ReferencePtr& ref, const plumbing::ReferencePtr& old) override;
  base::Result<int> CountLooseRefs() override;
  base::Error PackRefs() override;
  base::Error RemoveReference(const plumbing::ReferenceName& name) override;
  base::Error SetReference(const plumbing::ReferencePtr& ref) override;

 private:
  std::shared_ptr<dotgit::DotGit> dir_;
};

class ConfigStorage {
 public:
  explicit ConfigStorage(std::shared_ptr<dotgit::DotGit> dir) : dir_(std::move(dir)) {}
  // The decoded `config` file; a repository without one gets the defaults (pack window 10), no error.
  base::Result<config::Config> Config();

 private:
  std::shared_ptr<dotgit::DotGit> dir_;
};

// The three storages of one Git directory, offered as one object and reference storer.
class Storage final : public storer::EncodedObjectStorer, public storer::ReferenceStorer {
 public:
  Storage(std::shared_ptr<platform::FileSystem> fs, std::shared_ptr<cache::Object> cache, Options options);

  const std::shared_ptr<platform::FileSystem>& Fs() const { return fs_; }
  const std::shared_ptr<dotgit::DotGit>& Dir() const { return dir_; }
  ObjectStorage& Objects() { return objects_; }

  base::Result<storer::ObjectPtr> GetEncodedObject(plumbing::ObjectType type, const plumbing::Hash& id) override {
    return objects_.GetEncodedObject(type, id);
  }
  base::Result<int64_t> EncodedObjectSize(const plumbing::Hash& id) override { return objects_.EncodedObjectSize(id); }
  base::Result<std::unique_ptr<storer::EncodedObjectIter>> IterEncodedObjects(plumbing::ObjectType type) override {
    return objects_.IterEncodedObjects(type);
  }
  base::Error HasEncodedObject(const plumbing::Hash& id) override { return objects_.HasEncodedObject(id); }
  base::Error AddAlternate(const std::string& path) override { return objects_.AddAlternate(path); }
  storer::ObjectPtr NewEncodedObject() override { return objects_.NewEncodedObject(); }
  base::Result<plumbing::Hash> SetEncodedObject(const storer::ObjectPtr& obj) override {
    return objects_.SetEncodedObject(obj);
  }

  base::Result<plumbing::ReferencePtr> Reference(const plumbing::ReferenceName& name) override {
    return refs_.Reference(name);
  }
  base::Result<std::unique_ptr<storer::ReferenceIter>> IterReferences() override { return refs_.IterReferences(); }
  base::Error CheckAndSetReference(const plumbing::ReferencePtr& ref, const plumbing::ReferencePtr& old) override {
    return refs_.CheckAndSetReference(ref, old);
  }
  base::Result<int> CountLooseRefs() override { return refs_.CountLooseRefs(); }
  base::Error PackRefs() override { return refs_.PackRefs(); }
  base::Error RemoveReference(const plumbing::ReferenceName& name) override { return refs_.RemoveReference(name); }
  base::Error SetReference(const plumbing::ReferencePtr& ref) override { return refs_.SetReference(ref); }

  base::Result<config::Config> Config() { return config_.Config(); }
  base::Error Close() { return objects_.Close(); }

 private:
  std::shared_ptr<platform::FileSystem> fs_;
  std::shared_ptr<dotgit::DotGit> dir_;
  ObjectStorage objects_;
  ReferenceStorage refs_;
  ConfigStorage config_;
};

// Builds the storages over the Git directory view `fs`; nothing is opened or read.
std::unique_ptr<Storage> NewStorageWithOptions(std::shared_ptr<platform::FileSystem> fs,
                                               std::shared_ptr<cache::Object> cache, Options options);

}  // namespace tovrik::gitvault::filesystem
