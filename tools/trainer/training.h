// Training of the centroid classifier's model from a directory of labelled sample files.
//
// The corpus is a directory whose subdirectories are named after languages (the canonical name, or the
// language's file-system name where it has one: "Fstar" for "F*"); every regular file below a subdirectory is a
// sample of that language. Samples hold at most 51,200 bytes, the most the classifier reads of a file.
//
// Training is deterministic: files are taken in byte order of their paths, tokens in byte order, and every sum
// is formed in a fixed order, so the same corpus gives a byte-identical model.
//
//   vocabulary  tokens of the tokenizer found in at least `min_files_per_token` samples, in byte order
//   df(t)       the number of languages whose samples hold t
//   ICF(t)      1 + ln(L / df(t)), L the number of languages
//   sample      (ln tf + 1) x ICF per token, scaled to unit length
//   centroid    the mean of a language's sample vectors, scaled to unit length (every value positive),
//               optionally cut to its largest values (see TrainingOptions)
//
// So df(t) is also the number of centroids that list t, as the model format has it. A cut keeps that true: df
// and ICF are taken again over the centroids as cut, and every centroid is formed again from its samples with
// those weights over its kept tokens.
//
// The source digest of the model is the SHA-256 of the manifest: one line "<label>\t<path>\t<sha256>\n" per
// sample, path relative to the corpus root, in byte order of label and path.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "model_writer.h"

namespace tovrik::trainer {

inline constexpr std::size_t kMaxSampleBytes = 51200;

struct TrainingFile {
  std::string label;  // the subdirectory name
  std::string path;   // relative to the corpus root, "/"-separated
  std::string content;
};

struct TrainingOptions {
  std::size_t min_files_per_token = 2;
  // When positive, each centroid keeps only the tokens of its this many largest values (ties: the lower index);
  // tokens no centroid keeps leave the vocabulary, and ICF and centroids are formed again over what is left.
  // That bounds the model's size and load time.
  std::size_t max_entries_per_language = 0;
};

// Maps a corpus label to the language's model key; nullopt for a label that names no language.
using LabelKeyFn = std::function<std::optional<std::string>(std::string_view label)>;

struct TrainingResult {
  ModelContents contents;
  std::string manifest;
};

// Reads every sample of the corpus at `root` (regular files only; links are refused).
base::Result<std::vector<TrainingFile>> ReadCorpus(const std::string& root);

// The manifest text of the samples (sorted as described above).
std::string Manifest(const std::vector<TrainingFile>& files);

base::Result<TrainingResult> Train(std::vector<TrainingFile> files, const TrainingOptions& options,
                                   const LabelKeyFn& label_key);

}  // namespace tovrik::trainer
