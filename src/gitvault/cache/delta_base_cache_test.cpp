#include "gitvault/cache/delta_base_cache.h"

#include <gtest/gtest.h>

namespace tovrik::gitvault::cache {
namespace {

std::shared_ptr<plumbing::MemoryObject> Obj(size_t n) {
  auto o = std::make_shared<plumbing::MemoryObject>();
  o->SetType(plumbing::ObjectType::ObjectBlob);
  std::string content(n, 'x');
  (void)o->Write(reinterpret_cast<const uint8_t*>(content.data()), content.size());
  return o;
}

// Entries are told apart by pack and offset; the least recently used go first once the bound is passed; an
// object larger than the bound is not kept; replacing an entry counts only its new size.
TEST(DeltaBaseCacheTest, BoundAndOrder) {
  const plumbing::Hash p = plumbing::NewHash("01"), q = plumbing::NewHash("02");
  DeltaBaseCache c(100);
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

}  // namespace
}  // namespace tovrik::gitvault::cache
