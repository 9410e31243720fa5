// Map document throughput on a generated map of 150,000 nodes and 37,500 edges, whose compact JSON text is about
// 62 MiB (the indented canonical text about 105 MiB). MB/s figures count the text read or written: the compact
// text for UnmarshalStrict, Normalize and Compare (twice, one per map), the indented text for Marshal and
// UnmarshalStrictIndented.
//
//   bench_mapdoc                       runs the benchmarks (MB/s of map text via SetBytesProcessed)
//   bench_mapdoc --write-doc=PATH      writes the map's compact text, for the peers (bench/mapdoc.sh)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <set>
#include <string>

#include "json/writer.h"
#include "mapdiff/mapdiff.h"
#include "mapdoc/mapdoc.h"
#include "mapdoc/testmap.h"

namespace {

using namespace tovrik;

constexpr mapdoc::testing::MapShape kShape{.nodes = 150000,
                                           .edges_per_node = 0.25,
                                           .evidence_per_node = 1,
                                           .facts_per_node = 0,
                                           .properties_per_node = 0,
                                           .spans = false,
                                           .second_paths = false};

const mapdoc::Document& Map() {
  static const mapdoc::Document doc = *mapdoc::Normalize(mapdoc::testing::GenerateMap(7, kShape));
  return doc;
}

// The map's compact JSON text (about 62 MiB): what the reader and the peers parse.
const std::string& Text() {
  static const std::string text = [] {
    json::Writer w(json::Style::kCompact);
    mapdoc::WriteJson(w, Map());
    return *w.Document();
  }();
  return text;
}

// The same map in the indented form that Marshal writes and saved maps have (about 105 MiB).
const std::string& Indented() {
  static const std::string text = *mapdoc::Marshal(Map());
  return text;
}

// The map with 5 % of its entities changed: a third of them renamed (or re-propertied, for edges), a third
// removed, a third added.
const mapdoc::Document& Head() {
  static const mapdoc::Document head = [] {
    mapdoc::Document d = Map();
    std::mt19937_64 rng(11);
    std::vector<mapdoc::Node> nodes;
    std::set<std::string> removed;
    size_t added = 0;
    for (mapdoc::Node& n : d.nodes) {
      uint64_t roll = rng() % 60;
      if (roll == 0) {
        n.name += " renamed";
      } else if (roll == 1 && n.kind != mapdoc::NodeKind::kToolRun) {
        removed.insert(n.id);
        continue;
      } else if (roll == 2) {
        mapdoc::Node extra = mapdoc::NewNode(n.kind, {n.paths[0] + ".new"}, n.discriminator);
        extra.coverage = n.coverage;
        extra.evidence = n.evidence;
        nodes.push_back(std::move(extra));
        ++added;
      }
      nodes.push_back(std::move(n));
    }
    d.nodes = std::move(nodes);
    std::vector<mapdoc::Edge> edges;
    for (mapdoc::Edge& e : d.edges) {
      if (removed.count(e.from) || removed.count(e.to)) continue;
      uint64_t roll = rng() % 60;
      if (roll == 0) e.properties["changed"] = "yes";
      if (roll == 1) continue;
      edges.push_back(std::move(e));
    }
    d.edges = std::move(edges);
    return *mapdoc::Normalize(std::move(d));
  }();
  return head;
}

void UnmarshalStrict(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    base::Result<mapdoc::Document> d = mapdoc::UnmarshalStrict(text);
    if (!d.ok()) {
      state.SkipWithError(d.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(d->nodes.size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["nodes"] = static_cast<double>(Map().nodes.size());
  state.counters["edges"] = static_cast<double>(Map().edges.size());
}

void BM_UnmarshalStrict(benchmark::State& state) { UnmarshalStrict(state, Text()); }
void BM_UnmarshalStrictIndented(benchmark::State& state) { UnmarshalStrict(state, Indented()); }

void BM_Normalize(benchmark::State& state) {
  const mapdoc::Document& m = Map();
  for (auto _ : state) {
    base::Result<mapdoc::Document> d = mapdoc::Normalize(m);
    if (!d.ok()) {
      state.SkipWithError(d.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(d->nodes.size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Text().size()));
}

void BM_Marshal(benchmark::State& state) {
  const mapdoc::Document& m = Map();
  for (auto _ : state) {
    base::Result<std::string> text = mapdoc::Marshal(m);
    if (!text.ok()) {
      state.SkipWithError(text.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(text->data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Indented().size()));
}

void BM_Compare(benchmark::State& state) {
  const mapdoc::Document& base = Map();
  const mapdoc::Document& head = Head();
  size_t changes = 0;
  for (auto _ : state) {
    base::Result<mapdiff::Report> r = mapdiff::Compare(base::Context(), base, head);
    if (!r.ok()) {
      state.SkipWithError(r.error().message().c_str());
      return;
    }
    changes = r->changes.size() + r->provider_changes.size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Text().size() * 2));
  state.counters["changes"] = static_cast<double>(changes);
}

BENCHMARK(BM_UnmarshalStrict)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnmarshalStrictIndented)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Normalize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Marshal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compare)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--write-doc=", 12) == 0) {
      const std::string& doc = Text();
      FILE* f = std::fopen(argv[i] + 12, "wb");
      if (f == nullptr || std::fwrite(doc.data(), 1, doc.size(), f) != doc.size() || std::fclose(f) != 0) {
        std::perror(argv[i] + 12);
        return 1;
      }
      std::fprintf(stderr, "%zu bytes, %zu nodes, %zu edges\n", doc.size(), Map().nodes.size(), Map().edges.size());
      return 0;
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
