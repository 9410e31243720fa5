// goparse_dump [-q] FILE...: parses each Go file and prints "== FILE" followed by its dump (tool/dump.h).
// With "-" as the last argument, reads the file names from standard input, one a line. With -q (for timing),
// prints only the counts of files that parse and that do not.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "goparse/goparse.h"
#include "goparse/tool/dump.h"

int main(int argc, char** argv) {
  int first = 1;
  const bool quiet = argc > 1 && std::string(argv[1]) == "-q";
  if (quiet) first++;
  long parsed = 0, refused = 0;
  std::string src;
  auto one = [&](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    src.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    tovrik::goparse::File f = tovrik::goparse::Parse(src);
    (f.ok ? parsed : refused)++;
    if (quiet) return;
    std::string out = "== " + path + "\n" + tovrik::goparse::Dump(f);
    std::fwrite(out.data(), 1, out.size(), stdout);
  };
  if (argc == first + 1 && std::string(argv[first]) == "-") {
    for (std::string line; std::getline(std::cin, line);) one(line);
  } else {
    for (int i = first; i < argc; i++) one(argv[i]);
  }
  if (quiet) std::printf("parsed %ld, refused %ld\n", parsed, refused);
  return 0;
}
