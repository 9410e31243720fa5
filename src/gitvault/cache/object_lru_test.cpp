#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "gitvault/cache/object_lru.h"

namespace tovrik::gitvault::cache {
namespace {

std::shared_ptr<plumbing::EncodedObject> Obj(const std::string& content) {
  auto o = std::make_shared<plumbing::MemoryObject>();
  o->SetType(plumbing::ObjectType::ObjectBlob);
  (void)o->Write(reinterpret_cast<const uint8_t*>(content.data()), content.size());
  return o;
}

TEST(ObjectLRUTest, EvictionOrder) {
  auto a = Obj(std::string(60, 'a')), b = Obj(std::string(50, 'b'));
  ObjectLRU c(100);
  EXPECT_EQ(c.Get(a->GetHash()), nullptr);  // never had a Put
  c.Put(a);
  c.Put(b);
  EXPECT_EQ(c.ActualSize(), 50);
  EXPECT_EQ(c.Get(a->GetHash()), nullptr);
  EXPECT_EQ(c.Get(b->GetHash()), b);

  ObjectLRU d(100);
  auto b30 = Obj(std::string(30, 'b')), c20 = Obj(std::string(20, 'c'));
  d.Put(a);
  d.Put(b30);
  EXPECT_EQ(d.Get(a->GetHash()), a);
  d.Put(c20);
  EXPECT_EQ(d.ActualSize(), 80);
  EXPECT_EQ(d.Len(), 2u);
  EXPECT_EQ(d.Get(b30->GetHash()), nullptr);
}

TEST(ObjectLRUTest, Bounds) {
  ObjectLRU c(100);
  c.Put(Obj(std::string(101, 'x')));
  EXPECT_EQ(c.Len(), 0u);
  c.Put(Obj("small"));
  auto exact = Obj(std::string(100, 'y'));
  c.Put(exact);
  EXPECT_EQ(c.Len(), 1u);
  EXPECT_EQ(c.Get(exact->GetHash()), exact);
  EXPECT_EQ(c.ActualSize(), 100);
  EXPECT_EQ(NewObjectLRUDefault()->MaxSize(), 100663296);
}

// An entry refreshed with a larger object under the same id grows the total by the difference.
class SizedObject final : public plumbing::EncodedObject {
 public:
  SizedObject(plumbing::Hash id, int64_t size) : id_(id), size_(size) {}
  plumbing::Hash GetHash() override { return id_; }
  base::Result<std::unique_ptr<ioutil::ReadCloser>> Reader() override { return base::NewError("none"); }
  void SetSize(int64_t s) override { size_ = s; }
  void SetType(plumbing::ObjectType) override {}
  int64_t Size() const override { return size_; }
  plumbing::ObjectType Type() const override { return plumbing::ObjectType::ObjectBlob; }
  base::Result<ioutil::WriteCloser*> Writer() override { return base::NewError("none"); }

