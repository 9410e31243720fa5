// The deployables collector at its caps, over a generated monorepo:
// - a root Procfile of 512 process lines whose targets bind among 60,000 potential target files;
// - a root Makefile of 256 KiB (the file cap) of image builds: 4,824 build contexts;
// - 5,000 service descriptors of 4 KiB (more than the 4,096-file and 16 MiB budgets keep).
// BM_Detect feeds every file to a new collector; BM_Finish finishes one that holds the kept 4,096 candidates.
// BM_FinishDeclarations finishes a collector holding 4,096 candidates of 4 KiB (16 MiB) of the cluster, chart,
// serverless, infrastructure and pipeline formats: Kubernetes and Tekton manifests, Chart.yaml, skaffold.yaml,
// serverless.yml, SAM templates, Terraform files, Jenkinsfiles and pom.xml files.
// Hostile single files at the 256 KiB cap: BM_TerraformUnclosed (module and provider blocks that never close,
// plain and inside an unclosed string) and BM_MavenBomb (properties that each name the one before many times).
// Peak memory: /usr/bin/time -v build/release/bench/bench_deployables (maximum resident set size).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/context.h"
#include "deployables/collector.h"
#include "deployables/readers.h"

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

constexpr size_t kCap = 256 * 1024;

// One generated declaration of about 4 KiB, of the i-th format.
GeneratedFile Declaration(int i) {
  const std::string n = std::to_string(i);
  const std::string dir = "team" + std::to_string(i % 97) + "/svc" + n + "/";
  std::string out;
  auto fill = [&out](const std::string& unit) {
    while (out.size() + unit.size() < 4000) out += unit;
  };
  switch (i % 8) {
    case 0:
      fill("---\napiVersion: apps/v1\nkind: Deployment\nmetadata:\n  name: api" + n +
           "\n  namespace: shop\nspec:\n"
           "  template:\n    spec:\n      initContainers:\n        - {name: init, image: 'busybox:1.36'}\n"
           "      containers:\n        - name: api\n          image: registry.example.com/shop/api:${TAG}\n"
           "          ports: [{containerPort: 8080}]\n---\napiVersion: v1\nkind: Service\nmetadata: {name: api}\n"
           "spec: {ports: [{port: 80}]}\n---\napiVersion: batch/v1\nkind: CronJob\nmetadata: {name: nightly}\n"
           "spec:\n  schedule: '*/5 * * * *'\n  suspend: false\n  jobTemplate: {spec: {template: {spec: "
           "{containers: [{image: tool}]}}}}\n");
      return {dir + "k8s/app.yaml", out};
    case 1:
      fill("---\napiVersion: tekton.dev/v1\nkind: Task\nmetadata: {name: build" + n +
           "}\nspec:\n  steps:\n    - name: build\n      image: golang:1.22\n      script: go build ./...\n");
      return {dir + "tekton/task.yaml", out};
    case 2:
      out = "apiVersion: v2\nname: svc" + n + "\ntype: application\nversion: 1.2.3\nappVersion: '2.0'\ndependencies:\n";
      fill("  - name: redis\n    version: 17.0.0\n    repository: https://charts.example.com/stable\n");
      return {dir + "chart/Chart.yaml", out};
    case 3:
      out = "apiVersion: skaffold/v4beta6\nkind: Config\nbuild:\n  artifacts:\n";
      for (int a = 0; out.size() < 3900; ++a) {
        out += "    - image: svc" + std::to_string(a) + "\n      context: svc" + std::to_string(a) +
               "\n      docker: {dockerfile: Dockerfile}\n";
      }
      return {dir + "skaffold.yaml", out};
    case 4:
      out = "service: svc" + n + "\nprovider:\n  name: aws\n  runtime: nodejs18.x\nfunctions:\n";
      for (int f = 0; out.size() < 3900; ++f) {
        out += "  fn" + std::to_string(f) + ":\n    handler: src/fn" + std::to_string(f) + ".handler\n";
      }
      return {dir + "serverless.yml", out};
    case 5:
      out = "AWSTemplateFormatVersion: '2010-09-09'\nTransform: AWS::Serverless-2016-10-31\nResources:\n";
      for (int f = 0; out.size() < 3900; ++f) {
        out += "  Fn" + std::to_string(f) +
               ":\n    Type: AWS::Serverless::Function\n    Properties:\n      CodeUri: src/fn/\n"
               "      Environment: {Variables: {TABLE: !Ref Table, NAME: !Sub '${AWS::StackName}-x'}}\n";
      }
      return {dir + "template.yaml", out};
    case 6:
      out = "provider \"aws\" {\n  region = \"us-east-1\"\n  alias  = \"east\"\n}\n";
      for (int m = 0; out.size() < 3900; ++m) {
        out += "module \"m" + std::to_string(m) + "\" {\n  source = \"../modules/m" + std::to_string(m) +
               "\"\n  tags   = { team = \"t\" }\n}\nresource \"aws_s3_bucket\" \"b" + std::to_string(m) +
               "\" {\n  bucket = \"b\"\n}\n";
      }
      return {dir + "infra/main.tf", out};
    default:
      if (i % 16 == 7) {
        out = "pipeline {\n  agent any\n  stages {\n";
        fill("    stage('build') { steps { sh 'make' } }\n");
        return {dir + "Jenkinsfile", out + "  }\n}\n"};
      }
      out = "<project xmlns=\"http://maven.apache.org/POM/4.0.0\">\n  <artifactId>svc" + n +
            "</artifactId>\n  <version>1.0</version>\n  <packaging>war</packaging>\n  <properties>\n";
      for (int p = 0; out.size() < 3800; ++p) out += "    <p" + std::to_string(p) + ">v</p" + std::to_string(p) + ">\n";
      return {dir + "pom.xml", out +
                                   "  </properties>\n  <build><finalName>${project.artifactId}-${p1}</finalName>"
                                   "</build>\n</project>\n"};
  }
}

