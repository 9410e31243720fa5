// ParseJSImportsBounded over the JavaScript and TypeScript files of a checkout, as a scan worker reads them: MB/s
// of source.
//
//   bench_intent_js_lex [benchmark flags] DIR
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "intentmap/js_imports.h"

namespace {

using namespace tovrik;

// One source file held whole in memory, so the timed loop parses text and does no file reading.
struct Source {
  std::string path;
  std::string text;
};

// Function-local list shared by Load, which fills it, and the benchmark, which only reads it.
std::vector<Source>& Sources() {
  static std::vector<Source> sources;
  return sources;
}

void Load(const std::string& dir) {
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    const std::string ext = e.path().extension().string();
    // The comparison is case-sensitive, so "a.JS" is passed over, while "a.d.ts" counts because
    // its extension is ".ts".
    if (ext != ".js" && ext != ".mjs" && ext != ".cjs" && ext != ".jsx" && ext != ".ts" && ext != ".tsx") continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    Sources().push_back({e.path().string(), text.str()});
  }
}

void BM_ParseJSImportsBounded(benchmark::State& state) {
  size_t bytes = 0, observations = 0;
  for (auto _ : state) {
    for (const Source& s : Sources()) {
      intentmap::ImportsResult r = intentmap::ParseJSImportsBounded(s.path, s.text);
      observations += r.Observations.size();
      bytes += s.text.size();
    }
  }
  benchmark::DoNotOptimize(observations);
  // bytes already adds up over all iterations, so it is not multiplied by the iteration count
  // here.
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["files"] = static_cast<double>(Sources().size());
}
BENCHMARK(BM_ParseJSImportsBounded)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize takes the flags it recognises out of argv, so exactly one argument, DIR, must be
  // left.
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_intent_js_lex [benchmark flags] DIR\n");
    return 2;
  }
  // Loading has to come before the benchmarks run, or they would loop over an empty list.
  Load(argv[1]);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
