#include "gitvault/plumbing/object_bytes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace tovrik::gitvault::plumbing {
namespace {

using object_pool::Block;

// A block that overlaps a live one, or that the pool hands out twice, is caught by the map of live ranges;
// each block's first and last bytes are written and read back, which also shows a wrongly poisoned block.
struct Live {
  Block block;
  size_t asked = 0;
  char mark = 0;
};

void Mark(const Live& l) {
  l.block.data[0] = l.mark;
  l.block.data[l.asked - 1] = l.mark;
  l.block.data[l.block.capacity - 1] = l.mark;
}
bool Intact(const Live& l) {
  return l.block.data[0] == l.mark && l.block.data[l.asked - 1] == l.mark &&
         l.block.data[l.block.capacity - 1] == l.mark;
}

// Sizes from a few bytes to past the largest run of pages, weighted to the small ones, as objects are.
size_t RandomSize(std::mt19937_64& rnd) {
  switch (rnd() % 8) {
    case 0: return 1 + rnd() % 64;
    case 1:
    case 2: return 1 + rnd() % 4096;
    case 3:
    case 4: return 1 + rnd() % 40000;
    case 5: return 30000 + rnd() % 140000;
    case 6: return 100000 + rnd() % 1000000;
    default: return (size_t{1} << 20) + rnd() % 300000;
  }
}

void Churn(uint64_t seed, int steps, size_t keep) {
  std::mt19937_64 rnd(seed);
  std::vector<Live> live;
  std::map<uintptr_t, uintptr_t> ranges;  // start -> end of every live block
  for (int step = 0; step < steps; ++step) {
    if (live.size() < keep && rnd() % 3 != 0) {
      Live l;
      l.asked = RandomSize(rnd);
      l.block = object_pool::Allocate(l.asked);
      l.mark = static_cast<char>(rnd());
      ASSERT_GE(l.block.capacity, l.asked);
      const auto start = reinterpret_cast<uintptr_t>(l.block.data);
      ASSERT_EQ(start % 16, 0u);
      auto next = ranges.lower_bound(start);
      ASSERT_TRUE(next == ranges.end() || next->first >= start + l.block.capacity) << "overlaps a later block";
      ASSERT_TRUE(next == ranges.begin() || std::prev(next)->second <= start) << "overlaps an earlier block";
      ranges.emplace(start, start + l.block.capacity);
      Mark(l);
      live.push_back(l);
    } else if (!live.empty()) {
      const size_t at = rnd() % live.size();
      ASSERT_TRUE(Intact(live[at])) << "block of " << live[at].asked << " bytes changed";
      ranges.erase(reinterpret_cast<uintptr_t>(live[at].block.data));
      object_pool::Free(live[at].block);
      live[at] = live.back();
      live.pop_back();
    }
  }
  for (const Live& l : live) {
    ASSERT_TRUE(Intact(l));
    object_pool::Free(l.block);
  }
}

TEST(ObjectPoolTest, CapacityFollowsTheClassesAndRuns) {
  struct Case {
    size_t asked;
    size_t capacity;
  };
  const Case cases[] = {
      {1, 16},        {16, 16},       {17, 32},         {128, 128},         {129, 160},
      {161, 192},     {256, 256},     {257, 320},       {4097, 5120},       {32768, 32768},
      {32769, 40960}, {40961, 49152}, {131072, 131072}, {1048576, 1048576}, {1048577, 1048577},
  };
  for (const Case& c : cases) {
    Block b = object_pool::Allocate(c.asked);
    EXPECT_EQ(b.capacity, c.capacity) << c.asked;
    object_pool::Free(b);
  }
}

TEST(ObjectPoolTest, BlocksNeverOverlapAndAllMemoryComesBack) {
  const object_pool::Stats before = object_pool::CurrentStats();
  Churn(1, 20000, 600);
  const object_pool::Stats after = object_pool::CurrentStats();
  EXPECT_EQ(after.pages_in_use, before.pages_in_use);
  EXPECT_EQ(after.heap_blocks, before.heap_blocks);
  // Wholly free chunks beyond a small reserve are unmapped.
  EXPECT_LE(after.chunks, before.chunks + 2);
}

TEST(ObjectPoolTest, ConcurrentUse) {
  const object_pool::Stats before = object_pool::CurrentStats();
  std::vector<std::thread> threads;
  for (uint64_t t = 0; t < 4; ++t) threads.emplace_back([t] { Churn(100 + t, 8000, 200); });
  for (auto& th : threads) th.join();
  EXPECT_EQ(object_pool::CurrentStats().pages_in_use, before.pages_in_use);
}

// Each task keeps spare blocks of its own: blocks made on one task and freed on another (as the cache's
// evictions free what other readers made) land among the freeing task's, and every task's go back to the pool
// when it ends.
TEST(ObjectPoolTest, BlocksFreedOnAnotherTaskComeBack) {
  const object_pool::Stats before = object_pool::CurrentStats();
  std::vector<Block> made;
  std::thread maker([&] {
    for (size_t i = 0; i < 5000; ++i) made.push_back(object_pool::Allocate(1 + (i * 37) % 30000));
  });
  maker.join();
  std::thread freer([&] {
    for (const Block& b : made) object_pool::Free(b);
  });
  freer.join();
  EXPECT_EQ(object_pool::CurrentStats().pages_in_use, before.pages_in_use);
}

// The next chunk is mapped while the pool still has room: each chunk appears wholly free, before any task needs
// it. A run of 5 pages is the smallest that takes whole pages; the first new chunk may be one the runs needed at
// once (what other tests left can leave room too scattered for a run).
TEST(ObjectPoolTest, TheNextChunkIsMappedBeforeThePoolIsFull) {
  constexpr size_t kRun = 5 * 8192;
  std::vector<Block> held;
  size_t chunks = object_pool::CurrentStats().chunks;
  int appeared = 0;
  while (appeared < 5) {
    held.push_back(object_pool::Allocate(kRun));
    const object_pool::Stats now = object_pool::CurrentStats();
    if (now.chunks == chunks) continue;
    EXPECT_EQ(now.chunks, chunks + 1);
    if (appeared++ > 0) {
      EXPECT_EQ(now.empty_chunks, 1u) << "chunk " << appeared;
    }
    chunks = now.chunks;
  }
  for (const Block& b : held) object_pool::Free(b);
}

// Tasks taking room at once share the chunks mapped for them: one task maps at a time, so the pool grows by at
// most one chunk beyond the room taken, instead of by one new chunk for each task that found it short.
TEST(ObjectPoolTest, TasksTakingRoomAtOnceShareTheNextChunk) {
  constexpr size_t kRun = 5 * 8192;
  constexpr size_t kRoom = 255;
  constexpr int kTasks = 16;
  const object_pool::Stats before = object_pool::CurrentStats();
  std::vector<std::vector<Block>> made(kTasks);
  std::atomic<int> ready{0};
  std::vector<std::thread> tasks;
  for (int t = 0; t < kTasks; ++t) {
    tasks.emplace_back([&, t] {
      ready.fetch_add(1);
      while (ready.load() < kTasks) {
      }
      for (int i = 0; i < 40; ++i) made[t].push_back(object_pool::Allocate(kRun));
    });
  }
  for (auto& th : tasks) th.join();
  const object_pool::Stats now = object_pool::CurrentStats();
  const size_t needed = (now.pages_in_use - before.pages_in_use + kRoom - 1) / kRoom;
  EXPECT_LE(now.chunks, before.chunks + needed + 1);
  for (const auto& blocks : made) {
    for (const Block& b : blocks) object_pool::Free(b);
  }
}

TEST(ObjectBytesTest, GrowsKeepsAndMoves) {
  ObjectBytes b;
  EXPECT_TRUE(b.empty());
  EXPECT_EQ(b.view(), "");
  std::string want;
  for (int i = 0; i < 5000; ++i) {
    const std::string piece = std::to_string(i) + ",";
    b.append(piece);
    want += piece;
  }
  EXPECT_EQ(b.view(), want);
  b.append(nullptr, 0);
  EXPECT_EQ(b.size(), want.size());

  b.reserve(3 << 20);  // past the pages: from the general heap, content kept
  EXPECT_GE(b.capacity(), size_t{3} << 20);
  EXPECT_EQ(b.view(), want);
  b.resize_uninitialized(10);
  EXPECT_EQ(b.view(), want.substr(0, 10));

  ObjectBytes moved(std::move(b));
  EXPECT_EQ(moved.view(), want.substr(0, 10));
  EXPECT_EQ(b.size(), 0u);  // NOLINT(bugprone-use-after-move): a moved-from buffer is empty
  ObjectBytes other("xyz");
  other = std::move(moved);
  EXPECT_EQ(std::string_view(other), want.substr(0, 10));
  other.clear();
  EXPECT_TRUE(other.empty());
}

#if defined(__SANITIZE_ADDRESS__)
TEST(ObjectPoolDeathTest, ReadingFreedContentIsCaught) {
  EXPECT_DEATH(
      {
        Block b = object_pool::Allocate(100);
        object_pool::Free(b);
        volatile char c = b.data[5];
        (void)c;
      },
      "use-after-poison");
}
#endif

}  // namespace
}  // namespace tovrik::gitvault::plumbing
