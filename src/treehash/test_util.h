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

#include "testsupport/git_env.h"
#include "testsupport/test_support.h"

namespace tovrik::treehash::testing {

using testsupport::ReadFile;
using testsupport::ShellQuote;
using testsupport::TempDir;
using testsupport::WriteFile;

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

// Runs `cmd` with sh in `dir` under the fixtures' git settings (testsupport::GitEnvironment, with the
// configuration above as the global one) and returns its stdout; throws when the command fails unless `status`
// receives the exit code.
inline std::string Sh(const std::string& dir, const std::string& cmd, int* status = nullptr) {
  // HOME points at an empty directory so that no user-wide ignore or attribute file applies.
  static const std::string home = [] {
    char tmpl[] = "/tmp/tovrik-th-home-XXXXXX";
    char* p = ::mkdtemp(tmpl);
    if (p == nullptr) throw std::runtime_error("mkdtemp failed");
    return std::string(p);
  }();
  std::string full = "cd " + ShellQuote(dir) + " && export " + testsupport::GitEnvironment(home, GitConfigFile()) +
                     " LC_ALL=C && (" + cmd + ")";
  testsupport::CommandResult r = testsupport::RunCommand(full);
  const int code = r.status;
  std::string out = std::move(r.out);
  if (status != nullptr) {
    *status = code;
  } else if (code != 0) {
    throw std::runtime_error("command failed (" + std::to_string(code) + "): " + cmd + "\n" + out);
  }
  return out;
}

inline std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace tovrik::treehash::testing
