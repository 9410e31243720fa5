// The report comparison on two large saved profiles.
//   bench_reportdiff --make BYTES BASE HEAD   writes two valid saved profiles of just under BYTES bytes each: many
//                                             language rows with file lists; the head shifts the bytes of every
//                                             7th row, drops every 11th and adds new ones
//   bench_reportdiff --compare BASE HEAD ROUNDS
//                                             loads both, then compares them ROUNDS times (Compare and the
//                                             compact JSON); prints the best and median time per comparison, the
//                                             document's size and status, and the process's peak resident memory
//   bench_reportdiff --validate DOC...        checks comparison documents against the built-in comparison schema;
//                                             prints "PATH<TAB>valid" or "PATH<TAB>invalid: MESSAGE" per document and
//                                             exits 1 when any is invalid

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "file_and_peak.h"
#include "json/value.h"
#include "profile/report.h"
#include "reportdiff/reportdiff.h"
#include "savedreport/savedreport.h"
#include "schemas/schemas.h"

namespace {

using tovrik::profile::Report;

using tovrik::bench::PeakKiB;
using tovrik::bench::ReadAll;

// Rows of 40 file paths each until the indented document is about `target` bytes.
Report Build(size_t target, bool head) {
  Report r = tovrik::profile::newReport("/bench/repo");
  size_t estimate = 1024;
  for (int lang = 0; estimate < target - target / 50; ++lang) {
    if (head && lang % 11 == 0) {
      estimate += 2400;
      continue;
    }
    tovrik::profile::Language l;
    l.name = (head && lang % 13 == 0 ? "Added" : "Language") + std::to_string(lang);
    for (int i = 0; i < 40; ++i) {
      l.files.push_back("src/module" + std::to_string(lang) + "/dir" + std::to_string(i % 7) + "/file" +
                        std::to_string(i) + ".ext");
      estimate += l.files.back().size() + 10;
      l.bytes += head && lang % 7 == 0 ? 1001 : 1000;
      ++l.file_count;
    }
    estimate += 120;
    r.summary.analyzed_files += l.file_count;
    r.summary.language_bytes += l.bytes;
    r.languages.push_back(std::move(l));
  }
  std::sort(r.languages.begin(), r.languages.end(),
            [](const auto& a, const auto& b) { return a.bytes != b.bytes ? a.bytes > b.bytes : a.name < b.name; });
  for (auto& l : r.languages) l.percentage = 100.0 * static_cast<double>(l.bytes) / r.summary.language_bytes;
  r.summary.scanned_files = r.summary.analyzed_files;
  return r;
}

int Make(size_t bytes, const char* base_path, const char* head_path) {
  for (bool head : {false, true}) {
    size_t target = bytes;
    auto text = tovrik::profile::MarshalReport(Build(target, head));
    for (int i = 0; i < 8 && text.ok() && text->size() > bytes; ++i) {
      target -= text->size() - bytes + 4096;
      text = tovrik::profile::MarshalReport(Build(target, head));
    }
    if (!text.ok() || text->size() > bytes) {
      std::fprintf(stderr, "could not make a document under %zu bytes\n", bytes);
      return 1;
    }
    std::ofstream(head ? head_path : base_path, std::ios::binary) << *text;
    std::printf("wrote %zu bytes\n", text->size());
  }
  return 0;
}

int Compare(const char* base_path, const char* head_path, int rounds) {
  auto base = tovrik::savedreport::LoadBytes(ReadAll(base_path));
  auto head = tovrik::savedreport::LoadBytes(ReadAll(head_path));
  if (!base.ok() || !head.ok()) {
    std::fprintf(stderr, "load: %s\n", (base.ok() ? head.error() : base.error()).message().c_str());
    return 1;
  }
  const long before = PeakKiB();
  std::vector<double> ms;
  size_t size = 0;
  std::string status;
  for (int i = 0; i < rounds; ++i) {
    auto start = std::chrono::steady_clock::now();
    auto report = tovrik::reportdiff::Compare(tovrik::base::Context(), *base, *head);
    auto text = report.ok() ? tovrik::reportdiff::ToJSON(*report) : tovrik::base::Result<std::string>(report.error());
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (!text.ok()) {
      std::fprintf(stderr, "compare: %s\n", text.error().message().c_str());
      return 1;
    }
    size = text->size();
    status = tovrik::reportdiff::Spell(report->status);
  }
  std::sort(ms.begin(), ms.end());
  std::printf(
      "rounds %d best_ms %.1f median_ms %.1f output_bytes %zu status %s peak_rss_mib %.1f "
      "(both reports loaded before comparing %.1f)\n",
      rounds, ms.front(), ms[ms.size() / 2], size, status.c_str(), PeakKiB() / 1024.0, before / 1024.0);
  return 0;
}

int Validate(int count, char** paths) {
  auto validator = tovrik::schemas::BuiltinValidator("comparison");
  if (!validator.ok()) {
    std::fprintf(stderr, "comparison schema: %s\n", validator.error().message().c_str());
    return 2;
  }
  int invalid = 0;
  for (int i = 0; i < count; ++i) {
    const std::string text = ReadAll(paths[i]);
    auto doc = tovrik::json::Decode(text);
    tovrik::base::Error err = doc.ok() ? validator->Validate(*doc) : doc.error();
    if (err) ++invalid;
    std::printf("%s\t%s%s\n", paths[i], err ? "invalid: " : "valid", err ? err.message().c_str() : "");
  }
  return invalid > 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "--make" && argc == 5) return Make(std::strtoull(argv[2], nullptr, 10), argv[3], argv[4]);
  if (mode == "--compare" && argc == 5) return Compare(argv[2], argv[3], std::atoi(argv[4]));
  if (mode == "--validate" && argc > 2) return Validate(argc - 2, argv + 2);
  std::fprintf(stderr,
               "usage: bench_reportdiff --make BYTES BASE HEAD | --compare BASE HEAD ROUNDS | --validate DOC...\n");
  return 2;
}
