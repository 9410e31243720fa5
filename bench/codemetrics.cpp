// The line counter's speed, and a directory counter to compare its counts with peer tools.
//
//   bench_codemetrics                              micro-benchmarks of Count over generated sources
//   bench_codemetrics count [-j N] [--by-file] DIR...  counts every file below each DIR whose extension names
//                                                  a language here, and prints per-language totals (or per-file rows)
//   bench_codemetrics list DIR...                  the files `count` reads, one a line (for cloc, sloccount, cat)
//   bench_codemetrics lines LANGUAGE FILE           each line of FILE with its class (code, comment, blank)
//
// The extension table is this tool's own stand-in for language identification, enough for the trees the
// comparison runs on; the scan engine uses the real detector.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "codemetrics/ucxprocessor/count.h"
#include "codemetrics/ucxprocessor/counter.h"
#include "codemetrics/ucxprocessor/features.h"

namespace {

using tovrik::codemetrics::ucxprocessor::CountResult;

// The map is allocated once and deliberately never freed, so no destructor runs at exit. Lookups
// are case-sensitive, and a file whose extension is not listed is left out of both count and list.
const std::map<std::string, std::string>& ExtensionLanguages() {
  static const auto* table = new std::map<std::string, std::string>{
      {".c", "C"},           {".h", "C"},           {".cc", "C++"},
      {".cpp", "C++"},       {".cxx", "C++"},       {".hpp", "C++"},
      {".hh", "C++"},        {".hxx", "C++"},       {".tcc", "C++"},
      {".py", "Python"},     {".pyi", "Python"},    {".sh", "Shell"},
      {".pl", "Perl"},       {".pm", "Perl"},       {".rb", "Ruby"},
      {".js", "JavaScript"}, {".ts", "TypeScript"}, {".go", "Go"},
      {".rs", "Rust"},       {".java", "Java"},     {".lua", "Lua"},
      {".tcl", "Tcl"},       {".el", "Emacs Lisp"}, {".cmake", "CMake"},
      {".json", "JSON"},     {".xml", "XML"},       {".html", "HTML"},
      {".css", "CSS"},       {".yaml", "YAML"},     {".yml", "YAML"},
      {".toml", "TOML"},     {".md", "Markdown"},   {".f90", "Fortran Free Form"},
      {".f", "Fortran"},     {".S", "Assembly"},    {".s", "Assembly"},
      {".php", "PHP"},       {".pyx", "Cython"},    {".pxd", "Cython"},
      {".sql", "SQL"},
  };
  return *table;
}

struct File {
  std::string path;
  std::string language;
};

// Errors go to ec instead of being thrown. A failed step ends the walk of that root only, because
// opening the next root sets ec afresh. Roots that overlap list their common files twice.
std::vector<File> ListFiles(const std::vector<std::string>& roots) {
  std::vector<File> files;
  std::error_code ec;
  const auto& table = ExtensionLanguages();
  for (const std::string& root : roots) {
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      // is_regular_file follows links, so a link to a regular file would pass without the second
      // test and its target could be counted twice.
      if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
      auto lang = table.find(it->path().extension().string());
      if (lang == table.end()) continue;
      files.push_back({it->path().string(), lang->second});
    }
  }
  std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.path < b.path; });
  return files;
}

// Replaces buf but lets a caller reuse its capacity from file to file. On false, buf may be empty
// or hold part of the file, so callers must not use it.
bool ReadAll(const std::string& path, std::string& buf) {
  // With O_NOFOLLOW the open fails if the path's last component is a symbolic link, which also
  // applies to the file named for the lines command.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  buf.clear();
  char chunk[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    buf.append(chunk, static_cast<std::size_t>(n));
    // Reading stops once the buffer exceeds 16 MiB, and the call still succeeds. With full 64 KiB
    // chunks, 256 of them reach the limit exactly and the 257th passes it, so an oversized file
    // arrives cut short but still longer than the limit.
    if (buf.size() > (16u << 20)) break;  // the default metrics limit
  }
  ::close(fd);
  return true;
}

// The outcome for one file. While counted is false, reason says why and counts stays at its
// defaults.
struct Row {
  std::string language;
  std::string path;
  bool counted = false;
  std::string reason;
  CountResult counts;
};

