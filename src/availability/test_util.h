// Test helpers of the availability readers: whole-file reads and a Git index writer for the cases git itself
// does not write (odd paths, huge counts, truncations). Tests only.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/hash.h"

namespace tovrik::availability::testutil {

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct IndexEntry {
  std::string path;
  uint32_t mode = 0100644;
  bool skipWorktree = false;
};

inline void Put32(std::string& s, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>((v >> shift) & 0xFF));
}
inline void Put16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v >> 8));
  s.push_back(static_cast<char>(v & 0xFF));
}

// A version-3 index (version 2 when no entry is skip-worktree) holding `entries` in the order given and the
// extensions (signature, body) after them, with its SHA-1 trailer; `count` overrides the entry count.
inline std::string BuildIndex(const std::vector<IndexEntry>& entries,
                              const std::vector<std::pair<std::string, std::string>>& extensions = {},
                              int64_t count = -1) {
  bool extended = false;
  for (const IndexEntry& e : entries) extended = extended || e.skipWorktree;
  std::string s = "DIRC";
  Put32(s, extended ? 3 : 2);
  Put32(s, static_cast<uint32_t>(count >= 0 ? count : static_cast<int64_t>(entries.size())));
  for (const IndexEntry& e : entries) {
    const size_t start = s.size();
    s.append(24, '\0');  // ctime, mtime, dev, ino
    Put32(s, e.mode);
    s.append(12, '\0');    // uid, gid, size
    s.append(20, '\x11');  // object name
    const uint16_t len = static_cast<uint16_t>(std::min<size_t>(e.path.size(), 0xFFF));
    Put16(s, static_cast<uint16_t>(len | (e.skipWorktree ? 0x4000 : 0)));
    if (e.skipWorktree) Put16(s, 0x4000);
    s += e.path;
    const size_t nul = s.size() - start;
    s.append(((nul + 8) & ~size_t{7}) - nul, '\0');
  }
  for (const auto& [sig, body] : extensions) {
    s += sig;
    Put32(s, static_cast<uint32_t>(body.size()));
    s += body;
  }
  const base::Sha1Digest sum = base::Sha1Sum(s);
  s.append(reinterpret_cast<const char*>(sum.data()), sum.size());
  return s;
}

// Replaces the trailer of `index` by the SHA-1 of the rest.
inline std::string Reseal(std::string index) {
  index.resize(index.size() - 20);
  const base::Sha1Digest sum = base::Sha1Sum(index);
  index.append(reinterpret_cast<const char*>(sum.data()), sum.size());
  return index;
}

}  // namespace tovrik::availability::testutil
