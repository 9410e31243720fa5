// Tokenizer and decoder throughput on a ~50 MB generated document of mixed records (objects, arrays, strings with
// and without escapes, non-ASCII text, integers and floats); and the raw access (raw.h) on a SARIF-like log of
// 250,000 and 1,000,000 locations, walked the way the location annotation walks it (every object on the way to
// a location's URI taken apart, every other member copied through the writer), with the fitted complexity.
//
//   bench_json_tokenize                       runs the benchmarks (MB/s via SetBytesProcessed)
//   bench_json_tokenize --write-doc=PATH      writes the same document, for the peer (json_tokenize_peer.sh)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "json/raw.h"
#include "json/tokenizer.h"
#include "json/value.h"
#include "json/writer.h"

namespace {

using namespace tovrik;

// Builds the document on first use and keeps it for the whole process. The fixed seed makes each
// run of the same build produce the same bytes, which is what lets --write-doc give the peer the
// text measured here.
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
    // The size is tested before each record, so the document ends a little past 50,000,000 bytes,
    // with its last record whole.
    while (w.size() < 50u * 1000 * 1000) {
      // There is no explicit end call: the object closes when o goes out of scope at the end of
      // the loop body, before the next record or EndArray.
      json::ObjectWriter o(w);
      o.Field("id", i).Field("name", word() + "-" + std::to_string(i));
      o.Field("path", "src/" + word() + "/" + word() + "_" + std::to_string(rng() % 1000) + ".go");
      o.Field("size", static_cast<int64_t>(rng() % 10000000)).Field("ratio", static_cast<double>(rng() % 100000) / 997);
      std::vector<std::string> tags;
      // Gives 0 to 4 tags, so empty arrays occur in the document as well.
      for (size_t k = rng() % 5; k > 0; --k) tags.push_back(word());
      o.Field("tags", tags);
      {
        // The enclosing block closes the nested object before "text" is written to the outer one.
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

// Shared body of the two tokenizer benchmarks, which differ only in how repeated member names are
// handled. Each iteration reads the document from the start with a new tokenizer.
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
      // Counted before the test for the end, so the total includes the end token of each pass.
      ++tokens;
      if (t->kind == json::TokenKind::kEnd) break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
  // tokens runs over all iterations; dividing gives the count for a single pass.
  state.counters["tokens"] = static_cast<double>(tokens / state.iterations());
}

// The gap between this benchmark and the next is the cost of refusing duplicate names.
void BM_Tokenize(benchmark::State& state) { Tokenize(state, json::Duplicates::kRefuse); }
void BM_TokenizeNoDuplicateCheck(benchmark::State& state) { Tokenize(state, json::Duplicates::kLastWins); }

// Each iteration builds the whole value tree and also destroys it, so freeing the memory is part
// of the measured time.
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

// Decoding happens once, outside the loop, so only writing is timed. The rate is based on the size
// of the source document, not of the output, which puts it on the same footing as BM_Decode.
void BM_WriteValue(benchmark::State& state) {
  const std::string& doc = Document();
  auto v = json::Decode(doc);
  for (auto _ : state) {
    std::string out = json::Marshal(*v);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}

// A SARIF-like log: one run, results of four locations each, with a message, rule and properties beside them.
std::string SarifLog(size_t locations) {
  json::Writer w(json::Style::kCompact);
  {
    // The writers in this block close their objects as they go out of scope, so the block must end
    // before Document() is asked for the finished text.
    json::ObjectWriter top(w);
    top.Field("version", "2.1.0").Field("$schema", "https://json.schemastore.org/sarif-2.1.0.json");
    top.Key("runs").BeginArray();
    {
      json::ObjectWriter run(w);
      {
        json::ObjectWriter tool(run.Key("tool"));
        json::ObjectWriter driver(tool.Key("driver"));
        driver.Field("name", "scanner").Field("version", "1.0");
      }
      run.Key("results").BeginArray();
      // Each result carries four locations, so locations should be a multiple of 4: 250,000 gives
      // 62,500 results. Any remainder would be dropped, and BM_RawWalkSarif would then report a
      // missing location.
      for (size_t r = 0; r < locations / 4; ++r) {
        json::ObjectWriter result(w);
        result.Field("ruleId", "R" + std::to_string(r % 97)).Field("level", "warning");
        {
          json::ObjectWriter message(result.Key("message"));
          message.Field("text", "call to strcpy <unchecked> in f" + std::to_string(r));
        }
        result.Key("locations").BeginArray();
        for (size_t l = 0; l < 4; ++l) {
          json::ObjectWriter loc(w);
          json::ObjectWriter physical(loc.Key("physicalLocation"));
          {
            // Closed by its own block, because "region" has to be written as a sibling of
            // artifactLocation and not inside it.
            json::ObjectWriter artifact(physical.Key("artifactLocation"));
            artifact.Field("uri", "src/module" + std::to_string(r % 300) + "/file" + std::to_string(l) + ".c");
          }
          json::ObjectWriter region(physical.Key("region"));
          region.Field("startLine", r % 5000 + 1).Field("startColumn", 7);
        }
        w.EndArray();
      }
      w.EndArray();
    }
    w.EndArray();
  }
  return *w.Document();
}

// Lenient reading: a repeated member name is accepted and bad text is replaced, where stricter
// options would refuse the document.
json::Options SarifOptions() {
  json::Options o;
  o.duplicates = json::Duplicates::kLastWins;
  o.invalid_utf8 = json::InvalidText::kReplace;
  o.lone_surrogates = json::InvalidText::kReplace;
  return o;
}

// The value of member `name` of an object's raw text ("" when absent).
std::string_view MemberText(std::string_view object, std::string_view name) {
  // Goes through all members and keeps the latest match, which agrees with kLastWins: for two
  // members of the same name the second is returned. The ignored error leaves found as it was, so
  // a lookup inside an absent member also ends up empty.
  std::string_view found;
  (void)json::ForEachMember(object, SarifOptions(), [&](std::string_view n, std::string_view v) {
    if (n == name) found = v;
    return base::Error();
  });
  return found;
}

void BM_RawWalkSarif(benchmark::State& state) {
  const size_t locations = static_cast<size_t>(state.range(0));
  const std::string log = SarifLog(locations);
  const json::Options opts = SarifOptions();
  size_t uris = 0;
  for (auto _ : state) {
    // Reset in each iteration, so that after the loop it holds the count of one pass, ready to
    // compare with locations.
    uris = 0;
    json::Writer out(json::Style::kCompact);
    // Room for the whole log up front, so that growing the output buffer does not distort the
    // timing.
    out.Reserve(log.size() + 4096);
    out.BeginArray();
    auto runs = json::RawElements(MemberText(log, "runs"), opts);
    for (std::string_view run : *runs) {
      auto results = json::RawElements(MemberText(run, "results"), opts);
      for (std::string_view result : *results) {
        (void)json::ForEachMember(result, opts, [&](std::string_view name, std::string_view value) {
          // The output is one flat array rather than a rebuilt log: the value of each other member
          // of a result, and the region of each location, become its elements.
          if (name != "locations") {
            out.Copy(value, opts);
            return base::Error();
          }
          // Returning the inner walk's error hands a failure inside the locations to the outer
          // walk.
          return json::ForEachElement(value, opts, [&](std::string_view loc) {
            // Looked up once and used twice, for the artifact's URI and for the region.
            const std::string_view physical = MemberText(loc, "physicalLocation");
            const std::string_view uri = MemberText(MemberText(physical, "artifactLocation"), "uri");
            out.Copy(MemberText(physical, "region"), opts);
            uris += !uri.empty();
            return base::Error();
          });
        });
      }
    }
    out.EndArray();
    auto text = out.Text();
    benchmark::DoNotOptimize(text->data());
  }
  // Guards the measurement: a walk that stopped early would look fast, so a URI count that differs
  // from the number of locations marks the run as failed.
  if (uris != locations) state.SkipWithError("a location was not reached");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * log.size()));
  // The number of locations is the N of the complexity fit, which the registration below fits to a
  // linear curve over its two sizes.
  state.SetComplexityN(state.range(0));
  state.counters["log_MB"] = static_cast<double>(log.size()) / 1e6;
}

BENCHMARK(BM_Tokenize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TokenizeNoDuplicateCheck)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteValue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawWalkSarif)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    // 12 is the length of "--write-doc=", so argv[i] + 12 is the path. The option is handled
    // before Initialize because the check for unrecognized arguments would refuse it.
    if (std::strncmp(argv[i], "--write-doc=", 12) == 0) {
      const std::string& doc = Document();
      FILE* f = std::fopen(argv[i] + 12, "wb");
      // The tests run left to right and stop at the first failure. fclose is checked too, since
      // buffered bytes may reach the disk only then and a full disk can show up that late.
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
