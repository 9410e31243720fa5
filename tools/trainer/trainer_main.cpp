// tovrik_trainer: trains the centroid classifier's model from a labelled corpus.
//
//   tovrik_trainer [--min-files N] [--max-entries N] CORPUS_DIR OUTPUT_DIR
//
// Writes OUTPUT_DIR/centroid.bin (the model), OUTPUT_DIR/centroid_metadata.h (its compiled-in metadata) and
// OUTPUT_DIR/manifest.tsv (the training files whose SHA-256 is the model's source digest).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "training.h"
#include "vexalang/data/ident_tables.h"
#include "vexalang/data/knowledge_base.h"
#include "vexalang/data/language_info.h"

namespace {

using namespace tovrik;

// Maps a corpus directory name to the name its model record gets. A label known as a language
// gives that language's FSName, or the label itself when there is none; otherwise the label may
// itself be an FSName. An empty result makes Train stop with an error. Two labels that lead to one
// key, such as a language's name and its FSName, are rejected there as well.
std::optional<std::string> ModelKeyOfLabel(std::string_view label) {
  const vexalang::data::LanguageRecordTable& records = vexalang::data::LanguageRecordsByID();
  if (std::optional<std::int64_t> id = vexalang::data::LanguageID(label)) {
    auto it = records.find(*id);
    if (it != records.end() && !it->second.FSName.empty()) return std::string(it->second.FSName);
    return std::string(label);
  }
  for (const auto& [id, info] : records) {
    if (!info.FSName.empty() && info.FSName == label) return std::string(info.FSName);
  }
  return std::nullopt;
}

// Replaces an existing file but creates no directories: if the path cannot be opened, the stream
// is already failed, the write does nothing and the result is false.
bool WriteFile(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  return out.good();
}

// Exit code 2 marks a bad command line; failures while reading, training or writing give 1.
int Usage() {
  std::fprintf(stderr, "usage: tovrik_trainer [--min-files N] [--max-entries N] CORPUS_DIR OUTPUT_DIR\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  trainer::TrainingOptions options;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--min-files" && i + 1 < argc) {
      options.min_files_per_token = static_cast<std::size_t>(std::strtoul(argv[++i], nullptr, 10));
      // strtoul gives 0 for text without a number, so this one test rejects both "0" and "abc".
      if (options.min_files_per_token == 0) return Usage();
    } else if (a == "--max-entries" && i + 1 < argc) {
      options.max_entries_per_language = static_cast<std::size_t>(std::strtoul(argv[++i], nullptr, 10));
      // Train takes 0 as no limit and skips the cut, so a mistyped number must not get through as
      // 0.
      if (options.max_entries_per_language == 0) return Usage();
    } else if (!a.empty() && a[0] == '-') {
      return Usage();
    } else {
      args.push_back(a);
    }
  }
  if (args.size() != 2) return Usage();
  // Comes before Train, which calls ModelKeyOfLabel for each sample and so reads the language
  // tables.
  vexalang::data::Initialize();

  base::Result<std::vector<trainer::TrainingFile>> files = trainer::ReadCorpus(args[0]);
  if (!files.ok()) {
    std::fprintf(stderr, "Error: %s\n", files.error().message().c_str());
    return 1;
  }
  std::map<std::string, int> per_label;
  // Counted now because the next statement moves the samples into Train.
  for (const trainer::TrainingFile& f : *files) ++per_label[f.label];
  base::Result<trainer::TrainingResult> result = trainer::Train(std::move(files).value(), options, ModelKeyOfLabel);
  if (!result.ok()) {
    std::fprintf(stderr, "Error: %s\n", result.error().message().c_str());
    return 1;
  }
  // The metadata header records the SHA-256 of exactly these bytes, so the model file and the
  // header must both be made from this one string.
  const std::string model = trainer::EncodeModel(result->contents);
  const std::string dir = args[1];
  // Stops at the first failed write; files written before it stay in the directory.
  if (!WriteFile(dir + "/centroid.bin", model) ||
      !WriteFile(dir + "/centroid_metadata.h", trainer::MetadataHeader(result->contents, model)) ||
      !WriteFile(dir + "/manifest.tsv", result->manifest)) {
    std::fprintf(stderr, "Error: cannot write the model to %s\n", dir.c_str());
    return 1;
  }
  // Summed after any cut to the entry limit, so it matches the entry count in the model and its
  // metadata.
  std::size_t entries = 0;
  for (const trainer::ModelRecord& r : result->contents.records) entries += r.entries.size();
  std::printf("vocabulary %zu, languages %zu, entries %zu, %zu bytes\n", result->contents.vocabulary.size(),
              result->contents.records.size(), entries, model.size());
  for (const auto& [label, n] : per_label) std::printf("  %-28s %d samples\n", label.c_str(), n);
  return 0;
}
