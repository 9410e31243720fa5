// tovrik_classifier_eval: accuracy of a classifier model on held-out files of ambiguous extensions.
//
//   tovrik_classifier_eval MODEL_FILE HOLDOUT_DIR
//
// HOLDOUT_DIR has the corpus layout (<label>/<files>). For every file whose extension row (the answer of the
// extension strategy without candidates) holds two or more languages, among them the file's label, the model
// ranks the row; the answer is the best-ranked language, or the row's first when none scores above zero. The
// tool prints, per extension and label, how many answers were right.
#include <algorithm>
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
  if (argc != 3) {
    std::fprintf(stderr, "usage: tovrik_classifier_eval MODEL_FILE HOLDOUT_DIR\n");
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
  base::Result<vexalang::CentroidModel> model = vexalang::LoadCentroidModel(bytes, meta);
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
  for (const fs::path& path : files) {
    const std::string label = fs::relative(path, argv[2]).begin()->string();
    const std::string name = path.filename().string();
    vexalang::LanguageNames row = vexalang::GetLanguagesByExtension(name, "", {});
    if (row.size() < 2 || std::find(row.begin(), row.end(), label) == row.end()) continue;
    const std::string content = ReadFile(path);
    vexalang::CandidateSet candidates;
    for (std::string_view c : row) candidates.emplace_back(c, 1.0);
    std::vector<std::string_view> ranked = vexalang::ClassifyWithModel(*model, content, candidates);
    const std::string answer(ranked.empty() ? row.front() : ranked.front());
    const std::string ext = std::string(vexalang::FinalExtension(name));
    auto& r = results[{ext, label}];
    r.second += 1;
    if (answer == label) r.first += 1;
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
  if (total > 0) std::printf("all    %-12s %3d/%-3d %5.1f%%\n", "", right, total, 100.0 * right / total);
  return 0;
}
