/*
 * Checks the string helpers mostly with literal inputs, using tables where one function has many
 * edge cases. The expected values fix the choices a caller depends on: what empty text and empty
 * separators give, that matches do not overlap, and that case mapping leaves non-ASCII bytes
 * alone. The percent-escape check and the decoder are run on the same inputs so that they cannot
 * drift apart.
 */
#include "base/strings.h"

#include <gtest/gtest.h>

namespace tovrik::base {
namespace {

using Pieces = std::vector<std::string_view>;

TEST(Strings, PrefixSuffixCut) {
  EXPECT_TRUE(HasPrefix("abc", ""));
  EXPECT_TRUE(HasPrefix("abc", "ab"));
  EXPECT_FALSE(HasPrefix("ab", "abc"));
  EXPECT_TRUE(HasSuffix("abc", "bc"));
  EXPECT_FALSE(HasSuffix("c", "bc"));
  EXPECT_EQ(TrimPrefix("abc", "ab"), "c");
  EXPECT_EQ(TrimPrefix("abc", "x"), "abc");
  EXPECT_EQ(TrimSuffix("abc", "bc"), "a");
  // Only the first "=" separates, so a value may itself contain the separator.
  auto c = Cut("key=value=x", "=");
  EXPECT_TRUE(c.found);
  EXPECT_EQ(c.before, "key");
  EXPECT_EQ(c.after, "value=x");
  c = Cut("novalue", "=");
  EXPECT_FALSE(c.found);
  EXPECT_EQ(c.before, "novalue");
  EXPECT_EQ(c.after, "");
}

TEST(Strings, Split) {
  struct C {
    std::string_view s, sep;
    int n;
    Pieces want;
  };
  // The limit counts pieces, not cuts: 2 leaves "b,c" joined, 1 returns the text whole and 0
  // returns nothing. Empty text still yields one empty piece.
  const C cases[] = {
      {"", ",", -1, {""}},
      {"a", ",", -1, {"a"}},
      {"a,b,,c", ",", -1, {"a", "b", "", "c"}},
      {",", ",", -1, {"", ""}},
      {"a::b::c", "::", -1, {"a", "b", "c"}},
      {"a,b,c", ",", 2, {"a", "b,c"}},
      {"a,b,c", ",", 0, {}},
      {"a,b,c", ",", 1, {"a,b,c"}},
      {"abc", "", -1, {"a", "b", "c"}},
      {"abc", "", 2, {"a", "bc"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitN(c.s, c.sep, c.n), c.want) << c.s << " / " << c.sep << " / " << c.n;
  EXPECT_EQ(SplitLines("a\nb\n"), (Pieces{"a", "b"}));
  // An empty line in the middle is kept; only the one after a final newline is dropped.
  EXPECT_EQ(SplitLines("a\n\nb"), (Pieces{"a", "", "b"}));
  EXPECT_EQ(SplitLines(""), Pieces{});
  EXPECT_EQ(Join(Pieces{"a", "b", "c"}, ", "), "a, b, c");
  EXPECT_EQ(Join(std::vector<std::string>{}, ","), "");
}

TEST(Strings, TrimAndFields) {
  EXPECT_EQ(TrimSpaceASCII(" \t\v\f\r\n x y \n"), "x y");
  EXPECT_EQ(TrimSpaceASCII("   "), "");
  // The cutset is a set of bytes, not a suffix: from "hixyx" the bytes x, y and x are removed in
  // turn, leaving "hi".
  EXPECT_EQ(Trim("xxhixyx", "xy"), "hi");
  EXPECT_EQ(TrimLeft("xxhix", "x"), "hix");
  EXPECT_EQ(TrimRight("xxhix", "x"), "xxhi");
  EXPECT_EQ(FieldsASCII("  a b\t\tc\n"), (Pieces{"a", "b", "c"}));
  EXPECT_EQ(FieldsASCII(" \t "), Pieces{});
}

TEST(Strings, CaseAndSearch) {
  EXPECT_EQ(ToLowerASCII("MiXeD-\xc3\x84"), "mixed-\xc3\x84");  // non-ASCII bytes untouched
  EXPECT_EQ(ToUpperASCII("abc1"), "ABC1");
  EXPECT_TRUE(EqualFoldASCII("$(MSBuildProjectName)", "$(msbuildprojectname)"));
  EXPECT_FALSE(EqualFoldASCII("a", "ab"));
  // The second bytes, 0xa4 and 0x84, differ by 0x20 just as ASCII letter cases do, but lie outside
  // A to Z and so must not fold.
  EXPECT_FALSE(EqualFoldASCII("\xc3\xa4", "\xc3\x84"));
  EXPECT_EQ(IndexFoldASCII("x/$(MSBUILDPROJECTNAME).csproj", "$(MSBuildProjectName)"), 2u);
  EXPECT_EQ(IndexFoldASCII("abc", "d"), std::string_view::npos);
  EXPECT_EQ(IndexFoldASCII("abc", ""), 0u);
  EXPECT_TRUE(HasPrefixFoldASCII("SUBMODULE \"x\"", "submodule"));
  EXPECT_TRUE(HasSuffixFoldASCII("Widget.JS", ".js"));
  EXPECT_TRUE(IsASCII("plain"));
  EXPECT_FALSE(IsASCII("caf\xc3\xa9"));
  EXPECT_EQ(ReplaceAll("a.b.c", ".", "::"), "a::b::c");
  EXPECT_EQ(ReplaceAll("ab", "", "-"), "-a-b-");
  // The match at 0 uses up two bytes, and the single "a" left cannot match, so it is copied as it
  // is.
  EXPECT_EQ(ReplaceAll("aaa", "aa", "b"), "ba");
  EXPECT_EQ(Count("cheese", "e"), 3u);
  EXPECT_EQ(Count("aaaa", "aa"), 2u);
  // Four bytes have five gaps around them, counting both ends.
  EXPECT_EQ(Count("five", ""), 5u);
}

// The table takes both ends of the signed 64-bit range and the first value past each, then signs
// without digits, surrounding spaces and other stray characters.
TEST(Strings, ParseInt64) {
  struct Case {
    std::string_view text;
    bool ok;
    int64_t want;
  };
  for (const Case& c : std::vector<Case>{{"0", true, 0},
                                         {"007", true, 7},
                                         {"+42", true, 42},
                                         {"-1700000000", true, -1700000000},
                                         {"9223372036854775807", true, INT64_MAX},
                                         {"-9223372036854775808", true, INT64_MIN},
                                         {"9223372036854775808", false, 0},
                                         {"-9223372036854775809", false, 0},
                                         {"", false, 0},
                                         {"-", false, 0},
                                         {"+", false, 0},
                                         {" 1", false, 0},
                                         {"1 ", false, 0},
                                         {"1a", false, 0},
                                         {"0x10", false, 0},
                                         {"--1", false, 0}}) {
    // No accepted case has the value 99, so finding it afterwards shows that a failed parse left
    // the output alone.
    int64_t got = 99;
    EXPECT_EQ(ParseInt64(c.text, &got), c.ok) << c.text;
    EXPECT_EQ(got, c.ok ? c.want : 99) << c.text;
  }
}

TEST(PercentDecode, OnceAndStrict) {
  struct Case {
    std::string_view in;
    std::optional<std::string> want;
  };
  // "%2525" must lose only one level of escaping, and "+" must stay as it is, since this is path
  // decoding and not form decoding.
  const Case cases[] = {
      {"a%20b", "a b"},    {"100%25.c", "100%.c"},        {"%2525", "%25"},
      {"a+b", "a+b"},      {"%e2%82%AC", "\xe2\x82\xac"}, {"", ""},
      {"%", std::nullopt}, {"%2", std::nullopt},          {"%zz", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PercentDecode(c.in), c.want) << c.in;
    // The check accepts exactly the texts the decoding decodes.
    EXPECT_EQ(ValidPercentEscapes(c.in), c.want.has_value()) << c.in;
  }
  // Each fails in its own place: a "%" at the very end, one digit missing, a bad second digit, and
  // a "%" where the first digit belongs.
  for (std::string_view s : {"%41%", "a%4", "%4g", "%%41"}) EXPECT_FALSE(ValidPercentEscapes(s)) << s;
  EXPECT_TRUE(ValidPercentEscapes("%41%42/%7e"));
}

// Every byte falls in the class RFC 3986 gives it: unreserved, a sub-delimiter, or neither.
TEST(URIClasses, EveryByte) {
  constexpr std::string_view kUnreserved = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
  constexpr std::string_view kSubDelims = "!$&'()*+,;=";
  // The counter is an int because an 8-bit type could not reach 256 to end the loop.
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    // A string_view made from a literal leaves out the closing zero byte, so byte 0 is not found
    // and counts as neither class.
    EXPECT_EQ(IsURIUnreserved(c), kUnreserved.find(c) != std::string_view::npos) << b;
    EXPECT_EQ(IsURISubDelim(c), kSubDelims.find(c) != std::string_view::npos) << b;
  }
  // Also holds the two functions to being usable in constant expressions, as this is evaluated
  // while compiling.
  static_assert(IsURIUnreserved('~') && IsURISubDelim('=') && !IsURISubDelim(':'));
}

}  // namespace
}  // namespace tovrik::base
