// The YAML descriptor frame at the collector's caps: 4,096 YAML candidates of about 4 KiB each (16 MiB, the input
// budget), a quarter each of Compose files, GitHub Actions workflows, GitLab CI pipelines and multi-document
// Kubernetes manifests, kept by a collector whose Finish decodes and reads every one.
//
//   bench_yamlframe                          runs BM_Finish (MB/s via SetBytesProcessed)
//   bench_yamlframe --write-corpus DIR       writes the same files under DIR, for the peer (bench/yamlframe.sh)
//   bench_yamlframe --finish ROUNDS          prints "files, bytes, definitions, seconds" of the fastest of ROUNDS
//                                            Finish calls
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/context.h"
#include "deployables/collector.h"

namespace {

using namespace tovrik;

constexpr size_t kFiles = 4096;
// The size each generator aims at. 4,096 files of 4,000 bytes make 16,384,000 bytes, which stays
// below the 16,777,216 of 16 MiB.
constexpr size_t kFileBytes = 4000;

// Adds services until the text reaches 3,600 bytes. The 400 held back leave room for the service
// that crosses that mark, so the file ends near kFileBytes without being cut inside a block.
std::string Compose(size_t i) {
  std::string out = "# services of team " + std::to_string(i) + "\nx-env: &env\n  TZ: UTC\n  LOG_LEVEL: info\n";
  out += "services:\n";
  for (size_t s = 0; out.size() < kFileBytes - 400; ++s) {
    std::string n = "svc" + std::to_string(s);
    out += "  " + n + ":\n";
    // Every third service, starting with svc0, names an image and the others have a build section,
    // so a reader meets both forms in each file.
    if (s % 3 == 0) {
      out += "    image: registry.example.com/team" + std::to_string(i) + "/" + n + ":1." + std::to_string(s) + "\n";
    } else {
      out += "    build:\n      context: ./" + n + "\n      dockerfile: Dockerfile\n      target: runtime\n";
    }
    // The merge key refers to the env anchor at the top of the file, so each service makes the
    // decoder resolve an alias. The port digit wraps at ten: service 12 gets PORT "802" and the
    // mapping "802:8080".
    out += "    environment:\n      <<: *env\n      PORT: \"80" + std::to_string(s % 10) + "\"\n";
    out += "    ports:\n      - \"80" + std::to_string(s % 10) + ":8080\"\n";
    // Each service depends on the one before it, which forms a chain without cycles. svc0 has no
    // predecessor and so no depends_on.
    if (s > 0) out += "    depends_on:\n      svc" + std::to_string(s - 1) + ":\n        condition: service_healthy\n";
    out += "    healthcheck:\n      test: [\"CMD\", \"curl\", \"-f\", \"http://localhost:8080/health\"]\n";
  }
  return out;
}

// Builds jobs that each need the job before, apart from job0. A job block is longer than a Compose
// service, hence the wider margin of 500 bytes before the size test stops the loop.
std::string Workflow(size_t i) {
  std::string out = "name: CI " + std::to_string(i) + "\non:\n  push:\n    branches: [main]\n  pull_request:\n";
  out += "permissions:\n  contents: read\njobs:\n";
  for (size_t j = 0; out.size() < kFileBytes - 500; ++j) {
    std::string n = "job" + std::to_string(j);
    out += "  " + n + ":\n    runs-on: ubuntu-latest\n";
    if (j > 0) out += "    needs: [job" + std::to_string(j - 1) + "]\n";
    out += "    steps:\n      - uses: actions/checkout@v4\n        with:\n          path: src\n";
    out += "      - uses: actions/setup-go@v5\n        with:\n          go-version: '1.22'\n";
    out += "      - run: go test ./...\n        working-directory: src/module" + std::to_string(j) + "\n";
    // The ${{ github.sha }} part is plain text in the generated YAML, and nothing here expands it.
    out += "      - uses: docker/build-push-action@v6\n        with:\n          context: src/module" +
           std::to_string(j) + "\n          tags: ghcr.io/acme/m:${{ github.sha }}\n";
  }
  return out;
}

std::string Pipeline(size_t i) {
  std::string out = "stages: [build, test, deploy]\nvariables:\n  TEAM: \"" + std::to_string(i) + "\"\n";
  out += "include:\n  - local: /ci/templates.yml\n  - project: platform/ci\n    file: /go.yml\n";
  out += ".base: &base\n  image: golang:1.22\n  tags: [docker]\n";
  // Every job merges the hidden .base job through its anchor, so image and tags reach it only by
  // way of the merge key.
  for (size_t j = 0; out.size() < kFileBytes - 300; ++j) {
    out += "build-" + std::to_string(j) + ":\n  <<: *base\n  stage: build\n  script:\n    - go build ./cmd/" +
           std::to_string(j) + "\n    - go vet ./...\n  artifacts:\n    paths: [bin/]\n";
  }
  return out;
}

// Adds whole Deployment documents, each opened by its own "---", until the text reaches 3,300
// bytes. File and document number together make the name unique: the third document of file 7 is
// app7-2.
std::string Manifests(size_t i) {
  std::string out;
  for (size_t d = 0; out.size() < kFileBytes - 700; ++d) {
    std::string n = "app" + std::to_string(i) + "-" + std::to_string(d);
    out += "---\napiVersion: apps/v1\nkind: Deployment\nmetadata:\n  name: " + n + "\n  namespace: prod\n";
    out += "  labels:\n    app.kubernetes.io/name: " + n + "\nspec:\n  replicas: 3\n  selector:\n    matchLabels:\n";
    out += "      app: " + n + "\n  template:\n    metadata:\n      labels:\n        app: " + n + "\n";
    out += "    spec:\n      containers:\n        - name: app\n          image: ghcr.io/acme/" + n + ":2.1.0\n";
    out += "          ports:\n            - containerPort: 8080\n";
  }
  return out;
}

struct File {
  std::string path, content;
};

// Builds the files once, on first use. The remainder of i by 4 picks the kind, which gives 1,024
// files of each, and i is part of every path, so no two files share one. File 5 is a workflow at
// .github/workflows/ci5.yml.
const std::vector<File>& Corpus() {
  static const std::vector<File> files = [] {
    std::vector<File> out;
    for (size_t i = 0; i < kFiles; ++i) {
      std::string n = std::to_string(i);
      switch (i % 4) {
        case 0: out.push_back({"team" + n + "/docker-compose.yml", Compose(i)}); break;
        case 1: out.push_back({".github/workflows/ci" + n + ".yml", Workflow(i)}); break;
        case 2: out.push_back({"team" + n + "/.gitlab-ci.yml", Pipeline(i)}); break;
        default: out.push_back({"team" + n + "/k8s/deploy.yaml", Manifests(i)}); break;
      }
    }
    return out;
  }();
  return files;
}

size_t CorpusBytes() {
  size_t n = 0;
  for (const File& f : Corpus()) n += f.content.size();
  return n;
}

// Feeds the whole corpus to a new collector and returns it ready for Finish. The findings are
// needed only for the call and are dropped.
std::shared_ptr<deployables::Collector> Fill() {
  auto c = deployables::NewCollector();
  std::vector<profile::Finding> findings;
  const base::Context ctx = base::Context::Background();
  for (const File& f : Corpus()) {
    base::Error err = c->Detect(ctx, {f.path, static_cast<int64_t>(f.content.size()), f.content, "", true}, findings);
    // Stops the process on the first error, so no figure is ever printed for a partly filled
    // collector.
    if (err) std::abort();
  }
  return c;
}

void BM_Finish(benchmark::State& state) {
  // Filled once outside the loop, so only Finish is timed. Each iteration calls it again on the
  // same collector.
  auto c = Fill();
  for (auto _ : state) benchmark::DoNotOptimize(c->Finish());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * CorpusBytes()));
  state.counters["files"] = static_cast<double>(Corpus().size());
}
BENCHMARK(BM_Finish)->Unit(benchmark::kMillisecond);

