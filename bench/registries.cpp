// The registries collector over 256 configuration files of 262,144 bytes each (64 per ecosystem), every file
// built to sit at its reader's token limit, read from memory.
//
//   bench_registries [KIND]     prints the files, bytes and declarations, the SHA-256 of the report's JSON (equal
//                               before and after a change that must not change results), then the median wall
//                               and CPU milliseconds of one Finish over 7 rounds (CPU: all threads of the process);
//                               KIND (maven, nuget, npm or cargo) keeps only that kind's 64 files
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/hash.h"
#include "json/writer.h"
#include "registries/registries.h"

namespace {

using namespace tovrik;

constexpr size_t kBytes = 262144;

// Pads a document with one comment (a single token) to exactly kBytes.
std::string Pad(std::string head, const std::string& open, const std::string& close, std::string tail) {
  if (head.size() + tail.size() + open.size() + close.size() > kBytes) return head;  // reported by main
  const size_t room = kBytes - head.size() - tail.size() - open.size() - close.size();
  return head + open + std::string(room, 'x') + close + tail;
}

std::string Maven() {
  std::string s = "<settings><mirrors>";
  for (int i = 0; i < 3600; ++i) {  // 8 tokens each: 28,800 tokens
    s += "<mirror><id>m" + std::to_string(i) + "</id><url>https://m" + std::to_string(i) +
         ".example.com/r</url></mirror>";
  }
  return Pad(s + "</mirrors>", "<!--", "-->", "</settings>");
}

std::string NuGet() {
  std::string s = "<configuration><packageSources>";
  for (int i = 0; i < 3000; ++i) s += "<add key=\"s" + std::to_string(i) + "\" value=\"https://n.example.com/v3\"/>";
  for (int i = 0; s.size() < 200000 && i < 9000; ++i) s += "<clear/>";  // 2 tokens each, under 32,768 in all
  return Pad(s + "</packageSources>", "<!--", "-->", "</configuration>");
}

std::string NPM() {
  std::string s;
  for (int i = 0; s.size() < 200000; ++i) s += "@s" + std::to_string(i) + ":registry=https://npm.example.com/p\n";
  std::string comment = "#" + std::string(8000, 'x') + "\n";
  while (s.size() + comment.size() < kBytes) s += comment;
  return s + std::string(kBytes - s.size() - 1, '#') + "\n";
}

std::string Cargo() {
  std::string s;
  for (int i = 0; i < 2000; ++i) {  // 3 tokens each ([ ] . are counted: "[registries.rN]" and "=")
    s += "[registries.r" + std::to_string(i) + "]\nindex = \"https://c.example.com/i\"\n";
  }
  s += "x = [";
  for (int i = 0; i < 12000; ++i) s += "1,";  // about 32,000 tokens in all, within the tree budget too
  s += "1]\n";
  return Pad(s, "#", "\n", "");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string only = argc > 1 ? argv[1] : "";
  std::vector<std::pair<std::string, std::string>> kinds;
  if (only.empty() || only == "maven") kinds.emplace_back("settings.xml", Maven());
  if (only.empty() || only == "nuget") kinds.emplace_back("NuGet.Config", NuGet());
  if (only.empty() || only == "npm") kinds.emplace_back(".npmrc", NPM());
  if (only.empty() || only == "cargo") kinds.emplace_back(".cargo/config.toml", Cargo());
  if (kinds.empty()) {
    std::fprintf(stderr, "unknown kind %s (maven, nuget, npm or cargo)\n", only.c_str());
    return 2;
  }
  std::vector<std::pair<std::string, const std::string*>> files;
  for (const auto& [name, data] : kinds) {
    if (data.size() != kBytes) {
      std::fprintf(stderr, "%s: %zu bytes\n", name.c_str(), data.size());
      return 1;
    }
    for (int i = 0; i < 64; ++i) files.emplace_back("d" + std::to_string(100 + i) + "/" + name, &data);
  }
  constexpr int kRounds = 7;
  std::vector<double> wall, cpu;
  int64_t declarations = 0;
  std::string statuses, digest;
  for (int round = 0; round < kRounds; ++round) {
    auto c = registries::Collector::New(registries::Source{"directory", "", ""}, 0);
    for (const auto& [path, data] : files) {
      const std::string* d = data;
      base::Error err =
          (*c)->Add(scanner::Candidate{path, static_cast<int64_t>(d->size()), [d](const base::Context&, int64_t n) {
                                         return base::Result<scanner::ReadResult>(
                                             scanner::ReadResult{d->substr(0, static_cast<size_t>(n)),
                                                                 static_cast<int64_t>(d->size())});
                                       }});
      if (err) return 1;
    }
    const auto t0 = std::chrono::steady_clock::now();
    const std::clock_t c0 = std::clock();
    auto r = (*c)->Finish(base::Context::Background());
    const std::clock_t c1 = std::clock();
    wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    cpu.push_back(1000.0 * static_cast<double>(c1 - c0) / CLOCKS_PER_SEC);
    if (!r.ok()) return 1;
    json::Writer w(json::Style::kCompact);
    (*r)->WriteJson(w);
    auto text = w.Text();
    if (!text.ok()) return 1;
    digest = base::Hex(base::Sha256Sum(*text));
    declarations = (*r)->coverage.observed_declarations;
    statuses.clear();
    std::map<std::string, std::string> seen;
    for (const auto& cfg : (*r)->configurations) seen[cfg.ecosystem] = cfg.syntax_status;
    for (const auto& [eco, st] : seen) statuses += eco + "=" + st + " ";
  }
  std::sort(wall.begin(), wall.end());
  std::sort(cpu.begin(), cpu.end());
  std::printf(
      "%zu files, %zu bytes, %lld declarations observed, syntax %s, report %.12s, median of %d: %.1f ms wall, %.1f ms "
      "CPU "
      "per Finish\n",
      files.size(), files.size() * kBytes, static_cast<long long>(declarations), statuses.c_str(), digest.c_str(),
      kRounds, wall[kRounds / 2], cpu[kRounds / 2]);
  return 0;
}
