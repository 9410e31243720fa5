#include "gitvault/cache/delta_base_cache.h"

namespace tovrik::gitvault::cache {

std::shared_ptr<plumbing::MemoryObject> DeltaBaseCache::Get(const plumbing::Hash& pack, int64_t offset) {
  std::lock_guard lock(mu_);
  auto it = index_.find(Key{pack, offset});
  if (it == index_.end()) return nullptr;
  ll_.splice(ll_.begin(), ll_, it->second);
  return it->second->obj;
}

void DeltaBaseCache::Put(const plumbing::Hash& pack, int64_t offset, std::shared_ptr<plumbing::MemoryObject> obj) {
  const int64_t size = obj->Size();
  if (size > max_bytes_) return;
  std::shared_ptr<plumbing::MemoryObject> dropped;  // released after the lock
  std::list<Entry> evicted;
  std::lock_guard lock(mu_);
  const Key key{pack, offset};
  auto it = index_.find(key);
  if (it != index_.end()) {
    ll_.splice(ll_.begin(), ll_, it->second);
    bytes_ += size - it->second->obj->Size();
    dropped = std::move(it->second->obj);
    it->second->obj = std::move(obj);
  } else {
    ll_.push_front(Entry{key, std::move(obj)});
    index_.emplace(key, ll_.begin());
    bytes_ += size;
  }
  while (bytes_ > max_bytes_ && !ll_.empty()) {
    auto last = std::prev(ll_.end());
    bytes_ -= last->obj->Size();
    index_.erase(last->key);
    evicted.splice(evicted.begin(), ll_, last);
  }
}

int64_t DeltaBaseCache::Bytes() const {
  std::lock_guard lock(mu_);
  return bytes_;
}

size_t DeltaBaseCache::Len() const {
  std::lock_guard lock(mu_);
  return ll_.size();
}

}  // namespace tovrik::gitvault::cache
