// buildStructure over generated Maven reactors: 1 to 8 reactors of 2,000 modules (the module count doubling at
// each step; the time should at most double with it), and one reactor whose module lists nest 32 deep
// or form one chain as deep as the reactor.
//   build/release/bench/bench_assessment_structure
#include <benchmark/benchmark.h>

#include "assessment_structure_gen.h"

namespace {

void BM_Reactors(benchmark::State& state) {
  const tovrik::bench::Scanned s =
      tovrik::bench::Records(tovrik::bench::MavenReactors(static_cast<int>(state.range(0)), 2000));
  for (auto _ : state) benchmark::DoNotOptimize(tovrik::bench::Build(s));
  state.counters["modules"] = static_cast<double>(s.counted.size());
  state.counters["us_per_module"] =
      benchmark::Counter(static_cast<double>(s.counted.size()),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Reactors)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

// The component graph alone, which the summary builds once: the rest of the summary's time is its own.
void BM_ComponentGraph(benchmark::State& state) {
  const tovrik::declarations::Report d = tovrik::bench::MavenReactors(static_cast<int>(state.range(0)), 2000);
  for (auto _ : state) benchmark::DoNotOptimize(tovrik::componentmap::Build(&d));
}
BENCHMARK(BM_ComponentGraph)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_DeepReactor(benchmark::State& state) {
  const tovrik::bench::Scanned s = tovrik::bench::Records(
      tovrik::bench::MavenReactors(1, static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
  for (auto _ : state) benchmark::DoNotOptimize(tovrik::bench::Build(s));
  state.counters["modules"] = static_cast<double>(s.counted.size());
}
// Module lists nested 32 deep, and one chain as deep as the reactor is large.
BENCHMARK(BM_DeepReactor)
    ->Args({2000, 32})
    ->Args({4000, 32})
    ->Args({2000, 2000})
    ->Args({4000, 4000})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