 private:
  plumbing::Hash id_;
  int64_t size_;
};

TEST(ObjectLRUTest, RefreshGrows) {
  ObjectLRU c(100);
  auto x = std::make_shared<SizedObject>(plumbing::NewHash("01"), 30);
  auto y = std::make_shared<SizedObject>(plumbing::NewHash("02"), 40);
  c.Put(x);
  c.Put(y);
  c.Put(std::make_shared<SizedObject>(plumbing::NewHash("01"), 70));  // 70 + 40 > 100: y goes
  EXPECT_EQ(c.ActualSize(), 70);
  EXPECT_EQ(c.Get(y->GetHash()), nullptr);
  EXPECT_EQ(c.Get(x->GetHash())->Size(), 70);
  c.Put(std::make_shared<SizedObject>(plumbing::NewHash("01"), 150));  // alone past the bound: evicted
  EXPECT_EQ(c.Len(), 0u);
  EXPECT_EQ(c.ActualSize(), 0);
  c.Clear();
  EXPECT_EQ(c.Len(), 0u);
}

TEST(ObjectLRUTest, ConcurrentUse) {
  ObjectLRU c(1000);
  std::vector<std::thread> ts;
  for (int t = 0; t < 4; ++t) {
    ts.emplace_back([&c, t] {
      for (int i = 0; i < 200; ++i) {
        auto o = Obj(std::to_string(t) + ":" + std::to_string(i % 20));
        c.Put(o);
        (void)c.Get(o->GetHash());
      }
    });
  }
  for (auto& th : ts) th.join();
  EXPECT_LE(c.ActualSize(), 1000);
}

// An id whose last two bytes (which pick the shard) are `low`, the rest `tag`.
plumbing::Hash ShardedId(uint8_t tag, uint16_t low) {
  plumbing::Hash id;
  id.bytes.fill(tag);
  id.bytes[18] = static_cast<uint8_t>(low >> 8);
  id.bytes[19] = static_cast<uint8_t>(low);
  return id;
}

// Each shard holds its share of the bound and evicts its own least recently used entry: a full shard leaves the
// others' entries alone, and an object above a shard's share is not kept although it fits the whole bound.
TEST(ObjectLRUTest, ShardsKeepTheirShare) {
  ObjectLRU c(400, 4);  // 100 bytes a shard; the shard is the id's last two bytes modulo 4
  EXPECT_EQ(c.Shards(), 4u);
  EXPECT_EQ(c.MaxSize(), 400);
  auto a = std::make_shared<SizedObject>(ShardedId(1, 0), 60);
  auto b = std::make_shared<SizedObject>(ShardedId(2, 4), 30);  // shard 0 too
  auto other = std::make_shared<SizedObject>(ShardedId(3, 1), 90);
  c.Put(a);
  c.Put(b);
  c.Put(other);
  EXPECT_EQ(c.Get(a->GetHash()), a);                          // a is now more recent than b
  c.Put(std::make_shared<SizedObject>(ShardedId(4, 8), 20));  // 110 bytes in shard 0: b goes
  EXPECT_EQ(c.Get(b->GetHash()), nullptr);
  EXPECT_EQ(c.Get(a->GetHash()), a);
  EXPECT_EQ(c.Get(other->GetHash()), other);
  EXPECT_EQ(c.ActualSize(), 170);
  c.Put(std::make_shared<SizedObject>(ShardedId(5, 2), 101));
  EXPECT_EQ(c.Len(), 3u);
  // The shard count is clamped to [1, 256], and one shard is the whole cache.
  EXPECT_EQ(ObjectLRU(100, 0).Shards(), 1u);
  EXPECT_EQ(ObjectLRU(100, 1000).Shards(), 256u);
  EXPECT_EQ(NewObjectLRU(100)->Shards(), 1u);
  EXPECT_EQ(NewObjectLRU(100, kConcurrentObjectLRUShards)->Shards(), kConcurrentObjectLRUShards);
  c.Clear();
  EXPECT_EQ(c.Len(), 0u);
  EXPECT_EQ(c.ActualSize(), 0);
}

// Many tasks putting and getting at once, with a single shard and with many. Where everything fits, every object
// is found right after its Put and all are kept; where it does not, the total never goes above the bound, seen
// by a task watching it throughout.
TEST(ObjectLRUTest, ConcurrentPutsAndGets) {
  constexpr int kTasks = 8, kObjects = 300;
  for (size_t shards : {size_t{1}, kConcurrentObjectLRUShards}) {
    for (bool fits : {true, false}) {
      SCOPED_TRACE(std::to_string(shards) + (fits ? " shards, all fit" : " shards, over the bound"));
      // Objects of 1 to 64 bytes: 8 * 300 of them take at most 153,600 bytes, which a shard of 16 in 4 MB holds.
      const FileSize bound = fits ? FileSize{4} << 20 : 2000;
      ObjectLRU c(bound, shards);
      std::atomic<bool> done{false};
      std::atomic<FileSize> most{0};
      std::thread watcher([&] {
        while (!done.load()) most = std::max(most.load(), c.ActualSize());
      });
      std::atomic<int> misses{0};
      std::atomic<FileSize> total{0};
      std::vector<std::thread> ts;
      for (int t = 0; t < kTasks; ++t) {
        ts.emplace_back([&, t] {
          for (int i = 0; i < kObjects; ++i) {
            auto o = Obj(std::to_string(t) + ":" + std::to_string(i) + std::string(static_cast<size_t>(i % 50), '.'));
            total += o->Size();
            c.Put(o);
            if (c.Get(o->GetHash()) != o) ++misses;
          }
        });
      }
      for (auto& th : ts) th.join();
      done = true;
      watcher.join();
      EXPECT_LE(most.load(), bound);
      EXPECT_LE(c.ActualSize(), bound);
      if (fits) {
        EXPECT_EQ(misses.load(), 0);
        EXPECT_EQ(c.Len(), static_cast<size_t>(kTasks * kObjects));
        EXPECT_EQ(c.ActualSize(), total.load());
      } else {
        EXPECT_GT(c.Len(), 0u);
        EXPECT_LT(c.Len(), static_cast<size_t>(kTasks * kObjects));
      }
    }
  }
}

// A cache large enough to be freed on several tasks releases every object it held (and one held elsewhere too
// stays alive), with one shard and with many.
TEST(ObjectLRUTest, LargeCacheFreedWhole) {
  for (size_t shards : {size_t{1}, kConcurrentObjectLRUShards}) {
    SCOPED_TRACE(shards);
    std::vector<std::weak_ptr<plumbing::EncodedObject>> held;
    auto kept = Obj("kept elsewhere");
    {
      ObjectLRU c(FileSize{64} << 20, shards);
      c.Put(kept);
      for (int i = 0; i < 20000; ++i) {
        auto o = Obj("object " + std::to_string(i));
        c.Put(o);
        held.push_back(o);
      }
      ASSERT_EQ(c.Len(), 20001u);
    }
    for (const auto& w : held) ASSERT_TRUE(w.expired());
    EXPECT_EQ(kept.use_count(), 1);
  }
}

}  // namespace
}  // namespace tovrik::gitvault::cache
