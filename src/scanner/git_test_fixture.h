// Test helpers of the Git side of the scan: temporary trees and the git command line as an oracle. Tests only.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/mem_fs.h"
#include "scanner/scan_test_util.h"
#include "testsupport/git_env.h"

namespace tovrik::scanner::gittest {

// Temporary trees are the scan tests' own.
using TempTree = testing::TempDir;

using testsupport::ShellQuote;

// Runs `cmd` with sh in `dir` under the fixtures' git settings (testsupport::GitEnvironment, HOME at `dir`);
// returns stdout and throws on a non-zero exit.
inline std::string Sh(const std::string& dir, const std::string& cmd) {
  const std::string full = "cd " + ShellQuote(dir) + " && " + testsupport::GitEnvironment(dir) + " sh -c " +
                           ShellQuote(cmd) + " 2>/dev/null";
  testsupport::CommandResult r = testsupport::RunCommand(full);
  if (r.status != 0) throw std::runtime_error("command failed (" + std::to_string(r.status) + "): " + cmd);
  return r.out;
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

inline std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// A copy of the tree at the absolute path `root` (directories, regular files, links) in memory, at the same
// absolute paths.
inline std::shared_ptr<platform::MemFileSystem> CopyToMemory(const std::string& root) {
  auto mem = std::make_shared<platform::MemFileSystem>();
  auto os = platform::NewOSFileSystem(root);
  if (!os.ok()) throw std::runtime_error(os.error().message());
  const std::string prefix = root.substr(1);
  mem->AddDir(prefix);
  std::function<void(const std::string&)> copy = [&](const std::string& rel) {
    auto entries = (*os)->ReadDir(rel);
    if (!entries.ok()) throw std::runtime_error(entries.error().message());
    for (const platform::DirEntry& e : *entries) {
      const std::string child = rel.empty() ? e.name : rel + "/" + e.name;
      const std::string at = prefix + "/" + child;
      auto info = (*os)->Lstat(child);
      if (!info.ok()) throw std::runtime_error(info.error().message());
      if (info->IsDirectory()) {
        mem->AddDir(at);
        copy(child);
      } else if (info->type == platform::FileType::kSymlink) {
        mem->AddSymlink(at, (*os)->ReadLink(child, 4096).value());
      } else if (info->IsRegular()) {
        mem->AddFile(at, platform::ReadFileBounded(**os, child, int64_t{1} << 26).value(), info->mode);
      }
    }
  };
  copy("");
  return mem;
}

}  // namespace tovrik::scanner::gittest
