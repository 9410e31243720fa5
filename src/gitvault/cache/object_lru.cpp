/*
 * Splits a byte budget evenly over shards and runs each as a separate least-recently-used cache.
 * Get and Put go from an id to one shard and touch its table only under its lock; Clear, Len and
 * ActualSize lock the shards one after another, never two together. Put brings its shard back
 * within its share before unlocking.
 */
#include "gitvault/cache/object_lru.h"

#include <algorithm>

#include "gitvault/sync/spread.h"

namespace tovrik::gitvault::cache {

namespace {

constexpr size_t kMaxShards = 256;

}  // namespace

// The share rounds down: 100 bytes over 16 shards gives 6 each, 96 in all.
ObjectLRU::ObjectLRU(FileSize max_size, size_t shards)
    : max_size_(max_size),
      shard_count_(std::clamp<size_t>(shards, 1, kMaxShards)),
      shard_max_(max_size / static_cast<FileSize>(shard_count_)),
      shards_(std::make_unique<Shard[]>(shard_count_)) {}

ObjectLRU::~ObjectLRU() {
  sync::FreeApart(Len(), shard_count_, [this](size_t i) { shards_[i].objects = Objects(); });
}

ObjectLRU::Shard& ObjectLRU::ShardOf(const plumbing::Hash& id) const {
  // The last bytes of the id: the first ones pick the index's buckets, which every id of a shard would share.
  const size_t bits = size_t{id.bytes[plumbing::kHashSize - 2]} << 8 | id.bytes[plumbing::kHashSize - 1];
  return shards_[bits % shard_count_];
}

void ObjectLRU::Clear() {
  for (size_t i = 0; i < shard_count_; ++i) {
    Shard& s = shards_[i];
    Objects dropped;  // released after the lock
    std::lock_guard lock(s.mu);
    dropped = std::move(s.objects);
    // A moved-from table keeps its old head, tail and size numbers though its vectors are gone, so
    // a fresh one must replace it.
    s.objects = Objects();
    s.actual_size = 0;
  }
}

std::shared_ptr<plumbing::EncodedObject> ObjectLRU::Get(const plumbing::Hash& id) {
  Shard& s = ShardOf(id);
  std::lock_guard lock(s.mu);
  const uint32_t at = s.objects.Find(id);
  if (at == Objects::kNone) return nullptr;
  s.objects.Touch(at);
  return s.objects.ValueAt(at);
}

void ObjectLRU::Put(const std::shared_ptr<plumbing::EncodedObject>& obj) {
  // Hashing happens here, outside the lock: the id depends only on the object.
  const plumbing::Hash key = obj->GetHash();
  const FileSize size = obj->Size();
  Shard& s = ShardOf(key);
  std::shared_ptr<plumbing::EncodedObject> replaced;  // released after the lock, with `evicted`
  std::vector<std::shared_ptr<plumbing::EncodedObject>> evicted;
  std::lock_guard lock(s.mu);
  FileSize change;
  const uint32_t at = s.objects.Find(key);
  if (at != Objects::kNone) {
    s.objects.Touch(at);
    std::shared_ptr<plumbing::EncodedObject>& held = s.objects.ValueAt(at);
    change = size - held->Size();
    replaced = std::move(held);
    held = obj;
  } else {
    // Only a new object is refused here. One refreshed from 70 to 150 bytes under a share of 100
    // gets in as the most recent, so the loop below evicts every other entry and then it.
    if (size > shard_max_) return;
    s.objects.Insert(key, obj);
    change = size;
  }
  s.actual_size += change;
  while (s.actual_size > shard_max_) {
    const uint32_t last = s.objects.Oldest();
    if (last == Objects::kNone) {
      s.actual_size = 0;
      break;
    }
    // Subtracts the size reported now, so an object's size must not change while it is held, or
    // the total drifts.
    s.actual_size -= s.objects.ValueAt(last)->Size();
    evicted.push_back(s.objects.Erase(last));
  }
}

// Shards may change between locks, so the sum need not match any single moment.
FileSize ObjectLRU::ActualSize() const {
  FileSize total = 0;
  for (size_t i = 0; i < shard_count_; ++i) {
    std::lock_guard lock(shards_[i].mu);
    total += shards_[i].actual_size;
  }
  return total;
}

size_t ObjectLRU::Len() const {
  size_t total = 0;
  for (size_t i = 0; i < shard_count_; ++i) {
    std::lock_guard lock(shards_[i].mu);
    total += shards_[i].objects.size();
  }
  return total;
}

std::unique_ptr<ObjectLRU> NewObjectLRU(FileSize max_size, size_t shards) {
  return std::make_unique<ObjectLRU>(max_size, shards);
}
std::unique_ptr<ObjectLRU> NewObjectLRUDefault() { return NewObjectLRU(kDefaultMaxSize); }

}  // namespace tovrik::gitvault::cache
