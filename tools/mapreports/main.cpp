// tovrik_mapreports [--workers N] [--source auto|git|directory] [--error-policy fail|continue] PATH
//
// Runs one scan of PATH with the map road's collectors and detectors, finishes them and writes one JSON document
// holding each of their reports: {"declarations": ..., "projects": ..., "deployables": ..., "intent": ...}. The
// map command keeps the deployables and intent reports in memory; the readers' oracle benchmarks compare them
// here. Not installed.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "cli/section_readers.h"
#include "declarations/records.h"
#include "deployables/collector.h"
#include "detectors/detectors.h"
#include "intentmap/detector.h"
#include "json/writer.h"
#include "profile/section.h"
#include "scanner/scan.h"

namespace {

using namespace tovrik;

// Returns 1, the exit code of a failed run, so callers can report and leave with one return
// statement. The explicit length is needed because a string_view need not end in a null byte.
int Fail(std::string_view message) {
  std::fprintf(stderr, "Error: %.*s\n", static_cast<int>(message.size()), message.data());
  return 1;
}

// Writes a section the scan did not produce as null, so its key is present in the document either
// way.
void WriteSection(json::Writer& w, std::string_view name, const profile::SectionPtr& section) {
  w.Name(name);
  if (section) {
    section->WriteJson(w);
  } else {
    w.Null();
  }
}

// The intent report under the JSON keys of its records; the map builder reads it in memory, so only this driver
// writes it.
void WriteIntent(json::Writer& w, const intentmap::Report& r) {
  json::ObjectWriter report(w);
  report.Field("provider", r.Provider).Field("provider_version", r.ProviderVersion);
  {
    // The block ends the coverage writer's life before the report is asked for its next key; both
    // write to the same underlying Writer, so their output must not interleave.
    json::ObjectWriter c(report.Key("coverage"));
    c.Field("status", r.Coverage.Status)
        .Field("selected_files", r.Coverage.SelectedFiles)
        .Field("inspected_files", r.Coverage.InspectedFiles)
        .Field("omitted_files", r.Coverage.OmittedFiles)
        .Field("retained_observations", r.Coverage.RetainedObservations)
        .Field("omissions", r.Coverage.Omissions);
  }
  json::Writer& list = report.Key("observations");
  // Keeps two cases apart: a report without an observation list gives null, while a list that is
  // present but empty gives [].
  if (!r.HasObservations) {
    list.Null();
    return;
  }
  list.BeginArray();
  for (const intentmap::Observation& o : r.Observations) {
    // Lives for one iteration, so each observation's object is complete before the next one starts
    // in the array.
    json::ObjectWriter x(list);
    x.Field("kind", o.Kind).Field("name", o.Name);
    x.FieldOmitEmpty("project_id", o.ProjectID).FieldOmitEmpty("project_attribution", o.ProjectAttribution);
    x.Field("state", o.State).Field("basis", o.Basis).Field("path", o.Path);
    x.FieldOmitEmpty("start_line", o.StartLine).FieldOmitEmpty("end_line", o.EndLine);
    x.FieldOmitEmpty("properties", o.Properties);
  }
  list.EndArray();
}

}  // namespace

int main(int argc, char** argv) {
  scanner::Options options;
  std::string root;
  const std::vector<std::string> args(argv + 1, argv + argc);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A value flag given as the last argument fails the size test, falls through to the dash
    // branch below and is reported as an unknown flag.
    if ((a == "--workers" || a == "--source" || a == "--error-policy") && i + 1 < args.size()) {
      // Advancing i consumes the value, so it is not looked at again as a flag or path: with
      // "--workers 4 src", the next round sees "src".
      const std::string& v = args[++i];
      if (a == "--error-policy") {
        std::optional<profile::ErrorPolicy> policy = profile::ParseErrorPolicy(v);
        if (!policy) return Fail("invalid --error-policy value " + v);
        options.ErrorPolicy = *policy;
        continue;
      }
      if (a == "--source") {
        // Only "auto" is translated; any other value goes to the scan as typed.
        options.Source = v == "auto" ? "" : v;
        continue;
      }
      try {
        // std::stoi throws both for text that does not start with a number and for a number
        // outside the range of int; the handler reports the two alike.
        options.Workers = std::stoi(v);
      } catch (...) {
        return Fail("invalid --workers value " + v);
      }
    } else if (!a.empty() && a[0] == '-') {
      return Fail("unknown flag " + a +
                  " (usage: tovrik_mapreports [--workers N] [--source auto|git|directory] [--error-policy "
                  "fail|continue] PATH)");
    } else if (root.empty()) {
      root = a;
    } else {
      return Fail("one path only");
    }
  }
  if (root.empty())
    return Fail(
        "usage: tovrik_mapreports [--workers N] [--source auto|git|directory] [--error-policy "
        "fail|continue] PATH");

  // The map road's detectors: the built-in ones, then the deployables collector and the intent detector.
  auto deployables = deployables::NewCollector();
  // The options receive shared references to both detectors, so these local pointers still reach
  // the same objects after the scan, when their reports are collected.
  auto intent = std::make_shared<intentmap::Detector>();
  options.Detectors = detectors::Default();
  options.Detectors.push_back(deployables);
  options.Detectors.push_back(intent);
  // Discovery and formats are requested from the scan too, though only declarations and projects
  // are written as sections below.
  options.Sections = {profile::SectionId::kDeclarations, profile::SectionId::kProjects, profile::SectionId::kDiscovery,
                      profile::SectionId::kFormats};
  options.SummarizeTrees = true;
  auto scanned = scanner::Scan(base::Context::Background(), root, options, cli::AnalyzeSectionReaders());
  if (!scanned.ok()) return Fail(scanned.error().message());
  // Refers into scanned, which must therefore stay alive and unmoved until the sections have been
  // written.
  const profile::Report& report = scanned.value();

  const deployables::Report deployed = deployables->Finish();
  // The cast gives null both for a missing section and for one of another type; intent then
  // finishes without declared projects. Declarations have to be added before Finish, which builds
  // the intent report.
  if (const auto* declared = dynamic_cast<const declarations::Report*>(report.declarations.get()))
    intent->AddDeclarations(declared->Projects);
  auto intent_report = intent->Finish(base::Context::Background());
  if (!intent_report.ok()) return Fail(intent_report.error().message());

  json::Writer w(json::Style::kIndent);
  w.BeginObject();
  WriteSection(w, "declarations", report.declarations);
  WriteSection(w, "projects", report.projects);
  w.Name("deployables");
  w.Write(deployed);
  w.Name("intent");
  WriteIntent(w, intent_report.value());
  w.EndObject();
  // The whole document is built in memory first, so an error up to this point leaves stdout empty
  // rather than holding half a JSON document.
  auto written = w.Document();
  if (!written.ok()) return Fail(written.error().message());
  const std::string text = std::move(written).value();
  std::fwrite(text.data(), 1, text.size(), stdout);
  // Output is buffered, so a failed write, such as to a full disk, may only show at the flush; it
  // then turns into exit code 1.
  return std::fflush(stdout) == 0 ? 0 : 1;
}