int CountCommand(int argc, char** argv) {
  // hardware_concurrency may return 0 when the number is unknown, hence the minimum of one thread.
  int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  bool by_file = false;
  std::vector<std::string> roots;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-j" && i + 1 < argc) {
      threads = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--by-file") {
      by_file = true;
    } else {
      roots.push_back(arg);
    }
  }
  if (roots.empty()) {
    std::fprintf(stderr, "usage: bench_codemetrics count [-j N] [--by-file] DIR...\n");
    return 2;
  }
  const std::vector<File> files = ListFiles(roots);
  // One slot per file is made before the threads start and the vector never grows afterwards. Each
  // worker writes only the slots it has claimed, so no lock is needed and the output keeps path
  // order whichever thread finishes first.
  std::vector<Row> rows(files.size());
  std::atomic<std::size_t> next{0};
  const tovrik::base::Context ctx;
  auto work = [&] {
    std::string buf;
    // fetch_add hands each index to one worker only. With three files and two threads, indexes 0,
    // 1 and 2 are each taken once, and a worker stops when it draws 3 or more. Large files do not
    // hold up the rest, as the other workers go on claiming.
    for (std::size_t i = next.fetch_add(1); i < files.size(); i = next.fetch_add(1)) {
      Row& row = rows[i];
      row.language = files[i].language;
      row.path = files[i].path;
      if (!ReadAll(files[i].path, buf)) {
        row.reason = "read error";
        continue;
      }
      auto got = tovrik::codemetrics::ucxprocessor::Count(ctx, row.path, row.language, buf);
      if (!got.ok()) {
        row.reason = got.error().message();
        continue;
      }
      row.counted = true;
      row.counts = std::move(got).value();
    }
  };
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) pool.emplace_back(work);
  // The workers refer to locals of this function and fill rows without locking, so all must be
  // joined before anything is read or the function returns.
  for (auto& t : pool) t.join();

  if (by_file) {
    // Columns are language, path, blank, comment, code and complexity; a file without counts has
    // "skipped" and the reason instead.
    for (const Row& r : rows) {
      if (!r.counted) {
        std::printf("%s,%s,skipped,%s\n", r.language.c_str(), r.path.c_str(), r.reason.c_str());
        continue;
      }
      std::printf("%s,%s,%lld,%lld,%lld,%lld\n", r.language.c_str(), r.path.c_str(),
                  static_cast<long long>(r.counts.blank), static_cast<long long>(r.counts.comment),
                  static_cast<long long>(r.counts.code), static_cast<long long>(r.counts.complexity));
    }
    return 0;
  }
  struct Total {
    long long files = 0, skipped = 0, lines = 0, blank = 0, comment = 0, code = 0, complexity = 0;
  };
  std::map<std::string, Total> totals;
  for (const Row& r : rows) {
    // The entry is created before the counted test, so a language whose files were all skipped
    // still gets a line in the table.
    Total& t = totals[r.language];
    if (!r.counted) {
      ++t.skipped;
      continue;
    }
    ++t.files;
    t.lines += r.counts.lines;
    t.blank += r.counts.blank;
    t.comment += r.counts.comment;
    t.code += r.counts.code;
    t.complexity += r.counts.complexity;
  }
  std::printf("%-20s %8s %8s %10s %10s %10s %10s\n", "language", "files", "skipped", "blank", "comment", "code",
              "complexity");
  for (const auto& [language, t] : totals) {
    std::printf("%-20s %8lld %8lld %10lld %10lld %10lld %10lld\n", language.c_str(), t.files, t.skipped, t.blank,
                t.comment, t.code, t.complexity);
  }
  return 0;
}

// Takes no options: each argument after the command is a root. It shares ListFiles with count, so
// both work from the same selection and order.
int ListCommand(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_codemetrics list DIR...\n");
    return 2;
  }
  for (const File& f : ListFiles(std::vector<std::string>(argv + 2, argv + argc))) std::printf("%s\n", f.path.c_str());
  return 0;
}

