/*
 * Caches unpacked objects by pack and offset in shards, each with its own lock,
 * least-recently-used order and claims. A reader calls GetOrClaim; on a miss it gets the claim,
 * builds the object and calls Put, or Release if it gives up, while other readers of that key
 * wait. The byte bound covers all shards together through bytes_, so a Put may evict from shards
 * other than its own. No path holds two shard locks at once, which rules out deadlock between
 * them.
 */
#include "gitvault/cache/delta_base_cache.h"

#include <bit>

#include "gitvault/sync/spread.h"

namespace tovrik::gitvault::cache {

DeltaBaseCache::DeltaBaseCache(int64_t max_bytes, size_t shards) : max_bytes_(max_bytes) {
  // ShardOf picks a shard by masking with the size minus one, which needs a power of two: 5
  // becomes 8 with mask 7, and 0 becomes 1.
  shards_.resize(std::bit_ceil(std::max<size_t>(shards, 1)));
  for (auto& s : shards_) s = std::make_unique<Shard>();
}

DeltaBaseCache::~DeltaBaseCache() {
  // Len() locks every shard, so it has to be evaluated before the first one is reset, as it is
  // here as an argument.
  sync::FreeApart(Len(), shards_.size(), [this](size_t i) { shards_[i].reset(); });
}

DeltaBaseCache::Shard& DeltaBaseCache::ShardOf(const Key& key) const {
  // The entries of one chain lie at nearby offsets: the high bits of the mixed key spread them.
  const uint64_t mixed = static_cast<uint64_t>(KeyHasher()(key)) * 0x9E3779B97F4A7C15ull;
  // The shift leaves 24 bits of the product, and the mask keeps the low ones among them.
  return *shards_[static_cast<size_t>(mixed >> 40) & (shards_.size() - 1)];
}

std::shared_ptr<plumbing::MemoryObject> DeltaBaseCache::Get(const plumbing::Hash& pack, int64_t offset) {
  const Key key{pack, offset};
  Shard& s = ShardOf(key);
  std::lock_guard lock(s.mu);
  const uint32_t at = s.objects.Find(key);
  if (at == Objects::kNone) return nullptr;
  s.objects.Touch(at);
  return s.objects.ValueAt(at);
}

// Returns a held object, or a null one with the claim. The claiming thread must end the claim
// itself with Put or Release, since EndClaim ignores other threads and the waiting readers would
// otherwise sleep on.
DeltaBaseCache::Found DeltaBaseCache::GetOrClaim(const plumbing::Hash& pack, int64_t offset) {
  const Key key{pack, offset};
  const std::thread::id self = std::this_thread::get_id();
  Shard& s = ShardOf(key);
  std::unique_lock lock(s.mu);
  for (;;) {
    const uint32_t found = s.objects.Find(key);
    if (found != Objects::kNone) {
      s.objects.Touch(found);
      return Found{s.objects.ValueAt(found), false};
    }
    auto at = s.FindClaim(key);
    if (at == s.claims.end()) {
      Claim claim;
      claim.owner = self;
      claim.serial = ++s.claimed;
      s.claims.emplace_back(key, claim);
      return Found{nullptr, true};
    }
    // The owner asking again must not wait, as only this thread can end the claim.
    if (at->second.owner == self) return Found{};
    const uint64_t serial = at->second.serial;
    ++at->second.waiting;
    // Woken when any claim of the shard with waiting readers ends: the loop looks again.
    s.ended.wait(lock);
    // The wait gave up the lock, so the claims may have moved and `at` is no longer usable. The
    // serial tells the claim waited for from a newer one on the same key, whose count this reader
    // never raised.
    auto still = s.FindClaim(key);
    if (still != s.claims.end() && still->second.serial == serial) --still->second.waiting;
  }
}

// Needs the shard's lock. The result says whether readers wait, so that the caller can notify them
// after unlocking.
bool DeltaBaseCache::EndClaim(Shard& shard, const Key& key) {
  auto at = shard.FindClaim(key);
  if (at == shard.claims.end() || at->second.owner != std::this_thread::get_id()) return false;
  // Read before the last claim is moved into this place; removal that way is cheap but does not
  // keep the claims in order.
  const bool waited = at->second.waiting > 0;
  *at = std::move(shard.claims.back());
  shard.claims.pop_back();
  return waited;
}

void DeltaBaseCache::Release(const plumbing::Hash& pack, int64_t offset) {
  const Key key{pack, offset};
  Shard& s = ShardOf(key);
  bool wake = false;
  {
    std::lock_guard lock(s.mu);
    wake = EndClaim(s, key);
  }
  if (wake) s.ended.notify_all();
}

namespace {

// A mark's key in its shard's table: the offset, told from other packs' by their id. Not the shard's own mixed key:
// the table spreads keys by the bits that picked the shard, and they are the same for every key of a shard.
int64_t MarkKey(const plumbing::Hash& pack, int64_t offset) {
  return offset ^ static_cast<int64_t>(plumbing::HashHasher()(pack));
}

}  // namespace

void DeltaBaseCache::MarkBase(const plumbing::Hash& pack, int64_t offset) {
  const Key key{pack, offset};
  Shard& s = ShardOf(key);
  {
    std::lock_guard lock(s.mu);
    s.bases.Set(MarkKey(pack, offset), true);
  }
  // Stored after the mark is in the table, so a KeepsTop that sees the flag also finds the mark
  // behind it.
  marked_.store(true, std::memory_order_release);
}

bool DeltaBaseCache::KeepsTop(const plumbing::Hash& pack, int64_t offset) const {
  // Until a first mark exists every offset is kept, and no lock is taken. From then on only marked
  // ones are.
  if (!marked_.load(std::memory_order_acquire)) return true;
  const Key key{pack, offset};
  Shard& s = ShardOf(key);
  std::lock_guard lock(s.mu);
  return s.bases.Find(MarkKey(pack, offset)).has_value();
}

// Needs the shard's lock. Drops the oldest entries until the total fits, but stops at `keep`, the
// entry just stored. The objects go to `dropped` so that the caller can free them after unlocking.
void DeltaBaseCache::EvictWhileOver(Shard& shard, uint32_t keep,
                                    std::vector<std::shared_ptr<plumbing::MemoryObject>>* dropped) {
  while (bytes_.load(std::memory_order_relaxed) > max_bytes_) {
    const uint32_t last = shard.objects.Oldest();
    if (last == Objects::kNone || last == keep) break;
    // The size is taken off as it is now, so the totals stay right only if an object's size does
    // not change while it is cached.
    const int64_t size = shard.objects.ValueAt(last)->Size();
    shard.bytes -= size;
    bytes_.fetch_sub(size, std::memory_order_relaxed);
    dropped->push_back(shard.objects.Erase(last));
  }
}

void DeltaBaseCache::Put(const plumbing::Hash& pack, int64_t offset, std::shared_ptr<plumbing::MemoryObject> obj) {
  // Taken before `obj` is moved away; `obj` must not be null.
  const int64_t size = obj->Size();
  const Key key{pack, offset};
  Shard& s = ShardOf(key);
  std::shared_ptr<plumbing::MemoryObject> replaced;  // released after the lock
  std::vector<std::shared_ptr<plumbing::MemoryObject>> dropped;
  bool wake = false;
  {
    std::lock_guard lock(s.mu);
    // The claim ends even when the object is too large to store. The woken readers then miss, and
    // one of them claims the key in turn.
    wake = EndClaim(s, key);
    if (size <= max_bytes_) {
      uint32_t newest = s.objects.Find(key);
      if (newest != Objects::kNone) {
        s.objects.Touch(newest);
        std::shared_ptr<plumbing::MemoryObject>& held = s.objects.ValueAt(newest);
        // Only the difference is added: replacing 30 bytes by 50 raises both totals by 20.
        const int64_t change = size - held->Size();
        s.bytes += change;
        bytes_.fetch_add(change, std::memory_order_relaxed);
        replaced = std::move(held);
        held = std::move(obj);
      } else {
        newest = s.objects.Insert(key, std::move(obj));
        s.bytes += size;
        bytes_.fetch_add(size, std::memory_order_relaxed);
      }
      EvictWhileOver(s, newest, &dropped);
    }
  }
  if (wake) s.ended.notify_all();
  // Still over the bound with only the new entry left here: the other shards give up their oldest entries.
  for (auto& other : shards_) {
    // With a bound of 100, a 50-byte entry alone in its shard and 60 and 30 in another, the total
    // is 140. The other shard drops its older entry, say the 60, and the loop stops at 80.
    if (bytes_.load(std::memory_order_relaxed) <= max_bytes_) break;
    // This shard has already evicted all it could without losing the new entry.
    if (other.get() == &s) continue;
    std::lock_guard lock(other->mu);
    EvictWhileOver(*other, Objects::kNone, &dropped);
  }
}

// Shards are locked one after another, so with concurrent writers the sum need not match any
// single moment. The same holds for the counts below.
int64_t DeltaBaseCache::Bytes() const {
  int64_t n = 0;
  for (const auto& s : shards_) {
    std::lock_guard lock(s->mu);
    n += s->bytes;
  }
  return n;
}

size_t DeltaBaseCache::Len() const {
  size_t n = 0;
  for (const auto& s : shards_) {
    std::lock_guard lock(s->mu);
    n += s->objects.size();
  }
  return n;
}

size_t DeltaBaseCache::Claims() const {
  size_t n = 0;
  for (const auto& s : shards_) {
    std::lock_guard lock(s->mu);
    n += s->claims.size();
  }
  return n;
}

size_t DeltaBaseCache::Waiting() const {
  size_t n = 0;
  for (const auto& s : shards_) {
    std::lock_guard lock(s->mu);
    for (const auto& [key, claim] : s->claims) n += static_cast<size_t>(claim.waiting);
  }
  return n;
}

}  // namespace tovrik::gitvault::cache
