#include "gitvault/cache/delta_base_cache.h"

namespace tovrik::gitvault::cache {

std::shared_ptr<plumbing::MemoryObject> DeltaBaseCache::Get(const plumbing::Hash& pack, int64_t offset) {
  std::lock_guard lock(mu_);
  auto it = index_.find(Key{pack, offset});
  if (it == index_.end()) return nullptr;
  ll_.splice(ll_.begin(), ll_, it->second);
  return it->second->obj;
}

DeltaBaseCache::Found DeltaBaseCache::GetOrClaim(const plumbing::Hash& pack, int64_t offset) {
  const Key key{pack, offset};
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock lock(mu_);
  for (;;) {
    auto it = index_.find(key);
    if (it != index_.end()) {
      ll_.splice(ll_.begin(), ll_, it->second);
      return Found{it->second->obj, false};
    }
    auto [at, fresh] = claims_.try_emplace(key);
    if (fresh) {
      at->second = std::make_shared<Claim>();
      at->second->owner = self;
      return Found{nullptr, true};
    }
    if (at->second->owner == self) return Found{};
    std::shared_ptr<Claim> claim = at->second;  // outlives its place in the map while this reader waits
    ++claim->waiting;
    claim->ended.wait(lock);
    --claim->waiting;
  }
}

std::shared_ptr<DeltaBaseCache::Claim> DeltaBaseCache::EndClaim(const Key& key) {
  auto at = claims_.find(key);
  if (at == claims_.end() || at->second->owner != std::this_thread::get_id()) return nullptr;
  std::shared_ptr<Claim> claim = std::move(at->second);
  claims_.erase(at);
  return claim->waiting > 0 ? claim : nullptr;
}

void DeltaBaseCache::Release(const plumbing::Hash& pack, int64_t offset) {
  std::shared_ptr<Claim> ended;
  {
    std::lock_guard lock(mu_);
    ended = EndClaim(Key{pack, offset});
  }
  if (ended) ended->ended.notify_all();
}

void DeltaBaseCache::Put(const plumbing::Hash& pack, int64_t offset, std::shared_ptr<plumbing::MemoryObject> obj) {
  const int64_t size = obj->Size();
  std::shared_ptr<plumbing::MemoryObject> dropped;  // released after the lock
  std::list<Entry> evicted;
  std::shared_ptr<Claim> ended;
  {
    std::lock_guard lock(mu_);
    const Key key{pack, offset};
    ended = EndClaim(key);
    if (size <= max_bytes_) {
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
  }
  if (ended) ended->ended.notify_all();
}

int64_t DeltaBaseCache::Bytes() const {
  std::lock_guard lock(mu_);
  return bytes_;
}

size_t DeltaBaseCache::Len() const {
  std::lock_guard lock(mu_);
  return ll_.size();
}

size_t DeltaBaseCache::Claims() const {
  std::lock_guard lock(mu_);
  return claims_.size();
}

size_t DeltaBaseCache::Waiting() const {
  std::lock_guard lock(mu_);
  size_t n = 0;
  for (const auto& [key, claim] : claims_) n += static_cast<size_t>(claim->waiting);
  return n;
}

}  // namespace tovrik::gitvault::cache
