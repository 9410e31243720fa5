// The intent map's readers of ports, configuration files, contracts and entry declarations, on real files.
//
//   bench_intentcontracts dump ROOT           every file under ROOT through one detector (paths relative to ROOT,
//                                             up to 1,000,000 observations): one JSON line per observation, then
//                                             a line {"coverage": ...}
//   bench_intentcontracts keys FILE...        the line reader's keys of each file: one JSON line {"path", "keys"}
//   bench_intentcontracts time ROOT [ROUNDS]  the files under ROOT that a reader selects, read into memory, then
//                                             through a fresh detector ROUNDS times (default 20); prints the files,
//                                             bytes, observations and the best and median milliseconds of a round
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/strings.h"
#include "intentmap/config_files.h"
#include "intentmap/detector.h"
#include "json/writer.h"

namespace {

namespace fs = std::filesystem;
using namespace tovrik;

// A file's path relative to the root, with forward slashes and its original case, and its whole
// content.
struct Input {
  std::string path, content;
};

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Reads the tree under root into memory. With selected_only, a file is kept only if at least one
// registered observer selects its path; otherwise every regular file is kept.
std::vector<Input> Load(const std::string& root, bool selected_only) {
  std::vector<Input> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    std::string rel = fs::relative(e.path(), root).generic_string();
    if (selected_only) {
      // Observers are asked about the lower-cased path, but the Input keeps the path as it is on
      // disk.
      const std::string lower = base::ToLowerASCII(rel);
      bool any = false;
      // Once one observer has said yes, the || skips the Selects calls of the rest.
      for (const intentmap::Observer* o : intentmap::RegisteredObservers()) any = any || o->Selects(lower);
      if (!any) continue;
    }
    files.push_back({rel, Slurp(e.path())});
  }
  // Directory iteration has no specified order. Sorting by path feeds the detector the same
  // sequence each time, so that outputs of two runs can be compared.
  std::sort(files.begin(), files.end(), [](const Input& a, const Input& b) { return a.path < b.path; });
  return files;
}

// Passes the files through a detector made for this call alone, so nothing carries over from one
// call to the next. bound is the detector's limit on observations; the findings Detect may add are
// dropped, as only the report is wanted.
intentmap::Report Run(const std::vector<Input>& files, int64_t bound) {
  intentmap::Detector d(bound);
  std::vector<profile::Finding> findings;
  for (const Input& f : files) {
    profile::File file;
    file.Path = f.path;
    file.Content = f.content;
    file.Size = static_cast<int64_t>(f.content.size());
    (void)d.Detect(base::Context::Background(), file, findings);
  }
  return d.Finish(base::Context::Background()).value();
}

// Expects a finished document in w and ends it with a newline, which gives the output its
// one-object-per-line form.
void Line(json::Writer& w) {
  std::string text = w.Text().value();
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

int Dump(const std::string& root) {
  // Loads unselected files too, which leaves the choice to the detector itself, and uses the
  // largest bound instead of the default.
  intentmap::Report r = Run(Load(root, false), intentmap::kMaxObservationsSetting);
  for (const intentmap::Observation& o : r.Observations) {
    json::Writer w;
    w.BeginObject();
    w.Name("kind");
    w.String(o.Kind);
    w.Name("name");
    w.String(o.Name);
    w.Name("path");
    w.String(o.Path);
    w.Name("line");
    w.Int(o.StartLine);
    w.Name("properties");
    w.Write(o.Properties);
    w.EndObject();
    Line(w);
  }
  // The coverage object comes after the last observation, so a consumer can tell it from the
  // others by its single "coverage" member.
  json::Writer w;
  w.BeginObject();
  w.Name("coverage");
  w.BeginObject();
  w.Name("status");
  w.String(r.Coverage.Status);
  w.Name("selected_files");
  w.Int(r.Coverage.SelectedFiles);
  w.Name("inspected_files");
  w.Int(r.Coverage.InspectedFiles);
  w.Name("omissions");
  w.Write(r.Coverage.Omissions);
  w.EndObject();
  w.EndObject();
  Line(w);
  return 0;
}

// Goes straight to the line reader without a detector, so files that no observer would select can
// be examined as well.
int Keys(const std::vector<std::string>& paths) {
  for (const std::string& p : paths) {
    const std::string content = Slurp(p);
    std::vector<std::string> keys;
    for (const auto& l : intentmap::internal::ConfigLines(content)) keys.emplace_back(l.key);
    json::Writer w;
    w.BeginObject();
    w.Name("path");
    w.String(p);
    w.Name("keys");
    w.Write(keys);
    w.EndObject();
    Line(w);
  }
  return 0;
}

// Loading happens once, before any clock starts. A round then covers making the detector, Detect
// over each file, and Finish.
int Time(const std::string& root, int rounds) {
  const std::vector<Input> files = Load(root, true);
  int64_t bytes = 0;
  for (const Input& f : files) bytes += static_cast<int64_t>(f.content.size());
  std::vector<double> ms;
  int64_t observations = 0;
  for (int i = 0; i < rounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    intentmap::Report r = Run(files, intentmap::kDefaultMaxObservations);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    // Overwritten in each round, so the count printed is that of the last one.
    observations = r.Coverage.RetainedObservations;
  }
  // After sorting, the front is the best time and the element at size / 2 the median. With 20
  // rounds that is index 10, the upper of the two middle values; with 3 rounds it is index 1, the
  // exact middle.
  std::sort(ms.begin(), ms.end());
  std::printf("files %zu bytes %lld retained_observations %lld best_ms %.2f median_ms %.2f\n", files.size(),
              static_cast<long long>(bytes), static_cast<long long>(observations), ms.front(), ms[ms.size() / 2]);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "dump") return Dump(args[1]);
  // Drops the mode word and passes on the rest. "keys" without a FILE gives an empty list and
  // prints nothing.
  if (args.size() >= 2 && args[0] == "keys") return Keys({args.begin() + 1, args.end()});
  if ((args.size() == 2 || args.size() == 3) && args[0] == "time") {
    return Time(args[1], args.size() == 3 ? std::stoi(args[2]) : 20);
  }
  std::fprintf(stderr, "usage: bench_intentcontracts dump ROOT | keys FILE... | time ROOT [ROUNDS]\n");
  return 2;
}
