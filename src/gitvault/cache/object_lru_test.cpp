#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tovrik::gitvault::cache
