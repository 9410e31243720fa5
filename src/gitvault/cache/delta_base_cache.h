// Objects read whole from packs, kept by pack and entry offset so that the entries of a delta chain are inflated
// once for all the objects built on them. Bounded in bytes; thread-safe. Objects kept are complete and only read
// from then on.
//
// The readers of every lane ask for bases at once, so the entries are spread over shards by key, each with its
// own lock, recency list and claims: readers of different entries seldom meet on a lock. Within a shard the least
// recently used entry goes first; the bound holds for all shards together (a shard that cannot get under it by
// its own evictions takes entries from the others, least recent first in each).
//
// The readers of one repository share one cache, and they also share the making of an entry: a reader that finds
// an entry missing claims it (GetOrClaim) and makes it, and another reader asking for it meanwhile waits for the
// first to Put it (or Release the claim) instead of inflating and patching the same bytes again. A chain is
// walked from its top down to its whole object and every entry of it lies on one path, so a reader only ever
// waits for an entry below every entry it holds claimed: claims cannot wait on each other in a circle. A reader
// meeting an entry it claimed itself (a chain that leads back to itself) is not made to wait; it is told the
// entry is missing and unclaimed, and the chain's depth limit ends the walk.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "gitvault/cache/lru_table.h"
#include "gitvault/cache/offset_table.h"
#include "gitvault/plumbing/hash.h"
#include "gitvault/plumbing/object.h"
#include "gitvault/sync/spin_mutex.h"

namespace tovrik::gitvault::cache {

// The bases a reader of the files of one tree needs again lie within the delta family it reads (the scan reads the
// files of one family one after the other), and every byte kept is memory touched for the first time: 16 MiB keeps
// the families of sixteen readers at once with room for their largest bases. Twice that cost the same CPU time on
// the maps of thirteen real repositories, and on babel's and git's the cache was full at the run's peak: 16 MiB
// more resident memory, a tenth of it, for nothing.
inline constexpr int64_t kDefaultDeltaBaseCacheBytes = int64_t{16} << 20;
inline constexpr size_t kDefaultDeltaBaseCacheShards = 16;

class DeltaBaseCache {
 public:
  // `shards` (at least one) is rounded up to a power of two.
  explicit DeltaBaseCache(int64_t max_bytes = kDefaultDeltaBaseCacheBytes,
                          size_t shards = kDefaultDeltaBaseCacheShards);
  // A large cache's shards are freed on a few tasks at once.
  ~DeltaBaseCache();
  DeltaBaseCache(const DeltaBaseCache&) = delete;
  DeltaBaseCache& operator=(const DeltaBaseCache&) = delete;

  // The object held for the entry at `offset` of pack `pack`, or none.
  std::shared_ptr<plumbing::MemoryObject> Get(const plumbing::Hash& pack, int64_t offset);
  // Keeps a whole object (its content complete) for that entry; one larger than the bound is not kept. Ends the
  // caller's claim on the entry, if any.
  void Put(const plumbing::Hash& pack, int64_t offset, std::shared_ptr<plumbing::MemoryObject> obj);

  struct Found {
    std::shared_ptr<plumbing::MemoryObject> obj;  // the held object, or none
    bool claimed = false;                         // none held: the caller makes it, and must Put or Release it
  };
  // The held object; or, when there is none, a claim on making it. While another reader holds the claim, waits
  // until that reader puts the object or releases the claim. Never waits for the caller's own claim: that gives
  // none, unclaimed.
  Found GetOrClaim(const plumbing::Hash& pack, int64_t offset);
  // Ends the caller's claim on the entry without keeping an object (its making failed).
  void Release(const plumbing::Hash& pack, int64_t offset);

  // Marks the entry at `offset` of `pack` as a base that some entry above it is made from (a chain was walked
  // through it).
  void MarkBase(const plumbing::Hash& pack, int64_t offset);
  // Whether a blob a reader asked for itself (the top of the chain it made) is worth keeping: once any base has
  // been marked, only a marked one is, since a blob nothing is made from is read once; before, every one is.
  bool KeepsTop(const plumbing::Hash& pack, int64_t offset) const;

  int64_t MaxBytes() const { return max_bytes_; }
  int64_t Bytes() const;
  size_t Len() const;
  // How many entries are being made under a claim, and how many readers wait for one.
  size_t Claims() const;
  size_t Waiting() const;

 private:
  struct Key {
    plumbing::Hash pack;
    int64_t offset;
    bool operator==(const Key& o) const { return offset == o.offset && pack == o.pack; }
  };
  struct KeyHasher {
    size_t operator()(const Key& k) const {
      return plumbing::HashHasher()(k.pack) ^ (static_cast<size_t>(k.offset) * 0x9E3779B97F4A7C15ull);
    }
  };
  struct MarkCodec {
    static std::optional<uint64_t> Encode(bool) { return 1; }
    static bool Decode(uint64_t) { return true; }
  };
  // An entry being made: by whom, and how many readers wait for it.
  struct Claim {
    std::thread::id owner;
    uint64_t serial = 0;  // tells this claim from a later one on the same entry
    int waiting = 0;
  };
  using Objects = LruTable<Key, std::shared_ptr<plumbing::MemoryObject>, KeyHasher>;
  struct Shard {
    mutable sync::SpinMutex mu;
    int64_t bytes = 0;
    Objects objects;
    // Entries being made: as many as the readers at most, so a short list searched in full.
    std::vector<std::pair<Key, Claim>> claims;
    std::vector<std::pair<Key, Claim>>::iterator FindClaim(const Key& key) {
      auto it = claims.begin();
      while (it != claims.end() && !(it->first == key)) ++it;
      return it;
    }
    // Entries marked as bases (by a key that is one to one within a pack; two packs' entries meeting on one key
    // only keep a blob that need not have been kept).
    OffsetTable<bool, MarkCodec> bases;
    std::condition_variable_any ended;  // a claim with waiting readers ended
    uint64_t claimed = 0;               // claims made so far
  };
  Shard& ShardOf(const Key& key) const;
  // Ends the caller's claim on `key` (under the shard's lock); true when readers wait for it.
  static bool EndClaim(Shard& shard, const Key& key);
  // Evicts from `shard` (locked by the caller), least recent first, while all shards hold more than the bound;
  // the entry at `keep` stays (Objects::kNone: any entry may go). Evicted objects move to `dropped`, released after
  // the lock.
  void EvictWhileOver(Shard& shard, uint32_t keep, std::vector<std::shared_ptr<plumbing::MemoryObject>>* dropped);

  const int64_t max_bytes_;
  std::atomic<int64_t> bytes_{0};    // of all shards
  std::atomic<bool> marked_{false};  // some base was marked
  std::vector<std::unique_ptr<Shard>> shards_;
};

}  // namespace tovrik::gitvault::cache
