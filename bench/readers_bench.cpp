// Throughput of the static manifest readers (Ruby, Rails, PHP, Dart, Deno, Swift, Haskell, Scala, kernel markers
// and the line-oriented readers) through the declarations dispatch.
//   bench_declarations_readers [--corpus DIR] [benchmark flags]
// BM_Corpus reads every file below DIR (a mixed corpus of real manifests, which bench/readers.sh extracts from
// repositories) once per iteration; BM_Large reads one manifest of each format padded near the 1 MiB limit.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "declarations/readers.h"

namespace {

using Manifest = std::pair<std::string, std::string>;  // path relative to the corpus, content

// Filled by main before the benchmarks run and only read afterwards, so the reference that run()
// holds into it stays valid through the timed loop.
std::vector<Manifest>& corpus() {
  static std::vector<Manifest> files;
  return files;
}

// Appends every regular file below dir to the corpus, so a repeated --corpus adds to the earlier
// ones. A directory that cannot be opened ends the program: the iterator throws and nothing here
// catches it.
void load(const std::string& dir) {
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    // The path is stored relative to dir and with forward slashes, because Parse receives it along
    // with the content; a nested file arrives as config/application.rb wherever the corpus lies.
    corpus().emplace_back(std::filesystem::relative(e.path(), dir).generic_string(), ss.str());
  }
}

// One iteration parses the whole list once. The content is already in memory, so file reading
// stays out of the timing.
void run(benchmark::State& state, const std::vector<Manifest>& files) {
  int64_t bytes = 0;
  for (const Manifest& m : files) bytes += static_cast<int64_t>(m.second.size());
  int64_t projects = 0;
  for (auto _ : state) {
    for (const Manifest& m : files) {
      std::optional<tovrik::declarations::Document> doc = tovrik::declarations::Parse(m.first, m.second);
      projects += doc && doc->Project ? 1 : 0;
      benchmark::DoNotOptimize(doc);
    }
  }
  // bytes is the size of one pass, so it is multiplied by the number of passes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
  state.counters["files"] = static_cast<double>(files.size());
  // The flag multiplies the value by the iteration count and divides by elapsed time: 11 files at
  // 20 passes a second show as 220.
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

// One real-shaped head per format, padded with comment lines (or white space) to just under 1 MiB.
std::string padded(std::string head, std::string_view line) {
  while (head.size() + line.size() < 1040000) head += line;
  // Below 1,040,000 bytes unless head came in longer, which leaves over 8,000 bytes under 1 MiB
  // (1,048,576) for the tail a caller appends.
  return head;
}

const std::vector<Manifest>& large() {
  static const std::vector<Manifest> files = [] {
    std::string gems = "source 'https://rubygems.org'\n";
    // Fifty gems share a group: i = 0 writes "group :g0 do" and i = 49 its "end". The size is
    // tested between rounds, so the text passes 1,000,000 bytes by less than one round.
    for (int i = 0; gems.size() < 1000000; ++i) {
      gems += i % 50 == 0 ? "group :g" + std::to_string(i) + " do\n" : "";
      gems += "  gem 'gem-" + std::to_string(i) + "', '~> 1.0' # note\n";
      gems += i % 50 == 49 ? "end\n" : "";
    }
    std::string pub = "name: app\nversion: 1.0.0\ndependencies:\n";
    for (int i = 0; pub.size() < 1000000; ++i) pub += "  dep_" + std::to_string(i) + ": ^1.0.0 # pinned\n";
    // BM_Large picks entries by position, so the range in its registration must change with this
    // list; an index past the end is undefined behaviour.
    return std::vector<Manifest>{
        {"Gemfile", gems},
        {"pubspec.yaml", pub},
        {"x.gemspec", padded("Gem::Specification.new do |s|\n", "  # comment line of a gemspec\n") + "s.name = 'x'\n"},
        {"composer.json", padded("{\"name\": \"a/b\", \"require\": {\"php\": \"^8\"}", "                    \n") + "}"},
        {"deno.jsonc", padded("{\"name\": \"@a/b\" // c\n", "  /* block */ // line comment\n") + "}"},
        {"Package.swift", padded("// swift-tools-version:5.9\n", "// a comment line of a manifest\n") + "name: \"P\""},
        {"x.cabal", padded("cabal-version: 3.0\n", "-- a comment line of a cabal file\n") + "name: x\n"},
        {"build.sbt", padded("scalaVersion := \"3.3.1\"\n", "// a comment line of a build\n") + "name := \"x\"\n"},
        {"CMakeLists.txt",
         padded("cmake_minimum_required(VERSION 3.16)\n", "# a comment line of cmake\n") + "project(x)\n"},
        {"Project.toml", padded("name = \"X\"\n", "# a comment line of toml\n")},
        {"config/application.rb",
         padded("require 'rails'\n", "# a comment line of ruby\n").substr(0, 65000) + "module App\n"},
    };
  }();
  return files;
}

void BM_Large(benchmark::State& state) {
  // The first call builds all the manifests, before the timed loop starts.
  const Manifest& m = large()[static_cast<size_t>(state.range(0))];
  state.SetLabel(m.first);
  run(state, {m});
}
// Both bounds are inclusive: 0 to 10 covers the eleven entries of large().
BENCHMARK(BM_Large)->DenseRange(0, 10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    // The option and its directory are kept from the library's flag parsing. A final --corpus
    // without a directory is passed on like other arguments.
    if (std::strcmp(argv[i], "--corpus") == 0 && i + 1 < argc) {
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
