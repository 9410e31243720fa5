// Objects read whole from packs, kept by pack and entry offset so that the entries of a delta chain are inflated
// once for all the objects built on them. Bounded in bytes, least recently used evicted first; thread-safe (one
// mutex, held only to find, link and unlink entries). Objects kept are complete and only read from then on.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "gitvault/plumbing/hash.h"
#include "gitvault/plumbing/object.h"
#include "gitvault/sync/spin_mutex.h"

namespace tovrik::gitvault::cache {

// Chains of the objects read together share few bases beyond the last few read, and every byte kept is memory
// touched for the first time: a few MiB serve a whole-tree read as well as more would, at a quarter of its peak.
inline constexpr int64_t kDefaultDeltaBaseCacheBytes = int64_t{8} << 20;

class DeltaBaseCache {
 public:
  explicit DeltaBaseCache(int64_t max_bytes = kDefaultDeltaBaseCacheBytes) : max_bytes_(max_bytes) {}
  DeltaBaseCache(const DeltaBaseCache&) = delete;
  DeltaBaseCache& operator=(const DeltaBaseCache&) = delete;

  // The object held for the entry at `offset` of pack `pack`, or none.
  std::shared_ptr<plumbing::MemoryObject> Get(const plumbing::Hash& pack, int64_t offset);
  // Keeps a whole object (its content complete) for that entry; one larger than the bound is not kept.
  void Put(const plumbing::Hash& pack, int64_t offset, std::shared_ptr<plumbing::MemoryObject> obj);

  int64_t MaxBytes() const { return max_bytes_; }
  int64_t Bytes() const;
  size_t Len() const;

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
  struct Entry {
    Key key;
    std::shared_ptr<plumbing::MemoryObject> obj;
  };

  const int64_t max_bytes_;
  mutable sync::SpinMutex mu_;
  int64_t bytes_ = 0;
  std::list<Entry> ll_;  // most recently used first
  std::unordered_map<Key, std::list<Entry>::iterator, KeyHasher> index_;
};

}  // namespace tovrik::gitvault::cache
