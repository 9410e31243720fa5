// Throughput of the Dockerfile reader.
//   bench_dockerfile [--corpus DIR]... [benchmark flags]
// BM_Corpus reads every Dockerfile (base name "dockerfile" or "dockerfile.*", in any letter case) below each DIR
// once per iteration: files/s and MB/s. tests/dockerfile_oracle/compare.sh extracts real collections for it.
// BM_Generated reads one 256 KiB file (the collector's largest) of each worst shape: continued RUN lines, an ARG
// doubling chain used by every RUN, and one wide exec-form CMD.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "deployables/readers.h"

namespace {

using File = std::pair<std::string, std::string>;  // path relative to its collection, content

std::vector<File>& corpus() {
  static std::vector<File> files;
  return files;
}

// Appends the Dockerfiles below dir to corpus(). Directory iteration has no specified order, so
// each collection is sorted by relative path to keep the reading order the same from run to run;
// the collections themselves stay in command-line order.
void load(const std::string& dir) {
  std::vector<File> found;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    std::string base = e.path().filename().string();
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII names.
    std::transform(base.begin(), base.end(), base.begin(), [](unsigned char c) { return std::tolower(c); });
    // rfind with position 0 tests for a prefix only: "Dockerfile.dev" is kept, "app.dockerfile"
    // and "dockerfile-old" are not.
    if (base != "dockerfile" && base.rfind("dockerfile.", 0) != 0) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    found.emplace_back(std::filesystem::relative(e.path(), dir).generic_string(), ss.str());
  }
  std::sort(found.begin(), found.end());
  corpus().insert(corpus().end(), found.begin(), found.end());
}

// Shared loop of both benchmarks: one iteration reads every file once. bytes is the size of a
// single pass, summed before timing starts and scaled by the iteration count afterwards.
void run(benchmark::State& state, const std::vector<File>& files) {
  int64_t bytes = 0;
  for (const File& f : files) bytes += static_cast<int64_t>(f.second.size());
  int64_t definitions = 0;
  for (auto _ : state) {
    for (const File& f : files) {
      tovrik::deployables::internal::ReadResult r = tovrik::deployables::internal::ReadDockerfile(f.first, f.second);
      definitions += static_cast<int64_t>(r.definitions.size());
      benchmark::DoNotOptimize(r);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
  state.counters["files"] = static_cast<double>(files.size());
  // This counter kind multiplies the value by the iterations and divides by the time, so the file
  // count of one pass is enough.
  state.counters["files/s"] =
      benchmark::Counter(static_cast<double>(files.size()), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Corpus(benchmark::State& state) {
  if (corpus().empty()) {
    state.SkipWithError("no corpus: pass --corpus DIR");
    return;
  }
  run(state, corpus());
}
BENCHMARK(BM_Corpus)->Unit(benchmark::kMillisecond);

// Upper bound for each generated file. The loops below stop 64 bytes short of it, which leaves
// room for the last unit added and the closing text.
constexpr size_t kFileBytes = 256 * 1024;

const std::vector<File>& generated() {
  static const std::vector<File> files = [] {
    std::string run = "FROM debian:bookworm AS build\nRUN apt-get update \\\n";
    for (int i = 0; run.size() < kFileBytes - 64; ++i)
      run += "  && apt-get install -y pkg" + std::to_string(i) + " \\\n";
    // Each line before this one ends in a backslash, so a final line without one is needed to
    // close the RUN instruction.
    run += "  && true\n";
    std::string chain = "FROM alpine\nARG A0=ab\n";
    for (int i = 1; i <= 40; ++i) {
      // Each ARG names the previous one twice, so its full value doubles: A0 has 2 bytes, A1 4, A2
      // 8, and A40 would have 2^41, about 2.2 TB. The text of the chain itself stays small.
      chain += "ARG A" + std::to_string(i) + "=${A" + std::to_string(i - 1) + "}${A" + std::to_string(i - 1) + "}\n";
    }
    while (chain.size() < kFileBytes - 64) chain += "RUN echo ${A40} \\\n  more\n";
    // The whole array stands on one line, growing by one argument per pass until the size limit.
    std::string exec = "FROM node:20\nCMD [\"node\"";
    while (exec.size() < kFileBytes - 64) exec += ", \"--flag\"";
    exec += "]\n";
    return std::vector<File>{{"run/Dockerfile", run}, {"chain/Dockerfile", chain}, {"exec/Dockerfile", exec}};
  }();
  return files;
}

// The argument picks the shape: 0 the continued RUN, 1 the ARG chain, 2 the exec-form CMD. The
// path serves as the label that tells them apart in the results.
void BM_Generated(benchmark::State& state) {
  const File& f = generated()[static_cast<size_t>(state.range(0))];
  state.SetLabel(f.first);
  run(state, {f});
}
// The range has to match the entries of generated(), which is indexed without a bounds check.
BENCHMARK(BM_Generated)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--corpus") == 0 && i + 1 < argc) {
      // Loads at once, so --corpus can be repeated and each directory adds to the same corpus
      // before any benchmark runs.
      load(argv[++i]);
      continue;
    }
    args.push_back(argv[i]);
  }
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
