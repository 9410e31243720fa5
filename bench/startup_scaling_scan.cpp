// One scan of ROOT through scanner::Scan, the report written as the profile document: for profiling a scan
// (callgrind, perf) with a build of the scanner library alone.
//
//   bench_startup_scaling_scan ROOT git|directory WORKERS [continue]
//
// Prints the document on standard output and the wall milliseconds on standard error.
#include <chrono>
#include <cstdio>
#include <string>

#include "base/context.h"
#include "profile/report.h"
#include "scanner/scan.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s ROOT git|directory WORKERS [continue]\n", argv[0]);
    return 2;
  }
  tovrik::scanner::Options o;
  o.Source = argv[2];
  o.Workers = std::stoi(argv[3]);
  if (argc > 4 && std::string(argv[4]) == "continue") o.ErrorPolicy = tovrik::profile::ErrorPolicy::kContinue;
  const auto start = std::chrono::steady_clock::now();
  auto report = tovrik::scanner::Scan(tovrik::base::Context::Background(), argv[1], o);
  if (!report.ok()) {
    std::fprintf(stderr, "%s\n", report.error().message().c_str());
    return 1;
  }
  auto text = tovrik::profile::MarshalReport(*report);
  if (!text.ok()) {
    std::fprintf(stderr, "%s\n", text.error().message().c_str());
    return 1;
  }
  std::fwrite(text->data(), 1, text->size(), stdout);
  const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(stderr, "%.1f ms\n", ms);
  return 0;
}
