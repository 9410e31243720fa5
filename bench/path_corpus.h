// The paths the path-check benchmarks run over, and their loop. With paths on standard input (one a line, e.g.
// `git -C REPO ls-tree -r --name-only HEAD | BENCH`) they are those; otherwise generated paths of the shape of a
// JavaScript monorepo's test fixtures, every third one `/input.js` and the others `other_name`.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace tovrik::bench {

inline std::vector<std::string> ReadOrMakePaths(std::string_view other_name) {
  std::vector<std::string> out;
  if (!isatty(0)) {
    for (std::string line; std::getline(std::cin, line);) out.push_back(line);
  }
  if (out.empty()) {
    for (int i = 0; i < 20000; ++i) {
      out.push_back("packages/babel-plugin-transform-" + std::to_string(i % 97) + "/test/fixtures/case-" +
                    std::to_string(i) + (i % 3 == 0 ? std::string("/input.js") : std::string(other_name)));
    }
  }
  return out;
}

// Times `check` over every path, counting paths and bytes.
template <typename Check>
void RunOverPaths(benchmark::State& state, const std::vector<std::string>& paths, Check check) {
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

}  // namespace tovrik::bench
