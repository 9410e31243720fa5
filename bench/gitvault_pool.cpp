// The object pool as a scan's readers use it: every object read takes a block and gives one back later, often
// on another task (the cache's evictions free what other readers made).
//
//   bench_gitvault_pool [benchmark flags]
//     BM_ObjectPoolChurn     each task keeps a window of 256 live blocks of object-like sizes (mostly a few
//                            hundred bytes to a few KiB, some up to 1 MiB), freeing the oldest as it makes one;
//                            with 1, 8 and 16 tasks at once
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "gitvault/plumbing/object_bytes.h"

namespace {

using tovrik::gitvault::plumbing::object_pool::Allocate;
using tovrik::gitvault::plumbing::object_pool::Block;
using tovrik::gitvault::plumbing::object_pool::Free;

// Sizes as a tree's files are: many small, fewer larger, a few past the slabs.
size_t SizeOf(uint64_t r) {
  switch (r % 16) {
    case 0: return 40000 + r % 400000;
    case 1:
    case 2: return 8000 + r % 30000;
    default: return 16 + r % 6000;
  }
}

void BM_ObjectPoolChurn(benchmark::State& state) {
  constexpr size_t kWindow = 256;
  std::vector<Block> live(kWindow);
  uint64_t r = 0x9E3779B97F4A7C15ull * static_cast<uint64_t>(state.thread_index() + 1);
  size_t at = 0;
  for (auto _ : state) {
    for (int i = 0; i < 1024; ++i) {
      r ^= r << 13;
      r ^= r >> 7;
      r ^= r << 17;
      if (live[at].data != nullptr) Free(live[at]);
      live[at] = Allocate(SizeOf(r));
      live[at].data[0] = 1;
      at = (at + 1) % kWindow;
    }
  }
  for (Block& b : live) {
    if (b.data != nullptr) Free(b);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1024);
}
BENCHMARK(BM_ObjectPoolChurn)->Threads(1)->Threads(8)->Threads(16)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
