// For tests of TOML readers: documents built to a given depth.
#pragma once

#include <string>

namespace tovrik::tomlscan::testing {

// `s` written `n` times.
inline std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// A dotted key of n segments: "a.a.a".
inline std::string Dotted(int n) {
  std::string s = "a";
  for (int i = 1; i < n; ++i) s += ".a";
  return s;
}

}  // namespace tovrik::tomlscan::testing
