// ValidateTOML throughput (expression pre-scan, full decode, decoded-tree walk) on a Cargo-like manifest near the
// 1 MiB input limit. bench/declarations.sh runs it and prints python's tomllib on the same text beside it.
//   bench_declarations_toml [--text FILE]   (FILE: write the benchmark's input there and exit)
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <string>

#include "declarations/strict.h"

namespace {

// About 1 MB within the decoder's value budget: package metadata, features with long descriptions, and
// dependency tables in inline and dotted form.
std::string manifest() {
  std::string s = "[package]\nname = \"bench\"\nversion = \"1.0.0\"\nedition = \"2021\"\n\n[features]\n";
  for (int i = 0; i < 2000; ++i) {
    s += "f" + std::to_string(i) + " = [\"dep" + std::to_string(i) + "/std\"] # feature " + std::to_string(i) + " " +
         std::string(160, '.') + "\n";
  }
  s += "\n[dependencies]\n";
  for (int i = 0; s.size() < 1000000; ++i) {
    s += "dep" + std::to_string(i) + " = { version = \"" + std::to_string(i % 9) + "." + std::to_string(i % 7) +
         ".0\", features = [\"a\"] } # dependency " + std::to_string(i) + "\n";
  }
  return s;
}

void BM_ValidateTOML(benchmark::State& state) {
  static const std::string text = manifest();
  for (auto _ : state) {
    auto t = tovrik::declarations::ValidateTOML(text);
    if (!t.ok()) state.SkipWithError("refused");
    benchmark::DoNotOptimize(t);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ValidateTOML)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--text") == 0) {
    std::ofstream(argv[2], std::ios::binary) << manifest();
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
