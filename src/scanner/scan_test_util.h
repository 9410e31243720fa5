// Test helpers of the scan engine: fixture directories made at test time. Tests only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "platform/fs.h"

#include "testsupport/test_support.h"
#include "vexalang/strategies.h"

namespace tovrik::scanner::testing {

using testsupport::TempDir;

// Runs a shell command in `dir`; returns its exit code.
inline int Sh(const std::string& dir, const std::string& command) {
  return testsupport::RunCommand("cd " + testsupport::ShellQuote(dir) + " && (" + command + ") >/dev/null 2>&1").status;
}

// A root over another file system (usually the real directory) whose opens of some paths fail.
class FailingOpens : public platform::FileSystem {
 public:
  explicit FailingOpens(std::shared_ptr<platform::FileSystem> inner) : inner_(std::move(inner)) {}
  std::map<std::string, base::Error> open_errors;
  base::Result<platform::FileHandle> Open(std::string_view p) override {
    auto it = open_errors.find(std::string(p));
    if (it != open_errors.end()) return it->second;
    return inner_->Open(p);
  }
  base::Result<platform::FileInfo> Lstat(std::string_view p) override { return inner_->Lstat(p); }
  base::Result<platform::FileInfo> Stat(std::string_view p) override { return inner_->Stat(p); }
  base::Result<std::vector<platform::DirEntry>> ReadDir(std::string_view p) override { return inner_->ReadDir(p); }

 private:
  std::shared_ptr<platform::FileSystem> inner_;
};

// The language tables, built once for the test program.
inline void InitLanguages() { vexalang::Initialize(); }

}  // namespace tovrik::scanner::testing
