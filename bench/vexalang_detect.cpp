// Benchmarks of language detection. The input is a fixed, sorted selection of real files of this machine
// (source headers, Perl, Python, Pascal, shell, XML, ...), read once into memory, each cut at 64 KiB as a scan
// reads it; TOVRIK_BENCH_DIRS (colon-separated) chooses other directories.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "vexalang/centroid_model.h"
#include "vexalang/classifier.h"
#include "vexalang/data/knowledge_base.h"
#include "vexalang/strategies.h"
#include "vexalang/tokenizer/tokenizer.h"

namespace {

namespace fs = std::filesystem;
using namespace tovrik;

// The name is the bare file name without its directory. The content is never empty, holds no zero
// byte and is at most 64 KiB long.
struct Sample {
  std::string name;
  std::string content;
};

// The selection is made on the first call and shared afterwards. Initialization of a local static
// is thread-safe, so in the four-thread run one thread reads the files while the others wait, and
// then all of them only read the vector.
const std::vector<Sample>& Samples() {
  static const std::vector<Sample> samples = [] {
    std::vector<std::string> dirs = {"/usr/include",        "/usr/share/perl5", "/usr/lib/python3/dist-packages",
                                     "/usr/share/fpcsrc",   "/usr/share/vim",   "/usr/share/cmake-3.25",
                                     "/usr/lib/swi-prolog", "/usr/share/mime",  "/usr/lib/node_modules",
                                     "/usr/share/tcltk",    "/usr/bin"};
    if (const char* env = std::getenv("TOVRIK_BENCH_DIRS")) {
      dirs.clear();
      std::string list = env;
      // Empty parts are dropped. For "/a::/b" the first colon at 2 gives "/a", the next at 3 gives
      // nothing, and the last round takes "/b" up to the end at 6. Then start is 7, past the size,
      // and the loop ends.
      for (std::size_t start = 0; start <= list.size();) {
        std::size_t colon = list.find(':', start);
        if (colon == std::string::npos) colon = list.size();
        if (colon > start) dirs.push_back(list.substr(start, colon - start));
        start = colon + 1;
      }
    }
    constexpr std::size_t kPerDirectory = 300;
    constexpr std::size_t kReadBytes = 64 * 1024;
    std::vector<Sample> out;
    for (const std::string& dir : dirs) {
      std::error_code ec;
      std::vector<fs::path> paths;
      // Errors go to ec instead of being thrown. A directory that does not exist contributes
      // nothing, and a failing step ends the listing but keeps the paths found so far.
      for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
           !ec && it != end; it.increment(ec)) {
        // is_regular_file follows links, so the second test is what keeps links to files out.
        if (it->is_regular_file(ec) && !it->is_symlink(ec)) paths.push_back(it->path());
      }
      // The file system lists entries in no set order; sorting makes the selection repeatable.
      std::sort(paths.begin(), paths.end());
      // Every k-th file, so that each directory contributes a spread of its kinds.
      const std::size_t step = std::max<std::size_t>(1, paths.size() / kPerDirectory);
      // The limit is cumulative: the third directory may fill the list up to 900, so it can use
      // places that earlier ones left free. With 1000 paths the step is 3 and 334 are candidates;
      // with 100 it is 1. The index comes from the address of dir, so dir must stay a reference
      // into dirs.
      for (std::size_t i = 0; i < paths.size() && out.size() < (&dir - dirs.data() + 1) * kPerDirectory; i += step) {
        std::ifstream in(paths[i], std::ios::binary);
        std::string content(kReadBytes, '\0');
        in.read(content.data(), static_cast<std::streamsize>(content.size()));
        // A file shorter than the buffer leaves zeros behind it. Without this cut they would make
        // each short file look binary in the test below. A file that cannot be opened yields 0
        // bytes and is skipped as empty.
        content.resize(static_cast<std::size_t>(in.gcount()));
        if (content.empty() || content.find('\0') != std::string::npos) continue;  // the scan's binary test
        out.push_back({paths[i].filename().string(), std::move(content)});
      }
    }
    return out;
  }();
  return samples;
}

