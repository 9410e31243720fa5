// Test helpers shared by the digest and forest tests: temporary directories, files, and the git command line as
// the oracle. Tests only.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace tovrik::treehash::testing {

class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/tovrik-th-XXXXXX";
    char* p = ::mkdtemp(tmpl);
    if (p == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = p;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

 private:
  std::string path_;
};

inline std::string ShellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

// A global git configuration for every test command, written once per test program, so that the user's own
// settings never reach a fixture.
inline const std::string& GitConfigFile() {
  static const std::string* path = [] {
    char tmpl[] = "/tmp/tovrik-th-gitconfig-XXXXXX";
    int fd = ::mkstemp(tmpl);
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    std::string text =
        "[init]\n\tdefaultBranch = main\n[protocol \"file\"]\n\tallow = always\n"
        "[core]\n\tautocrlf = false\n\tsafecrlf = false\n[user]\n\tname = t\n\temail = t@example.com\n"
        "[advice]\n\taddEmbeddedRepo = false\n\tdetachedHead = false\n";
    if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) throw std::runtime_error("write");
    ::close(fd);
    return new std::string(tmpl);
  }();
  return *path;
}

// Runs `cmd` with sh in `dir` (git's identity, dates and configuration pinned) and returns its stdout; throws
// when the command fails unless `status` receives the exit code.
inline std::string Sh(const std::string& dir, const std::string& cmd, int* status = nullptr) {
  // HOME and XDG_CONFIG_HOME point at an empty directory so that no user-wide ignore or attribute file applies.
  static const std::string home = [] {
    char tmpl[] = "/tmp/tovrik-th-home-XXXXXX";
    char* p = ::mkdtemp(tmpl);
    if (p == nullptr) throw std::runtime_error("mkdtemp failed");
    return std::string(p);
  }();
  std::string full = "cd " + ShellQuote(dir) + " && export GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=" +
                     ShellQuote(GitConfigFile()) + " HOME=" + ShellQuote(home) + " XDG_CONFIG_HOME=" +
                     ShellQuote(home) + " GIT_ATTR_NOSYSTEM=1 LC_ALL=C" +
                     " GIT_AUTHOR_DATE='2020-01-02T03:04:05Z' GIT_COMMITTER_DATE='2020-01-02T03:04:05Z'"
                     " && (" + cmd + ")";
  FILE* f = ::popen(full.c_str(), "r");
  if (f == nullptr) throw std::runtime_error("popen failed");
  std::string out;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  int rc = ::pclose(f);
  int code = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  if (status != nullptr) {
    *status = code;
  } else if (code != 0) {
    throw std::runtime_error("command failed (" + std::to_string(code) + "): " + cmd + "\n" + out);
  }
  return out;
}

inline void WriteFile(const std::string& path, const std::string& data, bool executable = false) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  { std::ofstream(path, std::ios::binary | std::ios::trunc) << data; }
  ::chmod(path.c_str(), executable ? 0755 : 0644);
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace tovrik::treehash::testing
