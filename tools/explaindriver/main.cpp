// tovrik_explaindriver [--source auto|git|directory] ROOT OUT_DIR < PATHS
// tovrik_explaindriver --projects [--source auto|git|directory] ROOT OUT_DIR
// tovrik_explaindriver --report SAVED_REPORT OUT_DIR < QUERIES
//
// Explanations in bulk, through the same functions as `analyze explain`. The first form runs, for each
// root-relative path read from standard input (one a line), one scan of ROOT that explains that path (the fresh
// file road). The second runs one declarations scan of ROOT and explains every declared project from it (the
// fresh project road). The third loads a saved profile report through the saved-report loader and answers each
// query of standard input ("file<TAB>PATH" or "project<TAB>PATH") from what it retained (the saved road).
// Each explanation is written to OUT_DIR/<n>.json (indented, as the profile carries it) and checked on the way
// with the canonical check and the built-in explanation schema; standard output gets one line
// "explanation<TAB>FILE" per document (the manifest the schema oracles read), standard error the totals and the
// decisions seen. OUT_DIR/schemas/ receives the exported schema.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>

#include "base/context.h"
#include "cli/explain_command.h"
#include "cli/section_readers.h"
#include "declarations/records.h"
#include "explain/explain.h"
#include "json/value.h"
#include "json/writer.h"
#include "profile/report.h"
#include "savedreport/savedreport.h"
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

// Checks and writes the documents, and keeps the totals.
class Sink {
 public:
  explicit Sink(std::string out_dir, schemas::Validator validator)
      : out_dir_(std::move(out_dir)), validator_(std::move(validator)) {}

  // Nil, or the error that ends the run.
  std::string Add(const std::string& query, const explain::Report& doc) {
    json::Writer w(json::Style::kIndent);
    doc.WriteJson(w);
    auto text = w.Document();
    if (!text.ok()) return query + ": " + text.error().message();
    auto decoded = json::Decode(*text);
    if (!decoded.ok()) return query + ": " + decoded.error().message();
    if (base::Error err = validator_.Validate(*decoded)) {
      std::fprintf(stderr, "schema: %s: %s\n", query.c_str(), err.message().c_str());
    } else {
      ++valid_;
    }
    auto again = explain::Decode(*decoded);
    if (base::Error err = again.ok() ? explain::ValidateReport(&*again) : again.error()) {
      std::fprintf(stderr, "canonical: %s: %s\n", query.c_str(), err.message().c_str());
    } else {
      ++canonical_;
    }
    ++decisions_[std::string(explain::Spell(doc.decision.status)) + "/" + doc.decision.reason];
    const std::string file = out_dir_ + "/" + std::to_string(documents_++) + ".json";
    if (!WriteFile(file, *text)) return "cannot write " + file;
    std::printf("explanation\t%s\n", file.c_str());
    return "";
  }

  int Finish() const {
    std::fprintf(stderr, "%zu documents, %zu valid in ours, %zu canonical;", documents_, valid_, canonical_);
    for (const auto& [decision, n] : decisions_) std::fprintf(stderr, " %s=%zu", decision.c_str(), n);
    std::fprintf(stderr, "\n");
    return valid_ == documents_ && canonical_ == documents_ ? 0 : 1;
  }

 private:
  std::string out_dir_;
  schemas::Validator validator_;
  size_t documents_ = 0, canonical_ = 0, valid_ = 0;
  std::map<std::string, size_t> decisions_;
};

int FreshFiles(const std::string& root, const std::string& source, Sink& sink) {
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
    if (std::string err = sink.Add(path, *doc); !err.empty()) return Fail(err);
  }
  return sink.Finish();
}

int FreshProjects(const std::string& root, const std::string& source, Sink& sink) {
  scanner::Options o;
  o.Source = source;
  o.Sections.Add(profile::SectionId::kDeclarations);
  o.Exclusive = scanner::Only::kDeclarations;
  auto report = scanner::Scan(base::Context(), root, o, cli::AnalyzeSectionReaders());
  if (!report.ok()) return Fail(report.error().message());
  const auto* decl = profile::SectionAs<declarations::Report>(report->declarations);
  if (decl == nullptr) return Fail("the scan wrote no declarations");
  for (const declarations::Project& p : decl->Projects) {
    auto doc = cli::explainProfileEvidence(*report, "project", p.ID, "fresh", "");
    if (!doc.ok()) return Fail(p.ID + ": " + doc.error().message());
    if (std::string err = sink.Add(p.ID, *doc); !err.empty()) return Fail(err);
  }
  return sink.Finish();
}

int Saved(const std::string& saved, Sink& sink) {
  std::ifstream in(saved, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto snap = savedreport::LoadBytes(std::move(bytes));
  if (!snap.ok()) return Fail(saved + ": " + snap.error().message());
  std::string line;
  while (std::getline(std::cin, line)) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    const std::string kind = line.substr(0, tab) == "project" ? "project" : "language-path";
    const std::string path = line.substr(tab + 1);
    auto doc = cli::explainProfileEvidence(snap->profile, kind, path, "retained", snap->sha256);
    if (!doc.ok()) return Fail(path + ": " + doc.error().message());
    if (std::string err = sink.Add(path, *doc); !err.empty()) return Fail(err);
  }
  return sink.Finish();
}

}  // namespace

int main(int argc, char** argv) {
  std::string source, report;
  bool projects = false;
  int i = 1;
  for (;;) {
    const std::string arg = i < argc ? argv[i] : "";
    if (arg == "--projects") {
      projects = true;
      ++i;
    } else if ((arg == "--source" || arg == "--report") && i + 1 < argc) {
      (arg == "--source" ? source : report) = argv[i + 1];
      i += 2;
    } else {
      break;
    }
  }
  const int operands = report.empty() ? 2 : 1;
  if (argc - i != operands) {
    return Fail(
        "usage: tovrik_explaindriver [--projects] [--source auto|git|directory] ROOT OUT_DIR, or --report SAVED "
        "OUT_DIR");
  }
  const std::string out_dir = argv[argc - 1];
  std::filesystem::create_directories(out_dir + "/schemas");
  auto schema = schemas::Export("explanation");
  if (!schema.ok()) return Fail(schema.error().message());
  if (!WriteFile(out_dir + "/schemas/explanation.schema.json", *schema)) return Fail("cannot write the schema");
  auto validator = schemas::BuiltinValidator("explanation");
  if (!validator.ok()) return Fail(validator.error().message());
  Sink sink(out_dir, std::move(validator).value());
  if (!report.empty()) return Saved(report, sink);
  if (projects) return FreshProjects(argv[i], source, sink);
  return FreshFiles(argv[i], source, sink);
}
