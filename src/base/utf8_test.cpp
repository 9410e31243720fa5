#include "base/utf8.h"

#include <gtest/gtest.h>

namespace tovrik::base::utf8 {
namespace {

TEST(Utf8, DecodeRune) {
  struct C {
    std::string in;
    Rune rune;
    int width;
  };
  const C cases[] = {
      {"", kRuneError, 0},
      {"a", 'a', 1},
      {std::string("\0x", 2), 0, 1},
      {"\x7f", 0x7f, 1},
      {"\xc2\x80", 0x80, 2},
      {"\xc3\xa9z", 0xe9, 2},
      {"\xe2\x82\xac", 0x20ac, 3},
      {"\xed\x9f\xbf", 0xd7ff, 3},
      {"\xef\xbf\xbd", 0xfffd, 3},  // an encoded U+FFFD is valid, width 3
      {"\xf0\x9f\x98\x80", 0x1f600, 4},
      {"\xf4\x8f\xbf\xbf", 0x10ffff, 4},
      {"\x80", kRuneError, 1},  // lone continuation byte
      {"\xbf\x80", kRuneError, 1},
      {"\xc0\x80", kRuneError, 1},      // overlong NUL
      {"\xc1\xbf", kRuneError, 1},      // overlong
      {"\xe0\x80\x80", kRuneError, 1},  // overlong three-byte
      {"\xe0\x9f\xbf", kRuneError, 1},
      {"\xed\xa0\x80", kRuneError, 1},  // surrogate U+D800
      {"\xed\xbf\xbf", kRuneError, 1},  // surrogate U+DFFF
      {"\xf0\x8f\xbf\xbf", kRuneError, 1},
      {"\xf4\x90\x80\x80", kRuneError, 1},  // above U+10FFFF
      {"\xf5\x80\x80\x80", kRuneError, 1},
      {"\xff", kRuneError, 1},
      {"\xe2\x82", kRuneError, 1},  // truncated: one byte at a time
      {"\xe2\x82x", kRuneError, 1},
      {"\xf0\x9f\x98", kRuneError, 1},
  };
  for (const auto& c : cases) {
    Decoded d = DecodeRune(c.in);
    EXPECT_EQ(d.rune, c.rune) << testing::PrintToString(c.in);
    EXPECT_EQ(d.width, c.width) << testing::PrintToString(c.in);
  }
}

TEST(Utf8, DecodeLastRune) {
  struct C {
    std::string in;
    Rune rune;
    int width;
  };
  const C cases[] = {
      {"", kRuneError, 0},          {"ab", 'b', 1},
      {"a\xc3\xa9", 0xe9, 2},       {"\xf0\x9f\x98\x80", 0x1f600, 4},
      {"a\xa9", kRuneError, 1},     {"\xc3", kRuneError, 1},
      {"a\xe2\x82", kRuneError, 1}, {"\x80\x80\x80\x80\x80", kRuneError, 1},
  };
  for (const auto& c : cases) {
    Decoded d = DecodeLastRune(c.in);
    EXPECT_EQ(d.rune, c.rune) << testing::PrintToString(c.in);
    EXPECT_EQ(d.width, c.width) << testing::PrintToString(c.in);
  }
}

TEST(Utf8, EncodeAndRoundTrip) {
  for (Rune r : {Rune{0}, Rune{'A'}, Rune{0x7f}, Rune{0x80}, Rune{0x7ff}, Rune{0x800}, Rune{0xd7ff}, Rune{0xe000},
                 Rune{0xfffd}, Rune{0xffff}, Rune{0x10000}, Rune{0x10ffff}}) {
    std::string e = EncodeRune(r);
    EXPECT_EQ(static_cast<int>(e.size()), RuneLen(r));
    Decoded d = DecodeRune(e);
    EXPECT_EQ(d.rune, r);
    EXPECT_EQ(d.width, RuneLen(r));
  }
  EXPECT_EQ(EncodeRune(0xd800), "\xef\xbf\xbd");
  EXPECT_EQ(EncodeRune(0x110000), "\xef\xbf\xbd");
  EXPECT_EQ(RuneLen(0xdfff), -1);
  EXPECT_EQ(RuneLen(0x110000), -1);
  EXPECT_FALSE(ValidRune(0xd800));
  EXPECT_TRUE(ValidRune(0x10ffff));
}

TEST(Utf8, ValidCountReplace) {
  EXPECT_TRUE(Valid(""));
  EXPECT_TRUE(Valid("plain ascii text that is long enough for the word loop"));
  EXPECT_TRUE(Valid("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"));
  EXPECT_FALSE(Valid("0123456789abcdef\xff"));
  EXPECT_FALSE(Valid("\xed\xa0\x80"));
  EXPECT_FALSE(Valid("\xe2\x82"));
  EXPECT_EQ(RuneCount("a\xc3\xa9\xff\xe2\x82"), 5u);  // a, é, and three invalid bytes
  EXPECT_EQ(ReplaceInvalid("a\xff"
                           "b"),
            "a\xef\xbf\xbd"
            "b");
  EXPECT_EQ(ReplaceInvalid("\xe2\x82"), "\xef\xbf\xbd\xef\xbf\xbd");  // one replacement per bad byte
  EXPECT_EQ(ReplaceInvalid("ok \xc3\xa9"), "ok \xc3\xa9");
  EXPECT_EQ(ValidPrefixLength("ab\xe2\x82\xac", 4), 2u);  // the euro sign would pass the limit
  EXPECT_EQ(ValidPrefixLength("ab\xe2\x82\xac", 5), 5u);
  EXPECT_EQ(ValidPrefixLength("ab\xff"
                              "cd",
                              10),
            2u);
  EXPECT_TRUE(RuneStart('a'));
  EXPECT_FALSE(RuneStart(0xa9));
}

}  // namespace
}  // namespace tovrik::base::utf8
