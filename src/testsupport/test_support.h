// Helpers every test program may use: temporary directories and files, and commands (git, python3, npm, ...)
// run as independent oracles. Tests only; header-only.
#pragma once

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovrik::testsupport {

// A directory made under the system's temporary directory, removed with everything in it (even where a test
// took away its permissions) when the object goes.
class TempDir {
 public:
  explicit TempDir(std::string_view prefix = "tovrik") {
    std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + tmpl);
    path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(
             path_, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_directory(ec) && !it->is_symlink(ec)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ec);
      }
    }
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

  // Files and directories below the directory (parents are made as needed).
  void Write(const std::string& rel, const std::string& data) const;
  void Mkdir(const std::string& rel) const { std::filesystem::create_directories(*this / rel); }
  void Symlink(const std::string& target, const std::string& rel) const {
    std::filesystem::create_directories(std::filesystem::path(*this / rel).parent_path());
    std::filesystem::create_symlink(target, *this / rel);
  }
  void Fifo(const std::string& rel) const {
    std::filesystem::create_directories(std::filesystem::path(*this / rel).parent_path());
    if (::mkfifo((*this / rel).c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed for " + rel);
  }

 private:
  std::string path_;
};

// The bytes of a file ("" when it cannot be read).
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Writes a file whole, making its parent directories; its mode becomes 0755 or 0644.
inline void WriteFile(const std::string& path, const std::string& data, bool executable = false) {
  const std::filesystem::path p(path);
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
  }
  using std::filesystem::perms;
  const perms mode = perms::owner_read | perms::owner_write | perms::group_read | perms::others_read |
                     (executable ? perms::owner_exec | perms::group_exec | perms::others_exec : perms::none);
  std::filesystem::permissions(p, mode, std::filesystem::perm_options::replace);
}

inline void TempDir::Write(const std::string& rel, const std::string& data) const { WriteFile(*this / rel, data); }

// A shell word that stands for exactly `s`.
inline std::string ShellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// What a command gave: its exit code (-1 when it could not be started or did not exit normally) and its standard
// output.
struct CommandResult {
  int status = -1;
  std::string out;
};

// Runs `command` with sh and captures its standard output (standard error goes where the test's goes, unless the
// command redirects it).
inline CommandResult RunCommand(const std::string& command) {
  CommandResult r;
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return r;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int rc = ::pclose(p);
  r.status = rc != -1 && WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return r;
}

// The first line a command prints, without its line ending.
inline std::string FirstLine(const std::string& command) {
  std::string out = RunCommand(command).out;
  out = out.substr(0, out.find('\n'));
  if (!out.empty() && out.back() == '\r') out.pop_back();
  return out;
}

// Runs a python3 script with `input` on its standard input; its exit code and standard output (with its
// standard error).
inline CommandResult RunPython(const std::string& script, std::string_view input = {}) {
  TempDir dir("tovrik-python");
  WriteFile(dir / "oracle.py", script);
  WriteFile(dir / "oracle.in", std::string(input));
  return RunCommand("python3 " + ShellQuote(dir / "oracle.py") + " < " + ShellQuote(dir / "oracle.in") + " 2>&1");
}

// A python bytes literal holding exactly these bytes.
inline std::string PythonBytes(std::string_view s) {
  std::string out = "b'";
  char buf[8];
  for (unsigned char c : s) {
    std::snprintf(buf, sizeof buf, "\\x%02x", c);
    out += buf;
  }
  return out + "'";
}

// The arrival orders a collector that must not depend on them is tried in: `items` as given, reversed, and that
// reversed order shuffled twice by a generator seeded with `seed` (so a failing order can be made again).
template <typename T>
std::vector<std::vector<T>> ArrivalOrders(std::vector<T> items, unsigned seed) {
  std::vector<std::vector<T>> out{items};
  std::reverse(items.begin(), items.end());
  out.push_back(items);
  std::mt19937 rng(seed);
  for (int i = 0; i < 2; ++i) {
    std::shuffle(items.begin(), items.end(), rng);
    out.push_back(items);
  }
  return out;
}

}  // namespace tovrik::testsupport
