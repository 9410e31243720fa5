// Validation of a generated map document of about 32 MiB (indented canonical text) against the exported map
// schema, with our validator of the schema subset. MB/s counts the map text. The text is decoded once outside the
// timed loop: the peer figure (bench/schemas.sh) times python's jsonschema validation of an already loaded value too.
//
// A generated profile report of about 32 MiB (a metrics section listing every file) is checked the same way with
// ValidateProfile against the profile schema set.
//
//   bench_schemas                       runs the benchmarks
//   bench_schemas --write-doc=PATH      writes the map text and the exported schema (PATH.schema.json) for the peer
//   bench_schemas --write-profile=PATH  the same for the generated profile report and the exported profile schema
//   bench_schemas --check-profile=PATH  decodes one saved profile report and validates it once; prints the verdict
//                                       (for a peak-memory measurement of decoding and validation together)
//   bench_schemas --check-profiles PATH...  prints "PATH<TAB>valid" or "PATH<TAB>invalid" for each report
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "json/value.h"
#include "mapdoc/mapdoc.h"
#include "mapdoc/testmap.h"
#include "profile/report.h"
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

// About 32 MiB of indented profile text: a metrics section with a counted row per file in 64 directories and
// eight languages, and the language rows with their file lists.
const std::string& ProfileText() {
  static const std::string text = [] {
    profile::Report r = profile::newReport(".");
    profile::MetricsReport m;
    m.engine = "ucx";
    m.engine_version = "4.1.0";
    m.status = "complete";
    m.scope = "source";
    m.max_file_bytes = 16777216;
    m.source = "directory";
    m.files.emplace();
    const char* languages[] = {"C", "C++", "Go", "Java", "JavaScript", "Python", "Rust", "TypeScript"};
    constexpr int kFiles = 82000;
    for (int i = 0; i < kFiles; ++i) {
      codemetrics::FileMetrics f;
      f.path = "src/dir" + std::to_string(i % 64) + "/module" + std::to_string(i / 64) + "/file" + std::to_string(i) +
               ".src";
      f.language = languages[i % 8];
      f.grammar = std::string("tree-sitter-") + f.language;
      f.status = "counted";
      f.counts = profile::Counts{1, 1000 + i, 40, 30, 5, 5, 3};
      r.languages.resize(8);
      r.languages[i % 8].files.push_back(f.path);
      m.totals.files += 1;
      m.files->push_back(std::move(f));
    }
    for (int l = 0; l < 8; ++l) {
      r.languages[l].name = languages[l];
      r.languages[l].file_count = kFiles / 8;
      r.languages[l].bytes = 1000;
      r.languages[l].percentage = 12.5;
      m.languages.push_back({languages[l], std::string("tree-sitter-") + languages[l], {}});
    }
    for (int d = 0; d < 64; ++d) m.directories.push_back({"src/dir" + std::to_string(d), {}});
    r.metrics = std::move(m);
    r.schema_version = profile::SchemaVersionFor(r);
    return *profile::MarshalReport(r);
  }();
  return text;
}

void BM_ValidateProfile(benchmark::State& state) {
  static const json::Value doc = *json::Decode(ProfileText());
  for (auto _ : state) {
    base::Error err = schemas::ValidateProfile(doc);
    if (err) state.SkipWithError(err.message().c_str());
    benchmark::DoNotOptimize(err);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * ProfileText().size()));
  state.counters["MiB"] = static_cast<double>(ProfileText().size()) / (1 << 20);
}
BENCHMARK(BM_ValidateProfile)->Unit(benchmark::kMillisecond);

bool WriteFile(const std::string& path, const std::string& data) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  return std::fclose(f) == 0 && ok;
}

int WriteProfile(const std::string& path) {
  auto schema = schemas::Export("profile");
  return schema.ok() && WriteFile(path, ProfileText()) && WriteFile(path + ".schema.json", *schema) ? 0 : 1;
}

// The verdict of ValidateProfile on a saved report; a text that does not decode is invalid.
bool ProfileValid(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto v = json::Decode(text);
  return v.ok() && !schemas::ValidateProfile(*v);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--write-doc=", 12) == 0) return WriteDoc(argv[i] + 12);
    if (std::strncmp(argv[i], "--write-profile=", 16) == 0) return WriteProfile(argv[i] + 16);
    if (std::strncmp(argv[i], "--check-profile=", 16) == 0) {
      const bool valid = ProfileValid(argv[i] + 16);
      std::printf("%s\n", valid ? "valid" : "invalid");
      return valid ? 0 : 1;
    }
    if (std::strcmp(argv[i], "--check-profiles") == 0) {
      for (int k = i + 1; k < argc; ++k) std::printf("%s\t%s\n", argv[k], ProfileValid(argv[k]) ? "valid" : "invalid");
      return 0;
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
