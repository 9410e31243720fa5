// The intent map's Go and Python source readers over a list of files (relative paths on standard input, one a
// line, read from the working directory):
//
//   bench_intent_sources dump go|py          each file's observations in the oracle text form (source_dump.h)
//   bench_intent_sources expand go|py        an oracle's text with its "*" capabilities expanded (catalogue)
//   bench_intent_sources run go|py [ROUNDS]  reads every file, then runs the reader over all of them ROUNDS times
//                                            (default 1) on one thread; prints files, bytes, the files that did
//                                            not parse, observations, and files per second of the reading alone
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "intentmap/observer.h"
#include "intentmap/tool/source_dump.h"

namespace {

using tovrik::intentmap::Observer;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int Run(const Observer& reader, int rounds) {
  std::vector<std::pair<std::string, std::string>> files;
  size_t bytes = 0;
  for (std::string line; std::getline(std::cin, line);) {
    files.emplace_back(line, ReadAll(line));
    bytes += files.back().second.size();
  }
  long refused = 0, observations = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < rounds; r++) {
    refused = observations = 0;
    for (const auto& [path, content] : files) {
      tovrik::intentmap::ReadResult res = reader.Read(path, content);
      if (res.Omission != nullptr) refused++;
      observations += static_cast<long>(res.Observations.size());
    }
  }
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
  std::printf("files %zu  bytes %zu  not parsed %ld  observations %ld  read %.3fs  files/s %.0f  MiB/s %.1f\n",
              files.size(), bytes, refused, observations, secs, static_cast<double>(files.size()) / secs,
              static_cast<double>(bytes) / 1048576.0 / secs);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_intent_sources dump|expand|run go|py [ROUNDS]\n");
    return 2;
  }
  const std::string mode = argv[1], lang = argv[2];
  const bool python = lang == "py";
  const Observer& reader = python ? tovrik::intentmap::PythonSourceReader() : tovrik::intentmap::GoSourceReader();
  if (mode == "dump") {
    for (std::string line; std::getline(std::cin, line);) {
      const std::string out = tovrik::intentmap::DumpSource(reader, python, line, ReadAll(line));
      std::fwrite(out.data(), 1, out.size(), stdout);
    }
    return 0;
  }
  if (mode == "expand") {
    const std::string in((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    const std::string out = tovrik::intentmap::ExpandCapabilities(in, python ? "python-import" : "go-import");
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
  }
  if (mode == "run") return Run(reader, argc > 3 ? std::max(1, std::atoi(argv[3])) : 1);
  std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
  return 2;
}
