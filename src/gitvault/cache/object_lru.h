// A size-bounded least-recently-used cache of Git objects, shared by the read lanes of one snapshot.
//
// Thread-safe. The entries are spread over shards by bits of their id (ids are uniformly distributed), each
// shard with its own lock, recency list and share of the byte bound: readers of different objects seldom meet
// on a lock. Within a shard the least recently used entry goes first; with one shard that is the cache's whole
// order. An object's id is computed before any lock is taken, so no hashing happens under it, and objects
// leaving the cache are released after it; cached objects are shared and only read afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "gitvault/cache/lru_table.h"
#include "gitvault/plumbing/hash.h"
#include "gitvault/plumbing/object.h"
#include "gitvault/sync/spin_mutex.h"

namespace tovrik::gitvault::cache {

using FileSize = int64_t;
inline constexpr FileSize kDefaultMaxSize = 96 * (FileSize{1} << 20);  // 100,663,296 bytes
// For a cache that many read lanes use at once.
inline constexpr size_t kConcurrentObjectLRUShards = 16;

class Object {
 public:
  virtual ~Object() = default;
  virtual void Clear() = 0;
  virtual std::shared_ptr<plumbing::EncodedObject> Get(const plumbing::Hash& id) = 0;  // nullptr: not found
  virtual void Put(const std::shared_ptr<plumbing::EncodedObject>& obj) = 0;
};

class ObjectLRU final : public Object {
 public:
  // `shards` (at least one, at most 256) each hold at most max_size / shards bytes, so that all of them together
  // hold at most `max_size`; an object larger than a shard's share is not kept.
  explicit ObjectLRU(FileSize max_size, size_t shards = 1);
  // A large cache's shards are freed on a few tasks at once.
  ~ObjectLRU() override;
  ObjectLRU(const ObjectLRU&) = delete;
  ObjectLRU& operator=(const ObjectLRU&) = delete;
  void Clear() override;
  std::shared_ptr<plumbing::EncodedObject> Get(const plumbing::Hash& id) override;
  void Put(const std::shared_ptr<plumbing::EncodedObject>& obj) override;

  FileSize MaxSize() const { return max_size_; }
  FileSize ActualSize() const;
  size_t Len() const;
  size_t Shards() const { return shard_count_; }

 private:
  using Objects = LruTable<plumbing::Hash, std::shared_ptr<plumbing::EncodedObject>, plumbing::HashHasher>;
  // On a cache line of its own: the locks of neighbouring shards are taken by different processors.
  struct alignas(64) Shard {
    mutable sync::SpinMutex mu;
    FileSize actual_size = 0;
    Objects objects;
  };
  Shard& ShardOf(const plumbing::Hash& id) const;

  const FileSize max_size_;
  const size_t shard_count_;
  const FileSize shard_max_;  // each shard's share of the bound
  std::unique_ptr<Shard[]> shards_;
};

std::unique_ptr<ObjectLRU> NewObjectLRU(FileSize max_size, size_t shards = 1);
std::unique_ptr<ObjectLRU> NewObjectLRUDefault();

}  // namespace tovrik::gitvault::cache
