// Test helpers of the scan engine: fixture directories made at test time. Tests only.
#pragma once

#include <string>

#include "testsupport/test_support.h"
#include "vexalang/strategies.h"

namespace tovrik::scanner::testing {

using testsupport::TempDir;

// Runs a shell command in `dir`; returns its exit code.
inline int Sh(const std::string& dir, const std::string& command) {
  return testsupport::RunCommand("cd " + testsupport::ShellQuote(dir) + " && (" + command + ") >/dev/null 2>&1").status;
}

// The language tables, built once for the test program.
inline void InitLanguages() { vexalang::Initialize(); }

}  // namespace tovrik::scanner::testing
