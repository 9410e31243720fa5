#include "gitvault/cache/lru_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <list>
#include <random>
#include <string>
#include <utility>

namespace tovrik::gitvault::cache {
namespace {

// Keys spread well, or all crowded into a few slots, so that runs of slots wrap around the index and every
// removal moves later slots back.
struct Spread {
  size_t operator()(int64_t k) const { return static_cast<size_t>(k) * 0x9E3779B97F4A7C15ull; }
};
struct Crowded {
  size_t operator()(int64_t k) const { return static_cast<size_t>(k % 3); }
};

// The table against a list in recency order, through a long random run of finds, touches, inserts and erases.
template <class Hasher>
void AgreesWithAList(uint32_t seed, int64_t keys) {
  LruTable<int64_t, std::string, Hasher> table;
  std::list<std::pair<int64_t, std::string>> want;  // most recent first
  std::mt19937 rng(seed);
  auto find = [&](int64_t k) {
    for (auto it = want.begin(); it != want.end(); ++it) {
      if (it->first == k) return it;
    }
    return want.end();
  };
  for (int step = 0; step < 20000; ++step) {
    const int64_t k = static_cast<int64_t>(rng() % static_cast<uint32_t>(keys));
    const auto it = find(k);
    const uint32_t at = table.Find(k);
    ASSERT_EQ(at == table.kNone, it == want.end()) << step;
    switch (rng() % 4) {
      case 0:  // touch or insert
        if (it != want.end()) {
          table.Touch(at);
          want.splice(want.begin(), want, it);
        } else {
          const std::string v = "v" + std::to_string(step);
          table.Insert(k, v);
          want.emplace_front(k, v);
        }
        break;
      case 1:  // erase
        if (it != want.end()) {
          EXPECT_EQ(table.Erase(at), it->second);
          want.erase(it);
        }
        break;
      case 2:  // erase the oldest
        if (!want.empty()) {
          const uint32_t oldest = table.Oldest();
          ASSERT_NE(oldest, table.kNone);
          EXPECT_EQ(table.KeyAt(oldest), want.back().first);
          EXPECT_EQ(table.Erase(oldest), want.back().second);
          want.pop_back();
        } else {
          EXPECT_EQ(table.Oldest(), table.kNone);
        }
        break;
      default:  // read
        if (it != want.end()) {
          EXPECT_EQ(table.ValueAt(at), it->second);
        }
        break;
    }
    ASSERT_EQ(table.size(), want.size());
  }
  // Every key still held is found, in the same recency order.
  while (!want.empty()) {
    const uint32_t oldest = table.Oldest();
    ASSERT_EQ(table.KeyAt(oldest), want.back().first);
    EXPECT_EQ(table.Find(want.back().first), oldest);
    table.Erase(oldest);
    want.pop_back();
  }
  EXPECT_EQ(table.size(), 0u);
  EXPECT_EQ(table.Oldest(), table.kNone);
}

TEST(LruTableTest, AgreesWithAListInRecencyOrder) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    AgreesWithAList<Spread>(seed, 64);
    AgreesWithAList<Spread>(seed, 5000);
    AgreesWithAList<Crowded>(seed, 40);
  }
}

}  // namespace
}  // namespace tovrik::gitvault::cache
