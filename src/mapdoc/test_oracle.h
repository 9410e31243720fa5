// Test support: python3 as an independent oracle. Header-only; used by the tests of mapdoc and mapdiff.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>

namespace tovrik::mapdoc::testing {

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

// Runs a python3 script with `input` on its standard input; returns the exit status and standard output.
inline std::pair<int, std::string> RunPython(const std::string& script, std::string_view input = {}) {
  static int counter = 0;
  std::string base = ::testing::TempDir() + "/mapdoc_oracle_" + std::to_string(::getpid()) + "_" +
                     std::to_string(counter++);
  {
    std::ofstream(base + ".py") << script;
    std::ofstream in(base + ".in", std::ios::binary);
    in.write(input.data(), static_cast<std::streamsize>(input.size()));
  }
  std::string cmd = "python3 " + base + ".py < " + base + ".in 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  if (p == nullptr) return {-1, "popen failed"};
  std::string out;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int status = ::pclose(p);
  std::remove((base + ".py").c_str());
  std::remove((base + ".in").c_str());
  return {status, out};
}

}  // namespace tovrik::mapdoc::testing
