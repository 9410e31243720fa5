/*
 * Feeds short C# texts to LexAspireCSharp and checks the tokens or the refusal that come back.
 * Show flattens either outcome into one string, so a single table covers accepted and refused
 * inputs alike. That string carries no byte offsets, so the extents test reads the tokens
 * directly. The remaining tests build long or deeply nested inputs to pin both limits and to check
 * that long runs of literal prefixes are handled.
 */
#include "deployables/csharp_lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovrik::deployables::internal {
namespace {

// "kind:text@line" per token, with "!" for conditional and "^" for escaped; or "error: ..." for a refusal.
std::string Show(std::string_view text) {
  auto r = LexAspireCSharp(text);
  if (!r.ok()) return "error: " + r.error().message();
  std::string out;
  // A text that yields no tokens leaves the string empty, which is how the row holding a lone
  // comment is told apart from a refusal.
  for (const CsToken& t : *r) {
    if (!out.empty()) out += ' ';
    out += std::string(CsKindName(t.kind)) + ":" + t.text + "@" + std::to_string(t.line);
    if (t.conditional) out += '!';
    if (t.escaped) out += '^';
  }
  return out;
}

TEST(CSharpLexer, Tokens) {
  struct Row {
    std::string text, want;
  };
  // Operators stay split into bytes, so "=>" is expected as two punct tokens, and the two UTF-8
  // bytes of an accented letter likewise become two.
  const std::vector<Row> rows = {
      {"var x = a.B(1);",
       "ident:var@1 ident:x@1 punct:=@1 ident:a@1 punct:.@1 ident:B@1 punct:(@1 punct:1@1 punct:)@1 "
       "punct:;@1"},
      {"a=>b==c", "ident:a@1 punct:=@1 punct:>@1 ident:b@1 punct:=@1 punct:=@1 ident:c@1"},
      {"x\r\n\ty // c\n/* a\nb */ z", "ident:x@1 ident:y@2 ident:z@4"},
      {"// only", ""},
      {"@class @1 @_a", "ident:class@1^ punct:@@1 punct:1@1 ident:_a@1^"},
      {"caf\xC3\xA9", "ident:caf@1 punct:\xC3@1 punct:\xA9@1"},
      {"a\fb #c", "ident:a@1 punct:\f@1 ident:b@1 punct:#@1 ident:c@1"},
      {"$ @ $x", "punct:$@1 punct:@@1 punct:$@1 ident:x@1"},
      // Regular literals are decoded; an escape outside the set makes one opaque.
      {R"("a\"b" "")", "string:a\"b@1 string:@1"},
      {R"("\x41\101\u00e9\U0001F600\t")",
       "string:A"
       "A\xC3\xA9\xF0\x9F\x98\x80\t@1"},
      {R"("it\'s" "\0" "\x4" "\uD800")", "opaque:@1 opaque:@1 opaque:@1 opaque:@1"},
      {"\"a\nb\" c", "opaque:@1 ident:c@2"},
      {"\"\xFF\"", "string:\xEF\xBF\xBD@1"},
      {"\"open", "opaque:@1"},
      // Verbatim, empty, interpolated and raw literals.
      {R"(@"" $"" @"a""b" @"c:\d")", "string:@1 opaque:@1 string:@1 string:@1"},
      {R"($"x{y}" $"{{}}" $@"{a}" @$"b")", "opaque:@1 opaque:@1 opaque:@1 opaque:@1"},
      {"\"\"\"\nraw \"\" text\n\"\"\" next", "string:@1 ident:next@3"},
      {R"($$"""{{{x}}}""" y)", "opaque:@1 ident:y@1"},
      {R"($$"""{x}""" y)", "opaque:@1 ident:y@1"},
      {R"($"{a /* } */ + "}" + '}' + $"{b}"}" z)", "opaque:@1 ident:z@1"},
      {R"($"{ "a" )", "opaque:@1"},
      // Character literals.
      {R"('a' '\'' '\\' '"')", "opaque:@1 opaque:@1 opaque:@1 opaque:@1"},
      // Conditional regions, any branch; other directives are ignored.
      {"a\n#if DEBUG\nb\n#else\nc\n#endif\nd", "ident:a@1 ident:b@3! ident:c@5! ident:d@7"},
      {"  #  if X\n#if Y\nb\n#endif\n#endif\n", "ident:b@3!"},
      {"#region R\n#pragma warning disable\n#nullable enable\n#define X\n#:sdk Aspire.AppHost.Sdk\nx", "ident:x@6"},
      {"a #if\nb", "ident:a@1 punct:#@1 ident:if@1 ident:b@2"},
      // Refusals.
      {"#endregion", "error: unsupported C# preprocessor directive"},
      {"#ifdef X", "error: unsupported C# preprocessor directive"},
      {"#if X\n#endif//x", "error: unsupported C# preprocessor directive"},
      {"#end", "error: unsupported C# preprocessor directive"},
      {"#else", "error: unmatched C# conditional directive"},
      {"#elif X", "error: unmatched C# conditional directive"},
      {"#endif", "error: unmatched #endif"},
      {"#if X\na", "error: unmatched #if"},
      {"#if X\n\"open", "error: unmatched #if"},
      {"a\nb\n/* never closed\n", "error: unterminated C# comment at line 3"},
      {"/*/", "error: unterminated C# comment at line 1"},
      {"var \\u0061 = 1;", "error: unsupported C# escape outside literal"},
      {"'a\n'", "error: malformed C# character literal"},
      {"'abc", "error: malformed C# character literal"},
  };
  // EXPECT rather than ASSERT lets the later rows run after a mismatch, and the input is printed
  // to identify the row.
  for (const Row& r : rows) EXPECT_EQ(Show(r.text), r.want) << r.text;
}

// Offsets are half-open and include prefixes and quotes: the interpolated literal starts at its
// "$" on byte 7 and ends at 13, and the line feed on byte 13 belongs to no token.
TEST(CSharpLexer, Extents) {
  auto r = LexAspireCSharp("@x \"a\" $\"{b}\"\n'c'");
  ASSERT_TRUE(r.ok());
  // The size must hold before the loop below indexes the tokens.
  ASSERT_EQ(r->size(), 4u);
  std::vector<std::pair<size_t, size_t>> want = {{0, 2}, {3, 6}, {7, 13}, {14, 17}};
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ((*r)[i].begin, want[i].first) << i;
    EXPECT_EQ((*r)[i].end, want[i].second) << i;
  }
}

// Both limits are inclusive: a text exactly at the limit passes and one more token or hole is
// refused.
TEST(CSharpLexer, Limits) {
  std::string exact(kCsTokenLimit, ';');
  auto ok = LexAspireCSharp(exact);
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok->size(), kCsTokenLimit);
  EXPECT_EQ(LexAspireCSharp(exact + ";").error().message(), "Aspire C# token limit exceeded");

  // n holes, each inside an interpolated literal of the hole around it.
  auto nested = [](int n) {
    // For n = 2 this builds $"{$"{x}"}", which lexes as one token because the outer literal
    // swallows the inner one.
    std::string s;
    for (int i = 0; i < n; ++i) s += "$\"{";
    s += "x";
    for (int i = 0; i < n; ++i) s += "}\"";
    return s;
  };
  auto deep = LexAspireCSharp(nested(kCsInterpolationDepthLimit));
  ASSERT_TRUE(deep.ok()) << deep.error().message();
  EXPECT_EQ(deep->size(), 1u);
  EXPECT_EQ(LexAspireCSharp(nested(kCsInterpolationDepthLimit + 1)).error().message(),
            "Aspire C# interpolation nesting limit exceeded");
  // Raw holes count the same way.
  std::string raw;
  // The <= opens 65 holes and closes none, so the depth refusal has to come before the
  // unterminated literal could be accepted as opaque.
  for (int i = 0; i <= kCsInterpolationDepthLimit; ++i) raw += "$\"\"\"{";
  EXPECT_EQ(LexAspireCSharp(raw).error().message(), "Aspire C# interpolation nesting limit exceeded");
}

TEST(CSharpLexer, LongRunsStayLinear) {
  // A run of prefixes that begins no literal is scanned once, not once per byte.
  std::string dollars(200000, '$');
  EXPECT_EQ(LexAspireCSharp(dollars).error().message(), "Aspire C# token limit exceeded");
  // Inside a hole the run belongs to the surrounding literal, so 200,000 bytes count as one token
  // and the token limit does not apply.
  std::string hole = "$\"{" + std::string(200000, '@') + "}\"";
  auto r = LexAspireCSharp(hole);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->size(), 1u);
}

}  // namespace
}  // namespace tovrik::deployables::internal
