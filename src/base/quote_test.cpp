/*
 * Runs tables of byte strings through the quoting, terminal-escaping, cutting and escape-decoding
 * helpers and compares the exact output. The rows mix plain text with control bytes, broken UTF-8
 * and characters that do not print. Expected values are mostly raw strings, where a backslash is
 * an output byte, while inputs are ordinary literals whose escapes become bytes. The tests share
 * the Case row type but no state, so they can run in any order.
 */
#include "base/quote.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tovrik::base {
namespace {

struct Case {
  // A plain literal ends at its first zero byte, so the NUL row passes its length; from "\0" alone
  // it would be the empty string.
  std::string in;
  std::string want;
};

TEST(Quote, MatchesGoPercentQ) {
  const Case cases[] = {
      {"", R"("")"},
      {"abc", R"("abc")"},
      {"\a\b\f\r\n\t\v", R"("\a\b\f\r\n\t\v")"},
      {"\\", R"("\\")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {std::string("\0", 1), R"("\x00")"},
      {"\x1b[0m", R"("\x1b[0m")"},
      {"\x7f", R"("\x7f")"},
      {"abc\xff"
       "def",
       R"("abc\xffdef")"},
      {"\xed\xa0\x80", R"("\xed\xa0\x80")"},  // an encoded surrogate is three bad bytes
      {"\xe2\x82", R"("\xe2\x82")"},
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},  // printable non-ASCII stays
      {"\xe2\x98\xba", "\"\xe2\x98\xba\""},
      {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},
      {"\xef\xbf\xbd", "\"\xef\xbf\xbd\""},  // an encoded U+FFFD is a printable character
      {"\xc2\xa0", R"("\u00a0")"},           // no-break space is not printable
      {"\xc2\x85", R"("\u0085")"},
      {"\xc2\xad", R"("\u00ad")"},
      {"\xe2\x80\x8b", R"("\u200b")"},
      {"\xe2\x80\xa8", R"("\u2028")"},
      {"\xef\xbb\xbf", R"("\ufeff")"},
      {"\xcd\xb8", R"("\u0378")"},              // unassigned
      {"\xf4\x8f\xbf\xbf", R"("\U0010ffff")"},  // private use
      {"\xf3\xa0\x80\x81", R"("\U000e0001")"},
  };
  for (const auto& c : cases) EXPECT_EQ(Quote(c.in), c.want) << testing::PrintToString(c.in);
}

TEST(Quote, ToASCIIAndBackquote) {
  EXPECT_EQ(QuoteToASCII("caf\xc3\xa9 \xe2\x98\xba \xf0\x9f\x98\x80\t\xff"), R"("caf\u00e9 \u263a \U0001f600\t\xff")");
  struct B {
    std::string in;
    bool can;
  };
  // A tab may stand between backquotes; a newline, a backquote, DEL, U+FEFF or an invalid byte may
  // not.
  const B cases[] = {{"", true},           {"a(b|c)*", true},      {"tab\there", true},
                     {"new\nline", false}, {"back`quote", false},  {"\xef\xbb\xbf", false},
                     {"\xff", false},      {"\xe2\x98\xba", true}, {"\x7f", false}};
  for (const auto& c : cases) EXPECT_EQ(CanBackquote(c.in), c.can) << testing::PrintToString(c.in);
  EXPECT_EQ(QuotePattern("a(b"), "`a(b`");
  // The backquote in the pattern would end a backquoted form early, so double quotes are used
  // instead.
  EXPECT_EQ(QuotePattern("a`b"), "\"a`b\"");
  EXPECT_EQ(QuotePattern("x\ny"), R"("x\ny")");
}

TEST(TerminalValue, SafeTextUnchangedOtherwiseEscapedASCII) {
  // The choice is made for the whole value: a"b\c comes back untouched, but one newline after a"b
  // also gets the quote escaped. No outer quotes are added.
  const Case cases[] = {
      {"", ""},
      {"plain/path.txt", "plain/path.txt"},
      {"a\"b\\c", "a\"b\\c"},  // safe text: quotes and backslashes as they are
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      {"\xc2\xa0\xe2\x80\xa8", "\xc2\xa0\xe2\x80\xa8"},  // spaces and separators are neither Cc nor Cf
      {"a\tb", R"(a\tb)"},
      {"caf\xc3\xa9\n", R"(caf\u00e9\n)"},  // once escaping, every non-ASCII character is escaped
      {"a\"b\n", R"(a\"b\n)"},
      {"x\xe2\x80\x8by", R"(x\u200by)"},
      {"\xef\xbb\xbf"
       "abc",
       R"(\ufeffabc)"},
      {"\xc2\xad", R"(\u00ad)"},
      {"\xe2\x80\xae"
       "evil",
       R"(\u202eevil)"},
      {"\xf3\xa0\x80\x81", R"(\U000e0001)"},
      {"\xc2\x85", R"(\u0085)"},
      {"\x7f", R"(\x7f)"},
      {"\x1b[31mred", R"(\x1b[31mred)"},
      {"bad\xff", R"(bad\xff)"},
      {"\xf0\x9f\x98\x80\r", R"(\U0001f600\r)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TerminalValue(c.in), c.want) << testing::PrintToString(c.in);
    // Being safe must mean exactly that the value comes back unchanged, so a row needs no flag of
    // its own.
    EXPECT_EQ(IsTerminalSafe(c.in), c.in == c.want) << testing::PrintToString(c.in);
  }
}

TEST(TerminalValue, DiagnosticCutOnCharacterBoundary) {
  const std::string a256(256, 'a');
  const std::string euro = "\xe2\x82\xac";
  // The limit is 256 bytes and the dots come on top of it. With 255 letters and a 3-byte
  // character, a cut at 256 would keep one stray byte, so it falls back to 255. A long value is
  // also cut before its first invalid byte.
  const Case cases[] = {
      {a256, a256},
      {a256 + "b", a256 + "..."},
      {std::string(255, 'a') + euro, std::string(255, 'a') + "..."},  // byte 256 inside a 3-byte character
      {std::string(253, 'a') + euro + "z", std::string(253, 'a') + euro + "..."},
      {std::string(10, 'a') + "\xff" + std::string(300, 'b'), std::string(10, 'a') + "..."},
      {"\xff" + std::string(300, 'b'), "..."},
      {"short\xff", "short\xff"},  // short values are not cut, whatever they hold
  };
  for (const auto& c : cases) EXPECT_EQ(CutDiagnostic(c.in), c.want) << c.in.size();
  EXPECT_EQ(DiagnosticValue("short\xff"), R"(short\xff)");
  // The cut comes before the escaping: 256 raw bytes are 3 plus 253 letters, and the newline then
  // grows to two bytes. Escaping first would leave room for only 252 letters.
  EXPECT_EQ(DiagnosticValue("ab\n" + std::string(300, 'c')), "ab\\n" + std::string(253, 'c') + "...");
  EXPECT_EQ(DiagnosticValue(a256), a256);
}

// Each escape is decoded from just after its backslash; what follows it is left for the caller.
TEST(AppendGoEscape, DecodesOneEscape) {
  struct Escape {
    std::string in;
    std::optional<std::string> want;  // nullopt: malformed
    size_t used;
  };
  // Digit counts are exact: two after x, three in octal, four after u, eight after U. Octal 400 is
  // 256 and does not fit a byte; surrogates and values above 10FFFF are refused. \xff gives one
  // raw byte, whereas u00e9 gives the two bytes of its UTF-8 form.
  const Escape cases[] = {
      {"n", "\n", 1},
      {"abfnrtv", "\a", 1},
      {"\\\\x", "\\", 1},
      {"\"", "\"", 1},
      {"x41z", "A", 3},
      {"xff", "\xff", 3},
      {"x4", std::nullopt, 0},
      {"xg0", std::nullopt, 0},
      {"101", "A", 3},
      {"377", "\xff", 3},
      {"400", std::nullopt, 0},
      {"18", std::nullopt, 0},
      {"7", std::nullopt, 0},
      {"u00e9!", "\xc3\xa9", 5},
      {"u00E", std::nullopt, 0},
      {"ud800", std::nullopt, 0},
      {"U0001F600", "\xf0\x9f\x98\x80", 9},
      {"U00110000", std::nullopt, 0},
      {"'", std::nullopt, 0},
      {"q", std::nullopt, 0},
      {"", std::nullopt, 0},
  };
  for (const Escape& c : cases) {
    // The leading "<" shows that output is appended rather than replaced, and that a malformed
    // escape adds nothing.
    std::string out = "<";
    size_t at = 0;
    const bool ok = AppendGoEscape(c.in, &at, &out);
    EXPECT_EQ(ok, c.want.has_value()) << c.in;
    EXPECT_EQ(out, "<" + c.want.value_or("")) << c.in;
    EXPECT_EQ(at, c.used) << c.in;
  }
  // The escape may start anywhere in the text.
  std::string out;
  size_t at = 2;
  ASSERT_TRUE(AppendGoEscape("a\\t", &at, &out));
  EXPECT_EQ(out, "\t");
  EXPECT_EQ(at, 3u);
}

}  // namespace
}  // namespace tovrik::base
