// The centroid classifier: ranks candidate languages by how closely a file's tokens resemble each language's
// centroid in the model.
//
// The document vector weighs each distinct known token by (ln tf + 1) x ICF and is normalised to unit length; a
// candidate's score is its dot product with the candidate's centroid, summed in ascending vocabulary-index
// order so that every score is independent of hash-map order. Only candidates scoring above zero are returned,
// best first, equal scores in byte order of their names. The classifier never adds a language that was not a
// candidate and reads at most the first `kClassifierMaxBytes` bytes of the content.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vexalang/centroid_model.h"

namespace tovrik::vexalang {

inline constexpr std::size_t kClassifierMaxBytes = 51200;

// Candidate language name -> weight (the number of times it occurred among the candidates). Only the names take
// part in scoring. Names returned by the classifier are views of these names or of the language tables.
using CandidateSet = std::vector<std::pair<std::string_view, double>>;

struct ScoredLanguage {
  std::string_view language;
  double score = 0;
};

// Orders by score, highest first, keeping the existing order among equal scores; returns the names.
std::vector<std::string_view> SortLanguagesByScore(std::vector<ScoredLanguage> scored);

// How a candidate is looked up: the name it is reported under and the key of its centroid in the model.
struct CandidateKey {
  std::string_view name;
  std::string model_key;
};
using CandidateKeyFn = CandidateKey (*)(std::string_view candidate);

// The standard key: the candidate resolved as an alias (kept as given when no alias matches), its model key the
// language record's file-system name when it has one, else the name.
CandidateKey StandardCandidateKey(std::string_view candidate);

// The candidates scoring above zero, with their scores, in name order then by score, highest first.
std::vector<ScoredLanguage> ScoreWithModel(const CentroidModel& model, std::string_view content,
                                           const CandidateSet& candidates, CandidateKeyFn key = StandardCandidateKey);

// Ranks `candidates` against `model`. No model is touched when there are no candidates.
std::vector<std::string_view> ClassifyWithModel(const CentroidModel& model, std::string_view content,
                                                const CandidateSet& candidates,
                                                CandidateKeyFn key = StandardCandidateKey);

// The process-wide classifier over the built-in model, loaded on the first call that has candidates.
class CentroidClassifier {
 public:
  std::vector<std::string_view> Classify(std::string_view content, const CandidateSet& candidates) const;
};

}  // namespace tovrik::vexalang
