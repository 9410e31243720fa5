// bench_maprun: allocation cost under the heap sampler (run once as is, for the sampler switched off, then with
// --sampling, for it switched on: sampling stays on for the rest of a process), profile encoding, settings.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "maprun/pprof.h"
#include "maprun/profiles.h"
#include "maprun/settings.h"

namespace {

void BM_NewDelete(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    // The array form of make_unique zero-fills the buffer, so each iteration pays for the
    // allocation, a clear that grows with the size, and the free at the end of the loop body.
    auto p = std::make_unique<char[]>(size);
    benchmark::DoNotOptimize(p.get());
  }
}
BENCHMARK(BM_NewDelete)->Arg(16)->Arg(256)->Arg(4096);

void BM_EncodeCPUProfile(benchmark::State& state) {
  tovrik::platform::CPUSamples samples;
  samples.period_ns = 10000000;
  for (uint64_t i = 0; i < 10000; ++i) {
    tovrik::platform::StackRecord r;
    // The remainder is at most 65535, so addresses run from 0x400000 to 0x4ffff0 in steps of 16
    // and stay inside the one mapping declared below. For i = 0 and f = 1, 104729 % 65536 = 39193,
    // which gives 0x499190.
    for (uint64_t f = 0; f < 24; ++f) r.frames.push_back(0x400000 + ((i * 7919 + f * 104729) % 65536) * 16);
    r.count = 1 + static_cast<int64_t>(i % 5);
    samples.stacks.push_back(std::move(r));
  }
  std::vector<tovrik::platform::ExecutableMapping> maps = {{0x400000, 0x500000, 0, "/usr/bin/tovrik"}};
  size_t bytes = 0;
  for (auto _ : state) {
    auto gz = tovrik::maprun::Gzip(tovrik::maprun::EncodePprof(tovrik::maprun::CPUProfile(samples, maps)));
    bytes = gz->size();
    benchmark::DoNotOptimize(gz);
  }
  state.counters["gzip_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeCPUProfile)->Unit(benchmark::kMillisecond);

void BM_ResolveSettings(benchmark::State& state) {
  tovrik::maprun::ResolveInput in;
  in.flags.overrides = {"workers=8", "git.object_cache_bytes=128MiB", "source.digest=raw"};
  in.enumError = [](std::string_view f, std::string_view, std::string_view, const std::vector<std::string>&) {
    return tovrik::base::NewError(std::string(f));
  };
  for (auto _ : state) benchmark::DoNotOptimize(tovrik::maprun::ResolveMapSettings(in));
}
BENCHMARK(BM_ResolveSettings);

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--sampling") == 0) {
      // Sampling has to start before the benchmarks run, or BM_NewDelete would measure unsampled
      // allocations.
      tovrik::maprun::StartHeapProfile();
      // The last argument fills the freed slot and argc shrinks, so Initialize does not see this
      // flag: {prog, --sampling, X} becomes {prog, X}. When the flag is already last, it is copied
      // onto itself and dropped.
      argv[i] = argv[--argc];
      break;
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
