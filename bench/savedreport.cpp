// The saved-report loader on large and real inputs.
//   bench_savedreport --make BYTES OUT        writes a valid saved profile of just under BYTES bytes, made by the
//                                             program's own writer (rows of languages with file lists, warnings)
//   bench_savedreport --load FILE ROUNDS      loads FILE ROUNDS times; prints the best and median time per load
//                                             and the process's peak resident memory
//   bench_savedreport --roundtrip FILE...     loads each file and writes it again; prints one line per file,
//                                             "identical" or the refusal / first differing offset

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "file_and_peak.h"
#include "savedreport/savedreport.h"

namespace {

using tovrik::profile::Report;
using tovrik::savedreport::LoadBytes;

using tovrik::bench::PeakKiB;
using tovrik::bench::ReadAll;

// A report of roughly `target` bytes.
Report Build(size_t target) {
  const size_t bytes = target;
  Report r = tovrik::profile::newReport("/bench/repo");
  r.schema_version = "1.0.0";
  // About 60 bytes per file path and 110 per warning in the indented form.
  size_t estimate = 1024;
  int lang = 0;
  while (estimate < bytes - bytes / 50) {
    tovrik::profile::Language l;
    l.name = "Language" + std::to_string(lang++);
    for (int i = 0; i < 5000 && estimate < bytes - bytes / 50; ++i) {
      l.files.push_back("src/module" + std::to_string(lang) + "/dir" + std::to_string(i % 97) + "/file" +
                        std::to_string(i) + ".ext");
      estimate += l.files.back().size() + 10;
      l.bytes += 1000;
      ++l.file_count;
    }
    r.summary.analyzed_files += l.file_count;
    r.summary.language_bytes += l.bytes;
    r.languages.push_back(std::move(l));
    r.warnings.push_back(
        {"src/module" + std::to_string(lang) + "/big.bin", "file_too_large", "skipped <large> & binary"});
    estimate += 120;
  }
  for (auto& l : r.languages) l.percentage = 100.0 * static_cast<double>(l.bytes) / r.summary.language_bytes;
  r.summary.scanned_files = r.summary.analyzed_files;
  return r;
}

int Make(size_t bytes, const char* out) {
  size_t target = bytes;
  auto text = tovrik::profile::MarshalReport(Build(target));
  for (int i = 0; i < 8 && text.ok() && text->size() > bytes; ++i) {
    target -= text->size() - bytes + 4096;
    text = tovrik::profile::MarshalReport(Build(target));
  }
  if (!text.ok() || text->size() > bytes) {
    std::fprintf(stderr, "could not make a document under %zu bytes\n", bytes);
    return 1;
  }
  std::ofstream(out, std::ios::binary) << *text;
  std::printf("wrote %zu bytes\n", text->size());
  return 0;
}

int Load(const char* path, int rounds) {
  const std::string bytes = ReadAll(path);
  const long before = PeakKiB();
  std::vector<double> ms;
  for (int i = 0; i < rounds; ++i) {
    auto start = std::chrono::steady_clock::now();
    auto snap = LoadBytes(bytes);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (!snap.ok()) {
      std::fprintf(stderr, "%s: %s\n", path, snap.error().message().c_str());
      return 1;
    }
  }
  std::sort(ms.begin(), ms.end());
  std::printf("bytes %zu rounds %d best_ms %.1f median_ms %.1f peak_rss_mib %.1f (input held before loading %.1f)\n",
              bytes.size(), rounds, ms.front(), ms[ms.size() / 2], PeakKiB() / 1024.0, before / 1024.0);
  return 0;
}

int RoundTrip(int argc, char** argv) {
  int identical = 0, total = 0;
  for (int i = 0; i < argc; ++i) {
    ++total;
    const std::string bytes = ReadAll(argv[i]);
    auto snap = LoadBytes(bytes);
    if (!snap.ok()) {
      std::printf("%s: refused: %s\n", argv[i], snap.error().message().c_str());
      continue;
    }
    auto text = tovrik::profile::MarshalReport(snap->profile);
    if (text.ok() && *text == bytes) {
      ++identical;
      std::printf("%s: identical\n", argv[i]);
      continue;
    }
    size_t at = 0;
    while (text.ok() && at < text->size() && at < bytes.size() && (*text)[at] == bytes[at]) ++at;
    std::printf("%s: differs at byte %zu\n", argv[i], at);
  }
  std::printf("identical %d of %d\n", identical, total);
  return identical == total ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "--make" && argc == 4) return Make(std::strtoull(argv[2], nullptr, 10), argv[3]);
  if (mode == "--load" && argc == 4) return Load(argv[2], std::atoi(argv[3]));
  if (mode == "--roundtrip" && argc > 2) return RoundTrip(argc - 2, argv + 2);
  std::fprintf(stderr, "usage: bench_savedreport --make BYTES OUT | --load FILE ROUNDS | --roundtrip FILE...\n");
  return 2;
}
