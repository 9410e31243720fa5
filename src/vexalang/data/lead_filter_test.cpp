#include "vexalang/data/lead_filter.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "vexalang/data/documentation.h"
#include "vexalang/data/knowledge_base.h"
#include "vexalang/data/paths_table.h"
#include "vexalang/data/vendor.h"
#include "vexalang/regex/regex.h"

namespace tovrik::vexalang::data {
namespace {

class LeadFilterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Initialize(); }
};

// The rules as one plain search, without the filter or the literal rules: the reference the answers must equal
// (the vendor union is the rules regrouped, as a test of paths_test.cpp shows).
const regex::Pattern* ReferenceDocumentationUnion() {
  static const regex::Pattern* const pattern = regex::DeferredUnion(internal::DocumentationPatternTexts());
  return pattern;
}
const regex::Pattern* ReferenceVendorUnion() {
  static const regex::Pattern* const pattern = regex::Deferred(internal::VendorUnionText());
  return pattern;
}

// Pieces of path built from each rule: its text with anchors, groups and quantifier marks dropped and each class
// written as one of its letters, in every such choice's two first forms; plus near misses written out.
std::vector<std::string> Fragments(std::span<const std::string_view> rules) {
  std::vector<std::string> out = {
      "docs/",
      "doc/",
      "Docs",
      "Documentation/",
      "documentation",
      "groovydoc/",
      "Javadoc/",
      "man/",
      "Man",
      "examples/",
      "Examples",
      "demo/",
      "Demos/",
      "inst/doc/",
      "inst/doc",
      "CITATION",
      "CITATION.cff",
      "CITATIONS.bib",
      "CITATION.md",
      "CITATIONS",
      "CHANGES",
      "CHANGELOG",
      "CHANGE.",
      "CHANGELOG.md",
      "CONTRIBUTING",
      "COPYING.",
      "INSTALL",
      "LICENSE",
      "LICENCE.",
      "license",
      "Licence.md",
      "README",
      "README.md",
      "readme.txt",
      "Readme",
      "samples/",
      "Sample/",
      "sample",
      "ReadMe",
      "LICENSE-MIT",
      "CITATION.bib",
      "CHANGELOGS",
      "docs",
      "man",
      "Documentation",
      "test/fixtures/",
      "node_modules/",
      "src",
      "a",
      "x.js",
      "\xc3\xa9",
      "\xff",
      "\xc3",
      "\xe2\x82",
      "\xed\xa0\x80",
      "",
      "/",
      "//",
      ".",
      "..",
  };
  for (std::string_view text : rules) {
    for (int pick = 0; pick < 2; ++pick) {
      std::string piece;
      for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '[') {
          const std::size_t close = text.find(']', i);
          const std::string_view members = text.substr(i + 1, close - i - 1);
          if (!members.empty()) piece += members[std::min<std::size_t>(pick, members.size() - 1)];
          i = close;
        } else if (c == '\\' && i + 1 < text.size()) {
          piece += text[++i];
        } else if (std::string_view("^$()|?*+.").find(c) == std::string_view::npos || (c == '.' && pick == 1)) {
          piece += c;
        }
      }
      out.push_back(piece);
    }
  }
  return out;
}

// One to five pieces, joined with or without "/", some letters' case flipped, some pieces cut short by a byte.
std::string RandomPath(const std::vector<std::string>& fragments, std::mt19937& random) {
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  std::string path;
  const std::size_t pieces = 1 + pick(5);
  for (std::size_t k = 0; k < pieces; ++k) {
    std::string piece = fragments[pick(fragments.size())];
    if (pick(4) == 0 && !piece.empty()) {
      const std::size_t at = pick(piece.size());
      const auto c = static_cast<unsigned char>(piece[at]);
      if (std::isalpha(c)) piece[at] = static_cast<char>(std::isupper(c) ? std::tolower(c) : std::toupper(c));
    }
    if (pick(8) == 0 && !piece.empty()) piece.erase(pick(2) == 0 ? 0 : piece.size() - 1, 1);
    if (k > 0 && pick(3) != 0) path += '/';
    path += piece;
  }
  return path;
}

struct RuleSet {
  const char* name;
  std::span<const std::string_view> rules;
  const regex::Pattern* (*reference)();
  bool (*matches)(std::string_view);
  int rounds;
};

