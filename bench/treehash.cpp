// bench_treehash digest DIR [WORKERS] [SCOPE] [FORMAT]   prints the tree id, status and counts of one digest
// bench_treehash [benchmark flags]                        runs the micro-benchmarks
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "base/context.h"
#include "treehash/digest.h"
#include "treehash/ignore.h"
#include "treehash/text_stats.h"
#include "treehash/wildmatch.h"

namespace th = tovrik::treehash;

// Under Git's wildmatch rules both patterns match this path. In the second, * takes vendor, **
// takes org/project/internal/pkg and [a-f] takes the f of file_test.go.
static void BM_WildmatchDoubleStar(benchmark::State& state) {
  const std::string text = "src/vendor/github.com/org/project/internal/pkg/file_test.go";
  for (auto _ : state) {
    benchmark::DoNotOptimize(th::dowild("**/internal/**/*_test.go", text, true));
    benchmark::DoNotOptimize(th::dowild("src/*/github.com/**/[a-f]*.go", text, true));
  }
}
BENCHMARK(BM_WildmatchDoubleStar);

// A typical project ignore file asked about many paths that it does not exclude (the common case).
static void BM_IgnoreStack(benchmark::State& state) {
  std::string file;
  // Each step adds two patterns, one for an extension and one for a directory, so the arguments 10
  // and 100 stand for 20 and 200 patterns.
  for (int i = 0; i < state.range(0); ++i) file += "*.ext" + std::to_string(i) + "\nbuild" + std::to_string(i) + "/\n";
  th::ignoreStack s = th::ignoreStack().with(th::parseIgnore(file, ""));
  std::vector<std::string> paths;
  // Path 9 is dir2/file9.cpp: no .extN ending and no buildN directory, so no pattern decides the
  // answer early.
  for (int i = 0; i < 64; ++i) paths.push_back("dir" + std::to_string(i % 7) + "/file" + std::to_string(i) + ".cpp");
  for (auto _ : state) {
    for (const auto& p : paths) benchmark::DoNotOptimize(s.excluded(p, false));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(paths.size()));
}
BENCHMARK(BM_IgnoreStack)->Arg(10)->Arg(100);

static void BM_TextStats(benchmark::State& state) {
  // The fixed seed gives the same bytes in each run, which keeps results comparable.
  std::mt19937 rnd(1);
  std::string chunk(256 << 10, 'x');
  // The literal has 11 characters, so the modulus must change with it: index 11 is the terminating
  // zero, and a modulus of 12 would put zero bytes into the text. The random order yields lone CR,
  // lone LF and CRLF pairs.
  for (auto& c : chunk) c = static_cast<char>(" abcdefgh\r\n"[rnd() % 11]);
  for (auto _ : state) {
    // Each pass needs a fresh gatherer, since close ends the text before binary is asked.
    th::statsGatherer g;
    g.write(chunk);
    g.close();
    benchmark::DoNotOptimize(g.binary());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(chunk.size()));
}
BENCHMARK(BM_TextStats);

// The digest mode is handled before Google Benchmark parses the arguments. Its optional arguments
// go by position, so SCOPE can be given only after WORKERS and FORMAT only after SCOPE; those left
// out keep the defaults of Options.
int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "digest") == 0) {
    auto root = th::OpenRoot(argv[2]);
    if (!root.ok()) {
      std::fprintf(stderr, "%s\n", root.error().message().c_str());
      return 1;
    }
    th::Options o;
    if (argc >= 4) o.Workers = std::atoi(argv[3]);
    if (argc >= 5) o.Scope = argv[4];
    if (argc >= 6) o.Format = argv[5];
    auto r = th::Compute(tovrik::base::Context::Background(), *root, o);
    if (!r.ok()) {
      std::fprintf(stderr, "%s\n", r.error().message().c_str());
      return 1;
    }
    std::string reasons;
    // Reasons a and b are printed as a,b. With none the field is empty, which leaves two spaces
    // before files= in the line below.
    for (const auto& x : r->Reasons) reasons += (reasons.empty() ? "" : ",") + x;
    std::printf("%s %s %s files=%lld links=%lld gitlinks=%lld dirs=%lld ignored=%lld bytes=%lld\n", r->TreeID.c_str(),
                r->Status.c_str(), reasons.c_str(), static_cast<long long>(r->Files),
                static_cast<long long>(r->Symlinks), static_cast<long long>(r->Gitlinks),
                static_cast<long long>(r->Directories), static_cast<long long>(r->Ignored),
                static_cast<long long>(r->BytesRead));
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
