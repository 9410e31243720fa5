// Intent-detector benchmarks.
//
//   bench_intentmap scan PATH [WORKERS]   scans a repository or directory with declarations and the intent
//                                         detector; prints the report's counts and wall milliseconds
//   bench_intentmap [benchmark flags]     Google Benchmark over a generated monorepo of 2,000 manifests
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "base/context.h"
#include "declarations/collector.h"
#include "declarations/readers.h"
#include "declarations/records.h"
#include "intentmap/detector.h"
#include "projects/projects.h"
#include "projects/scan.h"
#include "scanner/scan.h"
#include "vexalang/strategies.h"

namespace {

using tovrik::scanner::Options;
using tovrik::scanner::Scan;
namespace intentmap = tovrik::intentmap;

// 2,000 manifests (npm, Go, Maven, pip, Cargo in turn) in 400 service directories, made once per process.
const std::string& GeneratedMonorepo() {
  // The lambda runs on the first call only; later calls return the same path, so both benchmarks
  // scan one tree.
  static const std::string root =
      [] {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/tovrik-bench-intent-XXXXXX";
        std::string dir = ::mkdtemp(tmpl);
        for (int i = 0; i < 2000; ++i) {
          // Integer division puts five consecutive numbers in one directory, and i % 5 below gives
          // each of them a different manifest. For example, i = 7 writes svc1/pom.xml, and i =
          // 1999 lands in svc399.
          std::filesystem::path svc = std::filesystem::path(dir) / "services" / ("svc" + std::to_string(i / 5));
          // Reached five times per directory; after the first time it finds the directory there
          // and does nothing.
          std::filesystem::create_directories(svc);
          const std::string n = std::to_string(i);
          switch (i % 5) {
            case 0:
              // The stream is a temporary that closes at the end of the statement, so the manifest
              // is complete on disk before a scan can start.
              std::ofstream(svc / "package.json") << "{\"name\":\"svc" << n
                                                  << "\",\"version\":\"1.0.0\",\"dependencies\":{\"pg\":\"^8.11.0\","
                                                     "\"ioredis\":\"^5.3.0\",\"@aws-sdk/client-s3\":\"^3.400.0\","
                                                     "\"express\":\"^4.18.0\",\"axios\":\"^1.6.0\"},"
                                                     "\"devDependencies\":{\"jest\":\"^29.0.0\"}}\n";
              break;
            case 1:
              std::ofstream(svc / "go.mod")
                  << "module example.com/svc" << n
                  << "\n\ngo 1.22\n\nrequire (\n\tgithub.com/lib/pq v1.10.9\n"
                     "\tgithub.com/redis/go-redis/v9 v9.5.1\n\tgoogle.golang.org/grpc v1.62.0\n"
                     "\tgithub.com/segmentio/kafka-go v0.4.47\n)\n";
              break;
            case 2:
              std::ofstream(svc / "pom.xml")
                  << "<project><modelVersion>4.0.0</modelVersion><groupId>com.example</groupId><artifactId>svc" << n
                  << "</artifactId><version>1.0</version><dependencies>"
                     "<dependency><groupId>org.postgresql</groupId><artifactId>postgresql</artifactId>"
                     "<version>42.7.1</version></dependency>"
                     "<dependency><groupId>org.apache.kafka</groupId><artifactId>kafka-clients</artifactId>"
                     "<version>3.6.0</version></dependency>"
                     "<dependency><groupId>junit</groupId><artifactId>junit</artifactId><version>4.13</version>"
                     "<scope>test</scope></dependency></dependencies></project>\n";
              break;
            case 3:
              std::ofstream(svc / "requirements.txt") << "requests==2.31.0\npsycopg2-binary==2.9.9\nboto3>=1.34\n"
                                                         "pyyaml\ncelery[redis]==5.3.6\n";
              break;
            default:
              std::ofstream(svc / "Cargo.toml") << "[package]\nname = \"svc" << n
                                                << "\"\nversion = \"0.1.0\"\n\n[dependencies]\nsqlx = \"0.7\"\n"
                                                   "redis = \"0.24\"\nreqwest = \"0.11\"\n";
              break;
          }
        }
        return dir;
      }();
  return root;
}

// The declarations section and the project inventory it reads .NET and JVM projects through.
class DeclarationReaders : public tovrik::scanner::SectionReaders {
 public:
  bool IsDotnetOrJVMProject(std::string_view path) const override {
    return tovrik::projects::IsDotnet(path) || tovrik::projects::IsJVM(path);
  }
  std::shared_ptr<const tovrik::projects::Document> ParseProject(std::string_view path,
                                                                 std::string_view content) const override {
    return tovrik::projects::ParseShared(path, content);
  }
  // Only the projects and declarations sections read anything here. The two use different manifest
  // tests, so a path may count for one and not for the other.
  bool Reads(tovrik::profile::SectionId id, std::string_view path) const override {
    using S = tovrik::profile::SectionId;
    if (id == S::kProjects) return tovrik::projects::IsManifest(path);
    return id == S::kDeclarations && tovrik::declarations::IsManifest(path);
  }
  // For a section other than these two, the result is a success holding a null pointer, not an
  // error.
  tovrik::base::Result<std::unique_ptr<tovrik::scanner::Accumulator>> NewCollector(
      tovrik::profile::SectionId id, const tovrik::scanner::CollectorSetup& setup) const override {
    if (id == tovrik::profile::SectionId::kDeclarations) return tovrik::declarations::NewScanCollector(setup);
    if (id == tovrik::profile::SectionId::kProjects) return tovrik::projects::NewScanCollector(setup);
    return std::unique_ptr<tovrik::scanner::Accumulator>();
  }
};

// Has no data members, so a single constant object can serve all the scans in the process.
const DeclarationReaders kReaders;

// What one scan gave. A non-empty error means that it failed and that report was not filled in;
// projects stays 0 when the scan ran without the detector.
struct Outcome {
  intentmap::Report report;
  int64_t projects = 0;
  std::string error;
};

// Scans root and, with the detector on, completes its report. The order matters: the detector
// watches the files during Scan, is then given the declared projects, and Finish comes last to
// build the report from both.
Outcome ScanWithIntent(const std::string& root, int workers, bool with_detector) {
  Outcome out;
  Options o;
  o.Workers = workers;
  // The detector's declared projects come from this section, so it is requested in both variants.
  // That also keeps the work the same on each side of the comparison.
  o.Sections.Add(tovrik::profile::SectionId::kDeclarations);
  o.ErrorPolicy = tovrik::profile::ErrorPolicy::kContinue;
  // Shared ownership lets the scan options hold the detector while this function keeps a handle to
  // call it after the scan.
  auto detector = std::make_shared<intentmap::Detector>();
  if (with_detector) o.Detectors.push_back(detector);
  auto r = Scan(tovrik::base::Context::Background(), root, o, kReaders);
  if (!r.ok()) {
    out.error = r.error().message();
    return out;
  }
  // The variant without the detector stops here, with a default report and no error.
  if (!with_detector) return out;
  // The cast gives null when the section is absent or of another type. The report then rests only
  // on what the detector saw during the scan.
  if (auto* decl = dynamic_cast<const tovrik::declarations::Report*>(r->declarations.get())) {
    out.projects = static_cast<int64_t>(decl->Projects.size());
    detector->AddDeclarations(decl->Projects);
  }
  auto rep = detector->Finish(tovrik::base::Context::Background());
  if (!rep.ok()) {
    out.error = rep.error().message();
    return out;
  }
  out.report = std::move(rep.value());
  return out;
}

// range(0) is the worker count and range(1) switches the detector on. The tree is generated before
// the loop, so its cost is not measured.
void BM_ScanDeclarations(benchmark::State& state) {
  tovrik::vexalang::Initialize();
  const std::string& root = GeneratedMonorepo();
  const bool with_detector = state.range(1) != 0;
  int64_t observations = 0;
  for (auto _ : state) {
    Outcome out = ScanWithIntent(root, static_cast<int>(state.range(0)), with_detector);
    if (!out.error.empty()) {
      state.SkipWithError(out.error.c_str());
      return;
    }
    // Keeps the count of the last iteration; without the detector it comes from the default
    // report.
    observations = out.report.Coverage.RetainedObservations;
  }
  state.counters["observations"] = static_cast<double>(observations);
}
// Arguments: workers, detector (0: the peer, the same scan without the intent detector).
BENCHMARK(BM_ScanDeclarations)
    ->Args({4, 0})
    ->Args({4, 1})
    ->Args({16, 0})
    ->Args({16, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The detector's own share: AddDeclarations and Finish over the 2,000 declared projects, without the scan.
void BM_AddDeclarationsFinish(benchmark::State& state) {
  tovrik::vexalang::Initialize();
  Options o;
  o.Sections.Add(tovrik::profile::SectionId::kDeclarations);
  o.ErrorPolicy = tovrik::profile::ErrorPolicy::kContinue;
  // One scan outside the timed loop supplies the input for all iterations. r owns the section that
  // decl points into, so it must live as long as the loop.
  auto r = Scan(tovrik::base::Context::Background(), GeneratedMonorepo(), o, kReaders);
  const auto* decl = r.ok() ? dynamic_cast<const tovrik::declarations::Report*>(r->declarations.get()) : nullptr;
  if (decl == nullptr) {
    state.SkipWithError("no declarations section");
    return;
  }
  for (auto _ : state) {
    // A new detector for each iteration, so projects added by the previous one do not pile up.
    // range(0) is its bound on observations.
    intentmap::Detector d(state.range(0));
    d.AddDeclarations(decl->Projects);
    auto rep = d.Finish(tovrik::base::Context::Background());
    benchmark::DoNotOptimize(rep);
  }
  state.counters["projects"] = static_cast<double>(decl->Projects.size());
}
// The two arguments are observation bounds, not project counts; the number of projects is the same
// in both runs.
BENCHMARK(BM_AddDeclarationsFinish)->Arg(4096)->Arg(16384)->Unit(benchmark::kMillisecond);

// The scan command: one scan with the detector on, its totals on one line, then a count for each
// kind and basis. Returns 1 if the scan or the report failed.
int ScanOnce(const std::string& root, int workers) {
  tovrik::vexalang::Initialize();
  // The clock starts after Initialize, so the milliseconds cover the scan, AddDeclarations and
  // Finish, but not the set-up.
  const auto start = std::chrono::steady_clock::now();
  Outcome out = ScanWithIntent(root, workers, true);
  const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (!out.error.empty()) {
    std::fprintf(stderr, "scan: %s\n", out.error.c_str());
    return 1;
  }
  const auto& c = out.report.Coverage;
  // An ordered map, so the "kind/basis" lines come out sorted and two runs can be compared by eye.
  std::map<std::string, int64_t> by_kind;
  for (const auto& o : out.report.Observations) ++by_kind[o.Kind + "/" + o.Basis];
  std::printf("projects %lld status %s selected %lld inspected %lld omitted %lld observations %lld ms %.1f\n",
              static_cast<long long>(out.projects), c.Status.c_str(), static_cast<long long>(c.SelectedFiles),
              static_cast<long long>(c.InspectedFiles), static_cast<long long>(c.OmittedFiles),
              static_cast<long long>(c.RetainedObservations), ms);
  for (const auto& [k, n] : by_kind) std::printf("  %s %lld\n", k.c_str(), static_cast<long long>(n));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Checked before Google Benchmark sees the arguments. A missing WORKERS is passed on as 0, and
  // atoi makes a word that is not a number 0 too.
  if (argc >= 3 && std::string(argv[1]) == "scan") return ScanOnce(argv[2], argc >= 4 ? std::atoi(argv[3]) : 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
