// The map builder on a generated monorepo profile: 10,000 declared components (a Maven reactor, an npm workspace
// and a Cargo workspace of a third each), a discovery inventory with 256 artifact candidates, a formats census of
// 4,096 observations, 40 language rows, 16,384 deployable definitions and 4,096 intent observations spread over
// the components (capabilities, interfaces and configuration entry points). Reports the time of one Build and the
// process's peak resident memory, with the node and edge counts of the map. Then the adversarial Dockerfiles: a
// context walk whose paths double with every stage, a whole map of a 250 KiB Dockerfile of RUN lines that expand one
// assignment many times, and the classification of one such line.
//
//   bench_mapbuild
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <memory>
#include <string>

#include "componentmap/test_reports.h"
#include "deployables/readers.h"
#include "deployables/report.h"
#include "discovery/census.h"
#include "formats/census.h"
#include "intentmap/observation.h"
#include "mapbuild/deploy.h"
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
    m->report.languages.push_back({.name = "Lang" + std::to_string(i),
                                   .bytes = 1000,
                                   .percentage = 2.5,
                                   .file_count = 10,
                                   .files = {},
                                   .first_file = {}});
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
  // The second argument leaves the deployment report out, for the cost of the deployable pass by difference.
  if (state.range(1) != 0) in.Deployables = &m->deployed;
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
BENCHMARK(BM_Build)->Args({10000, 1})->Args({10000, 0})->Unit(benchmark::kMillisecond);

deployables::Definition readDockerfile(const std::string& text) {
  auto r = deployables::internal::ReadDockerfile("Dockerfile", text);
  deployables::Definition d = r.definitions.empty() ? deployables::Definition{} : r.definitions.front();
  d.Path = "Dockerfile";
  return d;
}

std::vector<deployables::Reference> stepsOf(const deployables::Definition& d) {
  std::vector<deployables::Reference> steps = d.DockerPathCopies;
  steps.insert(steps.end(), d.DockerPathWrites.begin(), d.DockerPathWrites.end());
  return steps;
}

// Each of 60 stages copies two directories of its predecessor over the whole file system, so the paths a walk
// back from the final copy must follow double with every stage: the walk ends at its budget.
void BM_ExponentialContextWalk(benchmark::State& state) {
  std::string text = "FROM alpine AS s0\n";
  for (int i = 1; i <= 60; ++i) {
    const std::string prev = "s" + std::to_string(i - 1);
    text += "FROM alpine AS s" + std::to_string(i) + "\nCOPY --from=" + prev + " /x /\nCOPY --from=" + prev + " /y /\n";
  }
  text += "FROM tomcat AS final\nCOPY --from=s60 /app.war /srv/\n";
  const deployables::Definition d = readDockerfile(text);
  const deployables::Reference copy = d.References.back();
  const auto steps = stepsOf(d);
  for (auto _ : state) {
    benchmark::DoNotOptimize(mapbuild::dockerContextIncludesModule(d.References, steps, ".", copy.Evidence.Line,
                                                                   copy.SourceStage, copy.SourcePath));
  }
}
BENCHMARK(BM_ExponentialContextWalk)->Unit(benchmark::kMillisecond);

// A root Dockerfile of the largest size the reader takes (256 KiB): a final-stage copy of a war followed by 2,000
// RUN lines that each name one 4 KiB assignment many times, checked through a whole map build.
void BM_AdversarialDockerfileBuild(benchmark::State& state) {
  std::string text =
      "FROM maven AS build\nCOPY . /app\nRUN mvn package\nFROM tomcat\n"
      "COPY --from=build /app/target/shop.war /usr/local/tomcat/webapps/\n";
  const std::string value(4096, 'x');
  std::string refs;
  for (int i = 0; i < 12; ++i) refs += " $A";
  while (text.size() < 250 * 1024)
    text += "RUN A=" + (text.size() < 8192 ? value : std::string("y")) + " apk" + refs + "\n";
  auto m = std::make_unique<Monorepo>();
  auto decl = std::make_shared<declarations::Report>(
      componentmap::testing::Rep({componentmap::testing::Pom(".", "org.x", "shop", "1.0")}));
  auto disc = std::make_shared<discovery::Report>();
  disc->source = {"git", "4b825dc642cb6eb9a060e54bf8d69288fbee4904", "", "selected_git_tree"};
  m->report.discovery = disc;
  m->report.declarations = decl;
  m->deployed.Definitions.push_back(readDockerfile(text));
  deployables::Definition war;
  war.Provider = "maven";
  war.Kind = "archive";
  war.Name = "shop.war";
  war.Path = "pom.xml";
  war.Coverage = "complete";
  war.Evidence.push_back({"packaging", "war", 7, "maven-pom-field"});
  m->deployed.Definitions.push_back(war);
  mapbuild::Inputs in;
  in.Deployables = &m->deployed;
  for (auto _ : state) {
    auto doc = mapbuild::Build(&m->report, in);
    if (!doc.ok()) {
      state.SkipWithError(doc.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(doc);
  }
  state.counters["dockerfile_bytes"] = static_cast<double>(text.size());
  state.counters["records"] = static_cast<double>(m->deployed.Definitions.front().DockerPathWrites.size());
}
BENCHMARK(BM_AdversarialDockerfileBuild)->Unit(benchmark::kMillisecond);

// One RUN line that names a 4 KiB assignment a thousand times: classified within its bound.
void BM_RunAssignmentExpansion(benchmark::State& state) {
  std::string text = "RUN A=" + std::string(4096, 'x') + " apk";
  for (int i = 0; i < 1000; ++i) text += " $A";
  deployables::Reference run = deployables::NewReference("run_instruction", text, "local", {"RUN", "", 5, "x"});
  for (auto _ : state) {
    benchmark::DoNotOptimize(mapbuild::dockerRunIsKnownBuildOrCopy({}, "/srv/app.war", run));
  }
}
BENCHMARK(BM_RunAssignmentExpansion)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
