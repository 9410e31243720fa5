// The structural summary of real repositories: each argument is scanned (a bare Git directory or a working tree)
// with the declarations and projects sections, and buildStructure runs on its projects and on a generated
// doubling (every project again under a second top-level folder), printing both times, their ratio, the peak
// resident memory and the summary's counts.
//   bench_assessment_structure_repo /work/.mirror/apache+maven/repo ...
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "assessment_structure_gen.h"
#include "componentmap/test_scan.h"

namespace {

using tovrik::bench::Scanned;

// The median of five builds, in milliseconds.
double timeBuild(const Scanned& s) {
  std::vector<double> ms;
  for (int i = 0; i < 5; ++i) {
    const auto start = std::chrono::steady_clock::now();
    auto summary = tovrik::bench::Build(s);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[2];
}

std::string under(const std::string& prefix, const std::string& path) { return path.empty() ? path : prefix + path; }

// Every project twice: once as it is and once below "copy/", with its references, evidence and roots moved along.
tovrik::declarations::Report doubled(const tovrik::declarations::Report& d) {
  tovrik::declarations::Report out = d;
  for (tovrik::declarations::Project p : d.Projects) {
    p.ID = under("copy/", p.ID);
    p.Root = p.Root == "." ? "copy" : "copy/" + p.Root;
    for (auto& r : p.References) {
      r.Target = under("copy/", r.Target);
      r.Evidence = under("copy/", r.Evidence);
    }
    for (auto& r : p.Requirements) r.Evidence = under("copy/", r.Evidence);
    out.Projects.push_back(std::move(p));
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tovrik;
  int failures = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string path = argv[i];
    base::Result<profile::Report> report = componentmap::testing::ScanDeclarations(path, "");
    const auto* decl = report.ok() ? profile::SectionAs<declarations::Report>(report->declarations) : nullptr;
    if (decl == nullptr) {
      std::fprintf(stderr, "%s: %s\n", path.c_str(),
                   report.ok() ? "no declarations" : report.error().message().c_str());
      ++failures;
      continue;
    }
    const Scanned once = bench::Records(*decl);
    const Scanned twice = bench::Records(doubled(*decl));
    const double t1 = timeBuild(once);
    const double t2 = timeBuild(twice);
    const auto s = bench::Build(once);
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%s projects=%zu edges=%lld groups=%lld qualified=%lld workspace_groups=%lld solution_groups=%lld\n",
                path.c_str(), once.counted.size(), static_cast<long long>(s->dependencies.definite_edges.count),
                static_cast<long long>(s->dependencies.connected_groups.count),
                static_cast<long long>(s->dependencies.qualified_reference_count),
                static_cast<long long>(s->workspace_group_count), static_cast<long long>(s->solution_group_count));
    std::printf("  buildStructure %.3f ms; doubled (%zu projects) %.3f ms; ratio %.2f; peak RSS %ld KiB\n", t1,
                twice.counted.size(), t2, t2 / t1, usage.ru_maxrss);
  }
  return failures == 0 ? 0 : 1;
}
