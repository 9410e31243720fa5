// goparse_dump FILE...: parses each Go file and prints "== FILE" followed by its dump (tool/dump.h).
// With "-" as the only argument, reads the file names from standard input, one a line.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "goparse/goparse.h"
#include "goparse/tool/dump.h"

int main(int argc, char** argv) {
  auto one = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string src((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string out = "== " + path + "\n" + tovrik::goparse::Dump(tovrik::goparse::Parse(src));
    std::fwrite(out.data(), 1, out.size(), stdout);
  };
  if (argc == 2 && std::string(argv[1]) == "-") {
    for (std::string line; std::getline(std::cin, line);) one(line);
    return 0;
  }
  for (int i = 1; i < argc; i++) one(argv[i]);
  return 0;
}
