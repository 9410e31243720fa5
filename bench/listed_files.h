#pragma once

#include <cstddef>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace tovrik::bench {

// The contents of the files whose paths standard input lists, one per line; `bytes` is their total size. The
// real-repository runs feed a benchmark this way so that reading the files stays outside the timed part.
inline std::vector<std::string> ReadListedFiles(size_t& bytes) {
  std::vector<std::string> docs;
  std::string line;
  bytes = 0;
  while (std::getline(std::cin, line)) {
    std::ifstream in(line, std::ios::binary);
    docs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    bytes += docs.back().size();
  }
  return docs;
}

}  // namespace tovrik::bench
