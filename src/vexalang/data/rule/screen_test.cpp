/*
 * Checks the screens and sure starts against the regex engine itself: a screen may rule out only
 * texts its pattern misses, and a sure start may accept only texts its pattern matches. Texts
 * builds a large product of fragments for one screen, and the first test runs both the pattern and
 * MayMatch over it. The other tests pin the lookup by pattern text, an ordinary C header that no
 * screen may let through, and the exact set of sure first bytes.
 */
#include "vexalang/data/rule/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/regex.h"

namespace tovrik::vexalang::data::rule {
namespace {

// Texts made of a line's context, blanks, a word (each screen's own words, cut and near misses among them), a
// gap and an ending: for every one the pattern matches, its screen must let the text through.
std::vector<std::string> Texts(const Screen& screen) {
  std::vector<std::string> words = {"@",           "#",     "x",         "templat",
                                    "en",          "st",    "std:",      "__cplusplus>",
                                    "__cplusplus", "class", "namespace", "usin",
                                    "using",       "@en",   "#impor",    "import"};
  for (const LineStartWord& w : screen.line_starts) {
    words.emplace_back(w.head);
    for (std::string_view tail : w.tails) {
      words.push_back(std::string(w.head) + std::string(tail));
      // Head and tail may be separated by white space that includes line feeds, so a screen that
      // stopped looking at the line's end would fail here.
      words.push_back(std::string(w.head) + " \n\t" + std::string(tail));
      words.push_back(std::string(w.head) + std::string(tail.substr(0, tail.size() - 1)));
    }
  }
  for (std::string_view a : screen.anywhere) words.emplace_back(a);
  static constexpr std::string_view kContexts[] = {"", "x", "x ", "\n", "x\n", "\n\n", "\r\n", "/* ", "\t\n \n"};
  // The vertical tab is not among the blanks a screen skips, so " \v" probes the edge of that set.
  static constexpr std::string_view kBlanks[] = {"", " ", "\t", "\f", "\r", " \v"};
  static constexpr std::string_view kGaps[] = {"", " ", "\n", " x", "<", "(", ":", "::", "\t<T>"};
  static constexpr std::string_view kEnds[] = {"", "\n", "x", " y.h\"", "x\n"};
  std::vector<std::string> texts;
  for (std::string_view context : kContexts) {
    for (std::string_view blank : kBlanks) {
      for (const std::string& word : words) {
        for (std::string_view gap : kGaps) {
          for (std::string_view end : kEnds) {
            // Contexts, blanks, gaps and ends give 9 * 6 * 9 * 5 = 2430 texts for each word, so
            // the 16 shared words alone make 38,880. Duplicates are kept and counted.
            texts.push_back(std::string(context) + std::string(blank) + word + std::string(gap) + std::string(end));
          }
        }
      }
    }
  }
  return texts;
}

TEST(Screen, LetsThroughEveryTextItsPatternMatches) {
  ASSERT_FALSE(Screens().empty());
  for (const Screen& screen : Screens()) {
    const base::Regex pattern = base::Regex::MustCompileMultiline(screen.pattern);
    int matched = 0, ruled_out = 0;
    for (const std::string& text : Texts(screen)) {
      const bool match = pattern.Match(text);
      const bool may = MayMatch(screen, text);
      // Only a match that the screen rules out is a failure; the reverse is allowed, since the
      // pattern then decides.
      if (match) {
        ASSERT_TRUE(may) << screen.pattern.substr(0, 30) << " on " << testing::PrintToString(text);
      }
      matched += match;
      ruled_out += !may;
    }
    // Without a floor on matches the assertion above could pass by never being reached.
    EXPECT_GT(matched, 500) << screen.pattern.substr(0, 30);
    EXPECT_GT(ruled_out, 5000) << screen.pattern.substr(0, 30);  // the screen does rule texts out
  }
}

TEST(Screen, RulesOutPlainCHeadersAndIsFoundByItsPatternText) {
  const std::string header =
      "/* Copyright: the entry points; try them.\n * @file x.h\n */\n#ifndef X_H\n#define X_H\n"
      "#include <nuttx/config.h>\n#include <string.h>\n#ifdef __cplusplus\nextern \"C\" {\n#endif\n"
      "struct entry { int class_id; };\nint retry(void);\n#endif\n";
  for (const Screen& screen : Screens()) {
    // Compares addresses, so two entries with the same pattern text would fail for one of them.
    EXPECT_EQ(ScreenFor(screen.pattern), &screen);
    EXPECT_EQ(ScreenFor("(?m)" + std::string(screen.pattern)), &screen);
    EXPECT_FALSE(MayMatch(screen, header)) << screen.pattern.substr(0, 30);
    // Confirms with the engine that ruling the header out was right.
    EXPECT_FALSE(base::Regex::MustCompileMultiline(screen.pattern).Match(header));
  }
  EXPECT_EQ(ScreenFor("^\\s*@interface"), nullptr);  // another text has no screen
  for (const Screen& screen : Screens()) {
    for (const LineStartWord& word : screen.line_starts) {
      for (std::string_view tail : word.tails) EXPECT_TRUE(tail.starts_with(word.tails_begin)) << tail;
    }
  }
  // Depends on table order: a screen inserted before index 1 would put another pattern under these
  // C++ texts.
  const Screen* cpp = ScreenFor(Screens()[1].pattern);
  for (std::string_view text :
       {"x;\n  #  include <vector>\n", "int f(std::size_t);", "\n\tnamespace a {", "#if __cplusplus > 201103L"}) {
    EXPECT_TRUE(MayMatch(*cpp, text)) << text;
  }
}

// A sure start's pattern matches every text that begins with one of its bytes, and its bytes are exactly those
// that the pattern matches as a one-byte text at a line's start followed by text its other alternatives miss.
TEST(SureStart, ItsPatternMatchesEveryTextBeginningWithItsBytes) {
  ASSERT_FALSE(SureStarts().empty());
  for (const SureStart& sure : SureStarts()) {
    EXPECT_EQ(SureStartFor(sure.pattern), &sure);
    EXPECT_EQ(SureStartFor("(?m)" + std::string(sure.pattern)), &sure);
    const base::Regex pattern = base::Regex::MustCompileMultiline(sure.pattern);
    for (int b = 0; b < 256; ++b) {
      // The count-and-character constructor keeps a zero byte, so all 256 values are really tried.
      const std::string text = std::string(1, static_cast<char>(b)) + "\x01\x01";
      const bool sure_byte = sure.first_bytes.find(static_cast<char>(b)) != std::string_view::npos;
      EXPECT_EQ(SurelyMatches(sure, text), sure_byte) << b;
      if (sure_byte) {
        EXPECT_TRUE(pattern.Match(text)) << b;
        // The single byte must be enough by itself, with nothing after it to help the match.
        EXPECT_TRUE(pattern.Match(text.substr(0, 1))) << b;
      }
    }
    EXPECT_FALSE(SurelyMatches(sure, ""));
  }
  // The lookup compares whole pattern texts, so a short pattern of similar form finds nothing.
  EXPECT_EQ(SureStartFor("^#"), nullptr);
}

}  // namespace
}  // namespace tovrik::vexalang::data::rule