std::size_t TotalBytes() {
  std::size_t n = 0;
  for (const Sample& s : Samples()) n += s.content.size();
  return n;
}

void BM_DetectMixedFiles(benchmark::State& state) {
  // Called ahead of the loop so that first-time setup stays out of the timing.
  vexalang::data::Initialize();
  (void)vexalang::ProcessCentroidModel();
  const std::vector<Sample>& samples = Samples();
  std::size_t classified = 0;
  for (auto _ : state) {
    // Reset in each iteration, so the counter reports one pass over the samples and not the sum of
    // all passes.
    classified = 0;
    for (const Sample& s : samples) {
      vexalang::Detection d = vexalang::RunDetectionStrategies(s.name, s.content);
      benchmark::DoNotOptimize(d);
      if (d.strategy == "Classifier") ++classified;
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * samples.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TotalBytes()));
  // Google Benchmark adds up the counters of all threads, so with four threads both counters show
  // four times the value of one pass.
  state.counters["files"] = static_cast<double>(samples.size());
  state.counters["by_classifier"] = static_cast<double>(classified);
}
BENCHMARK(BM_DetectMixedFiles)->Unit(benchmark::kMillisecond)->UseRealTime();
// Each of the four threads goes through the whole selection itself, which shows how detection
// behaves under concurrent calls.
BENCHMARK(BM_DetectMixedFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Threads(4);

void BM_Tokenize(benchmark::State& state) {
  const std::vector<Sample>& samples = Samples();
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const Sample& s : samples) {
      // substr stops at the end of a shorter text, and the view avoids a copy. The byte count
      // below adds up these cut lengths, so TotalBytes would be too high wherever a sample exceeds
      // the limit.
      std::string_view text = std::string_view(s.content).substr(0, vexalang::kClassifierMaxBytes);
      std::size_t tokens = 0;
      vexalang::tokenizer::ForEachToken(text, [&tokens](std::string_view) { ++tokens; });
      benchmark::DoNotOptimize(tokens);
      bytes += text.size();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * samples.size()));
}
BENCHMARK(BM_Tokenize)->Unit(benchmark::kMillisecond);

void BM_ClassifyHeaderCandidates(benchmark::State& state) {
  vexalang::data::Initialize();
  const vexalang::CentroidModel& model = vexalang::ProcessCentroidModel();
  // All samples are classified among these three languages, whatever they really are, so the
  // figure is the cost of a three-way choice and says nothing about accuracy.
  const vexalang::CandidateSet candidates = {{"C", 1}, {"C++", 1}, {"Objective-C", 1}};
  const std::vector<Sample>& samples = Samples();
  for (auto _ : state) {
    for (const Sample& s : samples) benchmark::DoNotOptimize(vexalang::ClassifyWithModel(model, s.content, candidates));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * samples.size()));
}
BENCHMARK(BM_ClassifyHeaderCandidates)->Unit(benchmark::kMillisecond);

// Loads the built-in model anew in each iteration, and the rate counts the bytes of its stored
// form.
void BM_ModelLoad(benchmark::State& state) {
  for (auto _ : state) {
    base::Result<vexalang::CentroidModel> m =
        vexalang::LoadCentroidModel(vexalang::BuiltinCentroidModel(), vexalang::BuiltinCentroidModelMetadata());
    benchmark::DoNotOptimize(m);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * vexalang::BuiltinCentroidModel().size()));
}
BENCHMARK(BM_ModelLoad)->Unit(benchmark::kMillisecond);

// Runs only the SHA-256 check, on the same bytes as BM_ModelLoad, so the two times can be
// compared; note the unit here is microseconds.
void BM_ModelVerifyOnly(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        vexalang::VerifyCentroidModelSHA256(vexalang::BuiltinCentroidModel(),
                                            vexalang::BuiltinCentroidModelMetadata().model_sha256));
  }
}
BENCHMARK(BM_ModelVerifyOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
