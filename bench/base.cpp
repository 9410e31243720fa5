// Micro-benchmarks of the base library's hot paths.
#include <benchmark/benchmark.h>

#include <string>
#include <thread>

#include "base/bounded_heap.h"
#include "base/context.h"
#include "base/hash.h"
#include "base/queue.h"
#include "base/regex.h"
#include "base/utf8.h"

namespace tb = tovrik::base;

namespace {

// The eight words total 35 bytes per round and the last is cut by the final resize, so the result
// has exactly n bytes. At 51,200 bytes the cut falls 30 bytes into a round, just after the "c" of
// the accented word, and the valid variant stays valid UTF-8; another size could split its
// two-byte letter.
std::string Text(std::size_t n, bool with_bad_bytes) {
  std::string s;
  s.reserve(n);
  const char* words[] = {"int ", "main", "(void) ", "{\n", "return ", "0;", " }\n", "caf\xc3\xa9 "};
  for (std::size_t i = 0; s.size() < n; ++i) {
    s += words[i % 8];
    if (with_bad_bytes && i % 16 == 0) s += '\xff';
  }
  s.resize(n);
  return s;
}

void BM_Sha1(benchmark::State& state) {
  std::string data(static_cast<std::size_t>(state.range(0)), 'x');
  for (auto _ : state) benchmark::DoNotOptimize(tb::Sha1Sum(data));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Sha1)->Arg(64)->Arg(4096)->Arg(1 << 20);

void BM_Sha256(benchmark::State& state) {
  std::string data(static_cast<std::size_t>(state.range(0)), 'x');
  for (auto _ : state) benchmark::DoNotOptimize(tb::Sha256Sum(data));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Sha256)->Arg(64)->Arg(4096)->Arg(1 << 20);

void BM_Sha1Streamed(benchmark::State& state) {
  // A Git object: header then content, through one reused hasher.
  std::string data(static_cast<std::size_t>(state.range(0)), 'x');
  tb::Sha1 h;
  for (auto _ : state) {
    h.Update("blob 1234");
    // The length is given explicitly because a view made from the bare literal would stop at the
    // NUL and be empty.
    h.Update(std::string_view("\0", 1));
    h.Update(data);
    benchmark::DoNotOptimize(h.Finish());
  }
  // Only the content is counted: at 64 bytes each pass really hashes 74, with the ten-byte header.
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Sha1Streamed)->Arg(64)->Arg(4096);

void BM_Utf8Valid(benchmark::State& state) {
  std::string text = Text(51200, false);
  for (auto _ : state) benchmark::DoNotOptimize(tb::utf8::Valid(text));
  state.SetBytesProcessed(state.iterations() * static_cast<long>(text.size()));
}
BENCHMARK(BM_Utf8Valid);

// A heuristic-style search that finds nothing, over 50 KiB: the whole text is scanned.
void BM_RegexMatchMiss(benchmark::State& state) {
  std::string text = Text(51200, state.range(0) != 0);
  tb::Regex re = tb::Regex::MustCompileMultiline("^\\s*use\\s+v6\\b|^\\s*(?:class|module)\\s+[A-Z]\\w*::");
  for (auto _ : state) benchmark::DoNotOptimize(re.Match(text));
  state.SetBytesProcessed(state.iterations() * static_cast<long>(text.size()));
  state.SetLabel(state.range(0) != 0 ? "invalid UTF-8 (sanitised copy)" : "valid UTF-8");
}
BENCHMARK(BM_RegexMatchMiss)->Arg(0)->Arg(1);

// A lexer-style scan: anchored longest match again and again at an advancing position.
void BM_RegexScanFrom(benchmark::State& state) {
  std::string text = Text(51200, state.range(0) != 0);
  // The last alternative takes any one character, newline included, so spaces and brackets become
  // tokens too: "int " gives "int", then " ".
  tb::Regex re = tb::Regex::MustCompile(
      "^(?:(?P<r0>/\\*)|(?P<r1>[.@#$]?[A-Za-z0-9_]+)|(?P<r2>[-+*/%&|^~:]=+|[<>/]+)|(?P<r3>(?s:.)))", {.longest = true});
  std::vector<tb::Span> groups;
  for (auto _ : state) {
    tb::RegexInput in(text);
    std::size_t pos = 0, tokens = 0;
    while (pos < text.size() && re.FindSubmatchFrom(in, pos, &groups)) {
      // The match end is the next start offset. No alternative can match empty text, so the
      // position moves forward after each match.
      pos = static_cast<std::size_t>(groups[0].end);
      ++tokens;
    }
    benchmark::DoNotOptimize(tokens);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<long>(text.size()));
}
BENCHMARK(BM_RegexScanFrom)->Arg(0)->Arg(1);

void BM_BoundedHeapOffer(benchmark::State& state) {
  std::vector<std::string> paths;
  // 7919 shares no factor with 100,000, so the products modulo 100,000 visit each number once:
  // distinct paths in scattered order (0, 7919, 15838 and so on).
  for (int i = 0; i < 100000; ++i) paths.push_back("src/dir" + std::to_string(i * 7919 % 100000) + "/file.go");
  for (auto _ : state) {
    tb::BoundedHeap<std::string> heap(4096);
    for (const auto& p : paths) heap.Offer(p);
    benchmark::DoNotOptimize(heap.omitted());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(paths.size()));
}
BENCHMARK(BM_BoundedHeapOffer);

void BM_QueueHandOff(benchmark::State& state) {
  tb::Context ctx = tb::Context::WithCancel(tb::Context::Background());
  for (auto _ : state) {
    tb::BoundedQueue<int> q(32);
    // The context is never cancelled, so the consumer's loop ends through Close. Close must
    // therefore come before join, or join would wait forever.
    std::thread consumer([&] {
      while (q.Pop(ctx).ok()) {
      }
    });
    for (int i = 0; i < 100000; ++i) (void)q.Push(ctx, i);
    q.Close();
    consumer.join();
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
// Wall time is used because half of the work happens on the consumer thread, which the benchmark
// thread's CPU time would miss.
BENCHMARK(BM_QueueHandOff)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
