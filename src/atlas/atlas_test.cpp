/*
 * Checks the built-in accuracy cards as data and the decoder as code. The first test loads the
 * embedded text and verifies its layout, its kinds and the agreement between overall and
 * per-repository counts, so an edit to the data that breaks a sum fails here. The second gives
 * Decode short texts, one accepted and seven refused, and pins how each error message begins.
 */
#include "atlas/atlas.h"

#include <gtest/gtest.h>

#include "base/strings.h"

namespace tovrik::atlas {
namespace {

TEST(AccuracyCards, BuiltInCardsHaveTheFixedShape) {
  const std::string_view text = CardText();
  ASSERT_TRUE(base::HasSuffix(text, "}\n"));
  ASSERT_TRUE(base::HasPrefix(text, "{\n  \""));  // indented
  auto cards = Load();
  ASSERT_TRUE(cards.ok()) << cards.error().message();
  EXPECT_EQ(cards->schema_version, "tovrik-accuracy-cards-0.2");
  EXPECT_GT(cards->evaluated_repos, 1);
  EXPECT_EQ(static_cast<size_t>(cards->evaluated_repos), cards->per_repo.size());
  EXPECT_FALSE(cards->label_source.empty());
  EXPECT_FALSE(cards->scope_note.empty());
  EXPECT_FALSE(cards->notes.has_value());
  std::vector<std::string> kinds;
  for (const auto& [kind, s] : cards->overall) {
    kinds.push_back(kind);
    EXPECT_TRUE(s.ci_lower.has_value()) << kind;
    EXPECT_TRUE(s.repo_count.has_value()) << kind;
    EXPECT_EQ(s.sufficiency, "insufficient_labels") << kind;
    // Labels are the true positives plus the misses; false positives have no label and stay out of
    // the count.
    EXPECT_EQ(s.label_count, s.tp + s.fn) << kind;
    EXPECT_LT(s.label_count, 30) << kind;
  }
  // The map iterates in key order, so the kinds come out alphabetically whatever their order in
  // the text.
  EXPECT_EQ(kinds, (std::vector<std::string>{"capability", "component", "content", "deployable", "interface"}));
  // The overall counts are the sums of the repositories' counts.
  for (const auto& [kind, s] : cards->overall) {
    int64_t tp = 0, fp = 0, fn = 0;
    // at() throws for a repository that lacks the kind, so a missing score fails the test instead
    // of counting as 0.
    for (const RepoScore& r : cards->per_repo) {
      EXPECT_EQ(r.commit.size(), 40u) << r.repo_id;
      tp += r.scores.at(kind).tp;
      fp += r.scores.at(kind).fp;
      fn += r.scores.at(kind).fn;
    }
    EXPECT_EQ(tp, s.tp) << kind;
    EXPECT_EQ(fp, s.fp) << kind;
    EXPECT_EQ(fn, s.fn) << kind;
  }
}

TEST(AccuracyCards, DecodeIgnoresUndeclaredMembersAndRefusesWrongTypes) {
  auto ok = Decode(R"({"schema_version": "x", "extra": [1, {"a": null}], "overall": {"k": {"tp": 2, "fp": 0,
      "fn": 1, "precision": 1.0, "recall": null, "precision_ci_95": [0.3, 1], "label_count": 3, "note": null,
      "more": true}}, "per_repo": [{"repo_id": "r", "commit": "c", "scores": {}, "note": "n"}], "notes": ["a"]})");
  ASSERT_TRUE(ok.ok()) << ok.error().message();
  EXPECT_EQ(ok->overall.at("k").tp, 2);
  EXPECT_EQ(ok->overall.at("k").precision, 1.0);
  // The null recall here and the absent ci_lower below both end as an unset optional.
  EXPECT_FALSE(ok->overall.at("k").recall.has_value());
  EXPECT_EQ(ok->overall.at("k").precision_ci_95, std::make_pair(0.3, 1.0));
  EXPECT_FALSE(ok->overall.at("k").ci_lower.has_value());
  EXPECT_EQ(ok->per_repo.at(0).note, "n");
  EXPECT_EQ(ok->notes, std::vector<std::string>{"a"});

  struct Case {
    std::string text, want;
  };
  const Case cases[] = {
      {"[]", "accuracy cards: expected an object"},
      {"{", "accuracy cards: "},
      {R"({"evaluated_repos": "3"})", "accuracy cards: evaluated_repos: expected an integer"},
      {R"({"overall": {"k": {"tp": 1.5}}})", "accuracy cards: overall.k: tp: expected an integer"},
      {R"({"overall": {"k": {"recall_ci_95": [1]}}})", "accuracy cards: overall.k: recall_ci_95: expected two numbers"},
      {R"({"notes": [1]})", "accuracy cards: notes: expected a list of strings"},
      {R"({"per_repo": {}})", "accuracy cards: per_repo: expected a list"},
  };
  for (const Case& c : cases) {
    auto r = Decode(c.text);
    ASSERT_FALSE(r.ok()) << c.text;
    // Only the start is compared, since for "{" the rest is the JSON decoder's own wording.
    EXPECT_TRUE(base::HasPrefix(r.error().message(), c.want)) << r.error().message();
  }
}

}  // namespace
}  // namespace tovrik::atlas