TEST_F(LeadFilterTest, AnswersEqualThePlainUnion) {
  const RuleSet sets[] = {
      {"documentation", internal::DocumentationPatternTexts(), ReferenceDocumentationUnion, MatchesDocumentationPath,
       100000},
      {"vendor", internal::VendorPatternTexts(), ReferenceVendorUnion, MatchesVendorPath, 50000},
  };
  for (const RuleSet& set : sets) {
    const std::vector<std::string> fragments = Fragments(set.rules);
    std::mt19937 random(20261219);
    int matched = 0;
    for (int round = 0; round < set.rounds; ++round) {
      const std::string path = RandomPath(fragments, random);
      const bool want = set.reference()->Match(path);
      matched += want;
      ASSERT_EQ(set.matches(path), want) << set.name << " " << ::testing::PrintToString(path);
    }
    // The paths reach both answers often.
    EXPECT_GT(matched, set.rounds / 10) << set.name;
    EXPECT_LT(matched, set.rounds * 9 / 10) << set.name;
  }
}

TEST_F(LeadFilterTest, DocumentationCasesEqualThePlainUnion) {
  const std::string cases[] = {
      "",
      "/",
      "README",
      "/README",
      "a//README.md",
      "README/",
      "xREADME",
      "docs",
      "docs/",
      "a/docs/",
      "\xffREADME",
      "\xff/README",
      "a/\xc3/LICENSE",
      "Doc/x",
      "inst/do",
      "a/inst/doc/",
      "CHANGE",
      "x/CHANGE.",
      "CITATIONS.cff",
      std::string("LICENSE\0x", 9),
      std::string("a\0/README", 9),
  };
  for (const std::string& path : cases) {
    EXPECT_EQ(MatchesDocumentationPath(path), ReferenceDocumentationUnion()->Match(path))
        << ::testing::PrintToString(path);
  }
}

struct FormCase {
  std::vector<std::string_view> patterns;
  bool filtered;
};

TEST(LeadFilter, OnlyAnchoredListsWithALiteralLeadAreFiltered) {
  const FormCase cases[] = {
      {{"^[Dd]ocs?/", "(^|/)README(\\.|$)"}, true},
      {{"(^|/)\\.github/"}, true},
      {{"(^|/)README", "(\\.|-)min\\.js$"}, false},  // unanchored
      {{"^a|b"}, false},                             // "|" outside groups
      {{"(^|/)(a|b)"}, false},                       // a group first
      {{"(^|/)a?b"}, false},                         // a quantified first byte
      {{"(^|/)[^a]b"}, false},                       // a negated class
      {{"(^|/)\\d"}, false},                         // a class escape
      {{"^(?i)readme"}, false},                      // a flag group first
      {{"(^|\\/)x"}, false},                         // a different spelling of the anchor
      {{}, false},                                   // no list to filter
  };
  for (const FormCase& c : cases) {
    EXPECT_EQ(LeadFilter::Make(c.patterns).has_value(), c.filtered) << ::testing::PrintToString(c.patterns);
  }
}

TEST(LeadFilter, LooksAtSegmentStartsOnly) {
  const std::string_view patterns[] = {"^ab[Cc]d?/", "(^|/)x\\.y"};
  const std::optional<LeadFilter> filter = LeadFilter::Make(patterns);
  ASSERT_TRUE(filter.has_value());
  const std::pair<std::string_view, bool> cases[] = {
      {"abc", true},   {"abC/", true},  {"z/abc", false}, {"ab", false}, {"zabc", false}, {"x.y", true},
      {"a/x.y", true}, {"ax.y", false}, {"a/x", false},   {"a/", false}, {"", false},     {"x/", false},
  };
  for (const auto& [path, may] : cases) EXPECT_EQ(filter->MayMatch(path), may) << path;
}

}  // namespace
}  // namespace tovrik::vexalang::data

namespace tovrik::vexalang::data {
namespace {

TEST(LiteralRules, FindsOnlyTheWhollyLiteralRules) {
  const std::string_view patterns[] = {
      "(^|/)[Tt]ests?/fixtures/", "^deps/",          "(^|/)gradlew$", "(^|/)a+b/",
      "(\\.|-)min\\.js$",         "(^|/)p?q?r?s?t/", "(^|/)u?v?w?x/",
  };
  const LiteralRules rules = LiteralRules::Make(patterns);
  const std::pair<std::string_view, bool> cases[] = {
      {"x/tests/fixtures/a", true},  // an optional byte present
      {"Test/fixtures/", true},      // absent
      {"xtest/fixtures/", false},    // not at a segment start
      {"test/fixtures", false},      // cut short
      {"deps/x", true},
      {"a/deps/x", false},  // "^" only at the path's start
      {"gradlew", true},
      {"a/gradlew", true},
      {"gradlew.bat", false},  // "$" ends the path
      {"aab/", false},         // a repeated byte: left to the search
      {"a.min.js", false},     // unanchored: left to the search
      {"t/", false},           // four optional bytes: left to the search
      {"x/", true},            // three: every choice written out
      {"uwx/", true},
      {"wux/", false},
      {"", false},
      {"a/", false},
  };
  for (const auto& [path, found] : cases) EXPECT_EQ(rules.Matches(path), found) << path;
}

}  // namespace
}  // namespace tovrik::vexalang::data
