#include "jsontext/jsontext.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace tovrik::jsontext {
namespace {

TEST(ValidUnicode, Cases) {
  struct Case {
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {R"({"a":"b"})", true},
      {R"("\ud83d\ude00")", true},
      {R"("\uD83D\uDE00")", true},
      {R"("\ud83d")", false},
      {R"("\ude00")", false},
      {R"("\ud83dx")", false},
      {R"("\ud83d\u0041")", false},
      {R"("\ud83d\n")", false},
      {R"("\u12)", false},
      {R"("\u12")", false},  // too few digits before the quote
      {R"("\uD83D")", false},
      {R"("\u00G0")", false},
      {R"("\u00e9")", true},
      {R"("\x")", true},    // other escapes are the decoder's to judge
      {R"("a\"b")", true},  // an escaped quote does not end the string
      {R"("a\")", false},   // ... so this one never ends
      {"\"open", false},
      {"\"a\\", false},
      {R"(\ud800 "x")", true},  // outside strings nothing but UTF-8 is looked at
      {"\\u12 outside strings", true},
      {"[\"\xC3\"]", false},  // a cut character inside a string
      {"\"\xff\"", false},
      {"\xff", false},
      {"\"\xc3\xa9\"", true},
      {"\"\xed\xa0\x80\"", false},  // a raw surrogate is not UTF-8
  };
  for (const Case& c : cases) EXPECT_EQ(ValidUnicode(c.text), c.valid) << c.text;
}

// Comments become spaces of the same length (line breaks kept); comment marks inside strings are text.
TEST(BlankComments, Cases) {
  struct Case {
    std::string text;
    std::optional<std::string> out;
    bool removed;
  };
  const Case cases[] = {
      {"", "", false},
      {R"({"a":"//x","b":"/*y*/"})", R"({"a":"//x","b":"/*y*/"})", false},
      {"{} // c\r\n{}", "{}     \r\n{}", true},
      {"// end", "      ", true},
      {"[1,/* a\nb */2]", "[1,    \n    2]", true},
      {"[/**/]", "[    ]", true},
      {R"({"a":"x\"//y"} /*z*/)", R"({"a":"x\"//y"}      )", true},  // an escaped quote does not end the string
      {"{} /*/", std::nullopt, false},
      {"{} /* open", std::nullopt, false},
      {"/", "/", false},
      {"\"open // x", "\"open // x", false},
  };
  for (const Case& c : cases) {
    bool removed = !c.removed;
    EXPECT_EQ(BlankComments(c.text, &removed), c.out) << c.text;
    if (c.out) {
      EXPECT_EQ(removed, c.removed) << c.text;
    }
  }
  EXPECT_EQ(BlankComments("{}/**/"), "{}    ");
}

// With Unclosed::kToEnd (the Deno reader) a block comment left open is blanked to the end of the text; the rest
// is as above.
TEST(BlankComments, UnclosedToEnd) {
  const std::pair<std::string, std::string> cases[] = {
      {"a// x\nb", "a    \nb"},
      {"a// x", "a    "},
      {"a/* x */b", "a       b"},
      {"a/*/b", "a    "},
      {"a/**/b", "a    b"},
      {"{} /* open", "{}        "},
      {"a/", "a/"},
      {"\"\\\\\"//x", "\"\\\\\"   "},
      {"\"/*\" /**/", "\"/*\"     "},
  };
  for (const auto& [text, want] : cases) {
    bool removed = false;
    EXPECT_EQ(BlankComments(text, &removed, Unclosed::kToEnd), want) << text;
    EXPECT_EQ(removed, text != "a/") << text;
  }
}

}  // namespace
}  // namespace tovrik::jsontext
