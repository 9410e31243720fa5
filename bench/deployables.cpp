// The deployables collector at its caps, over a generated monorepo:
// - a root Procfile of 512 process lines whose targets bind among 60,000 potential target files;
// - a root Makefile of 256 KiB (the file cap) of image builds: 4,824 build contexts;
// - 5,000 service descriptors of 4 KiB (more than the 4,096-file and 16 MiB budgets keep).
// BM_Detect feeds every file to a new collector; BM_Finish finishes one that holds the kept 4,096 candidates.
// Peak memory: /usr/bin/time -v build/release/bench/bench_deployables (maximum resident set size).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/context.h"
#include "deployables/collector.h"

namespace {

using namespace tovrik;

struct GeneratedFile {
  std::string path, content;
};

const std::vector<GeneratedFile>& Monorepo() {
  static const std::vector<GeneratedFile> files = [] {
    std::vector<GeneratedFile> out;
    std::string procfile;
    for (int i = 0; i < 512; ++i) {
      procfile += "p" + std::to_string(i) + ": gunicorn svc" + std::to_string(i) + ".wsgi:app --bind :$PORT\n";
    }
    out.push_back({"Procfile", procfile});
    std::string makefile = "images:\n";
    for (int i = 0; makefile.size() < 256 * 1024 - 200; ++i) {
      makefile += "\tdocker build -t svc" + std::to_string(i) + " -f svc" + std::to_string(i) + "/Dockerfile svc" +
                  std::to_string(i) + "\n";
    }
    out.push_back({"Makefile", makefile});
    for (int i = 0; i < 60000; ++i)
      out.push_back({"svc" + std::to_string(i % 5000) + "/m" + std::to_string(i) + ".py", ""});
    for (int i = 0; i < 512; ++i) out.push_back({"svc" + std::to_string(i) + "/wsgi.py", ""});
    const std::string descriptor(4096, 'x');
    for (int i = 0; i < 5000; ++i) out.push_back({"svc" + std::to_string(i) + "/deploy.yml", descriptor});
    return out;
  }();
  return files;
}

std::shared_ptr<deployables::Collector> Fill() {
  auto c = deployables::NewCollector();
  std::vector<profile::Finding> findings;
  const base::Context ctx = base::Context::Background();
  for (const GeneratedFile& f : Monorepo()) {
    base::Error err = c->Detect(ctx, {f.path, static_cast<int64_t>(f.content.size()), f.content, "", true}, findings);
    if (err) std::abort();
  }
  return c;
}

void BM_Detect(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Fill());
  state.counters["files"] = static_cast<double>(Monorepo().size());
}
BENCHMARK(BM_Detect)->Unit(benchmark::kMillisecond);

void BM_Finish(benchmark::State& state) {
  auto c = Fill();
  deployables::Report last;
  for (auto _ : state) {
    last = c->Finish();
    benchmark::DoNotOptimize(last);
  }
  state.counters["read_files"] = static_cast<double>(last.Coverage.ReadFiles);
  state.counters["inspected_bytes"] = static_cast<double>(last.Coverage.InspectedBytes);
  state.counters["definitions"] = static_cast<double>(last.Definitions.size());
  state.counters["build_contexts"] = static_cast<double>(last.BuildContexts.size());
}
BENCHMARK(BM_Finish)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
