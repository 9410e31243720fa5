// tovrik_explaindriver [--source auto|git|directory] ROOT OUT_DIR < PATHS
//
// For each root-relative path read from standard input (one a line) runs one scan of ROOT that explains that
// path, through the analyze road's section readers, and writes the profile's `explanation` section to
// OUT_DIR/<n>.json (indented, as the profile carries it). Each document is checked on the way with the canonical
// check and the built-in explanation schema; standard output gets one line "explanation<TAB>FILE" per document
// (the manifest the schema oracles read), standard error the totals and the decisions seen. OUT_DIR/schemas/
// receives the exported schema. A stand-in for the explain command: it goes when that command exists.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

#include "base/context.h"
#include "cli/section_readers.h"
#include "explain/explain.h"
#include "json/value.h"
#include "json/writer.h"
#include "profile/report.h"
#include "scanner/scan.h"
#include "schemas/schemas.h"

namespace {

using namespace tovrik;

int Fail(const std::string& message) {
  std::fprintf(stderr, "Error: %s\n", message.c_str());
  return 1;
}

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  std::string source;
  int i = 1;
  if (i + 1 < argc && std::string(argv[i]) == "--source") {
    source = argv[i + 1];
    i += 2;
  }
  if (argc - i != 2) return Fail("usage: tovrik_explaindriver [--source auto|git|directory] ROOT OUT_DIR < PATHS");
  const std::string root = argv[i], out_dir = argv[i + 1];
  std::filesystem::create_directories(out_dir + "/schemas");
  auto schema = schemas::Export("explanation");
  if (!schema.ok()) return Fail(schema.error().message());
  if (!WriteFile(out_dir + "/schemas/explanation.schema.json", *schema)) return Fail("cannot write the schema");
  auto validator = schemas::BuiltinValidator("explanation");
  if (!validator.ok()) return Fail(validator.error().message());

  size_t documents = 0, canonical = 0, valid = 0;
  std::map<std::string, size_t> decisions;
  std::string path;
  while (std::getline(std::cin, path)) {
    if (path.empty()) continue;
    scanner::Options o;
    o.ExplainPath = path;
    o.Source = source;
    auto report = scanner::Scan(base::Context(), root, o, cli::AnalyzeSectionReaders());
    if (!report.ok()) return Fail(path + ": " + report.error().message());
    const auto* doc = profile::SectionAs<explain::Report>(report->explanation);
    if (doc == nullptr) return Fail(path + ": the scan wrote no explanation");
    json::Writer w(json::Style::kIndent);
    doc->WriteJson(w);
    auto text = w.Document();
    if (!text.ok()) return Fail(path + ": " + text.error().message());
    auto decoded = json::Decode(*text);
    if (!decoded.ok()) return Fail(path + ": " + decoded.error().message());
    if (base::Error err = validator->Validate(*decoded)) {
      std::fprintf(stderr, "schema: %s: %s\n", path.c_str(), err.message().c_str());
    } else {
      ++valid;
    }
    auto again = explain::Decode(*decoded);
    if (base::Error err = again.ok() ? explain::ValidateReport(&*again) : again.error()) {
      std::fprintf(stderr, "canonical: %s: %s\n", path.c_str(), err.message().c_str());
    } else {
      ++canonical;
    }
    ++decisions[doc->decision.status + "/" + doc->decision.reason];
    const std::string file = out_dir + "/" + std::to_string(documents++) + ".json";
    if (!WriteFile(file, *text)) return Fail("cannot write " + file);
    std::printf("explanation\t%s\n", file.c_str());
  }
  std::fprintf(stderr, "%zu documents, %zu valid in ours, %zu canonical;", documents, valid, canonical);
  for (const auto& [decision, n] : decisions) std::fprintf(stderr, " %s=%zu", decision.c_str(), n);
  std::fprintf(stderr, "\n");
  return valid == documents && canonical == documents ? 0 : 1;
}
