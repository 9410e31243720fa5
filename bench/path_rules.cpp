// Micro-benchmarks of the language data's path rules, which every file of a tree meets. With paths on standard
// input (one a line, e.g. `git -C REPO ls-tree -r --name-only HEAD | bench_path_rules`) they run over those;
// otherwise over generated paths of the shape of a JavaScript monorepo's test fixtures. Before timing, every path's
// answer is compared with one search of the plain union of the rules; a difference stops the program (status 1).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "path_corpus.h"
#include "vexalang/data/documentation.h"
#include "vexalang/data/knowledge_base.h"
#include "vexalang/data/paths_table.h"
#include "vexalang/data/vendor.h"
#include "vexalang/regex/regex.h"

namespace vd = tovrik::vexalang::data;

namespace {

const std::vector<std::string>& Paths() {
  static const std::vector<std::string> paths = tovrik::bench::ReadOrMakePaths("/README.md");
  return paths;
}

template <typename Check>
void RunOverPaths(benchmark::State& state, Check check) {
  tovrik::bench::RunOverPaths(state, Paths(), check);
}

const tovrik::vexalang::regex::Pattern* DocumentationUnion() {
  static const auto* const pattern = tovrik::vexalang::regex::DeferredUnion(vd::internal::DocumentationPatternTexts());
  return pattern;
}

void BM_DocumentationPath(benchmark::State& state) { RunOverPaths(state, vd::MatchesDocumentationPath); }
BENCHMARK(BM_DocumentationPath);

void BM_DocumentationUnionSearch(benchmark::State& state) {
  RunOverPaths(state, [](const std::string& p) { return DocumentationUnion()->Match(p); });
}
BENCHMARK(BM_DocumentationUnionSearch);

void BM_VendorPath(benchmark::State& state) { RunOverPaths(state, vd::MatchesVendorPath); }
BENCHMARK(BM_VendorPath);

void BM_VendorUnionSearch(benchmark::State& state) {
  RunOverPaths(state, [](const std::string& p) { return vd::VendorPatternUnion()->Match(p); });
}
BENCHMARK(BM_VendorUnionSearch);

}  // namespace

int main(int argc, char** argv) {
  vd::Initialize();
  size_t documentation = 0, vendor = 0;
  for (const std::string& p : Paths()) {
    const bool want = DocumentationUnion()->Match(p);
    if (vd::MatchesDocumentationPath(p) != want) {
      std::cerr << "documentation answer differs from the union's for " << p << "\n";
      return 1;
    }
    documentation += want;
    const bool vendor_want = vd::VendorPatternUnion()->Match(p);
    if (vd::MatchesVendorPath(p) != vendor_want) {
      std::cerr << "vendor answer differs from the union's for " << p << "\n";
      return 1;
    }
    vendor += vendor_want;
  }
  std::cerr << Paths().size() << " paths checked: " << documentation << " documentation, " << vendor << " vendor\n";
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
