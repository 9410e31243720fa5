// Tokenizer and decoder throughput on a ~50 MB generated document of mixed records (objects, arrays, strings with
// and without escapes, non-ASCII text, integers and floats).
//
//   bench_json_tokenize                       runs the benchmarks (MB/s via SetBytesProcessed)
//   bench_json_tokenize --write-doc=PATH      writes the same document, for the peer (json_tokenize_peer.sh)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "json/tokenizer.h"
#include "json/value.h"
#include "json/writer.h"

namespace {

using namespace tovrik;

const std::string& Document() {
  static const std::string doc = [] {
    std::mt19937_64 rng(42);
    static const char* kWords[] = {"alpha",   "beta",    "gamma",       "delta",
                                   "module",  "service", "caf\xc3\xa9", "\xe6\x97\xa5\xe6\x9c\xac",
                                   "path/to", "value",   "lorem",       "ipsum"};
    auto word = [&] { return std::string(kWords[rng() % 12]); };
    json::Writer w(json::Style::kCompact);
    w.BeginArray();
    size_t i = 0;
    while (w.size() < 50u * 1000 * 1000) {
      json::ObjectWriter o(w);
      o.Field("id", i).Field("name", word() + "-" + std::to_string(i));
      o.Field("path", "src/" + word() + "/" + word() + "_" + std::to_string(rng() % 1000) + ".go");
      o.Field("size", static_cast<int64_t>(rng() % 10000000)).Field("ratio", static_cast<double>(rng() % 100000) / 997);
      std::vector<std::string> tags;
      for (size_t k = rng() % 5; k > 0; --k) tags.push_back(word());
      o.Field("tags", tags);
      {
        json::ObjectWriter n(o.Key("nested"));
        n.Field("ok", rng() % 2 == 0).Key("none").Null();
        n.Field("escaped", "line\nbreak \"quoted\" <" + word() + "> \t tab");
        n.Field("counts", std::vector<int>{static_cast<int>(rng() % 100), -5, 0, 12345});
      }
      std::string text;
      for (size_t k = 4 + rng() % 20; k > 0; --k) text += word() + " ";
      o.Field("text", text);
      ++i;
    }
    w.EndArray();
    return *w.Document();
  }();
  return doc;
}

void Tokenize(benchmark::State& state, json::Duplicates duplicates) {
  const std::string& doc = Document();
  json::Options opts;
  opts.duplicates = duplicates;
  size_t tokens = 0;
  for (auto _ : state) {
    json::Tokenizer tok(doc, opts);
    for (;;) {
      auto t = tok.Next();
      if (!t.ok()) {
        state.SkipWithError(t.error().message().c_str());
        return;
      }
      ++tokens;
      if (t->kind == json::TokenKind::kEnd) break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
  state.counters["tokens"] = static_cast<double>(tokens / state.iterations());
}

void BM_Tokenize(benchmark::State& state) { Tokenize(state, json::Duplicates::kRefuse); }
void BM_TokenizeNoDuplicateCheck(benchmark::State& state) { Tokenize(state, json::Duplicates::kLastWins); }

void BM_Decode(benchmark::State& state) {
  const std::string& doc = Document();
  for (auto _ : state) {
    auto v = json::Decode(doc);
    if (!v.ok()) {
      state.SkipWithError(v.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(v->size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}

void BM_WriteValue(benchmark::State& state) {
  const std::string& doc = Document();
  auto v = json::Decode(doc);
  for (auto _ : state) {
    std::string out = json::Marshal(*v);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}

BENCHMARK(BM_Tokenize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TokenizeNoDuplicateCheck)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteValue)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--write-doc=", 12) == 0) {
      const std::string& doc = Document();
      FILE* f = std::fopen(argv[i] + 12, "wb");
      if (f == nullptr || std::fwrite(doc.data(), 1, doc.size(), f) != doc.size() || std::fclose(f) != 0) {
        std::perror(argv[i] + 12);
        return 1;
      }
      return 0;
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
