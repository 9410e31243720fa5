// Normalize on a generated map of 20,000 nodes with four pieces of evidence and six facts each: BM_NormalizeMade
// sorts the lists as the generator made them (in no order), BM_NormalizeCanonical passes over lists already in
// order (a map normalised once, as a join normalises it again). Both sort or check by the records' compact texts.
#include <benchmark/benchmark.h>

#include "mapdoc/mapdoc.h"
#include "mapdoc/testmap.h"

namespace {

using namespace tovrik;

constexpr mapdoc::testing::MapShape kShape{.nodes = 20000,
                                           .edges_per_node = 0.25,
                                           .evidence_per_node = 4,
                                           .facts_per_node = 6,
                                           .properties_per_node = 2,
                                           .spans = true,
                                           .second_paths = false};

const mapdoc::Document& Made() {
  static const mapdoc::Document doc = mapdoc::testing::GenerateMap(5, kShape);
  return doc;
}

const mapdoc::Document& Canonical() {
  static const mapdoc::Document doc = *mapdoc::Normalize(Made());
  return doc;
}

void Run(benchmark::State& state, const mapdoc::Document& doc) {
  for (auto _ : state) {
    state.PauseTiming();
    mapdoc::Document copy = doc;
    state.ResumeTiming();
    base::Result<mapdoc::Document> d = mapdoc::Normalize(std::move(copy));
    if (!d.ok()) {
      state.SkipWithError(d.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(d->nodes.size());
  }
}

void BM_NormalizeMade(benchmark::State& state) { Run(state, Made()); }
void BM_NormalizeCanonical(benchmark::State& state) { Run(state, Canonical()); }

BENCHMARK(BM_NormalizeMade)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormalizeCanonical)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
