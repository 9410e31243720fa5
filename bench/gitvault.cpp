// Reading blobs through the object store.
//
//   bench_gitvault read GIT_DIR IDS_FILE     reads every id of IDS_FILE (one per line) through a fresh store with
//                                            the scan engine's one-lane settings; prints objects and bytes
//   bench_gitvault [benchmark flags]         BM_ReadBlobs over $TOVRIK_BENCH_GIT_DIR and $TOVRIK_BENCH_IDS;
//                                            BM_DeltaBaseLookups, one shared delta-base cache read by 1 and 8 lanes
//
// bench/gitvault.sh times the first form against `git cat-file --batch` on the same ids.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "gitvault/cache/delta_base_cache.h"
#include "gitvault/filesystem/storage.h"
#include "gitvault/plumbing/errors.h"

namespace {

using namespace tovrik;
using namespace tovrik::gitvault;

std::vector<plumbing::Hash> LoadIds(const std::string& path) {
  std::vector<plumbing::Hash> ids;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (plumbing::IsHash(line.substr(0, 40))) ids.push_back(plumbing::NewHash(line));
  }
  return ids;
}

struct Totals {
  size_t objects = 0;
  uint64_t bytes = 0;
};

// One store, as one read lane of a scan: 8 open packs, objects over 128 KiB streamed, a 96 MiB cache.
base::Result<Totals> ReadAll(const std::string& git_dir, const std::vector<plumbing::Hash>& ids) {
  TOVRIK_ASSIGN_OR_RETURN(auto fs, platform::NewOSFileSystem(git_dir));
  filesystem::Options o;
  o.MaxOpenDescriptors = 8;
  o.LargeObjectThreshold = 131072;
  auto storage = filesystem::NewStorageWithOptions(fs, std::shared_ptr<cache::Object>(cache::NewObjectLRUDefault()), o);
  Totals t;
  std::vector<uint8_t> buf(65536);
  for (const auto& id : ids) {
    TOVRIK_ASSIGN_OR_RETURN(auto obj, storage->GetEncodedObject(plumbing::ObjectType::ObjectBlob, id));
    TOVRIK_ASSIGN_OR_RETURN(auto r, obj->Reader());
    for (;;) {
      ioutil::IoResult got = r->Read(buf.data(), buf.size());
      t.bytes += got.n;
      if (got.err) {
        if (!got.err.SameAs(ioutil::ErrEndOfStream)) return got.err;
        break;
      }
    }
    TOVRIK_RETURN_IF_ERROR(r->Close());
    ++t.objects;
  }
  TOVRIK_RETURN_IF_ERROR(storage->Close());
  return t;
}

void BM_ReadBlobs(benchmark::State& state) {
  const char* dir = std::getenv("TOVRIK_BENCH_GIT_DIR");
  const char* ids_file = std::getenv("TOVRIK_BENCH_IDS");
  if (dir == nullptr || ids_file == nullptr) {
    state.SkipWithError("set TOVRIK_BENCH_GIT_DIR and TOVRIK_BENCH_IDS (bench/gitvault.sh does)");
    return;
  }
  const auto ids = LoadIds(ids_file);
  uint64_t bytes = 0;
  for (auto _ : state) {
    auto t = ReadAll(dir, ids);
    if (!t.ok()) {
      state.SkipWithError(t.error().message().c_str());
      return;
    }
    bytes += t->bytes;
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * ids.size()));
}
BENCHMARK(BM_ReadBlobs)->Unit(benchmark::kMillisecond);

// Lanes looking bases up in one shared delta-base cache at once, as the readers of a scan do: the argument is the
// number of shards (1: every lookup takes the same lock).
void BM_DeltaBaseLookups(benchmark::State& state) {
  static cache::DeltaBaseCache* shared = nullptr;
  constexpr int64_t kEntries = 4096;
  const plumbing::Hash pack = plumbing::NewHash("01");
  if (state.thread_index() == 0) {
    shared = new cache::DeltaBaseCache(int64_t{64} << 20, static_cast<size_t>(state.range(0)));
    for (int64_t i = 0; i < kEntries; ++i) {
      auto o = std::make_shared<plumbing::MemoryObject>();
      o->SetType(plumbing::ObjectType::ObjectBlob);
      (void)o->Write(reinterpret_cast<const uint8_t*>("0123456789abcdef"), 16);
      shared->Put(pack, i * 613, o);
    }
  }
  uint64_t at = static_cast<uint64_t>(state.thread_index()) * 7919;
  for (auto _ : state) {
    at = at * 6364136223846793005ull + 1442695040888963407ull;
    benchmark::DoNotOptimize(shared->Get(pack, static_cast<int64_t>((at >> 33) % kEntries) * 613));
  }
  if (state.thread_index() == 0) {
    delete shared;
    shared = nullptr;
  }
}
BENCHMARK(BM_DeltaBaseLookups)->Arg(1)->Arg(16)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "read") {
    auto t = ReadAll(argv[2], LoadIds(argv[3]));
    if (!t.ok()) {
      std::fprintf(stderr, "error: %s\n", t.error().message().c_str());
      return 1;
    }
    std::printf("%zu objects, %llu bytes\n", t->objects, static_cast<unsigned long long>(t->bytes));
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
