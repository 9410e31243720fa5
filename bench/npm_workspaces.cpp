// The npm reader and workspace resolver over a folder on disk, for the scripts that compare its workspace
// members with npm's (bench/npm_workspaces.sh, bench/npm_monorepo.sh).
//
//   bench_npm_workspaces DIR [RUNS]
//
// Reads every package.json under DIR (the .git folder left out), runs the reader and the resolver RUNS times
// (default 1) and prints the resolved members of DIR/package.json, one folder per line in byte order; the
// median time of one read-and-resolve over the manifests already in memory goes to standard error.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "declarations/npm.h"

namespace fs = std::filesystem;
using namespace tovrik::declarations;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DIR [RUNS]\n", argv[0]);
    return 2;
  }
  const fs::path root = argv[1];
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
  Inventory inventory;
  std::map<std::string, std::string> manifests;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    if (it->is_directory() && it->path().filename() == ".git") {
      it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file()) continue;
    std::string rel = fs::relative(it->path(), root).generic_string();
    inventory.insert(rel);
    if (it->path().filename() == "package.json") {
      std::ifstream in(it->path(), std::ios::binary);
      manifests[rel] = std::string(std::istreambuf_iterator<char>(in), {});
    }
  }
  std::vector<double> times;
  std::vector<std::string> members;
  for (int r = 0; r < runs; ++r) {
    auto start = std::chrono::steady_clock::now();
    std::vector<Document> docs;
    for (const auto& [path, content] : manifests) {
      if (auto d = ParseNPM(path, content)) docs.push_back(std::move(*d));
    }
    ResolveNPM(docs, inventory);
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    members.clear();
    for (const Document& d : docs) {
      if (d.Project->ID != "package.json") continue;
      for (const Reference& ref : d.Project->References) {
        if (ref.Kind == "npm-workspace-member" && ref.State == "resolved") {
          members.push_back(ref.Target.substr(0, ref.Target.size() - std::string("/package.json").size()));
        }
      }
      if (r + 1 == runs) {
        for (const Diagnostic& x : d.Diagnostics) std::fprintf(stderr, "root diagnostic: %s\n", x.Code.c_str());
      }
    }
  }
  std::sort(members.begin(), members.end());
  for (const std::string& m : members) std::printf("%s\n", m.c_str());
  std::sort(times.begin(), times.end());
  std::fprintf(stderr, "manifests %zu, inventory %zu, members %zu, read+resolve median %.3f ms\n", manifests.size(),
               inventory.size(), members.size(), times[times.size() / 2] * 1000);
  return 0;
}
