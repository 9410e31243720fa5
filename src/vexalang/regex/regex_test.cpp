#include "vexalang/regex/regex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/utf8.h"

namespace tovrik::vexalang::regex {
namespace {

struct MatchCase {
  const char* name;
  std::string pattern;
  bool multiline;
  std::string content;
  bool want;
};

class PatternMatchTest : public testing::TestWithParam<MatchCase> {};

TEST_P(PatternMatchTest, MatchesAsTheEngineSyntaxSays) {
  const MatchCase& c = GetParam();
  const Pattern* p = c.multiline ? MustCompileMultiline(c.pattern) : MustCompile(c.pattern);
  EXPECT_EQ(p->Match(c.content), c.want) << c.pattern << " on " << testing::PrintToString(c.content);
  // A deferred pattern behaves the same.
  const Pattern* d = c.multiline ? DeferredMultiline(c.pattern) : Deferred(c.pattern);
  EXPECT_EQ(d->Match(c.content), c.want);
  // Marked text is matched alike, first checked by the mark, then without a new check.
  const CheckedText checked(c.content);
  EXPECT_EQ(p->Match(c.content), c.want) << "marked";
  EXPECT_EQ(p->Match(c.content), c.want) << "marked, checked";
}

// A mark answers as base::utf8::Valid does, for its own text and its parts, valid or not, at character starts or
// not, whatever it has already checked; text it does not hold is checked as it stands.
TEST(CheckedText, AnswersAsTheCheckItSaves) {
  const std::string text =
      "ab\xC3\xA9"
      "cd\xE2\x82\xAC"
      "z\xFF\xC3"
      "y";  // a b é c d € z, an invalid byte, a cut character, y
  ASSERT_EQ(text.size(), 13u);
  const std::string_view v = text;
  std::vector<std::string_view> parts;
  for (std::size_t from = 0; from <= v.size(); ++from) {
    for (std::size_t n = 0; from + n <= v.size(); ++n) parts.push_back(v.substr(from, n));
  }
  const std::string elsewhere(v.substr(0, 10));
  // Third order: by where the parts end, so that the valid start the mark keeps grows a little at a time.
  std::vector<std::string_view> by_end = parts;
  std::stable_sort(by_end.begin(), by_end.end(),
                   [](std::string_view a, std::string_view b) { return a.data() + a.size() < b.data() + b.size(); });
  for (int order = 0; order < 3; ++order) {
    const CheckedText checked(v);
    // Forwards, then backwards: every part is asked after parts holding it and after parts within it.
    for (std::size_t k = 0; k < parts.size(); ++k) {
      const std::string_view part = order == 0 ? parts[k] : order == 1 ? parts[parts.size() - 1 - k] : by_end[k];
      ASSERT_EQ(IsValidUtf8(part), base::utf8::Valid(part))
          << order << " " << (part.data() - v.data()) << "+" << part.size();
      ASSERT_EQ(IsValidUtf8(part), base::utf8::Valid(part)) << "asked again";
    }
    EXPECT_TRUE(IsValidUtf8(elsewhere));
    EXPECT_FALSE(IsValidUtf8("\xFF"));
    {
      const CheckedText inner(elsewhere);
      EXPECT_TRUE(IsValidUtf8(std::string_view(elsewhere).substr(2, 2)));
      EXPECT_FALSE(IsValidUtf8(std::string_view(elsewhere).substr(3, 2)));
      EXPECT_TRUE(IsValidUtf8(v.substr(4, 5)));  // the outer mark still answers
    }
  }
  // Matching invalid marked text still reads each invalid byte as U+FFFD.
  const std::string invalid =
      "a\xFF"
      "b";
  const CheckedText checked(invalid);
  EXPECT_TRUE(MustCompile("a\\x{FFFD}b")->Match(invalid));
  EXPECT_FALSE(MustCompile("a\\xFFb")->Match(invalid));
}

INSTANTIATE_TEST_SUITE_P(
    Syntax, PatternMatchTest,
    testing::Values(MatchCase{"caret_single_line_only_at_start", "^b", false, "a\nb", false},
                    MatchCase{"caret_multiline_after_newline", "^b", true, "a\nb", true},
                    MatchCase{"dollar_single_line_not_before_final_newline", "a$", false, "a\n", false},
                    MatchCase{"dollar_multiline_before_newline", "a$", true, "a\nb", true},
                    MatchCase{"dollar_multiline_not_before_carriage_return", "a$", true, "a\r\nb", false},
                    MatchCase{"text_anchors_ignore_multiline", "\\Ab", true, "a\nb", false},
                    MatchCase{"end_of_text_anchor", "\\A\\z", true, "", true},
                    MatchCase{"turning_multiline_off_inline", "(?-m)^b", true, "a\nb", false},
                    MatchCase{"dot_does_not_match_newline", "a.b", false, "a\nb", false},
                    MatchCase{"negated_class_matches_newline", "a[^x]b", false, "a\nb", true},
                    MatchCase{"dot_matches_carriage_return", "^G0.", true, "G0\r\n", true},
                    MatchCase{"digit_class_is_ascii", "\\d", false, "\xD9\xA3", false},  // ARABIC-INDIC DIGIT THREE
                    MatchCase{"word_boundary_is_ascii", "\\bx\\b", false, "\xC3\xA9x", true},
                    MatchCase{"space_class_has_no_vertical_tab", "a\\sb", false, "a\vb", false},
                    MatchCase{"case_sensitive_by_default", "abc", false, "ABC", false},
                    MatchCase{"inline_case_folding", "(?i)abc", false, "xABCx", true},
                    MatchCase{"unanchored_search", "b+", false, "aaabbb", true},
                    MatchCase{"invalid_byte_counts_as_one_character", "a.b", false,
                              "a\xFF"
                              "b",
                              true},
                    MatchCase{"invalid_byte_matched_by_negated_class", "^\"[^\"]*\"$", false, "\"\xC0\xFE\"", true},
                    MatchCase{"two_invalid_bytes_are_two_characters", "^a.b$", false,
                              "a\xFF\xFF"
                              "b",
                              false},
                    MatchCase{"truncated_sequence_is_one_replacement_per_byte", "^a..$", false, "a\xE2\x82", true}),
    [](const testing::TestParamInfo<MatchCase>& info) { return info.param.name; });

TEST(PatternTest, MultilineTextCarriesThePrefix) {
  EXPECT_EQ(MustCompileMultiline("^x")->text(), "(?m)^x");
  EXPECT_EQ(MustCompile("^x")->text(), "^x");
}

TEST(PatternTest, ConcurrentFirstUseCompilesOnce) {
  const Pattern* p = Deferred("(?:ab)+c");
  std::vector<std::thread> threads;
  std::atomic<int> hits{0};
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      for (int k = 0; k < 100; ++k) hits += p->Match("xxababc") ? 1 : 0;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(hits.load(), 800);
}

TEST(FilterListHeaderTest, AnchoredAtTheStartOfTheText) {
  Initialize();
  const Pattern* p = FilterListHeaderPattern();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->text().size(), 224u);
  Initialize();  // idempotent: the same pattern
  EXPECT_EQ(FilterListHeaderPattern(), p);
  struct Case {
    std::string content;
    bool want;
  };
  const Case cases[] = {
      {"[Adblock Plus 2.0]\n||ads.example^", true},
      {"[uBlock Origin]", true},
      {"[AdGuard 1.2.3; uBlock]", true},
      {"[adblock plus]", true},
      {"[ADBLOCK]", false},
      {"\n[Adblock Plus 2.0]", false},
      {" [Adblock Plus 2.0]", false},
      {"[Adblock Plus 2.0", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(p->Match(c.content), c.want) << c.content;
}

TEST(CompileErrorDeathTest, InvalidPatternStopsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(MustCompile("a(b"), testing::ExitedWithCode(2), "^panic: regexp: Compile\\(`a\\(b`\\): .+");
  EXPECT_EXIT(Deferred("(?P<x")->Match("x"), testing::ExitedWithCode(2), "^panic: regexp: Compile\\(");
}

}  // namespace
}  // namespace tovrik::vexalang::regex
