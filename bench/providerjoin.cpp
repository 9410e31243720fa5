// The analyzer report joins on a generated monorepo map of 10,000 npm components (services/sNNNN, each declaring
// eight requirements). BM_JoinSyft joins one Syft inventory at the default record limit: 90,000 artifacts located
// in the components' lockfiles (a fifth of them match a declared requirement, some twice) and 10,000
// relationships, read from a file like an attachment. Reports the time of one Join and the process's peak
// resident memory, with the node and edge counts of the result. BM_Annotate annotates one SARIF log of 250,000
// results with four locations each (1,000,000 locations under a SRCROOT base, spread over the components and
// outside them) against the same map; its limits are raised to 256 MiB of log, the defaults otherwise.
//
//   bench_providerjoin
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "mapdoc/mapdoc.h"
#include "providerjoin/annotate.h"
#include "providerjoin/providerjoin.h"

namespace {

using namespace tovrik;

constexpr int kComponents = 10000;

mapdoc::Evidence declared(const std::string& path) {
  mapdoc::Evidence e;
  e.basis = "declared_config";
  e.path = path;
  e.source_kind = "file";
  e.rule = mapdoc::Producer{"tovrik/bench", "1.0.0"};
  return e;
}

mapdoc::Document monorepo() {
  mapdoc::Document d = mapdoc::New();
  d.source.mode = mapdoc::SourceMode::kGit;
  d.source.revision = "HEAD";
  d.source.tree = "4b825dc642cb6eb9a060e54bf8d69288fbee4904";
  d.source.commit = "0123456789abcdef0123456789abcdef01234567";
  d.coverage.push_back({"source_binding", ".", {mapdoc::CoverageStatus::kComplete, {}}});
  for (int i = 0; i < kComponents; ++i) {
    const std::string root = "services/s" + std::to_string(i);
    mapdoc::Node n = mapdoc::NewNode(mapdoc::NodeKind::kComponent, {root, root + "/package.json"}, "");
    n.properties["root"] = root;
    n.properties["ecosystem"] = "npm";
    n.properties["language"] = i % 2 ? "JavaScript" : "TypeScript";
    n.coverage = {mapdoc::CoverageStatus::kComplete, {}};
    n.evidence.push_back(declared(root + "/package.json"));
    for (int k = 0; k < 8; ++k) {
      mapdoc::Fact f;
      f.kind = "declared_requirement";
      f.name = "npm-dependency";
      f.value = "dep" + std::to_string((i + k) % 500) + "@^1";
      f.coverage = {mapdoc::CoverageStatus::kComplete, {}};
      f.evidence.push_back(declared(root + "/package.json"));
      n.facts.push_back(std::move(f));
    }
    d.nodes.push_back(std::move(n));
  }
  return d;
}

std::string inventory(int artifacts, int relationships) {
  std::string out = R"({"descriptor":{"name":"syft","version":"1.18.1"},"source":{"type":"directory"},"artifacts":[)";
  for (int i = 0; i < artifacts; ++i) {
    const int component = i % kComponents;
    const std::string name = i % 5 == 0 ? "dep" + std::to_string((component + i % 8) % 500) : "pkg" + std::to_string(i);
    if (i) out += ",";
    out += R"({"id":"a)" + std::to_string(i) + R"(","name":")" + name + R"(","version":"1.0.)" + std::to_string(i % 7) +
           R"(","type":"npm","purl":"pkg:npm/)" + name + "@1.0." + std::to_string(i % 7) +
           R"(","locations":[{"path":"/services/s)" + std::to_string(component) + R"(/package-lock.json"}]})";
  }
  out += R"(],"artifactRelationships":[)";
  for (int i = 0; i < relationships; ++i) {
    if (i) out += ",";
    out += R"({"parent":"a)" + std::to_string(i) + R"(","child":"a)" + std::to_string(i + 1) +
           R"(","type":"dependency-of"})";
  }
  return out + "]}";
}

void BM_JoinSyft(benchmark::State& state) {
  const mapdoc::Document map = monorepo();
  const std::string path = "/tmp/bench_providerjoin_syft_" + std::to_string(::getpid()) + ".json";
  {
    const std::string text = inventory(90000, 10000);
    std::ofstream(path, std::ios::binary) << text;
    state.counters["report_mib"] = static_cast<double>(text.size()) / (1024.0 * 1024.0);
  }
  const providerjoin::JoinInput in = providerjoin::InputOf(map, false);
  size_t nodes = 0, edges = 0;
  for (auto _ : state) {
    auto r = providerjoin::Join(base::Context::Background(), {{"syft", path}}, 0, 0, in);
    if (!r.ok()) {
      state.SkipWithError(r.error().message().c_str());
      break;
    }
    nodes = r->nodes.size();
    edges = r->edges.size();
    benchmark::DoNotOptimize(r);
  }
  std::remove(path.c_str());
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["nodes"] = static_cast<double>(nodes);
  state.counters["edges"] = static_cast<double>(edges);
  state.counters["peak_rss_mib"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_JoinSyft)->Unit(benchmark::kMillisecond)->Iterations(3);

std::string sarifLog(int results) {
  std::string out = R"({"version":"2.1.0","runs":[{"tool":{"driver":{"name":"lint","version":"1.0"}},"results":[)";
  for (int i = 0; i < results; ++i) {
    if (i) out += ",";
    out += R"({"ruleId":"r)" + std::to_string(i % 50) + R"(","message":{"text":"m"},"locations":[)";
    for (int k = 0; k < 4; ++k) {
      if (k) out += ",";
      const int c = (i * 4 + k) % (kComponents + 500);  // some land outside every component
      out += R"({"physicalLocation":{"artifactLocation":{"uri":"services/s)" + std::to_string(c) + "/src/f" +
             std::to_string(k) + R"(.js","uriBaseId":"SRCROOT"},"region":{"startLine":)" + std::to_string(k + 1) +
             "}}}";
    }
    out += "]}";
  }
  return out + "]}]}";
}

void BM_Annotate(benchmark::State& state) {
  const mapdoc::Document map = monorepo();
  const std::string log = sarifLog(250000);
  state.counters["log_mib"] = static_cast<double>(log.size()) / (1024.0 * 1024.0);
  providerjoin::AnnotateOptions opts;
  opts.Map = &map;
  opts.URIBases = {{"SRCROOT", "."}};
  opts.MaxBytes = int64_t{256} << 20;
  opts.MaxRuns = 64;
  opts.MaxResults = 1000000;
  opts.MaxLocations = 4000000;
  int64_t resolved = 0;
  for (auto _ : state) {
    auto r = providerjoin::Annotate(log, opts);
    if (!r.ok()) {
      state.SkipWithError(r.error().message().c_str());
      break;
    }
    resolved = r->summary.resolutions["resolved"];
    benchmark::DoNotOptimize(r);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["resolved"] = static_cast<double>(resolved);
  state.counters["peak_rss_mib"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_Annotate)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
