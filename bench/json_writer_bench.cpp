// The writer's cost on the text it writes most: a generated map of 100,000 nodes (evidence, facts and properties
// on each) written indented, as `map` writes it, in its two passes (the count that sizes the buffer, then the
// writing into it), whole, and streamed to a sink; and the quoting of strings alone (plain ones short and long, and
// ones with escapes).
//
//   bench_json_writer          runs the benchmarks (MB/s of text via SetBytesProcessed)
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "json/writer.h"
#include "mapdoc/mapdoc.h"
#include "mapdoc/stream.h"
#include "mapdoc/testmap.h"

namespace {

using namespace tovrik;

constexpr mapdoc::testing::MapShape kShape{.nodes = 100000,
                                           .edges_per_node = 1,
                                           .evidence_per_node = 2,
                                           .facts_per_node = 1,
                                           .properties_per_node = 3,
                                           .spans = true,
                                           .second_paths = true};

const mapdoc::Document& Map() {
  static const mapdoc::Document doc = *mapdoc::Normalize(mapdoc::testing::GenerateMap(3, kShape));
  return doc;
}

size_t MapSize() {
  static const size_t size = [] {
    json::Writer counter = json::Writer::Counter(json::Style::kIndent);
    mapdoc::WriteJson(counter, Map());
    return counter.size();
  }();
  return size;
}

void BM_MapCount(benchmark::State& state) {
  const size_t size = MapSize();  // the map is made before the clock starts
  for (auto _ : state) {
    json::Writer counter = json::Writer::Counter(json::Style::kIndent);
    mapdoc::WriteJson(counter, Map());
    benchmark::DoNotOptimize(counter.size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void BM_MapWriteReserved(benchmark::State& state) {
  const size_t size = MapSize();  // the map is made before the clock starts
  for (auto _ : state) {
    json::Writer w(json::Style::kIndent);
    w.Reserve(size + 1);
    mapdoc::WriteJson(w, Map());
    base::Result<std::string> text = w.Document();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void BM_MarshalNormalized(benchmark::State& state) {
  const size_t size = MapSize();  // the map is made before the clock starts
  for (auto _ : state) {
    base::Result<std::string> text = mapdoc::MarshalNormalized(Map());
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

// The map as `map` writes it: streamed to a sink a piece at a time (here one that only looks at each piece).
void BM_MapStreamed(benchmark::State& state) {
  const size_t size = MapSize();  // the map is made before the clock starts
  for (auto _ : state) {
    size_t sent = 0;
    base::Error err = mapdoc::StreamNormalized(Map(), [&](std::string_view piece) {
      sent += piece.size();
      benchmark::DoNotOptimize(piece.data());
      return base::Error();
    });
    benchmark::DoNotOptimize(sent);
    benchmark::DoNotOptimize(err);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

// Strings of one kind, about 16 MB of them in all.
std::vector<std::string> Strings(int kind) {
  std::vector<std::string> out;
  size_t total = 0;
  for (size_t i = 0; total < 16u * 1000 * 1000; ++i) {
    std::string s;
    switch (kind) {
      case 0: s = "pkg-" + std::to_string(i); break;  // short ids and names
      case 1: s = "services/api/src/handlers/module_" + std::to_string(i) + "/index.test.js"; break;
      default: s = "<a href=\"x\">" + std::to_string(i) + "</a>\tcaf\xc3\xa9"; break;
    }
    total += s.size();
    out.push_back(std::move(s));
  }
  return out;
}

void BM_AppendQuoted(benchmark::State& state) {
  const std::vector<std::string> strings = Strings(static_cast<int>(state.range(0)));
  size_t bytes = 0;
  for (const auto& s : strings) bytes += s.size();
  for (auto _ : state) {
    std::string out;
    out.reserve(bytes * 2);
    for (const auto& s : strings) json::AppendQuoted(&out, s);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_QuotedSize(benchmark::State& state) {
  const std::vector<std::string> strings = Strings(static_cast<int>(state.range(0)));
  size_t bytes = 0;
  for (const auto& s : strings) bytes += s.size();
  for (auto _ : state) {
    size_t n = 0;
    for (const auto& s : strings) n += json::QuotedSize(s);
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

BENCHMARK(BM_MapCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapWriteReserved)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarshalNormalized)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapStreamed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendQuoted)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuotedSize)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
