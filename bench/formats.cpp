// Benchmarks of the census readers: the XML tokenizer, the format inspection of one window, and the discovery
// classification of a path.
//
//   bench_formats                          Google Benchmark figures
//   bench_formats --tokenize-files N       reads paths from standard input, tokenizes every file N times and
//                                          prints "<files> files, <bytes> bytes, <seconds> s" (for formats.sh,
//                                          which runs python3's expat over the same files as the peer)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "discovery/census.h"
#include "formats/inspect.h"
#include "listed_files.h"
#include "vexalang/strategies.h"
#include "xml/tokenizer.h"

namespace {

using namespace tovrik;

// A POM-like document of about `bytes` bytes.
std::string PomLike(size_t bytes) {
  std::string doc =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<project xmlns=\"http://maven.apache.org/POM/4.0.0\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n  <modelVersion>4.0.0</modelVersion>\n"
      "  <dependencies>\n";
  // The size is tested before each entry, so the result ends somewhat above the requested size and
  // is always a complete document. The &amp; and the comment in each entry give the tokenizer more
  // than plain tags and text.
  for (int i = 0; doc.size() < bytes; ++i) {
    doc += "    <dependency>\n      <groupId>org.example.group" + std::to_string(i) +
           "</groupId>\n      <artifactId>artifact-&amp;-" + std::to_string(i) + "</artifactId>\n      <version>1.2." +
           std::to_string(i) +
           "</version>\n      <!-- note -->\n"
           "    </dependency>\n";
  }
  return doc + "  </dependencies>\n</project>\n";
}

// Returns true only when the end token is reached; the first error stops the document and returns
// false. Touching each token's text pointer keeps the compiler from dropping the work.
bool Tokenize(std::string_view doc) {
  xml::Tokenizer tok(doc);
  for (;;) {
    auto t = tok.Next();
    if (!t.ok()) return false;
    if (t->kind == xml::TokenKind::kEnd) return true;
    benchmark::DoNotOptimize(t->text.data());
  }
}

void BM_XmlTokenize(benchmark::State& state) {
  const std::string doc = PomLike(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(Tokenize(doc));
  // Counts the real document length, which is larger than the argument because PomLike overshoots
  // it.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}
BENCHMARK(BM_XmlTokenize)->Arg(4 << 10)->Arg(64 << 10)->Arg(1 << 20);

// Each case must leave the window at exactly 65,536 bytes, since the throughput below is computed
// from that constant.
void BM_InspectWindow(benchmark::State& state) {
  std::string window;
  const char* path = "x";
  switch (state.range(0)) {
    case 0:
      // The cut takes off the closing tags, so the window is the start of a longer file rather
      // than a whole document.
      window = PomLike(65536).substr(0, 65536);
      path = "pom.xml";
      break;
    case 1:
      window = "[";
      while (window.size() < 65536) window += "{\"k\":\"value\",\"n\":12345},";
      // After the opening bracket, 2,731 elements of 24 bytes give 65,545 bytes, so this trims 9
      // and leaves the array unclosed in the middle of an element.
      window.resize(65536);
      path = "data.json";
      break;
    default:
      window.assign(65536, '\0');
      // The literal is split because a hex escape takes every hex digit after it, and E would be
      // read as part of \x7f. Four bytes replace four, so the size stays the same.
      window.replace(0, 4,
                     "\x7f"
                     "ELF");
      path = "bin/tool";
      break;
  }
  for (auto _ : state) benchmark::DoNotOptimize(formats::Inspect(path, window, false));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 65536);
  state.SetLabel(path);
}
// Runs the arguments 0, 1 and 2; the last reaches the default case. A new case needs a wider range
// here.
BENCHMARK(BM_InspectWindow)->DenseRange(0, 2);

void BM_DiscoveryAdd(benchmark::State& state) {
  vexalang::Initialize();
  const std::vector<std::string> paths = {"src/main/java/App.java", "package.json",   "docs/guide.md",
                                          "vendor/lib/x.js",        "build/out.jar",  "lib/libssl.so.1.1",
                                          "tests/test_app.py",      "assets/logo.png"};
  // One census takes every Add of the run, so it carries its state from one iteration to the next
  // while the same eight paths come round again.
  auto census = discovery::New("directory", "", 100000);
  size_t i = 0;
  for (auto _ : state) {
    discovery::File f;
    f.Path = paths[i++ % paths.size()];
    f.Size = 100;
    census->Add(f);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_DiscoveryAdd);

int TokenizeFiles(int rounds) {
  size_t bytes = 0;
  const std::vector<std::string> docs = tovrik::bench::ReadListedFiles(bytes);
  size_t refused = 0;
  // The clock starts once the documents are in memory, so reading them from disk is not part of
  // the time.
  const auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < rounds; ++r) {
    // A refused document is counted again in every round, which is why the total is divided by the
    // rounds when printed: 3 bad files over 10 rounds count 30 and print as 3.
    for (const std::string& d : docs) refused += Tokenize(d) ? 0 : 1;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%zu files, %zu bytes, %.4f s, %zu refused\n", docs.size(), bytes * static_cast<size_t>(rounds), seconds,
              refused / static_cast<size_t>(rounds > 0 ? rounds : 1));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Handled before Google Benchmark sees the arguments, as this flag is not one of its own. Any
  // other argument count falls through to the benchmarks.
  if (argc == 3 && std::strcmp(argv[1], "--tokenize-files") == 0) return TokenizeFiles(std::atoi(argv[2]));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