void BM_FinishDeclarations(benchmark::State& state) {
  auto c = deployables::NewCollector();
  std::vector<profile::Finding> findings;
  int64_t bytes = 0;
  for (int i = 0; i < 4096; ++i) {
    GeneratedFile f = Declaration(i);
    bytes += static_cast<int64_t>(f.content.size());
    if (c->Detect(base::Context::Background(), {f.path, static_cast<int64_t>(f.content.size()), f.content, "", true},
                  findings)) {
      std::abort();
    }
  }
  deployables::Report last;
  for (auto _ : state) {
    last = c->Finish();
    benchmark::DoNotOptimize(last);
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["parsed_files"] = static_cast<double>(last.Coverage.ParsedFiles);
  state.counters["definitions"] = static_cast<double>(last.Definitions.size());
  state.counters["diagnostics"] = static_cast<double>(last.Diagnostics.size());
}
BENCHMARK(BM_FinishDeclarations)->Unit(benchmark::kMillisecond);

// 0: unclosed module blocks; 1: the same after an unclosed string, so that every block's brace stands in a string
// as a scan from the file's start sees it; 2: unclosed provider blocks nested in one another.
std::string UnclosedTerraform(int shape) {
  std::string out = shape == 1 ? "locals { x = \"\n" : "";
  const std::string unit = shape == 2 ? "provider \"aws\" {\n  alias = \"a\"\n" : "module \"m\" {\n  count = 1\n";
  while (out.size() + unit.size() <= kCap) out += unit;
  return out;
}

void BM_TerraformUnclosed(benchmark::State& state) {
  const std::string content = UnclosedTerraform(static_cast<int>(state.range(0)));
  size_t evidence = 0;
  for (auto _ : state) {
    deployables::internal::ReadResult r = deployables::internal::ReadTerraform("infra/main.tf", content);
    evidence = r.definitions.empty() ? 0 : r.definitions[0].Evidence.size();
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(content.size()));
  state.counters["blocks"] = static_cast<double>(evidence);
}
BENCHMARK(BM_TerraformUnclosed)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_MavenBomb(benchmark::State& state) {
  // Four levels of properties, each naming the one below as often as the cap allows: without the bound on the
  // expanded name the fourth pass would hold about 10^13 bytes.
  std::string properties = "<p0>xxxxxxxx</p0>";
  const int fan = static_cast<int>(kCap / 4 / 6);
  for (int level = 1; level <= 4; ++level) {
    std::string v;
    for (int k = 0; k < fan; ++k) v += "${p" + std::to_string(level - 1) + "}";
    properties += "<p" + std::to_string(level) + ">" + v + "</p" + std::to_string(level) + ">";
  }
  const std::string pom =
      "<project><artifactId>shop</artifactId><version>1</version><packaging>war</packaging>"
      "<properties>" +
      properties +
      "</properties><build><finalName>${p4}</finalName></build>"
      "</project>";
  std::string coverage;
  for (auto _ : state) {
    deployables::internal::ReadResult r = deployables::internal::ReadPomXML("pom.xml", pom);
    if (r.definitions.size() != 1) std::abort();
    coverage = r.definitions[0].Coverage;
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(pom.size()));
  state.SetLabel(std::to_string(pom.size()) + " bytes, coverage " + coverage);
}
BENCHMARK(BM_MavenBomb)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
