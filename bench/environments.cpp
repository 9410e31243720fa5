// The environments analysis on an input held in memory, at the shape its limits are made for: 4,096 .NET
// projects under a chain of 64 nested global.json files (each project's nearest file is one of them), 4,096
// toolchain files (Python, Node and Rust, with same-directory and nested declarations), and 65,536 environment
// requirements (16 per project, a third of them Python constraints). The read function serves the files from
// memory, so the figure is the analysis alone: inventory, toolchain parsing, normalisation, conflict search,
// selections, sort, output bound and validation. bench/environments.sh times the whole command.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "base/context.h"
#include "environments/environments.h"

namespace {

using tovrik::environments::EnvironmentInput;
using tovrik::environments::File;

struct Fixture {
  std::map<std::string, std::string> files;
  EnvironmentInput input;

  Fixture() {
    input.Source = "directory";
    input.Declarations.Source = "directory";
    std::string dir = ".";
    std::vector<std::string> chain;
    for (int level = 0; level < 64; ++level) {
      dir = level == 0 ? "n00" : dir + "/n" + std::to_string(10 + level);
      chain.push_back(dir);
      files[dir + "/global.json"] = "// pinned\n{\"sdk\": {\"version\": \"8.0." + std::to_string(100 + level) +
                                    "\", \"rollForward\": \"latestFeature\"},}\n";
    }
    for (int p = 0; p < 4096; ++p) {
      const std::string root = chain[static_cast<size_t>(p % 64)] + "/p" + std::to_string(10000 + p);
      tovrik::declarations::ProjectRecord r;
      r.Project.ID = root + "/app.csproj";
      r.Project.Root = root;
      r.Project.Kind = "dotnet";
      r.Parsed = r.Complete = true;
      for (int q = 0; q < 16; ++q) {
        const std::string v = std::to_string(q);
        if (q % 3 == 0) {
          r.Project.Requirements.push_back(
              {"python-requires-python", ">=3." + v + ",<4", "declared", r.Project.ID, "", ""});
        } else {
          r.Project.Requirements.push_back({"target-framework", "net" + v + ".0", "declared", r.Project.ID, "", ""});
        }
      }
      input.ProjectRecords.push_back(std::move(r));
      const char* names[] = {".python-version", ".node-version", ".nvmrc", "rust-toolchain.toml"};
      const char* contents[] = {"3.12.1\n3.11.7\n", "18\n", "lts/* # long-term\n",
                                "[toolchain]\nchannel = \"1.75.0\"\ncomponents = [\"rustfmt\", \"clippy\"]\n"};
      files[root + "/" + names[p % 4]] = contents[p % 4];
    }
    for (const auto& [path, content] : files) {
      input.Files.push_back(File{path, static_cast<int64_t>(content.size()), false});
    }
    input.Read = [this](const tovrik::base::Context&, const std::string& path,
                        int64_t n) -> tovrik::base::Result<tovrik::scanner::ReadResult> {
      const std::string& c = files.at(path);
      return tovrik::scanner::ReadResult{c.substr(0, static_cast<size_t>(n)), static_cast<int64_t>(c.size())};
    };
  }
};

void BM_Analyze(benchmark::State& state) {
  static const Fixture f;
  size_t selections = 0, requirements = 0, toolchains = 0;
  for (auto _ : state) {
    auto r = tovrik::environments::Analyze(tovrik::base::Context(), f.input);
    if (!r.ok()) {
      state.SkipWithError(r.error().message().c_str());
      return;
    }
    selections = (*r)->selections.size();
    requirements = (*r)->requirements.size();
    toolchains = (*r)->toolchain_declarations.size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["selections"] = static_cast<double>(selections);
  state.counters["requirements"] = static_cast<double>(requirements);
  state.counters["toolchains"] = static_cast<double>(toolchains);
}
BENCHMARK(BM_Analyze)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
