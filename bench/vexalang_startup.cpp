// Start-up cost of the language knowledge base.
//
// First, in a fresh process, one timed call of data::Initialize() (every table built, patterns deferred)
// and one timed compilation of every built-in pattern (what an eager start-up would pay). Then benchmarks
// of the path rules: one match of the vendor union per path against walking the 168 rules.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "vexalang/data/content.h"
#include "vexalang/data/knowledge_base.h"
#include "vexalang/data/vendor.h"
#include "vexalang/regex/regex.h"

namespace {

using tovrik::vexalang::data::MatchesVendorPath;
using tovrik::vexalang::data::VendorPatterns;

const std::vector<std::string>& Paths() {
  static const std::vector<std::string> paths = {
      "src/main.c",          "node_modules/react/index.js", "lib/jquery.min.js", "docs/guide/intro.md",
      "a/b/c/d/e/f/g.go",    "vendor/github.com/x/y.go",    "test/fixtures/x",   "pkg/debian/rules",
      "include/zlib/zlib.h", "web/static/app.bundle.css",
  };
  return paths;
}

void BM_VendorUnion(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string& p : Paths()) benchmark::DoNotOptimize(MatchesVendorPath(p));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Paths().size()));
}
BENCHMARK(BM_VendorUnion);

void BM_VendorRulesOneByOne(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string& p : Paths()) {
      bool hit = false;
      for (const auto* r : VendorPatterns()) {
        if (r->Match(p)) {
          hit = true;
          break;
        }
      }
      benchmark::DoNotOptimize(hit);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Paths().size()));
}
BENCHMARK(BM_VendorRulesOneByOne);

void BM_HeuristicsDotH(benchmark::State& state) {
  std::string content;
  for (int i = 0; i < 400; ++i) content += "static int value_" + std::to_string(i) + " = 0; /* C */\n";
  const auto* rules = tovrik::vexalang::data::HeuristicsForExtension(".h");
  for (auto _ : state) {
    for (const auto& r : *rules) {
      if (r->Match(content)) break;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(content.size()));
}
BENCHMARK(BM_HeuristicsDotH);

double Micros(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
  const auto t0 = std::chrono::steady_clock::now();
  tovrik::vexalang::data::Initialize();
  const auto t1 = std::chrono::steady_clock::now();
  // --startup-only: a process that builds the tables and ends, for timing whole process starts.
  if (argc == 2 && std::string_view(argv[1]) == "--startup-only") return 0;
  tovrik::vexalang::data::Initialize();
  const auto t2 = std::chrono::steady_clock::now();
  const size_t patterns = tovrik::vexalang::regex::internal::CompileAll();
  const auto t3 = std::chrono::steady_clock::now();
  std::printf("knowledge base Initialize (cold): %.0f us; second call: %.2f us\n", Micros(t1 - t0), Micros(t2 - t1));
  std::printf("compiling all %zu built-in patterns (the cost deferred compilation avoids): %.0f us\n", patterns,
              Micros(t3 - t2));
  std::fflush(stdout);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
