// Micro-benchmarks of the path checks every file of a tree meets. With paths on standard input (one a line, e.g.
// `git -C REPO ls-tree -r --name-only HEAD | bench_path`) they run over those; otherwise over generated paths of
// the shape of a JavaScript monorepo's test fixtures.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "base/path.h"

namespace tp = tovrik::base::path;

namespace {

const std::vector<std::string>& Paths() {
  static const std::vector<std::string> paths = [] {
    std::vector<std::string> out;
    if (!isatty(0)) {
      for (std::string line; std::getline(std::cin, line);) out.push_back(line);
    }
    if (out.empty()) {
      for (int i = 0; i < 20000; ++i) {
        out.push_back("packages/babel-plugin-transform-" + std::to_string(i % 97) + "/test/fixtures/case-" +
                      std::to_string(i) + (i % 3 == 0 ? "/input.js" : "/options.json"));
      }
    }
    return out;
  }();
  return paths;
}

template <typename Check>
void RunOverPaths(benchmark::State& state, Check check) {
  const std::vector<std::string>& paths = Paths();
  size_t bytes = 0;
  for (const std::string& p : paths) bytes += p.size();
  for (auto _ : state) {
    size_t yes = 0;
    for (const std::string& p : paths) yes += check(p);
    benchmark::DoNotOptimize(yes);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(paths.size()));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

using Rule = tp::RelativeRule;

void BM_IsRootRelativeEvidence(benchmark::State& state) {
  const Rule rule{.max_bytes = 4096, .utf8 = true, .controls = Rule::Controls::kAscii, .colon = Rule::Colon::kRefused};
  RunOverPaths(state, [&](const std::string& p) { return tp::IsRootRelative(p, rule); });
}
BENCHMARK(BM_IsRootRelativeEvidence);

void BM_IsRootRelativeCensus(benchmark::State& state) {
  const Rule rule{.max_bytes = 4096, .utf8 = true, .backslash = true};
  RunOverPaths(state, [&](const std::string& p) { return tp::IsRootRelative(p, rule); });
}
BENCHMARK(BM_IsRootRelativeCensus);

void BM_Base(benchmark::State& state) {
  RunOverPaths(state, [](const std::string& p) { return tp::Base(p).size(); });
}
BENCHMARK(BM_Base);

}  // namespace

BENCHMARK_MAIN();
