/*
 * Checks the trainer from labelled samples to an encoded model, mostly on small in-memory corpora
 * passed to Train. The results are compared with weights worked out by hand, then encoded and
 * loaded back through the classifier's own loader, so trainer and reader must agree on the format.
 * Further tests cover the per-language cut, independence from input order, error messages, and
 * reading a corpus from disk. SameKey, SmallCorpus and MetadataOf supply the label mapping, the
 * samples and the metadata the loader needs.
 */
#include "training.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "base/hash.h"
#include "vexalang/centroid_model.h"
#include "vexalang/classifier.h"

namespace tovrik::trainer {
namespace {

namespace fs = std::filesystem;

// Uses the label itself as the model key, except that "Nope" plays the label that names no
// language, which RefusesBadInput relies on.
std::optional<std::string> SameKey(std::string_view label) {
  if (label == "Nope") return std::nullopt;
  return std::string(label);
}

// Two samples per language let a token reach the default minimum of two files within one language.
// The "# note" line stands once in Python and once in Perl, which gives a token shared by both.
// Other tests depend on the order here: index 2 must stay Perl/a.pl.
std::vector<TrainingFile> SmallCorpus() {
  return {
      {"Python", "Python/a.py", "def f(x):\n    return x\n# note\n"},
      {"Python", "Python/b.py", "import os\ndef g():\n    pass\n"},
      {"Perl", "Perl/a.pl", "my $x = shift;\nsub f { return $x; }\n"},
      {"Perl", "Perl/b.pl", "use strict;\nsub g { my $y; }\n# note\n"},
  };
}

// Builds the metadata from the contents and the encoded bytes. The caller owns both hex strings,
// so they outlive this call together with the metadata made from them.
vexalang::CentroidModelMetadata MetadataOf(const ModelContents& c, const std::string& model, std::string* source_hex,
                                           std::string* model_hex) {
  *source_hex = base::Hex(std::string_view(reinterpret_cast<const char*>(c.source_digest.data()), 32));
  *model_hex = base::Hex(base::Sha256Sum(model));
  // Entries are summed over the centroids, so a token listed by both languages counts twice here
  // but once in the vocabulary size.
  std::uint32_t entries = 0;
  for (const ModelRecord& r : c.records) entries += static_cast<std::uint32_t>(r.entries.size());
  // The values are matched to fields by position; the three counts at the end share a type, so
  // swapping two of them would still compile.
  return {1,
          *source_hex,
          *model_hex,
          static_cast<std::uint32_t>(c.vocabulary.size()),
          static_cast<std::uint32_t>(c.records.size()),
          entries};
}

TEST(Training, ComputesInverseClassFrequenciesAndUnitCentroids) {
  base::Result<TrainingResult> r = Train(SmallCorpus(), {}, SameKey);
  ASSERT_TRUE(r.ok()) << r.error().message();
  const ModelContents& c = r->contents;
  ASSERT_EQ(c.records.size(), 2u);
  EXPECT_EQ(c.records[0].name, "Perl");
  EXPECT_EQ(c.records[1].name, "Python");
  EXPECT_TRUE(std::is_sorted(c.vocabulary.begin(), c.vocabulary.end()));
  // Tokens found in fewer than two samples are left out.
  EXPECT_THAT(c.vocabulary, ::testing::Contains("def"));
  EXPECT_THAT(c.vocabulary, ::testing::Contains("COMMENT#"));
  EXPECT_THAT(c.vocabulary, ::testing::Not(::testing::Contains("import")));
  // "def" is Python's alone: 1 + ln(2/1); "COMMENT#" is in both: 1 + ln(2/2) = 1.
  auto icf_of = [&](const std::string& token) {
    // The vocabulary and icf are parallel, so a position in one indexes the other. The token
    // passed in must be in the vocabulary.
    auto it = std::find(c.vocabulary.begin(), c.vocabulary.end(), token);
    return c.icf[static_cast<std::size_t>(it - c.vocabulary.begin())];
  };
  EXPECT_DOUBLE_EQ(icf_of("def"), 1 + std::log(2.0));
  EXPECT_DOUBLE_EQ(icf_of("COMMENT#"), 1.0);
  for (const ModelRecord& rec : c.records) {
    double squares = 0;
    for (std::size_t i = 0; i < rec.entries.size(); ++i) {
      EXPECT_GT(rec.entries[i].second, 0);
      // Strictly rising indices also rule out a token listed twice in one centroid.
      if (i > 0) {
        EXPECT_GT(rec.entries[i].first, rec.entries[i - 1].first);
      }
      squares += rec.entries[i].second * rec.entries[i].second;
    }
    EXPECT_NEAR(squares, 1.0, 1e-12) << rec.name;
  }
}

TEST(Training, ModelDecodesAndClassifies) {
  base::Result<TrainingResult> r = Train(SmallCorpus(), {}, SameKey);
  ASSERT_TRUE(r.ok());
  const std::string model = EncodeModel(r->contents);
  std::string source_hex, model_hex;
  vexalang::CentroidModelMetadata meta = MetadataOf(r->contents, model, &source_hex, &model_hex);
  EXPECT_EQ(source_hex, base::Hex(base::Sha256Sum(r->manifest)));
  base::Result<vexalang::CentroidModel> decoded = vexalang::LoadCentroidModel(model, meta);
  ASSERT_TRUE(decoded.ok()) << decoded.error().message();
  // The lambda captures nothing, so the unary plus below can turn it into a plain function
  // pointer.
  auto key = [](std::string_view c) { return vexalang::CandidateKey{c, std::string(c)}; };
  // Both candidates carry the same number, so the input favours neither and the ranking has to
  // come from the model.
  vexalang::CandidateSet candidates = {{"Perl", 1}, {"Python", 1}};
  EXPECT_THAT(vexalang::ClassifyWithModel(*decoded, "def h(y):\n    return y\n", candidates, +key),
              ::testing::ElementsAre("Python", "Perl"));
  EXPECT_THAT(vexalang::ClassifyWithModel(*decoded, "sub h { my $z; }\n", candidates, +key).front(), "Perl");

  const std::string header = MetadataHeader(r->contents, model);
  EXPECT_THAT(header, ::testing::HasSubstr("kModelSHA256[] = \"" + model_hex + "\""));
  EXPECT_THAT(header, ::testing::HasSubstr("kSourceSHA256[] = \"" + source_hex + "\""));
}

TEST(Training, EntryCapKeepsTheLargestValuesAndOnlyTheTokensInUse) {
  base::Result<TrainingResult> full = Train(SmallCorpus(), {}, SameKey);
  TrainingOptions options;
  options.max_entries_per_language = 2;
  base::Result<TrainingResult> cut = Train(SmallCorpus(), options, SameKey);
  ASSERT_TRUE(full.ok() && cut.ok());
  ASSERT_EQ(cut->contents.records.size(), full->contents.records.size());
  std::set<std::string> used;
  for (std::size_t r = 0; r < cut->contents.records.size(); ++r) {
    const ModelRecord& record = cut->contents.records[r];
    ASSERT_EQ(record.entries.size(), 2u) << record.name;
    // The two kept tokens are the two largest of the full centroid, scaled to unit length again.
    std::vector<std::pair<double, std::string>> ranked;
    // Values are negated so that an ascending sort puts the largest first. The sort compares
    // values alone and is stable, so ties stay in entry order, lower index first, as the trainer's
    // tie rule demands.
    for (const auto& [t, x] : full->contents.records[r].entries) ranked.emplace_back(-x, full->contents.vocabulary[t]);
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Tokens are compared by text, not index, because dropping tokens from the vocabulary
    // renumbers those that stay.
    std::set<std::string> want = {ranked[0].second, ranked[1].second};
    std::set<std::string> got;
    double squares = 0;
    for (const auto& [t, x] : record.entries) {
      got.insert(cut->contents.vocabulary[t]);
      used.insert(cut->contents.vocabulary[t]);
      squares += x * x;
    }
    EXPECT_EQ(got, want) << record.name;
    EXPECT_NEAR(squares, 1.0, 1e-12);
  }
  // Equality checks both directions: no token without a centroid remains, and no kept token is
  // missing.
  EXPECT_EQ(std::set<std::string>(cut->contents.vocabulary.begin(), cut->contents.vocabulary.end()), used);
  EXPECT_TRUE(std::is_sorted(cut->contents.vocabulary.begin(), cut->contents.vocabulary.end()));
  ASSERT_EQ(cut->contents.icf.size(), cut->contents.vocabulary.size());
  const std::string model = EncodeModel(cut->contents);
  std::string source_hex, model_hex;
  base::Result<vexalang::CentroidModel> decoded =
      vexalang::LoadCentroidModel(model, MetadataOf(cut->contents, model, &source_hex, &model_hex));
  EXPECT_TRUE(decoded.ok()) << decoded.error().message();
}

TEST(Training, CutTakesIcfAndCentroidsAgainOverTheKeptTokens) {
  // "aa" is in every sample, so its ICF is 1 before the cut; Python's two largest values are "bb" and "cc", so
  // after a cut to two only Perl lists "aa", whose ICF becomes 1 + ln 2 like that of the other three.
  const std::vector<TrainingFile> files = {
      {"Python", "Python/a.py", "aa aa bb cc\n"},
      {"Python", "Python/b.py", "aa bb cc\n"},
      {"Perl", "Perl/a.pl", "aa dd dd\n"},
      {"Perl", "Perl/b.pl", "aa dd ee\n"},
  };
  TrainingOptions options;
  base::Result<TrainingResult> full = Train(files, options, SameKey);
  options.max_entries_per_language = 2;
  base::Result<TrainingResult> cut = Train(files, options, SameKey);
  ASSERT_TRUE(full.ok() && cut.ok());
  // "ee" is in one sample and falls below the minimum of two. The cut drops no token altogether:
  // Perl keeps "aa" and "dd", Python "bb" and "cc".
  const std::vector<std::string> vocabulary = {"aa", "bb", "cc", "dd"};
  ASSERT_EQ(full->contents.vocabulary, vocabulary);
  ASSERT_EQ(cut->contents.vocabulary, vocabulary);
  const double k = 1 + std::log(2.0);
  EXPECT_DOUBLE_EQ(full->contents.icf[0], 1.0);
  for (std::size_t t = 0; t < 4; ++t) EXPECT_DOUBLE_EQ(cut->contents.icf[t], k) << vocabulary[t];
  // Perl's samples weigh aa and dd (k, k x k) and (k, k); their unit vectors summed and scaled to unit length.
  const double aa = 1 / std::sqrt(1 + k * k) + 1 / std::sqrt(2.0);
  const double dd = k / std::sqrt(1 + k * k) + 1 / std::sqrt(2.0);
  // Summing instead of averaging changes nothing, since scaling cancels the factor. With k about
  // 1.693, aa is about 1.216, dd 1.568 and norm 1.984, giving entries near 0.613 and 0.790.
  const double norm = std::sqrt(aa * aa + dd * dd);
  const ModelRecord& perl = cut->contents.records[0];
  ASSERT_EQ(perl.name, "Perl");
  ASSERT_EQ(perl.entries.size(), 2u);
  EXPECT_EQ(perl.entries[0].first, 0u);
  EXPECT_NEAR(perl.entries[0].second, aa / norm, 1e-12);
  EXPECT_EQ(perl.entries[1].first, 3u);
  EXPECT_NEAR(perl.entries[1].second, dd / norm, 1e-12);
  const ModelRecord& python = cut->contents.records[1];
  ASSERT_EQ(python.entries.size(), 2u);
  EXPECT_EQ(python.entries[0].first, 1u);
  EXPECT_EQ(python.entries[1].first, 2u);
  // "bb" and "cc" occur once in both Python samples and weigh the same, so each gets 1/sqrt(2),
  // about 0.707. A leftover share of "aa" in the length would make this smaller.
  EXPECT_NEAR(python.entries[0].second, std::sqrt(0.5), 1e-12);
}

TEST(Training, SameCorpusGivesTheSameBytesWhateverTheOrder) {
  std::vector<TrainingFile> files = SmallCorpus();
  base::Result<TrainingResult> a = Train(files, {}, SameKey);
  // Reversing swaps the languages as well as the samples within them. Floating-point sums depend
  // on their order, so equal bytes require Train to sort before adding.
  std::reverse(files.begin(), files.end());
  base::Result<TrainingResult> b = Train(files, {}, SameKey);
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_EQ(EncodeModel(a->contents), EncodeModel(b->contents));
  EXPECT_EQ(a->manifest, b->manifest);
  EXPECT_EQ(a->manifest.substr(0, a->manifest.find('\n')),
            "Perl\tPerl/a.pl\t" + base::Hex(base::Sha256Sum(SmallCorpus()[2].content)));
}

TEST(Training, RefusesBadInput) {
  // Messages are matched exactly. The unknown label comes with two samples sharing their text, so
  // a lack of common tokens can't be the cause of that refusal; the oversized sample is one byte
  // over the limit; the last case has a single sample, which can't meet the minimum of two files.
  struct Case {
    const char* name;
    std::vector<TrainingFile> files;
    const char* error;
  } cases[] = {
      {"empty", {}, "the corpus holds no samples"},
      {"unknown_label", {{"Nope", "Nope/a", "x y"}, {"Nope", "Nope/b", "x y"}}, "corpus label names no language: Nope"},
      {"too_large",
       {{"Perl", "Perl/a", std::string(kMaxSampleBytes + 1, 'x')}},
       "sample larger than 51200 bytes: Perl/a"},
      {"twice", {{"Perl", "Perl/a", "x"}, {"Perl", "Perl/a", "x"}}, "sample listed twice: Perl/a"},
      {"no_vocabulary", {{"Perl", "Perl/a", "x"}}, "no token occurs in enough samples"},
  };
  for (const Case& c : cases) {
    base::Result<TrainingResult> r = Train(c.files, {}, SameKey);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error().message(), c.error) << c.name;
  }
}

TEST(Training, ReadsACorpusDirectory) {
  // The process id keeps test processes running at the same time out of each other's directory.
  // Leftovers are removed first, since a failed ASSERT returns before the cleanup at the end.
  const fs::path root = fs::temp_directory_path() / ("tovrik_corpus_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "Perl" / "sub");
  fs::create_directories(root / "Python");
  // Each stream is a temporary, closed at the end of its statement, so the contents are written
  // out before ReadCorpus runs.
  std::ofstream(root / "Perl" / "sub" / "b.pl") << "use strict;\n";
  std::ofstream(root / "Perl" / "a.pl") << "my $x;\n";
  std::ofstream(root / "Python" / "a.py") << "def f(): pass\n";
  base::Result<std::vector<TrainingFile>> files = ReadCorpus(root.string());
  ASSERT_TRUE(files.ok()) << files.error().message();
  ASSERT_EQ(files->size(), 3u);
  EXPECT_EQ((*files)[0].path, "Perl/a.pl");
  EXPECT_EQ((*files)[1].path, "Perl/sub/b.pl");
  // The label comes from the top directory, "Perl", not from the nearest one, "sub".
  EXPECT_EQ((*files)[1].label, "Perl");
  EXPECT_EQ((*files)[2].content, "def f(): pass\n");

  // The link points to a regular file inside the corpus, and still the whole read fails rather
  // than skipping the entry.
  fs::create_symlink(root / "Perl" / "a.pl", root / "Python" / "link.py");
  base::Result<std::vector<TrainingFile>> with_link = ReadCorpus(root.string());
  ASSERT_FALSE(with_link.ok());
  EXPECT_THAT(with_link.error().message(), ::testing::HasSubstr("corpus entry is a link"));
  fs::remove_all(root);
}

}  // namespace
}  // namespace tovrik::trainer
