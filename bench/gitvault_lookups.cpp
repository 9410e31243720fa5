// The lookups every object read makes before it reads anything.
//
//   bench_gitvault_lookups [benchmark flags]
//     BM_ObjectCacheUse/S     lanes putting trees into one shared object cache of S shards and getting them
//                             back (1: every call takes the same lock), with 1 and 8 lanes
//     BM_FreeCaches           a scan's caches freed at its end: an object cache of 20,000 trees and a delta-base
//                             cache of 8,000 bases (only the freeing is timed)
//     BM_IdxFindOffset        every id of the pack index $TOVRIK_BENCH_IDX (e.g. a large repository's
//                             objects/pack/pack-*.idx) looked up in it, in a scattered order
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gitvault/cache/delta_base_cache.h"
#include "gitvault/cache/object_lru.h"
#include "gitvault/format/idxfile/idxfile.h"
#include "gitvault/plumbing/object.h"
#include "platform/fs.h"

namespace {

using namespace tovrik;
using namespace tovrik::gitvault;

// A scan's tree listing: each lane asks for a tree, misses, reads it and puts it; a few are asked for again.
void BM_ObjectCacheUse(benchmark::State& state) {
  static cache::ObjectLRU* shared = nullptr;
  static std::vector<std::shared_ptr<plumbing::EncodedObject>>* trees = nullptr;
  constexpr size_t kTrees = 1 << 14;
  if (state.thread_index() == 0) {
    shared = new cache::ObjectLRU(int64_t{96} << 20, static_cast<size_t>(state.range(0)));
    trees = new std::vector<std::shared_ptr<plumbing::EncodedObject>>();
    for (size_t i = 0; i < kTrees; ++i) {
      auto o = std::make_shared<plumbing::MemoryObject>();
      o->SetType(plumbing::ObjectType::ObjectTree);
      const std::string content = "tree " + std::to_string(i) + std::string(i % 700, 't');
      (void)o->Write(reinterpret_cast<const uint8_t*>(content.data()), content.size());
      (void)o->GetHash();
      trees->push_back(std::move(o));
    }
  }
  uint64_t at = static_cast<uint64_t>(state.thread_index()) * 7919 + 1;
  for (auto _ : state) {
    at = at * 6364136223846793005ull + 1442695040888963407ull;
    const auto& tree = (*trees)[(at >> 33) % kTrees];
    if (!shared->Get(tree->GetHash())) shared->Put(tree);
  }
  if (state.thread_index() == 0) {
    delete shared;
    delete trees;
    shared = nullptr;
    trees = nullptr;
  }
}
BENCHMARK(BM_ObjectCacheUse)->Arg(1)->Arg(16)->Threads(1)->Threads(8)->UseRealTime();

std::shared_ptr<plumbing::MemoryObject> Filled(plumbing::ObjectType type, size_t size, size_t serial) {
  auto o = std::make_shared<plumbing::MemoryObject>();
  o->SetType(type);
  std::string content = std::to_string(serial);
  content.resize(size, 'x');
  (void)o->Write(reinterpret_cast<const uint8_t*>(content.data()), content.size());
  return o;
}

void BM_FreeCaches(benchmark::State& state) {
  const plumbing::Hash pack = plumbing::NewHash("01");
  for (auto _ : state) {
    state.PauseTiming();
    auto objects = std::make_unique<cache::ObjectLRU>(int64_t{96} << 20, cache::kConcurrentObjectLRUShards);
    auto bases = std::make_unique<cache::DeltaBaseCache>();
    for (size_t i = 0; i < 20000; ++i) objects->Put(Filled(plumbing::ObjectType::ObjectTree, 100 + i % 400, i));
    for (size_t i = 0; i < 8000; ++i) {
      bases->Put(pack, static_cast<int64_t>(i) * 4099, Filled(plumbing::ObjectType::ObjectBlob, 1000 + i % 6000, i));
    }
    state.ResumeTiming();
    objects.reset();
    bases.reset();
  }
}
BENCHMARK(BM_FreeCaches)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IdxFindOffset(benchmark::State& state) {
  const char* path = std::getenv("TOVRIK_BENCH_IDX");
  if (path == nullptr) {
    state.SkipWithError("set TOVRIK_BENCH_IDX to a pack index file");
    return;
  }
  const std::string whole(path);
  const size_t slash = whole.rfind('/');
  auto fs = platform::NewOSFileSystem(slash == std::string::npos ? "." : whole.substr(0, slash + 1));
  if (!fs.ok()) {
    state.SkipWithError(fs.error().message().c_str());
    return;
  }
  auto file = (*fs)->Open(slash == std::string::npos ? whole : whole.substr(slash + 1));
  if (!file.ok()) {
    state.SkipWithError(file.error().message().c_str());
    return;
  }
  std::shared_ptr<const platform::MappedFile> mapped = (*file)->Map(true);
  if (!mapped) {
    state.SkipWithError("cannot map the index");
    return;
  }
  format::idxfile::MemoryIndex idx;
  format::idxfile::Decoder decoder(mapped);
  if (base::Error err = decoder.Decode(&idx)) {
    state.SkipWithError(err.message().c_str());
    return;
  }
  // Every id, in an order unrelated to the index's (as a tree's entries are).
  std::vector<plumbing::Hash> ids(idx.Count());
  auto entries = idx.EntriesByOffset();
  for (auto& id : ids) id = (*entries)->Next()->Hash;
  size_t found = 0;
  for (auto _ : state) {
    for (const auto& id : ids) found += idx.FindOffset(id).ok();
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * ids.size()));
}
BENCHMARK(BM_IdxFindOffset)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
