#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/context.h"
#include "base/utf8.h"
#include "json/text_order.h"
#include "mapdoc/fields.h"
#include "mapdoc/internal.h"
#include "mapdoc/mapdoc.h"

namespace tovrik::mapdoc {
namespace {

// Texts that meet at every kind of boundary the compact text has: prefixes of each other, bytes on either side of
// the closing quote (' ' and '!' sort before it), escapes ('"', '\\', '<', controls), U+2028, non-ASCII text,
// invalid UTF-8 (which becomes U+FFFD, as a written U+FFFD does) and text equal but for where it ends.
const std::vector<std::string>& Words() {
  static const std::vector<std::string> words = {"",
                                                 "a",
                                                 "a ",
                                                 "a!",
                                                 "a#",
                                                 "a\"",
                                                 "a\\",
                                                 "a<",
                                                 "a>",
                                                 "a&",
                                                 "a\n",
                                                 "a\x01",
                                                 "a\x7f",
                                                 "ab",
                                                 "abc",
                                                 "b",
                                                 "\xc3\xa9",
                                                 "\xc3\xa9x",
                                                 "\xe2\x80\xa8",
                                                 "\xe2\x80\xa9",
                                                 "\xff",
                                                 "\xef\xbf\xbd",
                                                 "a\xc3",
                                                 "a\xc3(",
                                                 "\xf0\x9f\x98\x80",
                                                 "\xed\xa0\x80",
                                                 "src/a.js",
                                                 "src/a.json",
                                                 "src/a/b.js",
                                                 "src/a-b.js",
                                                 "src.js",
                                                 "z"};
  return words;
}

class Maker {
 public:
  explicit Maker(uint64_t seed) : rng_(seed) {}

  std::string Word() { return Words()[Pick(Words().size())]; }
  // A word that is left empty every so often, so that optional members come and go.
  std::string Sometimes() { return Pick(3) == 0 ? std::string() : Word(); }
  // A word that is valid UTF-8 (a map's text once normalised), or empty every so often.
  std::string ValidSometimes() {
    for (;;) {
      std::string w = Sometimes();
      if (base::utf8::Valid(w)) return w;
    }
  }

  Evidence MakeEvidence() {
    Evidence e;
    e.basis = Word();
    e.path = Word();
    if (Pick(2)) {
      static const int64_t kLines[] = {0, 1, 2, 9, 10, 12, 19, 123, -1, -12};
      e.span = Span{kLines[Pick(10)], kLines[Pick(10)], kLines[Pick(10)], kLines[Pick(10)]};
    }
    e.source_kind = Word();
    if (Pick(3)) e.rule = Producer{Word(), Word()};
    if (Pick(3)) e.provider = Producer{Sometimes(), Word()};
    return e;
  }

  Fact MakeFact() {
    Fact f;
    f.kind = Word();
    f.name = Sometimes();
    f.value = Sometimes();
    f.state = Sometimes();
    f.condition = Sometimes();
    for (size_t i = Pick(3); i > 0; --i) f.properties[Word()] = Word();
    f.coverage.status = static_cast<CoverageStatus>(Pick(3));
    for (size_t i = Pick(3); i > 0; --i) f.coverage.reasons.push_back(Word());
    for (size_t i = Pick(3); i > 0; --i) f.evidence.push_back(MakeEvidence());
    return f;
  }

  // A record built like `base` with one member changed, so that many pairs agree far into their texts.
  template <typename T>
  T Near(const std::vector<T>& made, T fresh) {
    if (made.empty() || Pick(2)) return fresh;
    T copy = made[Pick(made.size())];
    if constexpr (std::is_same_v<T, Evidence>) {
      switch (Pick(4)) {
        case 0: copy.source_kind = fresh.source_kind; break;
        case 1: copy.span = fresh.span; break;
        case 2: copy.provider = fresh.provider; break;
        default: break;  // an exact copy: a tie
      }
    } else {
      switch (Pick(6)) {
        case 0: copy.condition = fresh.condition; break;
        case 1: copy.properties = fresh.properties; break;
        case 5: copy.properties[Word()] = Word(); break;  // one more property: the maps agree up to where one ends
        case 2: copy.evidence = fresh.evidence; break;
        case 3: copy.coverage = fresh.coverage; break;
        default: break;
      }
    }
    return copy;
  }

  size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }

 private:
  std::mt19937_64 rng_;
};

int Sign(int v) { return (v > 0) - (v < 0); }

// Every pair of records compares as their compact texts do, byte by byte.
template <typename T>
void ExpectTextOrder(const std::vector<T>& records) {
  json::TextOrder order;
  std::vector<std::string> texts;
  for (const T& r : records) {
    order.Add(r);
    texts.push_back(internal::CompactText(r));
  }
  size_t ties = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    for (size_t j = 0; j < records.size(); ++j) {
      const int want = Sign(texts[i].compare(texts[j]));
      ASSERT_EQ(Sign(order.Compare(i, j)), want) << texts[i] << "\n" << texts[j];
      ASSERT_EQ(Sign(json::TextOrder::Of(records[i], records[j])), want) << texts[i] << "\n" << texts[j];
      ties += i != j && want == 0;
    }
  }
  EXPECT_GT(ties, 0u) << "the records should hold ties";
}