// Runs the counter over one file with a callback that records each line's type, then walks the
// text again and pairs the recorded types with its lines in order.
int LinesCommand(int argc, char** argv) {
  namespace ucx = tovrik::codemetrics::ucxprocessor;
  if (argc < 4) {
    std::fprintf(stderr, "usage: bench_codemetrics lines LANGUAGE FILE\n");
    return 2;
  }
  const auto [grammar, found] = ucx::Grammar(argv[2]);
  std::string text;
  if (!found || !ReadAll(argv[3], text)) {
    std::fprintf(stderr, "no grammar or unreadable file\n");
    return 1;
  }
  // The line number passed in is ignored: a type's position in the vector is what ties it to its
  // line, so the calls have to come in line order.
  struct Recorder : ucx::FileJobCallback {
    std::vector<ucx::LineType> types;
    bool ProcessLine(const ucx::FileJob&, std::int64_t, ucx::LineType type) override {
      types.push_back(type);
      return true;
    }
  } recorder;
  ucx::LoadLanguageFeature(grammar);
  ucx::FileJob job;
  job.Language = std::string(grammar);
  job.Content = text;
  job.Bytes = static_cast<std::int64_t>(text.size());
  job.Callback = &recorder;
  ucx::CountStats(job);
  // Indexed directly by the LineType value, so this order must match the enum's: 0 blank, 1 code,
  // 2 comment.
  static const char* const kNames[] = {"blank", "code", "comment"};
  std::size_t start = 0;
  for (ucx::LineType type : recorder.types) {
    // The last line may lack a newline and then ends at the end of the text. For "a\n\nb" the
    // ranges are 0 to 1, 2 to 2 (an empty line) and 3 to 4.
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::printf("%-7s %.*s\n", kNames[type], static_cast<int>(end - start), text.data() + start);
    start = end + 1;
  }
  return 0;
}

// A C-like source of about `bytes` bytes: code, comments, strings, blank lines.
std::string SyntheticC(std::size_t bytes) {
  // Some lines are there to test the lexing: quote and backslash characters inside character
  // literals, and a string that holds escaped quotes and a "//" that must not start a comment.
  static const char* const kLines[] = {
      "#include <stdio.h>\n",
      "\n",
      "/* A block comment\n   that spans lines. */\n",
      "static int count(const char *s, int n) {\n",
      "  int total = 0;  // running sum\n",
      "  for (int i = 0; i < n; ++i) {\n",
      "    if (s[i] == '\\\\' || s[i] == '\"') total += 2;\n",
      "    else if (s[i] != ' ' && s[i] != '\\t') total++;\n",
      "  }\n",
      "  printf(\"%d items, \\\"quoted\\\" // not a comment\\n\", total);\n",
      "  return total;\n",
      "}\n",
  };
  std::string out;
  // Whole entries are appended, so the result may run past the requested size by part of an entry
  // but never stops inside a comment or string.
  for (std::size_t i = 0; out.size() < bytes; ++i) out += kLines[i % (sizeof kLines / sizeof kLines[0])];
  return out;
}

// The docstring entry spans several lines, one of them blank, so the counter has to carry its
// string state across line ends.
std::string SyntheticPython(std::size_t bytes) {
  static const char* const kLines[] = {
      "import os\n",
      "\n",
      "def walk(root, depth=0):\n",
      "    \"\"\"Walk a tree.\n\n    Returns the names.\n    \"\"\"\n",
      "    names = []  # collected\n",
      "    for entry in os.scandir(root):\n",
      "        if entry.is_dir() and depth < 3:\n",
      "            names.extend(walk(entry.path, depth + 1))\n",
      "        elif entry.name != 'x' or entry.name == \"y\":\n",
      "            names.append(entry.name)\n",
      "    return names\n",
  };
  std::string out;
  for (std::size_t i = 0; out.size() < bytes; ++i) out += kLines[i % (sizeof kLines / sizeof kLines[0])];
  return out;
}

// make builds the source once, outside the timed loop. Throughput is taken from the real text
// size, since the generators can exceed the size asked for.
void BM_Count(benchmark::State& state, const char* language, std::string (*make)(std::size_t)) {
  const std::string text = make(static_cast<std::size_t>(state.range(0)));
  const tovrik::base::Context ctx = tovrik::base::Context::WithCancel(tovrik::base::Context::Background());
  for (auto _ : state) {
    auto got = tovrik::codemetrics::ucxprocessor::Count(ctx, "f", language, text);
    benchmark::DoNotOptimize(got);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK_CAPTURE(BM_Count, C, "C", SyntheticC)->Arg(4 << 10)->Arg(256 << 10);
BENCHMARK_CAPTURE(BM_Count, Python, "Python", SyntheticPython)->Arg(4 << 10)->Arg(256 << 10);

}  // namespace

// The commands are tested before benchmark::Initialize, so their arguments never reach the
// library's flag parser. With no command, the arguments go to the library, and its own flags such
// as --benchmark_filter work as usual.
int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "count") == 0) return CountCommand(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "list") == 0) return ListCommand(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "lines") == 0) return LinesCommand(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
