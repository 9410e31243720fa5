// Scan-pipeline benchmarks.
//
//   bench_scanner scan DIR [WORKERS]   one directory scan; prints files, language bytes and wall milliseconds
//   bench_scanner [benchmark flags]    Google Benchmark: the pipeline over a generated tree at 1, 4 and 16 workers
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/context.h"
#include "scanner/scan.h"
#include "vexalang/strategies.h"

namespace {

using tovrik::scanner::Options;
using tovrik::scanner::Scan;

// A tree of 2,000 small source files in 40 directories, made once per process.
const std::string& GeneratedTree() {
  static const std::string root = [] {
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/tovrik-bench-scan-XXXXXX";
    std::string dir = ::mkdtemp(tmpl);
    const char* kinds[][2] = {{".go", "package p\n\nfunc F() int { return 1 }\n"},
                              {".py", "def f():\n    return 1\n"},
                              {".js", "export function f() { return 1; }\n"},
                              {".c", "int f(void) { return 1; }\n"},
                              {".md", "# Title\n\nSome text.\n"}};
    for (int i = 0; i < 2000; ++i) {
      // Because 5 divides 40, each directory holds a single kind: d0 gets files 0, 40, 80 and so
      // on, all .go. That makes 50 files per directory and 400 files per kind.
      const auto& k = kinds[i % 5];
      std::filesystem::path p =
          std::filesystem::path(dir) / ("d" + std::to_string(i % 40)) / ("f" + std::to_string(i) + k[0]);
      // An ofstream does not create missing directories, so this has to come before the open.
      std::filesystem::create_directories(p.parent_path());
      std::ofstream out(p);
      for (int r = 0; r < 20; ++r) out << k[1];
    }
    return dir;
  }();
  return root;
}

// The language data and the tree are prepared before the loop, so only the scans are timed. The
// benchmark argument is the worker count.
void BM_ScanGeneratedTree(benchmark::State& state) {
  tovrik::vexalang::Initialize();
  const std::string& root = GeneratedTree();
  Options o;
  o.Source = "directory";
  o.Workers = static_cast<int>(state.range(0));
  int64_t files = 0;
  for (auto _ : state) {
    auto r = Scan(tovrik::base::Context(), root, o);
    if (!r.ok()) {
      state.SkipWithError(r.error().message().c_str());
      return;
    }
    // Each iteration scans the same tree, so the count of the last one stands for all when it is
    // multiplied by the iterations below.
    files = r->summary.scanned_files;
    benchmark::DoNotOptimize(r->summary);
  }
  state.SetItemsProcessed(state.iterations() * files);
}
// Wall time is used because the default CPU time covers the benchmark's own thread and would miss
// work done on the scan's worker threads.
BENCHMARK(BM_ScanGeneratedTree)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

int ScanOnce(const std::string& dir, int workers) {
  tovrik::vexalang::Initialize();
  Options o;
  o.Source = "directory";
  o.Workers = workers;
  const auto start = std::chrono::steady_clock::now();
  auto r = Scan(tovrik::base::Context(), dir, o);
  // The clock is read before the result is checked or printed, so the figure covers the Scan call
  // alone.
  const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (!r.ok()) {
    std::fprintf(stderr, "scan: %s\n", r.error().message().c_str());
    return 1;
  }
  std::printf("files %lld analyzed %lld language_bytes %lld ms %.1f\n",
              static_cast<long long>(r->summary.scanned_files), static_cast<long long>(r->summary.analyzed_files),
              static_cast<long long>(r->summary.language_bytes), ms);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // This mode is tested before Google Benchmark sees the arguments, so DIR and WORKERS are not
  // parsed as its flags. A missing WORKERS is passed on as 0, and atoi turns text that is not a
  // number into 0 too.
  if (argc >= 3 && std::string(argv[1]) == "scan") return ScanOnce(argv[2], argc >= 4 ? std::atoi(argv[3]) : 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // The call returns the directory already made in this process, so the removal must stay after
  // the benchmarks that scan it.
  std::filesystem::remove_all(GeneratedTree());
  return 0;
}
