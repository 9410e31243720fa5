/*
 * Ranks candidate languages by how well a text's weighted tokens match stored centroids.
 * ScoreWithModel does the work: it counts the known tokens, turns the counts into a unit vector
 * and walks that vector against the centroid that each candidate's key selects. ClassifyWithModel
 * drops the scores, and Classify supplies the process-wide model. The one state kept between calls
 * is a per-thread count array, which must be all zero whenever ScoreWithModel returns.
 */
#include "vexalang/classifier.h"

#include <algorithm>
#include <cmath>

#include "vexalang/lookups.h"
#include "vexalang/tokenizer/tokenizer.h"

namespace tovrik::vexalang {

std::vector<std::string_view> SortLanguagesByScore(std::vector<ScoredLanguage> scored) {
  std::stable_sort(scored.begin(), scored.end(),
                   [](const ScoredLanguage& a, const ScoredLanguage& b) { return a.score > b.score; });
  std::vector<std::string_view> names;
  names.reserve(scored.size());
  for (const ScoredLanguage& s : scored) names.push_back(s.language);
  return names;
}

// With no alias match, name stays a view of the caller's text, so that text must outlive the key;
// model_key is an owned string.
CandidateKey StandardCandidateKey(std::string_view candidate) {
  CandidateKey key;
  std::optional<std::string_view> canonical = GetLanguageByAlias(candidate);
  key.name = canonical ? *canonical : candidate;
  base::Result<data::LanguageInfo> info = GetLanguageInfo(key.name);
  if (info.ok() && !info->FSName.empty()) {
    key.model_key = info->FSName;
  } else {
    key.model_key = std::string(key.name);
  }
  return key;
}

std::vector<ScoredLanguage> ScoreWithModel(const CentroidModel& model, std::string_view content,
                                           const CandidateSet& candidates, CandidateKeyFn key) {
  if (candidates.empty()) return {};

  // Term frequencies over the known tokens, counted in a per-thread array over the vocabulary (left all zero
  // again after each file), then taken in ascending index order: only the distinct tokens are sorted.
  thread_local std::vector<std::uint32_t> counts;
  // The array only grows, so a smaller model after a larger one uses its front part. Counts and
  // ICFs are indexed unchecked: each vocabulary index must lie below icf.size().
  if (counts.size() < model.icf.size()) counts.resize(model.icf.size());
  std::vector<std::uint32_t> distinct;
  tokenizer::ForEachToken(content.substr(0, kClassifierMaxBytes), [&](std::string_view token) {
    if (std::optional<std::uint32_t> index = model.vocabulary.Find(token)) {
      if (counts[*index]++ == 0) distinct.push_back(*index);
    }
  });
  if (distinct.empty()) return {};
  std::sort(distinct.begin(), distinct.end());
  std::vector<std::pair<std::uint32_t, double>> weights;  // index -> (ln tf + 1) * ICF
  weights.reserve(distinct.size());
  for (std::uint32_t index : distinct) {
    const double tf = static_cast<double>(counts[index]);
    // Zeroing just the touched entries restores the array; a return placed between the counting
    // and this loop would leak counts into the thread's next text.
    counts[index] = 0;
    weights.emplace_back(index, (std::log(tf) + 1) * model.icf[index]);
  }
  double squares = 0;
  for (const auto& [index, w] : weights) squares += w * w;
  const double norm = std::sqrt(squares);
  // If every weight is zero, as with zero ICFs, w / norm would be 0/0.
  if (norm == 0) return {};

  std::vector<ScoredLanguage> results;
  for (const auto& [candidate, weight] : candidates) {
    (void)weight;
    CandidateKey k = key(candidate);
    static const Centroid kEmpty;
    auto found = model.centroids.find(k.model_key);
    const Centroid& centroid = found == model.centroids.end() ? kEmpty : found->second;
    // Every document index in ascending order, unlisted centroid values counting as 0.
    double score = 0;
    std::size_t c = 0;
    // Both lists ascend by index, so c never moves back. With indexes 0 and 1 against a centroid
    // holding only 1, the first adds 0 and the second its product.
    for (const auto& [index, w] : weights) {
      while (c < centroid.size() && centroid[c].first < index) ++c;
      const double value = c < centroid.size() && centroid[c].first == index ? centroid[c].second : 0.0;
      score += (w / norm) * value;
    }
    if (score > 0) results.push_back({k.name, score});
  }
  std::sort(results.begin(), results.end(),
            [](const ScoredLanguage& a, const ScoredLanguage& b) { return a.language < b.language; });
  std::stable_sort(results.begin(), results.end(),
                   [](const ScoredLanguage& a, const ScoredLanguage& b) { return a.score > b.score; });
  return results;
}

std::vector<std::string_view> ClassifyWithModel(const CentroidModel& model, std::string_view content,
                                                const CandidateSet& candidates, CandidateKeyFn key) {
  return SortLanguagesByScore(ScoreWithModel(model, content, candidates, key));
}

std::vector<std::string_view> CentroidClassifier::Classify(std::string_view content,
                                                           const CandidateSet& candidates) const {
  // Returning here keeps ProcessCentroidModel() from being called, and so the model from loading.
  if (candidates.empty()) return {};
  return ClassifyWithModel(ProcessCentroidModel(), content, candidates);
}

}  // namespace tovrik::vexalang
