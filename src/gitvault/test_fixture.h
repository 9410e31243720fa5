// Test helpers: temporary directories and the git command line as an oracle. Tests only.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <stdexcept>
#include <string>
#include <vector>
#include "base/scope_exit.h"
#include "base/test_source.h"
#include "testsupport/git_env.h"
#include "testsupport/test_support.h"

namespace tovrik::gitvault::testing {

using testsupport::ShellQuote;
using testsupport::TempDir;

inline std::string ReadFileBytes(const std::string& path) { return testsupport::ReadFile(path); }
inline void WriteFileBytes(const std::string& path, const std::string& data) { testsupport::WriteFile(path, data); }

// Runs `cmd` with sh in `dir` under the fixtures' git settings (testsupport::GitEnvironment, HOME at `dir`);
// returns stdout; throws on a non-zero exit.
inline std::string Sh(const std::string& dir, const std::string& cmd) {
  std::string full = "cd " + ShellQuote(dir) + " && " + testsupport::GitEnvironment(dir) + " sh -c " + ShellQuote(cmd);
  testsupport::CommandResult r = testsupport::RunCommand(full);
  if (r.status != 0) throw std::runtime_error("command failed (" + std::to_string(r.status) + "): " + cmd);
  return r.out;
}

// A fixture directory built once and kept for the test processes that follow: ctest runs every test in a process
// of its own, so a static fixture alone would be rebuilt per test. The directory is named by `name` and a hash of
// the files in `recipe_files` (the sources that describe how it is built), of the rule fixtures run git under
// and of the git that builds it with its settings (testsupport::GitFixtureKey): editing a recipe or the rule, or
// another git, rebuilds it.
// Processes that need it at the same time wait on a lock; the build happens in place (repositories made there
// may record absolute paths) and a marker written last tells a complete directory from an interrupted one.
inline std::string CachedFixtureDir(const std::string& name, const std::vector<std::string>& recipe_files,
                                    const std::function<void(const std::string& dir)>& build) {
  std::string key = testsupport::GitFixtureKey();
  std::vector<std::string> sources{"src/testsupport/git_env.h"};
  sources.insert(sources.end(), recipe_files.begin(), recipe_files.end());
  for (const auto& f : sources) key += f + "\n" + ReadFileBytes(tovrik::testing::SourceFile(f)) + "\n";
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016zx", std::hash<std::string>{}(key));
  const char* tmp = std::getenv("TMPDIR");
  std::string root =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/tovrik-fixtures-" + std::to_string(::getuid());
  std::filesystem::create_directories(root);
  std::string dir = root + "/" + name + "-" + hex;
  std::string marker = dir + "/.complete";
  if (std::filesystem::exists(marker)) return dir;
  int lock = ::open((dir + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
  if (lock < 0 || ::flock(lock, LOCK_EX) != 0) throw std::runtime_error("cannot lock fixture " + dir);
  base::ScopeExit unlock([lock] { ::close(lock); });
  if (std::filesystem::exists(marker)) return dir;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  build(dir);
  WriteFileBytes(marker, "");
  return dir;
}

}  // namespace tovrik::gitvault::testing