int WriteCorpus(const std::string& dir) {
  for (const File& f : Corpus()) {
    // Corpus paths are relative and contain directories, so the parents must be created before the
    // file can be opened.
    std::filesystem::path p = std::filesystem::path(dir) / f.path;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << f.content;
  }
  return 0;
}

int TimeFinish(int rounds) {
  auto c = Fill();
  double best = 1e30;
  size_t definitions = 0, read = 0;
  for (int r = 0; r < rounds; ++r) {
    auto start = std::chrono::steady_clock::now();
    deployables::Report report = c->Finish();
    // The clock is read while report is still alive, so freeing the report at the end of the round
    // isn't timed.
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    // Keeps the fastest round, which is the one least disturbed by other load on the machine. The
    // two counts below come from the last round.
    best = std::min(best, took.count());
    definitions = report.Definitions.size();
    read = static_cast<size_t>(report.Coverage.ReadFiles);
  }
  // The file count is what the report says was read, not kFiles, so a file left unread shows up as
  // a number below 4,096.
  std::printf("%zu files, %zu bytes, %zu definitions, %.4f s\n", read, CorpusBytes(), definitions, best);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--write-corpus") == 0) return WriteCorpus(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "--finish") == 0) return TimeFinish(std::atoi(argv[2]));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
