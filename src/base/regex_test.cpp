/*
 * Pins down what patterns match, where spans land in the original bytes, how repeated matches
 * advance, and what a failed compile reports. Most patterns are compiled through Re, and span
 * lists are compared as text made by Spans, so a failing row shows its offsets directly. Many
 * subjects hold invalid UTF-8 on purpose; expected offsets still count the bytes the caller
 * passed. The last tests cover the process exit of MustCompile and many threads sharing one Regex.
 */
#include "base/regex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace tovrik::base {
namespace {

// The check records a failure but does not return, so value() still runs. Pass only patterns that
// compile; error cases call Regex::Compile themselves.
Regex Re(std::string_view p, RegexOptions o = {}) {
  auto r = Regex::Compile(p, o);
  EXPECT_TRUE(r.ok()) << p << ": " << r.error().message();
  return std::move(r).value();
}

// Writes half-open spans such as "[0,2]". A group without a match shows as "[-1,-1]", and no spans
// at all give "".
std::string Spans(const std::vector<Span>& spans) {
  std::string out;
  for (const auto& s : spans) out += "[" + std::to_string(s.begin) + "," + std::to_string(s.end) + "]";
  return out;
}

TEST(Regex, MatchSemantics) {
  struct C {
    std::string pattern;
    bool multiline;
    std::string text;
    bool match;
  };
  // \bx\b matches between two é because é is not a word character, and ^\w+$ fails on "café" for
  // the same reason. Under (?i), U+212A folds with k and U+017F with s.
  const C cases[] = {
      // $ is the very end of the text without (?m), not before a final newline.
      {"a$", false, "a", true},
      {"a$", false, "a\n", false},
      {"^b", false, "a\nb", false},
      {"a$", true, "a\nb", true},
      {"^b", true, "a\nb", true},
      {"a$", true, "a\r\nb", false},  // CR is an ordinary character
      {"a\\r?$", true, "a\r\nb", true},
      {"\\Aa", true, "b\na", false},
      {"a\\z", true, "a\nb", false},
      // Dot stops at LF unless (?s); negated classes span it.
      {"\"[^\"]*\"", false, "x \"a\nb\" y", true},
      {"\".*\"", false, "\"a\nb\"", false},
      {"(?s)\".*\"", false, "\"a\nb\"", true},
      // An invalid byte is one character U+FFFD.
      {"^a.b$", false,
       "a\xff"
       "b",
       true},
      {"^a..b$", false,
       "a\xff"
       "b",
       false},
      {"^a..b$", false,
       "a\xe2\x82"
       "b",
       true},  // a truncated sequence is two bad bytes
      {"^.$", false, "\xff", true},
      {"^[^a]$", false, "\xfe", true},
      {"^\\x{FFFD}$", false, "\xc0", true},
      {"^.$", false, "\xe2\x82\xac", true},
      // Perl classes and word boundaries are ASCII; case folding is Unicode simple folding.
      {"\\s", false, "\xc2\xa0", false},
      {"\\s", false, "\x0b", false},
      {"^\\w+$", false, "caf\xc3\xa9", false},
      {"\\bx\\b", false, "\xc3\xa9x\xc3\xa9", true},
      {"(?i)k", false, "\xe2\x84\xaa", true},
      {"(?i)stra\\x{17F}e", false, "STRASE", true},
      {"(?i:mode)", false, "MoDe", true},
      {"x*?y", false, "xxy", true},
  };
  for (const auto& c : cases) {
    auto re = c.multiline ? Regex::CompileMultiline(c.pattern) : Regex::Compile(c.pattern);
    ASSERT_TRUE(re.ok()) << c.pattern;
    // Both overloads are tried, because the one taking a string skips RegexInput when the text is
    // valid.
    EXPECT_EQ(re->Match(c.text), c.match) << c.pattern << " on " << testing::PrintToString(c.text);
    EXPECT_EQ(re->Match(RegexInput(c.text)), c.match) << c.pattern;
  }
  EXPECT_EQ(Regex::MustCompileMultiline("^x").pattern(), "(?m)^x");
}

TEST(Regex, PositionsMapBackThroughSanitising) {
  // In the subject the two bad bytes take six bytes, so the match is [6,8] there and must come
  // back as [2,4].
  EXPECT_EQ(Re("b+")
                .Find("\xff\xff"
                      "bb\xff")
                ->begin,
            2);
  EXPECT_EQ(Re("b+")
                .Find("\xff\xff"
                      "bb\xff")
                ->end,
            4);
  std::vector<Span> g;
  ASSERT_TRUE(
      Re("(.)(b)").FindSubmatch("x\xff"
                                "b",
                                &g));
  EXPECT_EQ(Spans(g), "[1,3][1,2][2,3]");
  // The truncated sequence at the end gives two matches of one byte each, while the complete é
  // gives one of two bytes.
  EXPECT_EQ(Spans(Re(".").FindAll("a\xff\xc3\xa9\xe2\x82")), "[0,1][1,2][2,4][4,5][5,6]");
  ASSERT_TRUE(Re("\\x{FFFD}+").FindSubmatch("ok\xef\xbf\xbd\xff!", &g));  // an encoded U+FFFD, then a bad byte
  // The run covers six bytes of the subject, from 2 to 8. The real U+FFFD stands for three
  // original bytes and the replaced one for a single byte, so the end maps to 6.
  EXPECT_EQ(Spans(g), "[2,6]");
  RegexInput in(
      "\xff"
      "ab\xfe"
      "ab");
  EXPECT_TRUE(in.sanitised());
  EXPECT_EQ(Spans(Re("ab").FindAll(in)), "[1,3][4,6]");
  EXPECT_FALSE(RegexInput("clean").sanitised());
}

TEST(Regex, SubmatchGroups) {
  Regex re = Re("(?P<key>\\w+)=(\\d+)?(?P<tail>x)?");
  EXPECT_EQ(re.NumSubexp(), 3);
  EXPECT_EQ(re.SubexpIndex("key"), 1);
  EXPECT_EQ(re.SubexpIndex("tail"), 3);
  EXPECT_EQ(re.SubexpIndex("none"), -1);
  // The unnamed second group keeps its place as "", which is why "tail" has index 3.
  EXPECT_EQ(re.SubexpNames(), (std::vector<std::string>{"", "key", "", "tail"}));
  std::vector<Span> g;
  ASSERT_TRUE(re.FindSubmatch("  ab=12 ", &g));
  EXPECT_EQ(Spans(g), "[2,7][2,4][5,7][-1,-1]");
  EXPECT_EQ(g[1].In("  ab=12 "), "ab");
  EXPECT_EQ(g[3].In("  ab=12 "), "");
  ASSERT_TRUE(Re("(a*)").FindSubmatch("", &g));
  EXPECT_EQ(Spans(g), "[0,0][0,0]");  // an empty group that took part is not "unmatched"
  // A null view must behave like "": the empty match is reported at 0, not lost.
  ASSERT_TRUE(Re("(a*)").FindSubmatch(std::string_view(), &g));
  EXPECT_EQ(Spans(g), "[0,0][0,0]");
  EXPECT_FALSE(Re("z").FindSubmatch("abc", &g));
  EXPECT_FALSE(Re("z").Find("abc").has_value());
}

TEST(Regex, FindAllLikeGo) {
  struct C {
    std::string pattern;
    std::string text;
    int n;
    std::string want;
  };
  // In the last row the marker that closes the first match is used up and cannot open another, so
  // " x " is passed over and the next match starts at 12.
  const C cases[] = {
      {"a*", "baaab", -1, "[0,0][1,4][5,5]"},  // no empty match right after a match
      {"", "\xc3\xa9", -1, "[0,0][2,2]"},      // empty matches advance by a character
      {"",
       "a\xff"
       "b",
       -1, "[0,0][1,1][2,2][3,3]"},
      {"a", "aaaa", 2, "[0,1][1,2]"},
      {"a", "aaaa", 0, ""},
      {"x*", "", -1, "[0,0]"},
      {"\\bb", "ab b", -1, "[3,4]"},  // later searches still see the text before them
      {"(?m)^\\w", "ab\ncd", -1, "[0,1][3,4]"},
      {"\\B", "a\xc3\xa9", -1, "[3,3]"},  // never inside a character
      {"-\\*-(.*?)-\\*-", "-*- a -*- x -*- b -*-", -1, "[0,9][12,21]"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Spans(Re(c.pattern).FindAll(c.text, c.n)), c.want) << c.pattern << " on " << c.text;
  }
  auto all = Re("(\\w)(\\d)?").FindAllSubmatch("a1 b");
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(Spans(all[0]), "[0,2][0,1][1,2]");
  EXPECT_EQ(Spans(all[1]), "[3,4][3,4][-1,-1]");
}

TEST(Regex, LongestMode) {
  EXPECT_EQ(Re("a|ab").Find("abc")->end, 1);
  EXPECT_EQ(Re("a|ab", {.longest = true}).Find("abc")->end, 2);
  EXPECT_TRUE(Re("a|ab", {.longest = true}).longest());
  // A combined lexer: the longest alternative wins, ties go to the first listed.
  Regex lexer = Re("^(?:(?P<r0>x+)|(?P<r1>[a-z]+)|(?P<r2>xx))", {.longest = true});
  std::vector<Span> g;
  // On "xxy" the first and third alternatives reach only 2 while [a-z]+ reaches 3, so group 2 is
  // set. On "xx" all three reach 2 and the first listed wins.
  ASSERT_TRUE(lexer.FindSubmatch("xxy", &g));
  EXPECT_EQ(Spans(g), "[0,3][-1,-1][0,3][-1,-1]");
  ASSERT_TRUE(lexer.FindSubmatch("xx", &g));
  EXPECT_EQ(Spans(g), "[0,2][0,2][-1,-1][-1,-1]");
  // At offset 0, a+ alone would end at 2 but a+b ends at 3, so the second alternative gives the
  // span.
  EXPECT_EQ(Spans(Re("a+|a+b", {.longest = true}).FindAll("aab ab")), "[0,3][4,6]");
}

TEST(Regex, FindFromTreatsTheRestAsWholeText) {
  Regex start = Re("^(b)");
  // Offsets: a 0, b 1, the bad byte 2, b 3, é 4 and 5, x 6, and the size is 7.
  RegexInput in(
      "ab\xff"
      "b\xc3\xa9x");
  std::vector<Span> g;
  ASSERT_TRUE(start.FindSubmatchFrom(in, 1, &g));
  EXPECT_EQ(Spans(g), "[1,2][1,2]");
  // The rest begins with the bad byte, so ^ holds there but the b comes one character too late.
  EXPECT_FALSE(start.FindSubmatchFrom(in, 2, &g));
  ASSERT_TRUE(Re("^.b").FindSubmatchFrom(in, 2, &g));  // the bad byte is one character
  EXPECT_EQ(Spans(g), "[2,4]");
  // From inside "é", its continuation byte stands alone as a bad byte.
  ASSERT_TRUE(Re("^.x$").FindSubmatchFrom(in, 5, &g));
  EXPECT_EQ(Spans(g), "[5,7]");
  ASSERT_TRUE(Re("\\bb").FindSubmatchFrom(RegexInput("ab"), 1, &g));  // no word before the start
  EXPECT_EQ(Spans(g), "[1,2]");
  ASSERT_TRUE(Re("^$").FindSubmatchFrom(in, 7, &g));
  EXPECT_EQ(Spans(g), "[7,7]");
  // Offset 7, the end, is still a legal start with an empty rest; 8 lies past it and fails even
  // for a pattern that matches empty text.
  EXPECT_FALSE(Re("^$").FindSubmatchFrom(in, 8, &g));
}

TEST(Regex, CompileErrors) {
  struct C {
    std::string pattern;
    std::string message;
  };
  // The messages are RE2's own wording, compared in full, so a different RE2 release may need
  // these rows changed.
  const C cases[] = {
      {"a(", "missing ): a("},
      {"a**", "bad repetition operator: **"},
      {"[z-a]", "invalid character class range: z-a"},
      {"\\8", "invalid escape sequence: \\8"},
      {"(?<n>x)", "invalid perl operator: (?<"},  // this RE2 lacks the (?<name>) form
      {"x{1001}", "invalid repetition size: {1001}"},
      {"\xff", "invalid UTF-8"},
  };
  for (const auto& c : cases) {
    auto r = Regex::Compile(c.pattern);
    // Must stop the test on success, because error() below is meant for a failed result.
    ASSERT_FALSE(r.ok()) << c.pattern;
    EXPECT_EQ(r.error().message(), c.message) << c.pattern;
  }
}

TEST(RegexDeathTest, MustCompileStopsWithPanicText) {
  // The statement runs in a child process, and the last argument is a regular expression over its
  // standard error, hence the escaped brackets. The second pattern holds a backquote, so its
  // message uses double quotes.
  EXPECT_EXIT(Regex::MustCompile("a("), testing::ExitedWithCode(2),
              "panic: regexp: Compile\\(`a\\(`\\): missing \\): a\\(");
  EXPECT_EXIT(Regex::MustCompile("a`("), testing::ExitedWithCode(2), "Compile\\(\"a`\\(\"\\)");
}

// Each thread looks for its own user number, so a result mixed up between threads would lower the
// count. The bad byte makes every call build its own sanitised copy while the compiled program is
// shared.
TEST(Regex, ConcurrentMatchingOnOneRegex) {
  Regex re = Re("(\\w+)@(\\w+)\\.com");
  std::atomic<int> found{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // t is captured by value because the loop goes on changing it while the thread runs.
    threads.emplace_back([&, t] {
      std::string text = "mail user" + std::to_string(t) + "@example.com and \xff junk";
      for (int i = 0; i < 200; ++i) {
        std::vector<Span> g;
        if (re.FindSubmatch(text, &g) && g[1].In(text) == "user" + std::to_string(t)) ++found;
      }
    });
  }
  // All threads must end before the count is read and before re and found, which they use by
  // reference, go out of scope.
  for (auto& th : threads) th.join();
  EXPECT_EQ(found.load(), 8 * 200);
}

}  // namespace
}  // namespace tovrik::base
