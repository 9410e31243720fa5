// Test helpers of the scan engine: fixture directories made at test time. Tests only.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "vexalang/strategies.h"

namespace tovrik::scanner::testing {

class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/tovrik-scan-XXXXXX";
    path_ = ::mkdtemp(tmpl);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

  void Write(const std::string& rel, const std::string& data) const {
    const std::filesystem::path p(*this / rel);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << data;
  }
  void Mkdir(const std::string& rel) const { std::filesystem::create_directories(*this / rel); }
  void Symlink(const std::string& target, const std::string& rel) const {
    std::filesystem::create_directories(std::filesystem::path(*this / rel).parent_path());
    std::filesystem::create_symlink(target, *this / rel);
  }
  void Fifo(const std::string& rel) const {
    std::filesystem::create_directories(std::filesystem::path(*this / rel).parent_path());
    ::mkfifo((*this / rel).c_str(), 0644);
  }

 private:
  std::string path_;
};

// Runs a shell command in `dir`; returns its exit status.
inline int Sh(const std::string& dir, const std::string& command) {
  const std::string full = "cd '" + dir + "' && (" + command + ") >/dev/null 2>&1";
  return std::system(full.c_str());
}

// The language tables, built once for the test program.
inline void InitLanguages() { vexalang::Initialize(); }

}  // namespace tovrik::scanner::testing
