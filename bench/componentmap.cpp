// The component graph on generated declarations reports: a Maven reactor, an npm workspace and a Cargo workspace
// of a third of the projects each, every module depending on its predecessor. Build at 20,000, 40,000 and 80,000
// projects shows how the time grows with the input (doubling the input should at most double the time); MapFacts turns
// the 20,000-project graph into map nodes and edges.
//
//   bench_componentmap                  the benchmarks
//   bench_componentmap_repo DIR...      (componentmap_repo.cpp) counts of real repositories
#include <benchmark/benchmark.h>

#include "componentmap/componentmap.h"
#include "componentmap/test_reports.h"

namespace {

using namespace tovrik;

void BM_Build(benchmark::State& state) {
  const declarations::Report report = componentmap::testing::Generated(static_cast<int>(state.range(0)));
  int64_t relationships = 0;
  for (auto _ : state) {
    componentmap::ComponentGraph g = componentmap::Build(&report);
    relationships = g.RelationshipCount;
    benchmark::DoNotOptimize(g);
  }
  state.counters["projects"] = static_cast<double>(report.Projects.size());
  state.counters["relationships"] = static_cast<double>(relationships);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(report.Projects.size()));
}
BENCHMARK(BM_Build)->Arg(20000)->Arg(40000)->Arg(80000)->Unit(benchmark::kMillisecond);

void BM_MapFacts(benchmark::State& state) {
  const declarations::Report report = componentmap::testing::Generated(static_cast<int>(state.range(0)));
  const componentmap::ComponentGraph graph = componentmap::Build(&report);
  for (auto _ : state) {
    componentmap::MapResult m = componentmap::MapFacts(graph);
    benchmark::DoNotOptimize(m);
  }
  state.SetItemsProcessed(state.iterations() * graph.ComponentCount);
}
BENCHMARK(BM_MapFacts)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
