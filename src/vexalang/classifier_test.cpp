/*
 * Checks scoring, ranking and key lookup, mostly against a tiny hand-made model whose results can
 * be worked out on paper. WorkedExampleModel supplies that model and Plain keys it by the
 * candidate's own name, so those tests need no language tables. StandardKeyTest fills the tables
 * first, because it goes through StandardCandidateKey. The last test uses the process-wide
 * classifier without making it load its model.
 */
#include "vexalang/classifier.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "vexalang/data/knowledge_base.h"

namespace tovrik::vexalang {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The tokens "tone" and "ttwo" with ICF 2 and 1; A = 0.6 tone + 0.8 ttwo, B = 1.0 ttwo, C lists neither.
CentroidModel WorkedExampleModel() {
  static const std::string tokens[] = {"tone", "ttwo"};
  CentroidModel m;
  m.vocabulary = {{tokens[0], 0}, {tokens[1], 1}};
  m.icf = {2.0, 1.0};
  m.centroids["A"] = {{0, 0.6}, {1, 0.8}};
  m.centroids["B"] = {{1, 1.0}};
  m.centroids["C"] = {};
  return m;
}

CandidateKey Plain(std::string_view candidate) { return {candidate, std::string(candidate)}; }

TEST(Classifier, WorkedExample) {
  CentroidModel m = WorkedExampleModel();
  CandidateSet candidates = {{"C", 1}, {"B", 1}, {"A", 2}};
  // Known tokens tone, tone, ttwo; "w1" is not in the vocabulary.
  std::vector<ScoredLanguage> scored = ScoreWithModel(m, "tone w1 tone ttwo", candidates, Plain);
  ASSERT_EQ(scored.size(), 2u);
  EXPECT_EQ(scored[0].language, "A");
  // tone weighs (ln 2 + 1) x 2 = 3.386 and ttwo (ln 1 + 1) x 1 = 1, so the norm is 3.531. A scores
  // (3.386 x 0.6 + 1 x 0.8) / 3.531 = 0.802 and B 1 / 3.531 = 0.283; C scores 0 and is left out.
  EXPECT_NEAR(scored[0].score, 0.802007, 1e-6);
  EXPECT_EQ(scored[1].language, "B");
  EXPECT_NEAR(scored[1].score, 0.283217, 1e-6);
  EXPECT_THAT(ClassifyWithModel(m, "tone w1 tone ttwo", candidates, Plain), ElementsAre("A", "B"));
}

TEST(Classifier, EmptyResults) {
  CentroidModel m = WorkedExampleModel();
  // The cases end at different points: the first returns at once, the next two find no known
  // token, and the last scores 0, since Zed has no centroid and C an empty one.
  struct Case {
    const char* name;
    std::string content;
    CandidateSet candidates;
  } cases[] = {
      {"no_candidates", "tone ttwo", {}},
      {"no_tokens", "42 \"tone\" 'ttwo' caf\xc3\xa9", {{"A", 1}, {"B", 1}}},
      {"unknown_tokens", "alpha beta", {{"A", 1}, {"B", 1}}},
      {"no_centroid", "tone ttwo", {{"Zed", 1}, {"C", 1}}},
  };
  for (const Case& c : cases) EXPECT_THAT(ClassifyWithModel(m, c.content, c.candidates, Plain), IsEmpty()) << c.name;
}

TEST(Classifier, EqualScoresInNameOrder) {
  CentroidModel m = WorkedExampleModel();
  // The copies of B's centroid each score 1.0 for a lone ttwo. The byte '2' sorts before 'a',
  // hence B2 ahead of Ba.
  m.centroids["B2"] = m.centroids["B"];
  m.centroids["Ba"] = m.centroids["B"];
  CandidateSet candidates = {{"Ba", 1}, {"B2", 1}, {"B", 1}};
  EXPECT_THAT(ClassifyWithModel(m, "ttwo", candidates, Plain), ElementsAre("B", "B2", "Ba"));
}

TEST(Classifier, ReadsOnlyTheFirst51200Bytes) {
  CentroidModel m = WorkedExampleModel();
  CandidateSet candidates = {{"A", 1}, {"B", 1}};
  std::string head = "tone tone ttwo\n";
  // The head ends two bytes short of the limit, at 51198, so only "tt" of the tail is read. Were
  // the tail counted, 5,000 more ttwo would shift both scores.
  head.resize(kClassifierMaxBytes - 2, ' ');
  std::string tail;
  for (int i = 0; i < 5000; ++i) tail += "ttwo ";
  std::vector<ScoredLanguage> alone = ScoreWithModel(m, head, candidates, Plain);
  // "tt" of the first "ttwo" still fits: a token cut by the limit is another token, outside the vocabulary.
  std::vector<ScoredLanguage> longer = ScoreWithModel(m, head + tail, candidates, Plain);
  ASSERT_EQ(alone.size(), longer.size());
  for (std::size_t i = 0; i < alone.size(); ++i) {
    EXPECT_EQ(alone[i].language, longer[i].language);
    EXPECT_EQ(alone[i].score, longer[i].score);
  }
}

TEST(Classifier, EachFileIsCountedAfresh) {
  // The term counts live on between calls of a thread; no count of one file may reach the next, nor of one
  // model the next, smaller or larger.
  CentroidModel m = WorkedExampleModel();
  CandidateSet candidates = {{"A", 1}, {"B", 1}};
  auto scores = [&](const CentroidModel& model, std::string_view content) {
    std::vector<double> out;
    for (const ScoredLanguage& s : ScoreWithModel(model, content, candidates, Plain)) out.push_back(s.score);
    return out;
  };
  const std::vector<double> first = scores(m, "tone w1 tone ttwo");
  // Equal counts in another order must give exactly equal scores, because the sums run by index
  // and not by order of appearance.
  EXPECT_EQ(scores(m, "ttwo ttwo ttwo tone"), scores(m, "tone ttwo ttwo ttwo"));
  EXPECT_EQ(scores(m, "tone w1 tone ttwo"), first);
  static const std::string more[] = {"tone", "ttwo", "t3", "t4"};
  CentroidModel larger = m;
  larger.vocabulary = {{more[0], 0}, {more[1], 1}, {more[2], 2}, {more[3], 3}};
  larger.icf = {2.0, 1.0, 1.0, 1.0};
  // t3 and t4 are in no centroid but lengthen the vector, and they need a count array of at least
  // four entries.
  EXPECT_EQ(scores(larger, "t4 t3 tone w1 tone ttwo t3"), scores(larger, "t3 t3 t4 tone tone ttwo"));
  EXPECT_EQ(scores(m, "tone w1 tone ttwo"), first);
  EXPECT_NEAR(first[0], 0.802007, 1e-6);
}

TEST(Classifier, SortLanguagesByScoreIsStable) {
  std::vector<ScoredLanguage> scored = {{"x", 0.5}, {"y", 0.9}, {"z", 0.5}, {"w", 0.9}};
  EXPECT_THAT(SortLanguagesByScore(scored), ElementsAre("y", "w", "x", "z"));
}

class StandardKeyTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { data::Initialize(); }
};

