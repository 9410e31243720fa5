// Micro-benchmarks of the path checks every file of a tree meets. With paths on standard input (one a line, e.g.
// `git -C REPO ls-tree -r --name-only HEAD | bench_path`) they run over those; otherwise over generated paths of
// the shape of a JavaScript monorepo's test fixtures.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/path.h"
#include "path_corpus.h"

namespace tp = tovrik::base::path;

namespace {

const std::vector<std::string>& Paths() {
  static const std::vector<std::string> paths = tovrik::bench::ReadOrMakePaths("/options.json");
  return paths;
}

template <typename Check>
void RunOverPaths(benchmark::State& state, Check check) {
  tovrik::bench::RunOverPaths(state, Paths(), check);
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
