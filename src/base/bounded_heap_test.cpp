#include "base/bounded_heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace tovrik::base {
namespace {

using Strings = std::vector<std::string>;

TEST(BoundedHeap, KeepsSmallestAndCountsOneOmissionPerLoss) {
  struct C {
    std::size_t limit;
    Strings offers;
    Strings kept;
    std::uint64_t omitted;
  };
  const C cases[] = {
      {3, {"d", "a", "c", "b", "e"}, {"a", "b", "c"}, 2},  // losses at b (evicts d) and e (dropped)
      {1, {"b", "a"}, {"a"}, 1},
      {1, {"b", "b"}, {"b"}, 1},
      {0, {"a", "b"}, {}, 2},
      {4, {"x", "x", "x"}, {"x", "x", "x"}, 0},  // duplicates kept while there is room
      {2, {}, {}, 0},
      // Byte order: '-' < '/' < letters, and bytes >= 0x80 after ASCII.
      {5, {"a/b/c", "\xc3\xa9", "a/b", "a-b", "Z"}, {"Z", "a-b", "a/b", "a/b/c", "\xc3\xa9"}, 0},
      {2, {std::string("p\0b", 3), "p", std::string("p\0a", 3)}, {"p", std::string("p\0a", 3)}, 1},
  };
  for (const auto& c : cases) {
    BoundedHeap<std::string> heap(c.limit);
    for (const auto& o : c.offers) heap.Offer(o);
    EXPECT_EQ(heap.Sorted(), c.kept);
    EXPECT_EQ(heap.omitted(), c.omitted);
    EXPECT_EQ(heap.TakeSorted(), c.kept);
    EXPECT_TRUE(heap.empty());
  }
}

TEST(BoundedHeap, EqualKeyNeverDisplacesTheTop) {
  struct Item {
    std::string path;
    int order;
  };
  auto key = [](const Item& i) -> std::string_view { return i.path; };
  BoundedHeap<Item, decltype(key)> heap(2, key);
  EXPECT_TRUE(heap.Offer({"a", 1}));
  EXPECT_TRUE(heap.Offer({"b", 2}));
  EXPECT_FALSE(heap.Offer({"b", 3}));  // equal to the top: dropped
  EXPECT_FALSE(heap.Offer({"c", 4}));
  EXPECT_EQ(heap.Top().order, 2);
  EXPECT_TRUE(heap.Offer({"a", 5}));  // smaller: the top goes
  auto kept = heap.Sorted();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].path, "a");
  EXPECT_EQ(kept[1].path, "a");
  EXPECT_EQ(heap.omitted(), 3u);
}

TEST(BoundedHeap, ComposedKeysBuiltPerComparison) {
  // Keys made of fields joined by NUL order field by field.
  struct Ref {
    std::string target, project;
  };
  auto key = [](const Ref& r) { return r.target + std::string(1, '\0') + r.project; };
  BoundedHeap<Ref, decltype(key)> heap(3, key);
  for (auto r : {Ref{"a/b/c", "p"}, Ref{"a/b", "q"}, Ref{"a-b", "p"}, Ref{"a/b", "p"}}) heap.Offer(r);
  auto kept = heap.Sorted();
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0].target + kept[0].project, "a-bp");
  EXPECT_EQ(kept[1].target + kept[1].project, "a/bp");
  EXPECT_EQ(kept[2].target + kept[2].project, "a/bq");
  EXPECT_EQ(heap.omitted(), 1u);
}

TEST(BoundedHeap, IndependentOfArrivalOrder) {
  Strings all;
  for (int i = 0; i < 300; ++i) all.push_back("k" + std::to_string(i * 7919 % 1000));
  for (int i = 0; i < 40; ++i) all.push_back("k" + std::to_string(i));  // duplicates
  Strings want = all;
  std::sort(want.begin(), want.end());
  want.resize(50);
  std::mt19937 rng(7);
  for (int round = 0; round < 22; ++round) {
    // Two rounds in key order, ascending and descending, as a walk hands out paths.
    if (round == 20) std::sort(all.begin(), all.end());
    if (round == 21) std::sort(all.rbegin(), all.rend());
    if (round < 20) std::shuffle(all.begin(), all.end(), rng);
    BoundedHeap<std::string> heap(50);
    for (const auto& s : all) heap.Offer(s);
    EXPECT_EQ(heap.Sorted(), want);
    EXPECT_EQ(heap.omitted(), all.size() - 50);
  }
}

// Admits answers what an offer would do, so that a caller refusing by it (and counting with Refuse) ends with the
// same values and omissions as one offering everything; Top is the greatest kept key before the heap is full too.
TEST(BoundedHeap, AdmitsAnswersAsAnOfferWould) {
  const Strings offers = {"m", "c", "x", "a", "m", "b", "z", "d", "c"};
  for (std::size_t limit : {0, 1, 3, 20}) {
    BoundedHeap<std::string> offered(limit);
    BoundedHeap<std::string> asked(limit);
    for (const auto& o : offers) {
      const bool admits = asked.Admits(o);
      EXPECT_EQ(offered.Offer(o), admits) << limit << " " << o;
      if (admits) {
        asked.Offer(o);
      } else {
        asked.Refuse();
      }
      if (!asked.empty()) {
        EXPECT_EQ(asked.Top(), asked.Sorted().back()) << limit << " " << o;
      }
    }
    EXPECT_EQ(asked.Sorted(), offered.Sorted()) << limit;
    EXPECT_EQ(asked.omitted(), offered.omitted()) << limit;
    Strings taken = asked.Take();
    std::sort(taken.begin(), taken.end());
    EXPECT_EQ(taken, offered.Sorted()) << limit;
    EXPECT_TRUE(asked.empty());
  }
}

// With room, distinct keys in any order leave the values and omissions of the heap without it, and Admits still
// answers what an offer would do.
TEST(BoundedHeap, RoomKeepsWhatTheHeapKeeps) {
  Strings all;
  for (int i = 0; i < 300; ++i) all.push_back("k" + std::to_string(i * 7919 % 1000));
  std::mt19937 rng(3);
  for (int round = 0; round < 6; ++round) {
    if (round == 0) std::sort(all.begin(), all.end());
    if (round == 1) std::sort(all.rbegin(), all.rend());
    if (round >= 2) std::shuffle(all.begin(), all.end(), rng);
    BoundedHeap<std::string> plain(50);
    for (const auto& s : all) plain.Offer(s);
    for (std::size_t room : {1, 7, 50, 400}) {
      SCOPED_TRACE(::testing::Message() << round << " " << room);
      BoundedHeap<std::string> roomy(50, IdentityKey(), room);
      for (const auto& s : all) {
        const bool admits = roomy.Admits(s);
        EXPECT_EQ(roomy.Offer(s), admits) << s;
        EXPECT_LE(roomy.size(), 50 + room);
      }
      EXPECT_EQ(roomy.omitted(), plain.omitted());
      EXPECT_EQ(roomy.Sorted(), plain.Sorted());
      Strings taken = roomy.Take();
      std::sort(taken.begin(), taken.end());
      EXPECT_EQ(taken, plain.Sorted());
    }
  }
}

}  // namespace
}  // namespace tovrik::base
