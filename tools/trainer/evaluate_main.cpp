// tovrik_classifier_eval: accuracy of a classifier model on held-out files of ambiguous extensions.
//
//   tovrik_classifier_eval [--misses] MODEL_FILE HOLDOUT_DIR
//
// HOLDOUT_DIR has the corpus layout (<label>/<files>). For every file whose extension row (the answer of the
// extension strategy without candidates) holds two or more languages, among them the file's label, the model
// ranks the row; the answer is the best-ranked language, or the row's first when none scores above zero. The
// tool prints, per extension and label, how many answers were right, then per extension and in all both for the
// model alone and as a scan decides (the extension's content heuristics first, the model ranking what they
// leave), and the model's decoding time and the classification throughput on one thread (best of five passes
// each). With --misses it first lists every file answered wrongly either way, with both answers.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "base/hash.h"
#include "vexalang/centroid_model.h"
#include "vexalang/classifier.h"
#include "vexalang/data/knowledge_base.h"
#include "vexalang/lookups.h"
#include "vexalang/strategies.h"

namespace fs = std::filesystem;
using namespace tovrik;

namespace {

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::uint32_t U32At(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  const bool misses = argc == 4 && std::string_view(argv[1]) == "--misses";
  if (misses) ++argv, --argc;
  if (argc != 3) {
    std::fprintf(stderr, "usage: tovrik_classifier_eval [--misses] MODEL_FILE HOLDOUT_DIR\n");
    return 2;
  }
  vexalang::data::Initialize();
  const std::string bytes = ReadFile(argv[1]);
  if (bytes.size() < 56) {
    std::fprintf(stderr, "Error: %s is no model\n", argv[1]);
    return 1;
  }
  // The metadata is taken from the model's own header: this tool measures a model, it does not vouch for it.
  const std::string source_hex = base::Hex(std::string_view(bytes).substr(12, 32));
  const std::string model_hex = base::Hex(base::Sha256Sum(bytes));
  vexalang::CentroidModelMetadata meta{1, source_hex, model_hex, U32At(bytes, 44), U32At(bytes, 48), U32At(bytes, 52)};
  using Clock = std::chrono::steady_clock;
  double load_ms = 0;
  base::Result<vexalang::CentroidModel> model = base::NewError("not loaded");
  for (int pass = 0; pass < 5; ++pass) {
    const Clock::time_point start = Clock::now();
    model = vexalang::LoadCentroidModel(bytes, meta);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (pass == 0 || ms < load_ms) load_ms = ms;
  }
  if (!model.ok()) {
    std::fprintf(stderr, "Error: %s\n", model.error().message().c_str());
    return 1;
  }

  std::map<std::pair<std::string, std::string>, std::pair<int, int>> results;  // (ext, label) -> (right, total)
  std::map<std::string, std::map<std::string, int>> confusions;                // "ext label" -> answer -> count
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(argv[2])) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  struct Case {
    std::string label, ext, content, path;
    vexalang::LanguageNames row;
    vexalang::CandidateSet candidates;
  };
  std::vector<Case> cases;
  for (const fs::path& path : files) {
    const std::string label = fs::relative(path, argv[2]).begin()->string();
    const std::string name = path.filename().string();
    vexalang::LanguageNames row = vexalang::GetLanguagesByExtension(name, "", {});
    if (row.size() < 2 || std::find(row.begin(), row.end(), label) == row.end()) continue;
    Case c{label, std::string(vexalang::FinalExtension(name)), ReadFile(path), path.string(), row, {}};
    for (std::string_view candidate : row) c.candidates.emplace_back(candidate, 1.0);
    cases.push_back(std::move(c));
  }
  double classify_s = 0;
  for (int pass = 0; pass < 5; ++pass) {
    const Clock::time_point start = Clock::now();
    for (const Case& c : cases) {
      std::vector<std::string_view> ranked = vexalang::ClassifyWithModel(*model, c.content, c.candidates);
      if (ranked.size() > c.row.size()) return 1;  // keeps the call from being dropped
    }
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    if (pass == 0 || s < classify_s) classify_s = s;
  }
  // Per extension: (right by the model alone, right with the content heuristics first, total).
  std::map<std::string, std::array<int, 3>> by_ext;
  int right_after_heuristics = 0;
  int rules_misses = 0;  // wrong answers the content rules gave on their own
  for (const Case& c : cases) {
    const std::string& label = c.label;
    const vexalang::LanguageNames& row = c.row;
    const std::string& content = c.content;
    const vexalang::CandidateSet& candidates = c.candidates;
    std::vector<std::string_view> ranked = vexalang::ClassifyWithModel(*model, content, candidates);
    const std::string answer(ranked.empty() ? row.front() : ranked.front());
    const std::string& ext = c.ext;
    auto& r = results[{ext, label}];
    r.second += 1;
    if (answer == label) r.first += 1;
    // As a scan runs: the content heuristics of the extension first; one answer decides, several narrow the
    // candidates the model ranks.
    const std::string name = fs::path(c.path).filename().string();
    const vexalang::LanguageNames narrowed = vexalang::GetLanguagesByContent(name, content, row);
    std::string detected;
    if (narrowed.size() == 1) {
      detected = std::string(narrowed.front());
      rules_misses += detected == label ? 0 : 1;
    } else {
      const vexalang::LanguageNames& left = narrowed.empty() ? row : narrowed;
      vexalang::CandidateSet narrowed_candidates;
      for (std::string_view candidate : left) narrowed_candidates.emplace_back(candidate, 1.0);
      std::vector<std::string_view> best = vexalang::ClassifyWithModel(*model, content, narrowed_candidates);
      detected = std::string(best.empty() ? left.front() : best.front());
    }
    std::array<int, 3>& e = by_ext[ext];
    e[0] += answer == label ? 1 : 0;
    e[1] += detected == label ? 1 : 0;
    e[2] += 1;
    right_after_heuristics += detected == label ? 1 : 0;
    if (misses && (answer != label || detected != label)) {
      std::printf("miss %s -> %s (as a scan decides: %s, by the %s)\n", c.path.c_str(), answer.c_str(),
                  detected.c_str(), narrowed.size() == 1 ? "rules" : "model");
    }
    confusions[ext + " " + label][answer] += 1;
  }
  int right = 0, total = 0;
  for (const auto& [key, r] : results) {
    std::string row_text;
    for (const auto& [answer, n] : confusions[key.first + " " + key.second]) {
      row_text += " " + answer + ":" + std::to_string(n);
    }
    std::printf("%-6s %-12s %3d/%-3d %5.1f%%  answers:%s\n", key.first.c_str(), key.second.c_str(), r.first, r.second,
                100.0 * r.first / r.second, row_text.c_str());
    right += r.first;
    total += r.second;
  }
  std::printf("\nper extension: model alone, heuristics first\n");
  for (const auto& [ext, e] : by_ext) {
    std::printf("%-6s %4d/%-4d %5.1f%%  %4d/%-4d %5.1f%%\n", ext.c_str(), e[0], e[2], 100.0 * e[0] / e[2], e[1], e[2],
                100.0 * e[1] / e[2]);
  }
  if (total > 0) {
    std::printf("all    %4d/%-4d %5.1f%%  %4d/%-4d %5.1f%%\n", right, total, 100.0 * right / total,
                right_after_heuristics, total, 100.0 * right_after_heuristics / total);
    std::printf("wrong as a scan decides: %d by the content rules alone, %d by the model\n", rules_misses,
                total - right_after_heuristics - rules_misses);
  }
  std::printf("model %zu bytes, decoded in %.2f ms; %zu files classified in %.3f s on one thread (%.0f files/s)\n",
              bytes.size(), load_ms, cases.size(), classify_s, classify_s > 0 ? cases.size() / classify_s : 0.0);
  return 0;
}
