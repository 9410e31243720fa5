// The map builder on a generated monorepo profile: 10,000 declared components (a Maven reactor, an npm workspace
// and a Cargo workspace of a third each), a discovery inventory with 256 artifact candidates, a formats census of
// 4,096 observations, 40 language rows, 16,384 deployable definitions and 4,096 intent observations spread over
// the components (capabilities, interfaces and configuration entry points). Reports the time of one Build and the
// process's peak resident memory, with the node and edge counts of the map.
//
//   bench_mapbuild
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <memory>
#include <string>

#include "componentmap/test_reports.h"
#include "deployables/report.h"
#include "discovery/census.h"
#include "formats/census.h"
#include "intentmap/observation.h"
#include "mapbuild/mapbuild.h"
#include "profile/report.h"

namespace {

using namespace tovrik;

struct Monorepo {
  profile::Report report = profile::newReport(".");
  deployables::Report deployed;
  intentmap::Report intent;
};

std::unique_ptr<Monorepo> generate(int components, int definitions, int observations) {
  auto m = std::make_unique<Monorepo>();
  auto decl = std::make_shared<declarations::Report>(componentmap::testing::Generated(components));
  auto disc = std::make_shared<discovery::Report>();
  disc->source = {"git", "4b825dc642cb6eb9a060e54bf8d69288fbee4904", "", "selected_git_tree"};
  disc->roles = {{"vendored", "path", 100, 1000}, {"test_candidate", "path", 5000, 50000}};
  disc->categories = {{"source_candidate", "extension", 90000, 900000}};
  for (int i = 0; i < 256; ++i) {
    disc->candidates.push_back(
        {"lib/a" + std::to_string(i) + ".jar", "lib", "artifact", "java_archive", "extension", 10});
  }
  auto fmt = std::make_shared<formats::Report>();
  for (int i = 0; i < 4096; ++i) {
    fmt->observations.push_back({"data/f" + std::to_string(i) + (i % 2 ? ".zip" : ".csv"),
                                 10,
                                 10,
                                 "complete",
                                 {{i % 2 ? "zip" : "csv", i % 2 ? "signature_match" : "extension_hint", ""}},
                                 {}});
  }
  for (int i = 0; i < 40; ++i) {
    m->report.languages.push_back(
        {.name = "Lang" + std::to_string(i), .bytes = 1000, .percentage = 2.5, .file_count = 10});
  }
  for (int i = 0; i < definitions; ++i) {
    deployables::Definition d;
    d.Kind = "container_build";
    d.Provider = "dockerfile";
    d.Path = "svc/s" + std::to_string(i) + "/Dockerfile";
    d.ID = d.Kind + ":" + d.Provider + ":" + d.Path + "#" + std::to_string(i);
    d.Name = "s" + std::to_string(i);
    d.Coverage = "complete";
    d.Evidence.push_back({"FROM", "alpine", 1, "dockerfile-instruction"});
    m->deployed.Definitions.push_back(std::move(d));
  }
  const char* kinds[] = {"capability", "interface", "config_entry_point"};
  for (int i = 0; i < observations; ++i) {
    const declarations::Project& p = decl->Projects[static_cast<size_t>(i) % decl->Projects.size()];
    intentmap::Observation o;
    o.Kind = kinds[i % 3];
    o.Name = o.Kind == "capability" ? "db:postgres" : "name" + std::to_string(i);
    o.ProjectID = p.ID;
    o.State = "observed";
    o.Basis = i % 2 ? "imported" : "declared_config";
    o.Path = p.Root == "." ? "main.go" : p.Root + "/main.go";
    o.StartLine = o.EndLine = 1 + i % 50;
    o.Properties = {{"evidence_scope", "non_test_path_convention"}};
    m->intent.Observations.push_back(std::move(o));
  }
  m->intent.HasObservations = true;
  m->report.discovery = disc;
  m->report.formats = fmt;
  m->report.declarations = decl;
  return m;
}

void BM_Build(benchmark::State& state) {
  const auto m = generate(static_cast<int>(state.range(0)), 16384, 4096);
  mapbuild::Inputs in;
  in.Deployables = &m->deployed;
  in.Intent = &m->intent;
  size_t nodes = 0, edges = 0;
  for (auto _ : state) {
    auto doc = mapbuild::Build(&m->report, in);
    if (!doc.ok()) {
      state.SkipWithError(doc.error().message().c_str());
      return;
    }
    nodes = doc.value().nodes.size();
    edges = doc.value().edges.size();
    benchmark::DoNotOptimize(doc);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["nodes"] = static_cast<double>(nodes);
  state.counters["edges"] = static_cast<double>(edges);
  state.counters["peak_rss_mib"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_Build)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
