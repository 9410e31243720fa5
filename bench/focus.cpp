// The focus planner at its limits: a 200,000-file inventory, 4,096 parsed .NET project records and 65,536
// project references (16 per project), planned in memory.
//
//   bench_focus      prints one line per role: "<role>: <milliseconds> ms per Build (best of 5), status <status>,
//                    work <units>, context <n>, relations <n>, omitted output records <n>"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "base/context.h"
#include "focus/focus.h"

namespace {

using namespace tovrik;

// A multiple of 64, so ProjectDir spreads the projects evenly: 64 in each of the 64 groups.
constexpr int kProjects = 4096;
// The size of the whole inventory, not the number of source files: 8,258 entries (2 at the root,
// 64 group files, 2 per project) come first, and 191,742 .cs files make up the rest.
constexpr int kFiles = 200000;
constexpr int kReferencesPerProject = 16;

// Project 70 lives in src/g6/p70. Inventory paths, record IDs and reference targets are all built
// from this function, so they match character for character.
std::string ProjectDir(int i) { return "src/g" + std::to_string(i % 64) + "/p" + std::to_string(i); }
std::string ProjectID(int i) { return ProjectDir(i) + "/p" + std::to_string(i) + ".csproj"; }

focus::Input MakeInput() {
  focus::Input in;
  in.Source = "directory";
  in.Inventory.push_back({"Directory.Build.props", 100});
  in.Inventory.push_back({"NuGet.Config", 100});
  for (int g = 0; g < 64; ++g) in.Inventory.push_back({"src/g" + std::to_string(g) + "/Directory.Build.props", 100});
  for (int i = 0; i < kProjects; ++i) {
    in.Inventory.push_back({ProjectID(i), 1000});
    in.Inventory.push_back({ProjectDir(i) + "/packages.config", 100});
    focus::ProjectRecord rec;
    rec.Project.ID = ProjectID(i);
    rec.Project.Root = ProjectDir(i);
    rec.Project.Kind = "dotnet";
    rec.Project.Name = "p" + std::to_string(i);
    rec.Parsed = true;
    for (int k = 1; k <= kReferencesPerProject; ++k) {
      declarations::Reference ref;
      // The offsets run from 37 to 592, below kProjects, so a project's 16 targets are distinct
      // and never itself. The modulo wraps at the end: project 4090 with k = 1 refers to project
      // 31.
      const int target = (i + k * 37) % kProjects;
      ref.Kind = "project-reference";
      ref.Value = "../p" + std::to_string(target) + ".csproj";
      ref.Target = ProjectID(target);
      ref.TargetStatus = "present";
      ref.State = "declared";
      ref.Evidence = rec.Project.ID;
      rec.Project.References.push_back(std::move(ref));
    }
    in.Records.push_back(std::move(rec));
  }
  // Counts by inventory size, so the total stays at kFiles when the entries above change. File
  // 5000 becomes src/g8/p904/d1/f5000.cs; the folder number repeats after eight passes over the
  // projects, but n in the name keeps each path unique.
  for (int n = 0; static_cast<int>(in.Inventory.size()) < kFiles; ++n) {
    const int i = n % kProjects;
    in.Inventory.push_back(
        {ProjectDir(i) + "/d" + std::to_string((n / kProjects) % 8) + "/f" + std::to_string(n) + ".cs", 2000});
  }
  return in;
}

// Keeps the fastest of five rounds, while the printed status and counts come from the last one.
// The first failed Build ends the whole program with exit code 1.
void Time(const char* role, const focus::Request& request, const focus::Input& in) {
  double best = 1e30;
  std::shared_ptr<focus::Report> report;
  for (int round = 0; round < 5; ++round) {
    const auto start = std::chrono::steady_clock::now();
    auto built = focus::Build(base::Context::Background(), request, in);
    const auto end = std::chrono::steady_clock::now();
    if (!built.ok()) {
      std::fprintf(stderr, "%s: %s\n", role, built.error().message().c_str());
      std::exit(1);
    }
    // Replacing the pointer drops this function's hold on the previous round's report, after the
    // clock has stopped.
    report = built->Report;
    best = std::min(best, std::chrono::duration<double, std::milli>(end - start).count());
  }
  std::printf(
      "%s: %.1f ms per Build (best of 5), status %s, work %lld, context %zu, relations %zu, omitted output "
      "records %lld\n",
      role, best, report->Status.c_str(), static_cast<long long>(report->Coverage.Work), report->Context.size(),
      report->Relations.size(), static_cast<long long>(report->Coverage.OmittedOutputRecords));
}

}  // namespace

int main() {
  const focus::Input in = MakeInput();
  std::printf("inventory %zu files, %zu records, %d references\n", in.Inventory.size(), in.Records.size(),
              kProjects * kReferencesPerProject);
  focus::Request project;
  project.Project = ProjectID(7);
  // Projects 8 to 15. None is a direct reference of project 7, whose targets start at 44 and 81,
  // and none refers to it.
  for (int k = 1; k <= 8; ++k) project.Related.push_back(ProjectID(7 + k));
  Time("project", project, in);
  focus::Request affected;
  affected.AffectedBy = "Directory.Build.props";
  Time("affected-by", affected, in);
  return 0;
}
