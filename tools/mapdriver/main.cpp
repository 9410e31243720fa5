// tovrik_mapdriver [--workers N] [--source auto|git|directory] [--error-policy fail|continue] PATH
//
// Runs one scan of PATH with the map road's collectors and detectors, finishes them and writes one JSON document
// holding each report: {"declarations": ..., "projects": ..., "deployables": ...}. A stand-in for the map command:
// it grows with the map road's collectors and goes when that command exists.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "cli/section_readers.h"
#include "deployables/collector.h"
#include "detectors/detectors.h"
#include "json/writer.h"
#include "profile/section.h"
#include "scanner/scan.h"

namespace {

using namespace tovrik;

int Fail(std::string_view message) {
  std::fprintf(stderr, "Error: %.*s\n", static_cast<int>(message.size()), message.data());
  return 1;
}

void WriteSection(json::Writer& w, std::string_view name, const profile::SectionPtr& section) {
  w.Name(name);
  if (section) {
    section->WriteJson(w);
  } else {
    w.Null();
  }
}

}  // namespace

int main(int argc, char** argv) {
  scanner::Options options;
  std::string root;
  const std::vector<std::string> args(argv + 1, argv + argc);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if ((a == "--workers" || a == "--source" || a == "--error-policy") && i + 1 < args.size()) {
      const std::string& v = args[++i];
      if (a == "--error-policy") {
        std::optional<profile::ErrorPolicy> policy = profile::ParseErrorPolicy(v);
        if (!policy) return Fail("invalid --error-policy value " + v);
        options.ErrorPolicy = *policy;
        continue;
      }
      if (a == "--source") {
        options.Source = v == "auto" ? "" : v;
        continue;
      }
      try {
        options.Workers = std::stoi(v);
      } catch (...) {
        return Fail("invalid --workers value " + v);
      }
    } else if (!a.empty() && a[0] == '-') {
      return Fail(
          "unknown flag " + a +
          " (usage: tovrik_mapdriver [--workers N] [--source auto|git|directory] [--error-policy fail|continue] PATH)");
    } else if (root.empty()) {
      root = a;
    } else {
      return Fail("one path only");
    }
  }
  if (root.empty())
    return Fail(
        "usage: tovrik_mapdriver [--workers N] [--source auto|git|directory] [--error-policy fail|continue] PATH");

  // The map road's detectors: the built-in ones, then the deployables collector.
  auto deployables = deployables::NewCollector();
  options.Detectors = detectors::Default();
  options.Detectors.push_back(deployables);
  options.Declarations = true;
  options.Projects = true;
  auto scanned = scanner::Scan(base::Context::Background(), root, options, cli::AnalyzeSectionReaders());
  if (!scanned.ok()) return Fail(scanned.error().message());
  const profile::Report& report = scanned.value();

  json::Writer w(json::Style::kIndent);
  w.BeginObject();
  WriteSection(w, "declarations", report.declarations);
  WriteSection(w, "projects", report.projects);
  w.Name("deployables");
  w.Write(deployables->Finish());
  w.EndObject();
  auto text = w.Document();
  if (!text.ok()) return Fail(text.error().message());
  std::fwrite(text.value().data(), 1, text.value().size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
