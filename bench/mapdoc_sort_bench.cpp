// Normalize on a generated map of 20,000 nodes with four pieces of evidence and six facts each: BM_NormalizeMade
// sorts the lists as the generator made them (in no order), BM_NormalizeCanonical passes over lists already in
// order (a map normalised once, as a join normalises it again). Both sort or check by the records' compact texts.
// With TOVRIK_BENCH_MAP naming a map a run wrote (`tovrik map --json REPO > FILE`), BM_NormalizeSaved normalises
// that one too: a real map's lists are mostly short and already in order.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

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

// The map named by TOVRIK_BENCH_MAP, read once; none when the variable is unset.
const std::optional<mapdoc::Document>& Saved() {
  static const std::optional<mapdoc::Document> doc = []() -> std::optional<mapdoc::Document> {
    const char* path = std::getenv("TOVRIK_BENCH_MAP");
    if (path == nullptr) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    base::Result<mapdoc::Document> d = mapdoc::UnmarshalStrict(text.str());
    if (!d.ok()) {
      std::cerr << "TOVRIK_BENCH_MAP: " << path << ": " << d.error().message() << "\n";
      std::exit(2);
    }
    return std::move(d).value();
  }();
  return doc;
}

void BM_NormalizeMade(benchmark::State& state) { Run(state, Made()); }
void BM_NormalizeCanonical(benchmark::State& state) { Run(state, Canonical()); }
void BM_NormalizeSaved(benchmark::State& state) {
  if (!Saved()) {
    state.SkipWithError("TOVRIK_BENCH_MAP is not set");
    return;
  }
  Run(state, *Saved());
}

BENCHMARK(BM_NormalizeMade)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormalizeCanonical)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormalizeSaved)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
