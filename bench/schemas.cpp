// Validation of a generated map document of about 32 MiB (indented canonical text) against the exported map
// schema, with our validator of the schema subset. MB/s counts the map text. The text is decoded once outside the
// timed loop: the peer figure (bench/schemas.sh) times python's jsonschema validation of an already loaded value too.
//
//   bench_schemas                       runs the benchmark
//   bench_schemas --write-doc=PATH      writes the map text and the exported schema (PATH.schema.json) for the peer
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "json/value.h"
#include "mapdoc/mapdoc.h"
#include "mapdoc/testmap.h"
#include "schemas/schemas.h"

namespace {

using namespace tovrik;

// About 32 MiB of indented map text: every record kind, spans, facts and properties in use.
constexpr mapdoc::testing::MapShape kShape{.nodes = 16400,
                                           .edges_per_node = 0.5,
                                           .evidence_per_node = 2,
                                           .facts_per_node = 1,
                                           .properties_per_node = 2,
                                           .spans = true,
                                           .second_paths = true};

const std::string& Text() {
  static const std::string text = *mapdoc::Marshal(mapdoc::testing::GenerateMap(7, kShape));
  return text;
}

const json::Value& Decoded() {
  static const json::Value value = *json::Decode(Text());
  return value;
}

void BM_ValidateMap(benchmark::State& state) {
  const schemas::Validator validator = *schemas::BuiltinValidator("map");
  const json::Value& doc = Decoded();
  for (auto _ : state) {
    base::Error err = validator.Validate(doc);
    if (err) state.SkipWithError(err.message().c_str());
    benchmark::DoNotOptimize(err);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Text().size()));
  state.counters["MiB"] = static_cast<double>(Text().size()) / (1 << 20);
}
BENCHMARK(BM_ValidateMap)->Unit(benchmark::kMillisecond);

// Decoding and validating, for the whole cost of checking a saved text.
void BM_DecodeAndValidateMap(benchmark::State& state) {
  const schemas::Validator validator = *schemas::BuiltinValidator("map");
  for (auto _ : state) {
    auto doc = json::Decode(Text());
    base::Error err = validator.Validate(*doc);
    if (err) state.SkipWithError(err.message().c_str());
    benchmark::DoNotOptimize(err);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Text().size()));
}
BENCHMARK(BM_DecodeAndValidateMap)->Unit(benchmark::kMillisecond);

// A findings array of about `values` JSON values (nine per finding: the finding, its five members, three evidence
// paths checked for uniqueness), for the time per value at 100,000 and 1,000,000 values: linear when equal.
void BM_ValidateFindingsValues(benchmark::State& state) {
  const schemas::Validator validator = *schemas::BuiltinValidator("findings");
  json::Value doc = json::Value::Array();
  for (int64_t i = 0; i < state.range(0) / 9; ++i) {
    json::Value f = json::Value::Object();
    const std::string root = "pkg/" + std::to_string(i);
    f.Set("kind", json::Value::String("ecosystem"));
    f.Set("name", json::Value::String("npm"));
    f.Set("root", json::Value::String(root));
    f.Set("evidence", json::Value::Array({json::Value::String(root + "/package.json"),
                                          json::Value::String(root + "/package-lock.json"),
                                          json::Value::String(root + "/.npmrc")}));
    f.Set("detector", json::Value::String("manifests"));
    doc.Append(std::move(f));
  }
  for (auto _ : state) {
    base::Error err = validator.Validate(doc);
    if (err) state.SkipWithError(err.message().c_str());
    benchmark::DoNotOptimize(err);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ValidateFindingsValues)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

int WriteDoc(const char* path) {
  const std::string schema_path = std::string(path) + ".schema.json";
  auto schema = schemas::Export("map");
  FILE* f = std::fopen(path, "wb");
  FILE* s = std::fopen(schema_path.c_str(), "wb");
  if (f == nullptr || s == nullptr || !schema.ok()) return 1;
  const bool ok = std::fwrite(Text().data(), 1, Text().size(), f) == Text().size() &&
                  std::fwrite(schema->data(), 1, schema->size(), s) == schema->size();
  return (std::fclose(f) == 0 && std::fclose(s) == 0 && ok) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--write-doc=", 12) == 0) return WriteDoc(argv[i] + 12);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
