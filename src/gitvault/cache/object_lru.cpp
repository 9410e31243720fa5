#include "gitvault/cache/object_lru.h"

namespace tovrik::gitvault::cache {

void ObjectLRU::Clear() {
  std::list<Entry> dropped;  // released after the lock
  std::lock_guard lock(mu_);
  dropped.swap(ll_);
  index_.clear();
  actual_size_ = 0;
}

std::shared_ptr<plumbing::EncodedObject> ObjectLRU::Get(const plumbing::Hash& id) {
  std::lock_guard lock(mu_);
  auto it = index_.find(id);
  if (it == index_.end()) return nullptr;
  ll_.splice(ll_.begin(), ll_, it->second);
  return it->second->obj;
}

void ObjectLRU::Put(const std::shared_ptr<plumbing::EncodedObject>& obj) {
  // Hashing happens here, outside the lock: the id depends only on the object.
  const plumbing::Hash key = obj->GetHash();
  const FileSize size = obj->Size();
  std::shared_ptr<plumbing::EncodedObject> replaced;  // released after the lock, with `evicted`
  std::list<Entry> evicted;
  std::lock_guard lock(mu_);
  if (index_.empty() && ll_.empty()) index_.reserve(1000);
  FileSize change;
  auto it = index_.find(key);
  if (it != index_.end()) {
    ll_.splice(ll_.begin(), ll_, it->second);
    change = size - it->second->obj->Size();
    replaced = std::move(it->second->obj);
    it->second->obj = obj;
  } else {
    if (size > max_size_) return;
    ll_.push_front(Entry{key, obj});
    index_.emplace(key, ll_.begin());
    change = size;
  }
  actual_size_ += change;
  while (actual_size_ > max_size_) {
    if (ll_.empty()) {
      actual_size_ = 0;
      break;
    }
    auto last = std::prev(ll_.end());
    actual_size_ -= last->obj->Size();
    index_.erase(last->id);
    evicted.splice(evicted.begin(), ll_, last);
  }
}

FileSize ObjectLRU::ActualSize() const {
  std::lock_guard lock(mu_);
  return actual_size_;
}

size_t ObjectLRU::Len() const {
  std::lock_guard lock(mu_);
  return ll_.size();
}

std::unique_ptr<ObjectLRU> NewObjectLRU(FileSize max_size) { return std::make_unique<ObjectLRU>(max_size); }
std::unique_ptr<ObjectLRU> NewObjectLRUDefault() { return NewObjectLRU(kDefaultMaxSize); }

}  // namespace tovrik::gitvault::cache
