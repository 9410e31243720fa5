// Attribute resolution and the Git tree walk. BM_GitTreeWalk and BM_GitLsTreePeer walk the same generated
// repository (20,000 files in 400 directories, a root .gitattributes of 50 rules); their ratio is the figure.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/context.h"
#include "scanner/attributes.h"
#include "scanner/git_snapshot_source.h"
#include "scanner/git_storage_objects.h"
#include "scanner/tree_walk.h"
#include "vexalang/strategies.h"

namespace {

using namespace tovrik;

// Builds n attribute lines and parses them as a root .gitattributes. Each third line is an
// extension pattern and the others are directory patterns, so n = 10 gives four of the first kind
// (0, 3, 6, 9) and six of the second. None of them fits the paths asked about below:
// src/pkg7/file.go has no .extN ending and no dirN at its top.
std::vector<scanner::attributeRule> Rules(int n) {
  std::string content;
  for (int i = 0; i < n; ++i) {
    // The parentheses matter: + binds tighter than ?:, so without them the attributes would be
    // added to the dirN patterns only.
    content += (i % 3 == 0 ? "*.ext" + std::to_string(i) : "dir" + std::to_string(i) + "/**") +
               " linguist-vendored linguist-language=Go\n";
  }
  return scanner::parseGitAttributesBounded(".gitattributes", content, scanner::kAttributeScanRuleLimit).rules;
}

void BM_ResolveAttributes(benchmark::State& state) {
  vexalang::Initialize();
  const auto rules = Rules(static_cast<int>(state.range(0)));
  const base::Context ctx;
  int i = 0;
  for (auto _ : state) {
    // The counter runs through 50 different paths, so two calls in a row do not ask about the same
    // one.
    auto r = scanner::resolveAttributesContext(ctx, "src/pkg" + std::to_string(i++ % 50) + "/file.go", rules);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ResolveAttributes)->Arg(10)->Arg(100)->Arg(1000);

// The path is fixed, so the repository outlives the process and later runs reuse it. After a
// change to the generator, delete the directory by hand, or the old tree is measured.
const std::string& Repo() {
  static const std::string dir = [] {
    std::string d = "/tmp/tovrik-bench-scangit";
    if (!std::filesystem::exists(d + "/.git")) {
      std::filesystem::remove_all(d);
      // The file text depends on j alone, so the 20,000 files share 50 distinct blobs. The commit
      // carries its own user name and mail and needs no Git configuration, and the && chain makes
      // the first failing step fail the whole command.
      const std::string cmd =
          "mkdir -p " + d + " && cd " + d +
          " && git init -q -b main . && python3 -c \"\n"
          "import os\n"
          "for i in range(400):\n"
          "    os.makedirs('d%d' % i, exist_ok=True)\n"
          "    for j in range(50):\n"
          "        open('d%d/f%d.go' % (i, j), 'w').write('package p%d\\n' % j)\n"
          "open('.gitattributes', 'w').write(''.join('*.x%d linguist-vendored\\n' % k for k in range(50)))\n"
          "\" && git add -A && git -c user.name=b -c user.email=b@e commit -qm one && git gc -q";
      if (std::system(cmd.c_str()) != 0) std::abort();
    }
    return d;
  }();
  return dir;
}

void BM_GitTreeWalk(benchmark::State& state) {
  vexalang::Initialize();
  const std::string& repo = Repo();
  const base::Context ctx;
  for (auto _ : state) {
    scanner::Options o;
    auto opened =
        scanner::openGitSnapshotWith(ctx, repo, false, 1, scanner::attributeRoot, o, scanner::openGitStorageObjects);
    if (!opened.ok() || !opened->snapshot) std::abort();
    // Walk and drain run one after the other on this thread, so nothing empties the queue while
    // walk fills it.
    scanner::JobBatchQueue batches(100000);
    scanner::JobSink sink(batches);
    base::Error err = scanner::walk(ctx, *opened->snapshot, sink, [](scanner::result) { return true; });
    if (err) std::abort();
    // The attributes the workers resolve, so that the figure stays the walk's whole work per file.
    batches.Close();
    while (auto batch = batches.TryPop()) {
      for (scanner::job& j : *batch) {
        if (scanner::resolveJobAttributes(ctx, j)) std::abort();
        benchmark::DoNotOptimize(j.attrs);
      }
    }
    (void)opened->snapshot->close();
  }
  // 400 directories of 50 files plus .gitattributes make 20,001 entries; change this number here
  // and in BM_GitLsTreePeer when the generator changes.
  state.SetItemsProcessed(state.iterations() * 20001);
}
BENCHMARK(BM_GitTreeWalk)->Unit(benchmark::kMillisecond);

void BM_GitLsTreePeer(benchmark::State& state) {
  // Repo() is called here, before the loop, so making the repository is not timed. The -l option
  // makes git look up the size of each blob as well.
  const std::string cmd = "cd " + Repo() + " && git ls-tree -r -l HEAD > /dev/null";
  for (auto _ : state) {
    if (std::system(cmd.c_str()) != 0) std::abort();
  }
  state.SetItemsProcessed(state.iterations() * 20001);
}
BENCHMARK(BM_GitLsTreePeer)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
