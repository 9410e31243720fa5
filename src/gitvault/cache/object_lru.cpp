#include "gitvault/cache/object_lru.h"

#include <algorithm>

#include "gitvault/sync/spread.h"

namespace tovrik::gitvault::cache {

namespace {

constexpr size_t kMaxShards = 256;

}  // namespace

ObjectLRU::ObjectLRU(FileSize max_size, size_t shards)
    : max_size_(max_size),
      shard_count_(std::clamp<size_t>(shards, 1, kMaxShards)),
      shard_max_(max_size / static_cast<FileSize>(shard_count_)),
      shards_(std::make_unique<Shard[]>(shard_count_)) {}

ObjectLRU::~ObjectLRU() {
  sync::Spread(shard_count_, sync::FreeTasks(Len(), shard_count_), [this](size_t i) {
    Shard& s = shards_[i];
    s.index.clear();
    s.ll.clear();
  });
}

ObjectLRU::Shard& ObjectLRU::ShardOf(const plumbing::Hash& id) const {
  // The last bytes of the id: the first ones pick the index's buckets, which every id of a shard would share.
  const size_t bits = size_t{id.bytes[plumbing::kHashSize - 2]} << 8 | id.bytes[plumbing::kHashSize - 1];
  return shards_[bits % shard_count_];
}

void ObjectLRU::Clear() {
  for (size_t i = 0; i < shard_count_; ++i) {
    Shard& s = shards_[i];
    std::list<Entry> dropped;  // released after the lock
    std::lock_guard lock(s.mu);
    dropped.swap(s.ll);
    s.index.clear();
    s.actual_size = 0;
  }
}

std::shared_ptr<plumbing::EncodedObject> ObjectLRU::Get(const plumbing::Hash& id) {
  Shard& s = ShardOf(id);
  std::lock_guard lock(s.mu);
  auto it = s.index.find(id);
  if (it == s.index.end()) return nullptr;
  s.ll.splice(s.ll.begin(), s.ll, it->second);
  return it->second->obj;
}

void ObjectLRU::Put(const std::shared_ptr<plumbing::EncodedObject>& obj) {
  // Hashing happens here, outside the lock: the id depends only on the object.
  const plumbing::Hash key = obj->GetHash();
  const FileSize size = obj->Size();
  Shard& s = ShardOf(key);
  std::shared_ptr<plumbing::EncodedObject> replaced;  // released after the lock, with `evicted`
  std::list<Entry> evicted;
  std::lock_guard lock(s.mu);
  if (s.index.empty() && s.ll.empty()) s.index.reserve(1000 / shard_count_ + 1);
  FileSize change;
  auto it = s.index.find(key);
  if (it != s.index.end()) {
    s.ll.splice(s.ll.begin(), s.ll, it->second);
    change = size - it->second->obj->Size();
    replaced = std::move(it->second->obj);
    it->second->obj = obj;
  } else {
    if (size > shard_max_) return;
    s.ll.push_front(Entry{key, obj});
    s.index.emplace(key, s.ll.begin());
    change = size;
  }
  s.actual_size += change;
  while (s.actual_size > shard_max_) {
    if (s.ll.empty()) {
      s.actual_size = 0;
      break;
    }
    auto last = std::prev(s.ll.end());
    s.actual_size -= last->obj->Size();
    s.index.erase(last->id);
    evicted.splice(evicted.begin(), s.ll, last);
  }
}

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
    total += shards_[i].ll.size();
  }
  return total;
}

std::unique_ptr<ObjectLRU> NewObjectLRU(FileSize max_size, size_t shards) {
  return std::make_unique<ObjectLRU>(max_size, shards);
}
std::unique_ptr<ObjectLRU> NewObjectLRUDefault() { return NewObjectLRU(kDefaultMaxSize); }

}  // namespace tovrik::gitvault::cache
