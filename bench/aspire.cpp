// The Aspire app host reader at its caps:
// - BM_LexProgram and BM_ReadProgram: a Program.cs of exactly 32,768 tokens (the lexer's limit) holding the
//   builder statement, 2,048 project calls (the call limit), some with chained calls, and resource statements with
//   every literal form, comments and a conditional region;
// - BM_WatchedAppHost: a collector fed that Program.cs and 512 watched C# sources of 8,000 bytes each (the
//   512-file budget, 4 MiB in all), each holding "global using" and "Project" so that every one is lexed, then
//   finished (the reader, the digest and the alias suppression).
// Run: build/release/bench/bench_aspire (Release build).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/context.h"
#include "deployables/collector.h"
#include "deployables/csharp_lexer.h"
#include "deployables/readers.h"

namespace {

using namespace tovrik;
using deployables::internal::kCsTokenLimit;
using deployables::internal::LexAspireCSharp;

size_t Tokens(const std::string& text) {
  auto r = LexAspireCSharp(text);
  if (!r.ok()) std::abort();
  return r->size();
}

const std::string& Program() {
  static const std::string text = [] {
    std::string s = "// The generated app host.\nvar builder = DistributedApplication.CreateBuilder(args);\n";
    for (int i = 0; i < 2048; ++i) {
      std::string n = std::to_string(i);
      s += "builder.AddProject<Projects.Service" + n + ">(\"service-" + n + "\")";
      s += i % 8 == 0 ? "\n    .WithReference(cache);\n" : ";\n";
    }
    s += "#if DEBUG\nbuilder.AddProject<Projects.Debug>(\"debug\");\n#endif\n";
    for (int i = 0; Tokens(s) + 40 < kCsTokenLimit; ++i) {
      std::string n = std::to_string(i);
      s += "var c" + n + " = builder.AddContainer(@\"c" + n + "\", $\"img-{n}\", \"\"\"7.4\"\"\") /* tag */\n" +
           "    .WithEnvironment(\"K\", 'x');\n";
    }
    while (Tokens(s) < kCsTokenLimit) s += ";";
    return s;
  }();
  return text;
}

struct Watched {
  std::string path, content;
};

const std::vector<Watched>& Sources() {
  static const std::vector<Watched> files = [] {
    std::vector<Watched> out;
    for (int i = 0; i < 512; ++i) {
      std::string s = "global using System.Linq;\nnamespace Shop.AppHost.Project" + std::to_string(i) + ";\n";
      while (s.size() < 7900)
        s += "internal static class Helper { public static string Name => $\"n{1}\" + @\"v\"; }\n";
      s.resize(8000, ' ');
      out.push_back({"Shop.AppHost/Sources/S" + std::to_string(i) + ".cs", s});
    }
    return out;
  }();
  return files;
}

void BM_LexProgram(benchmark::State& state) {
  const std::string& text = Program();
  for (auto _ : state) benchmark::DoNotOptimize(LexAspireCSharp(text));
  state.counters["tokens"] = static_cast<double>(Tokens(text));
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_LexProgram)->Unit(benchmark::kMillisecond);

void BM_ReadProgram(benchmark::State& state) {
  const std::string& text = Program();
  size_t refs = 0;
  for (auto _ : state) {
    auto r = deployables::internal::ReadAspireAppHost("Shop.AppHost/Program.cs", text);
    if (!r.recognised) std::abort();
    refs = r.definitions[0].References.size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["references"] = static_cast<double>(refs);
}
BENCHMARK(BM_ReadProgram)->Unit(benchmark::kMillisecond);

void BM_WatchedAppHost(benchmark::State& state) {
  const base::Context ctx = base::Context::Background();
  std::vector<profile::Finding> findings;
  deployables::Report last;
  for (auto _ : state) {
    auto c = deployables::NewCollector();
    for (const Watched& f : Sources()) {
      if (c->Detect(ctx, {f.path, static_cast<int64_t>(f.content.size()), f.content, "", true}, findings)) {
        std::abort();
      }
    }
    const std::string& p = Program();
    if (c->Detect(ctx, {"Shop.AppHost/Program.cs", static_cast<int64_t>(p.size()), p, "", true}, findings)) {
      std::abort();
    }
    last = c->Finish();
    benchmark::DoNotOptimize(last);
  }
  if (last.Definitions.size() != 1 || last.Status != "complete") std::abort();
  state.counters["watched_files"] = static_cast<double>(Sources().size());
  state.counters["references"] = static_cast<double>(last.Definitions[0].References.size());
}
BENCHMARK(BM_WatchedAppHost)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
