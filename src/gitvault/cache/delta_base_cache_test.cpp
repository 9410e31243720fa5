#include "gitvault/cache/delta_base_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace tovrik::gitvault::cache {
namespace {

std::shared_ptr<plumbing::MemoryObject> Obj(size_t n) {
  auto o = std::make_shared<plumbing::MemoryObject>();
  o->SetType(plumbing::ObjectType::ObjectBlob);
  std::string content(n, 'x');
  (void)o->Write(reinterpret_cast<const uint8_t*>(content.data()), content.size());
  return o;
}

// Entries are told apart by pack and offset; the least recently used go first once the bound is passed (one
// shard: one recency order); an object larger than the bound is not kept; replacing an entry counts only its new
// size.
TEST(DeltaBaseCacheTest, BoundAndOrder) {
  const plumbing::Hash p = plumbing::NewHash("01"), q = plumbing::NewHash("02");
  DeltaBaseCache c(100, 1);
  auto a = Obj(40), b = Obj(40), d = Obj(30);
  c.Put(p, 12, a);
  c.Put(q, 12, b);
  EXPECT_EQ(c.Get(p, 12), a);
  EXPECT_EQ(c.Get(q, 12), b);
  EXPECT_EQ(c.Get(p, 13), nullptr);
  EXPECT_EQ(c.Get(p, 12), a);  // now b is the least recently used
  c.Put(p, 99, d);
  EXPECT_EQ(c.Get(q, 12), nullptr);
  EXPECT_EQ(c.Bytes(), 70);
  EXPECT_EQ(c.Len(), 2u);
  c.Put(p, 12, Obj(101));
  EXPECT_EQ(c.Get(p, 12), a);
  c.Put(p, 12, Obj(10));
  EXPECT_EQ(c.Bytes(), 40);
  EXPECT_EQ(c.Get(p, 12)->Size(), 10);
  DeltaBaseCache none(0);
  none.Put(p, 1, Obj(1));
  EXPECT_EQ(none.Len(), 0u);
  EXPECT_EQ(DeltaBaseCache().MaxBytes(), kDefaultDeltaBaseCacheBytes);
}

// Every top is worth keeping until a base is marked; from then on only the entries marked, by pack and offset.
TEST(DeltaBaseCacheTest, KeepsTopsMarkedAsBases) {
  const plumbing::Hash p = plumbing::NewHash("01"), q = plumbing::NewHash("02");
  DeltaBaseCache c;
  EXPECT_TRUE(c.KeepsTop(p, 12));
  c.MarkBase(p, 12);
  c.MarkBase(p, 12);
  struct Case {
    const plumbing::Hash* pack;
    int64_t offset;
    bool keeps;
  };
  for (const Case& k : {Case{&p, 12, true}, Case{&p, 13, false}, Case{&q, 12, false}}) {
    EXPECT_EQ(c.KeepsTop(*k.pack, k.offset), k.keeps) << k.offset;
  }
}

// A missing entry is claimed by the first reader that asks; a second reader waits for it and gets the object put
// (or, after a release, the claim itself); the claimer asking again is not made to wait for itself. An entry
// too large to keep still ends its claim.
TEST(DeltaBaseCacheTest, ClaimsMakeEachEntryOnce) {
  const plumbing::Hash p = plumbing::NewHash("01");
  DeltaBaseCache c(100);
  struct Case {
    const char* name;
    size_t size;  // of the object put; 0: the claim is released instead
    bool kept;    // the waiting reader gets the object put
  };
  for (const Case& tc : {Case{"put", 10, true}, Case{"released", 0, false}, Case{"too large to keep", 101, false}}) {
    SCOPED_TRACE(tc.name);
    const int64_t offset = static_cast<int64_t>(tc.size) + 1000;
    DeltaBaseCache::Found first = c.GetOrClaim(p, offset);
    ASSERT_TRUE(first.claimed);
    EXPECT_EQ(first.obj, nullptr);
    DeltaBaseCache::Found again = c.GetOrClaim(p, offset);
    EXPECT_FALSE(again.claimed);
    EXPECT_EQ(again.obj, nullptr);
    DeltaBaseCache::Found second;
    std::thread reader([&] {
      second = c.GetOrClaim(p, offset);
      if (second.claimed) c.Release(p, offset);
    });
    while (c.Waiting() == 0) std::this_thread::yield();
    std::shared_ptr<plumbing::MemoryObject> made = tc.size > 0 ? Obj(tc.size) : nullptr;
    if (made) {
      c.Put(p, offset, made);
    } else {
      c.Release(p, offset);
    }
    reader.join();
    EXPECT_EQ(second.obj, tc.kept ? made : nullptr);
    EXPECT_EQ(second.claimed, !tc.kept);
    EXPECT_EQ(c.Claims(), 0u);
    EXPECT_EQ(c.Waiting(), 0u);
  }
  // A release by a reader that holds no claim on the entry changes nothing.
  ASSERT_TRUE(c.GetOrClaim(p, 7).claimed);
  std::thread([&] { c.Release(p, 7); }).join();
  EXPECT_EQ(c.Claims(), 1u);
  c.Release(p, 7);
  EXPECT_EQ(c.Claims(), 0u);
}

// Over many shards the bound holds for all of them together after every put: the newest entry always stays, a
// shard that cannot get under the bound alone takes entries from the others, and an entry as large as the bound
// leaves only itself.
TEST(DeltaBaseCacheTest, ShardsShareOneBound) {
  const plumbing::Hash p = plumbing::NewHash("01");
  for (const size_t shards : {size_t{1}, size_t{3}, size_t{16}}) {
    SCOPED_TRACE(shards);
    DeltaBaseCache c(1000, shards);
    for (int64_t offset = 0; offset < 400; ++offset) {
      auto o = Obj(static_cast<size_t>(1 + offset % 97));
      c.Put(p, offset * 4099, o);
      EXPECT_LE(c.Bytes(), 1000);
      EXPECT_EQ(c.Get(p, offset * 4099), o);
    }
    EXPECT_GT(c.Len(), 10u);
    auto whole = Obj(1000);
    c.Put(p, 7, whole);
    EXPECT_EQ(c.Bytes(), 1000);
    EXPECT_EQ(c.Len(), 1u);
    EXPECT_EQ(c.Get(p, 7), whole);
  }
}

// A cache large enough to be freed on several tasks releases every object it held.
TEST(DeltaBaseCacheTest, LargeCacheFreedWhole) {
  const plumbing::Hash p = plumbing::NewHash("01");
  std::vector<std::weak_ptr<plumbing::MemoryObject>> held;
  {
    DeltaBaseCache c(int64_t{64} << 20);
    for (int64_t offset = 0; offset < 20000; ++offset) {
      auto o = Obj(16);
      c.Put(p, offset * 31, o);
      held.push_back(o);
    }
    ASSERT_EQ(c.Len(), 20000u);
  }
  for (const auto& w : held) ASSERT_TRUE(w.expired());
}

// Readers of many lanes asking for the same entries at once: every entry is made once, by the reader that
// claimed it, and every reader gets the object put.
TEST(DeltaBaseCacheTest, ConcurrentReadersMakeEachEntryOnce) {
  const plumbing::Hash p = plumbing::NewHash("01");
  DeltaBaseCache c(int64_t{1} << 20);
  constexpr int kEntries = 200;
  std::atomic<int> made{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 8; ++t) {
    readers.emplace_back([&, t] {
      for (int i = 0; i < kEntries; ++i) {
        const int64_t offset = (i * 7 + t) % kEntries;
        DeltaBaseCache::Found f = c.GetOrClaim(p, offset);
        if (f.claimed) {
          made.fetch_add(1);
          c.Put(p, offset, Obj(static_cast<size_t>(offset) + 1));
          f.obj = c.Get(p, offset);
        }
        ASSERT_NE(f.obj, nullptr);
        EXPECT_EQ(f.obj->Size(), offset + 1);
      }
    });
  }
  for (auto& r : readers) r.join();
  EXPECT_EQ(made.load(), kEntries);
  EXPECT_EQ(c.Claims(), 0u);
  EXPECT_EQ(c.Waiting(), 0u);
}

}  // namespace
}  // namespace tovrik::gitvault::cache