// `count` records made by `make` and their near copies, from four seeds, compare as their texts.
template <typename T>
void ExpectMadeInTextOrder(int count, T (Maker::*make)()) {
  for (uint64_t seed = 1; seed <= 4; ++seed) {
    Maker m(seed);
    std::vector<T> records;
    for (int i = 0; i < count; ++i) records.push_back(m.Near(records, (m.*make)()));
    ExpectTextOrder(records);
  }
}

TEST(TextOrder, EvidenceComparesAsItsText) { ExpectMadeInTextOrder(160, &Maker::MakeEvidence); }

TEST(TextOrder, FactsCompareAsTheirText) { ExpectMadeInTextOrder(120, &Maker::MakeFact); }

// The other records sorted by their texts when their keys tie.
TEST(TextOrder, TiedRecordsCompareAsTheirText) {
  Maker m(7);
  std::vector<CoverageLedgerEntry> ledger;
  std::vector<AnalyzerBlindSpot> spots;
  for (int i = 0; i < 150; ++i) {
    CoverageLedgerEntry e{m.Word(),       m.Word(), m.Word(), static_cast<LedgerBinding>(m.Pick(4)),
                          m.Pick(2) == 1, {},       m.Word(), m.Word()};
    for (size_t k = m.Pick(3); k > 0; --k) e.covered_files.push_back(m.Word());
    ledger.push_back(m.Pick(4) == 0 && !ledger.empty() ? ledger[m.Pick(ledger.size())] : e);
    spots.push_back({static_cast<NotCovered>(m.Pick(6)), static_cast<int64_t>(m.Pick(3)) * 9 + 1});
  }
  ExpectTextOrder(ledger);
  ExpectTextOrder(spots);
}

// Normalising sorts evidence and facts into the order of their texts, ties kept in their incoming order.
TEST(TextOrder, NormalizeSortsEvidenceAndFactsByText) {
  Maker m(11);
  Document d = New();
  d.coverage.push_back({"source_binding", ".", {CoverageStatus::kUnknown, {"no digest"}}});
  Node n = NewNode(NodeKind::kComponent, {"a"}, "");
  n.coverage = {CoverageStatus::kComplete, {}};
  for (int i = 0; i < 40; ++i) {
    Evidence e{"declared_config", i % 3 ? "a/b" : "a/c", std::nullopt, "file", Producer{m.ValidSometimes() + "x", "1"},
               std::nullopt};
    if (i % 4 == 0) e.span = Span{1 + i % 11, 0, 1 + i % 11, i % 2};
    n.evidence.push_back(e);
  }
  for (int i = 0; i < 40; ++i) {
    Fact f;
    f.kind = "k";
    f.name = m.ValidSometimes();
    f.value = m.ValidSometimes();
    f.coverage = {CoverageStatus::kComplete, {}};
    f.evidence = {n.evidence[i % n.evidence.size()]};
    n.facts.push_back(f);
  }
  d.nodes.push_back(n);
  base::Result<Document> out = Normalize(d);
  ASSERT_TRUE(out.ok()) << out.error().message();
  const Node& got = out->nodes.at(0);
  auto byText = [](const auto& a, const auto& b) { return CompactJSON(a) < CompactJSON(b); };
  std::vector<Evidence> evidence = n.evidence;
  std::stable_sort(evidence.begin(), evidence.end(), byText);
  EXPECT_EQ(got.evidence, evidence);
  std::vector<Fact> facts = n.facts;
  std::stable_sort(facts.begin(), facts.end(), byText);
  EXPECT_EQ(got.facts, facts);
}

// The long lists' runs take no more threads than the run's workers, and at most four.
TEST(ForEachIndex, StaysWithinTheWorkers) {
  constexpr size_t kCount = size_t{1} << 16;
  for (int workers : {1, 2, 3, 16}) {
    std::vector<std::thread::id> by(kCount);
    base::Error err = internal::ForEachIndex(
        base::Context::Background(), kCount,
        [&](size_t i) {
          by[i] = std::this_thread::get_id();
          return base::Error();
        },
        workers);
    ASSERT_FALSE(err) << err.message();
    std::sort(by.begin(), by.end());
    const size_t threads = static_cast<size_t>(std::unique(by.begin(), by.end()) - by.begin());
    EXPECT_LE(threads, static_cast<size_t>(std::min(workers, 4))) << workers;
    if (workers == 1) {
      EXPECT_EQ(by.front(), std::this_thread::get_id());
    }
  }
}

}  // namespace
}  // namespace tovrik::mapdoc