TEST_F(StandardKeyTest, ResolvesAliasesAndFileSystemNames) {
  struct Case {
    const char* candidate;
    const char* name;
    const char* key;
  } cases[] = {
      {"F*", "F*", "Fstar"}, {"Pro*C", "Pro*C", "ProC"}, {"python", "Python", "Python"},
      {"C++", "C++", "C++"}, {"cpp", "C++", "C++"},      {"No Such Language", "No Such Language", "No Such Language"},
  };
  for (const Case& c : cases) {
    CandidateKey k = StandardCandidateKey(c.candidate);
    EXPECT_EQ(k.name, c.name) << c.candidate;
    EXPECT_EQ(k.model_key, c.key) << c.candidate;
  }
}

TEST_F(StandardKeyTest, FstarIsScoredUnderItsFileSystemName) {
  static const std::string token = "val";
  CentroidModel m;
  m.vocabulary = {{token, 0}};
  m.icf = {1.0};
  m.centroids["Fstar"] = {{0, 1.0}};
  m.centroids["F*"] = {};  // never consulted
  // Both candidates resolve to F* and are not merged, so the name comes back twice. The empty F*
  // centroid would score 0 and give no result.
  EXPECT_THAT(ClassifyWithModel(m, "val x", {{"F*", 1}, {"fstar", 1}}), ElementsAre("F*", "F*"));
}

TEST(ProcessClassifier, NoCandidatesLoadsNothing) {
  // The state is compared with its earlier value, not with false, since another test in the
  // process may have loaded the model.
  const bool loaded_before = ProcessCentroidModelLoaded();
  EXPECT_THAT(CentroidClassifier().Classify("def f(): pass", {}), IsEmpty());
  EXPECT_EQ(ProcessCentroidModelLoaded(), loaded_before);
}

}  // namespace
}  // namespace tovrik::vexalang
