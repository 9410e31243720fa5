// The Git tree walk of a real repository, from its opened snapshot to its last job handed over: the listing of the
// tree on several lanes (trees read, files' sizes and read places looked up), its assembly in walk order and the
// making of the jobs. Opening the snapshot and closing it are not timed; the jobs are dropped unread.
//
//   TOVRIK_BENCH_REPO=/path/to/bare/repo bench_tree_walk_listing [benchmark flags]
//     BM_TreeWalkListing/L   the walk with L lanes (16: a scan of 15 workers)
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "base/context.h"
#include "scanner/git_snapshot_source.h"
#include "scanner/git_storage_objects.h"
#include "scanner/tree_walk.h"
#include "vexalang/strategies.h"

namespace {

using namespace tovrik;

void BM_TreeWalkListing(benchmark::State& state) {
  const char* repo = std::getenv("TOVRIK_BENCH_REPO");
  if (repo == nullptr) {
    state.SkipWithError("TOVRIK_BENCH_REPO is not set");
    return;
  }
  vexalang::Initialize();
  const base::Context ctx;
  int64_t jobs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    scanner::Options o;
    o.ErrorPolicy = scanner::kPolicyContinue;
    auto opened = scanner::openGitSnapshotWith(ctx, repo, false, static_cast<int>(state.range(0)),
                                               scanner::attributeRoot, o, scanner::openGitStorageObjects);
    if (!opened.ok() || !opened->snapshot) std::abort();
    scanner::JobBatchQueue batches(1 << 20);
    scanner::JobSink sink(batches);
    state.ResumeTiming();
    base::Error err = scanner::walk(ctx, *opened->snapshot, sink, [](scanner::result) { return true; });
    state.PauseTiming();
    if (err) std::abort();
    batches.Close();
    while (auto batch = batches.TryPop()) jobs += static_cast<int64_t>(batch->size());
    (void)opened->snapshot->close();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(jobs);
}
BENCHMARK(BM_TreeWalkListing)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
