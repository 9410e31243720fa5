#include "base/utf8.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "base/quote.h"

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

// Valid agrees with decoding rune by rune on every sequence of up to three bytes drawn from the bytes where
// the rules change (lead bytes, range edges of the first continuation), each also behind ASCII text, so the
// word loop hands over mid-sequence.
TEST(Utf8, ValidAgreesWithDecoding) {
  const unsigned char edges[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF,
                                 0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};
  auto byDecoding = [](std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
      Decoded d = DecodeRune(s.substr(i));
      if (d.rune == kRuneError && d.width == 1) return false;
      i += d.width;
    }
    return true;
  };
  std::vector<std::string> seqs = {""};
  for (int len = 1; len <= 3; ++len) {
    std::vector<std::string> next;
    for (const std::string& s : seqs) {
      if (s.size() + 1 != static_cast<std::size_t>(len)) continue;
      for (unsigned char b : edges) next.push_back(s + static_cast<char>(b));
    }
    seqs.insert(seqs.end(), next.begin(), next.end());
  }
  int checked = 0;
  // ASCII runs around the sizes the fast path skips at once (8 and 32 bytes) put each sequence at every offset
  // of a skipped block and right after one.
  const std::string run31(31, 'a'), run40(40, 'b');
  for (const std::string& s : seqs) {
    for (const std::string& text : {s, s + "\x80", std::string("seven b") + s, s + "abcdefghij", s + s, run31 + s,
                                    run40 + s + run31, run31 + run31 + s + run40}) {
      ASSERT_EQ(Valid(text), byDecoding(text)) << Quote(text);
      ++checked;
    }
  }
  EXPECT_GT(checked, 80000);
  // Four-byte forms around the edges of the planes.
  for (std::string_view s : {"\xf0\x90\x80\x80", "\xf0\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf", "\xf4\x90\x80\x80",
                             "\xf3\xbf\xbf\xbf", "\xf0\x9f\x98", "\xef\xbf\xbf", "\xed\x9f\xbf", "\xed\xbf\xbf"}) {
    EXPECT_EQ(Valid(s), byDecoding(s)) << Quote(s);
  }
}

TEST(Utf8, ValidCountReplace) {
  EXPECT_TRUE(Valid(""));
  EXPECT_TRUE(Valid("plain ascii text that is long enough for the word loop"));
  EXPECT_TRUE(Valid("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"));
  EXPECT_FALSE(Valid("0123456789abcdef\xff"));
  EXPECT_FALSE(Valid("\xed\xa0\x80"));
  EXPECT_FALSE(Valid("\xe2\x82"));
  EXPECT_EQ(RuneCount("a\xc3\xa9\xff\xe2\x82"), 5u);  // a, é, and three invalid bytes
  // The first n of those same runes.
  const size_t prefix_bytes[] = {0, 1, 3, 4, 5, 6, 6};
  for (size_t n = 0; n < std::size(prefix_bytes); ++n) {
    EXPECT_EQ(RunesPrefixLength("a\xc3\xa9\xff\xe2\x82", n), prefix_bytes[n]) << n;
  }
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
