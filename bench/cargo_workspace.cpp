// Reads every Cargo.toml below a directory, resolves the Cargo workspaces, and prints each workspace's members
// and default members as JSON, then the median wall times over the repetitions of walk + read + parse + resolve
// and of parse + resolve alone.
//   bench_cargo_workspace DIR [REPETITIONS]
// Directories named "target" and ".git" are not entered (Cargo's build output and the repository itself).
#include "declarations/cargo_workspace.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace tovrik::declarations;

namespace {

struct Tree {
  std::vector<std::string> files;      // every selected file, relative
  std::vector<std::string> manifests;  // the Cargo.toml files among them, in path order
};

// Paths are made relative by cutting the length of root plus one slash, so "repo/a/Cargo.toml"
// under "repo" becomes "a/Cargo.toml". A trailing slash left on root would make the prefix one
// byte too long and cut the first letter of each name.
Tree walk(const fs::path& root) {
  Tree t;
  const std::string prefix = root.generic_string() + "/";
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = it->path().filename().string();
    if (it->is_directory() && (name == "target" || name == ".git")) {
      it.disable_recursion_pending();
      continue;
    }
    // Directories are passed over as entries here, but the iterator still descends into them.
    if (!it->is_regular_file()) continue;
    const std::string rel = it->path().generic_string().substr(prefix.size());
    t.files.push_back(rel);
    if (name == "Cargo.toml") t.manifests.push_back(rel);
  }
  // Directory iteration has no defined order; sorting gives each repetition and each machine the
  // same input.
  std::sort(t.files.begin(), t.files.end());
  std::sort(t.manifests.begin(), t.manifests.end());
  return t;
}

// A file that cannot be opened yields an empty string, which keeps the contents aligned with the
// manifest list.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// contents[i] must be the text of t.manifests[i]. Manifests that ParseCargo gives nothing for are
// dropped, so positions in the result need not match the manifest list. Resolution runs once,
// after all manifests are parsed, against the inventory of all selected files and not just the
// manifests.
std::vector<Document> resolve(const Tree& t, const std::vector<std::string>& contents) {
  Inventory inventory(t.files.begin(), t.files.end());
  std::vector<Document> docs;
  for (size_t i = 0; i < t.manifests.size(); ++i)
    if (std::optional<Document> d = ParseCargo(t.manifests[i], contents[i])) docs.push_back(std::move(*d));
  ResolveCargo(docs, inventory);
  return docs;
}

// Sorts its own copy and needs at least one value. An even count gives the upper middle one: 1, 2,
// 3, 4 gives 3.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string quote(const std::string& s) { return "\"" + s + "\""; }

std::string list(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  std::string out = "[";
  for (size_t i = 0; i < v.size(); ++i) out += (i ? "," : "") + quote(v[i]);
  return out + "]";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_cargo_workspace DIR [REPETITIONS]\n");
    return 2;
  }
  std::string dir = argv[1];
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  const fs::path root = dir;
  const int repetitions = argc > 2 ? std::atoi(argv[2]) : 1;
  std::vector<double> total, core;
  std::vector<Document> docs;
  using clock = std::chrono::steady_clock;
  // A missing, zero or non-numeric repetition count still gives one round, so the medians below
  // have a value. Each round replaces docs, and the JSON describes the last one.
  for (int r = 0; r < std::max(1, repetitions); ++r) {
    const auto start = clock::now();
    const Tree t = walk(root);
    std::vector<std::string> contents;
    for (const std::string& m : t.manifests) contents.push_back(slurp(root / m));
    // This moment splits the round: total runs from start, core only from here, after the walk and
    // the reads.
    const auto read = clock::now();
    docs = resolve(t, contents);
    const auto end = clock::now();
    total.push_back(std::chrono::duration<double>(end - start).count());
    core.push_back(std::chrono::duration<double>(end - read).count());
  }
  std::string out = "{\"workspaces\":{";
  bool first = true;
  size_t diagnostics = 0;
  for (const Document& d : docs) {
    // Counted before the skip below, so manifests without a workspace still add their diagnostics.
    diagnostics += d.Diagnostics.size();
    const cargoData* data = CargoDataOf(d);
    if (data == nullptr || !data->workspace) continue;
    std::vector<std::string> members, defaults;
    bool rootDefault = false;
    for (const Reference& r : d.Project->References) {
      if ((r.Kind == "cargo-workspace-member" || r.Kind == "cargo-workspace-path-member") && r.State == "declared" &&
          r.TargetStatus == "present")
        members.push_back(r.Target);
      if (r.Kind == "cargo-default-member" && r.State == "declared") defaults.push_back(r.Target);
    }
    // Without this requirement the explicitly listed default members stand. "root-package" selects
    // the workspace's own manifest, and another value selects all members, which is why the
    // references have to be collected first.
    for (const Requirement& q : d.Project->Requirements)
      if (q.Kind == "cargo-default-selection") {
        if (q.Value == "root-package")
          rootDefault = true;
        else
          defaults = members;
      }
    // Applied after the loop, so the root choice wins whatever the order of the requirements.
    if (rootDefault) defaults = {d.Project->ID};
    out += (first ? "" : ",") + quote(d.Project->ID) + ":{\"members\":" + list(members) +
           ",\"default_members\":" + list(defaults) + "}";
    first = false;
  }
  out += "},\"manifests\":" + std::to_string(docs.size()) + ",\"diagnostics\":" + std::to_string(diagnostics) +
         ",\"median_seconds\":" + std::to_string(median(total)) +
         ",\"median_parse_resolve_seconds\":" + std::to_string(median(core)) + "}";
  std::puts(out.c_str());
  return 0;
}
