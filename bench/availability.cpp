// The availability readers on one file, for bench/availability.sh: the whole process (start-up, one read of the
// file, one inspection) is what the script times against git.
//   bench_availability --index FILE        the sparse entries of a Git index
//   bench_availability --gitmodules FILE   the submodule declarations of a .gitmodules file
//   bench_availability --pointers LIST     the collector over the files LIST names (one path a line, relative to
//                                          the working directory), each read through the scan's bounded read
//   bench_availability --pointers-memory LIST   the same files read once, then the median CPU milliseconds of 7
//                                          rounds of the collector (AddFile and Finish) served from memory: the
//                                          collector's own cost without the file system's
// Prints what was found, so that the script can check it against git's answer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "availability/collector.h"
#include "availability/readers.h"
#include "base/context.h"
#include "platform/fs.h"
#include "scanner/bounded_read.h"

namespace {

// The whole file in one buffer of its size, as the scan reads local metadata.
std::string ReadFile(const char* path) {
  std::string out;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return out;
  out.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (got < out.size()) {
    const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  out.resize(got);
  ::close(fd);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tovrik::availability;
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_availability --index|--gitmodules FILE | --pointers|--pointers-memory LIST\n");
    return 2;
  }
  const std::string mode = argv[1];
  const std::string data = ReadFile(argv[2]);
  const auto size = static_cast<int64_t>(data.size());
  if (mode == "--index") {
    const SparseMetadata m = InspectGitIndex(".git/index", data, size, 0);
    std::printf("%zu indications, %lld omitted, %zu diagnostics\n", m.Indications.size(),
                static_cast<long long>(m.OmittedIndications), m.Diagnostics.size());
    return 0;
  }
  if (mode == "--gitmodules") {
    const GitmodulesResult r = ParseGitmodules(".gitmodules", data, size, 0);
    std::printf("%zu declarations, %zu diagnostics\n", r.Declarations.size(), r.Diagnostics.size());
    return 0;
  }
  if (mode == "--pointers" || mode == "--pointers-memory") {
    auto root = tovrik::platform::NewOSFileSystem(".");
    if (!root.ok()) return 1;
    std::shared_ptr<tovrik::platform::FileSystem> fs = *root;
    Options o;
    o.source.mode = "directory";
    Collector c(o);
    std::vector<std::pair<std::string, std::string>> contents;  // path, first 1,024 bytes
    size_t start = 0;
    while (start < data.size()) {
      size_t end = data.find('\n', start);
      if (end == std::string::npos) end = data.size();
      const std::string path = data.substr(start, end - start);
      start = end + 1;
      auto info = fs->Lstat(path);
      if (!info.ok()) continue;
      c.AddFile(File{path, info->size, "tracked",
                     [fs, path, &contents](const tovrik::base::Context&,
                                           int64_t n) -> tovrik::base::Result<tovrik::scanner::ReadResult> {
                       TOVRIK_ASSIGN_OR_RETURN(tovrik::scanner::BoundedRead got,
                                               tovrik::scanner::readBoundedSize(*fs, path, n - 1));
                       contents.emplace_back(path, got.content);
                       return tovrik::scanner::ReadResult{std::move(got.content), got.size};
                     }});
    }
    auto report = c.Finish(tovrik::base::Context::Background());
    if (!report.ok()) return 1;
    if (mode == "--pointers") {
      std::printf("%lld valid pointers, %lld inspections\n", static_cast<long long>((*report)->counts.valid_pointers),
                  static_cast<long long>((*report)->coverage.pointer_inspections));
      return 0;
    }
    std::vector<double> cpu;
    for (int round = 0; round < 7; ++round) {
      const std::clock_t c0 = std::clock();
      Collector m(o);
      for (const auto& [path, content] : contents) {
        const std::string* bytes = &content;
        m.AddFile(
            File{path, static_cast<int64_t>(content.size()), "tracked",
                 [bytes](const tovrik::base::Context&, int64_t n) -> tovrik::base::Result<tovrik::scanner::ReadResult> {
                   return tovrik::scanner::ReadResult{bytes->substr(0, static_cast<size_t>(n)),
                                                      static_cast<int64_t>(bytes->size())};
                 }});
      }
      if (!m.Finish(tovrik::base::Context::Background()).ok()) return 1;
      cpu.push_back(1000.0 * static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC);
    }
    std::sort(cpu.begin(), cpu.end());
    std::printf("%lld valid pointers, %lld inspections; collector alone from memory: %.1f ms CPU (median of 7)\n",
                static_cast<long long>((*report)->counts.valid_pointers),
                static_cast<long long>((*report)->coverage.pointer_inspections), cpu[3]);
    return 0;
  }
  std::fprintf(stderr, "unknown mode %s\n", argv[1]);
  return 2;
}
