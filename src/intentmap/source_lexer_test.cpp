#include "intentmap/source_lexer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

namespace tovrik::intentmap {
namespace {

using L = SourceLanguage;

// The tokens as "kind:text" joined by blanks.
std::string Show(std::string_view src, L lang, bool* truncated = nullptr) {
  std::vector<SourceToken> tokens;
  const bool cut = LexSourceInto(src, lang, tokens);
  if (truncated != nullptr) *truncated = cut;
  std::string out;
  for (const SourceToken& t : tokens) {
    if (!out.empty()) out += ' ';
    out += t.kind;
    out += ':';
    out += t.text;
  }
  return out;
}

struct Case {
  const char* name;
  L lang;
  std::string src;
  std::string want;
};

TEST(SourceLexerTest, TokenStreams) {
  const std::vector<Case> cases = {
      {"empty", L::kJava, "", ""},
      {"digits are punctuation", L::kJava, "a1 = 42;", "i:a1 p:= p:4 p:2 p:;"},
      {"vertical tab is punctuation", L::kJava, "a\vb", "i:a p:\v i:b"},
      {"latin-1 letters and utf-8 bytes", L::kJava, "\xC3\xA9t\xC3\xA9 x", "i:\xC3 p:\xA9 i:t\xC3 p:\xA9 i:x"},
      {"line comment", L::kJava, "a // b\nc", "i:a i:c"},
      {"block comment", L::kJava, "a /* b */ c", "i:a i:c"},
      {"java block comments do not nest", L::kJava, "a /* /* b */ c */ d", "i:a i:c p:* p:/ i:d"},
      {"kotlin block comments nest", L::kKotlin, "a /* /* b */ c */ d", "i:a i:d"},
      {"unclosed block comment", L::kJava, "a /* b", "i:a"},
      {"java text block", L::kJava, "x = \"\"\"\n  a \"q\" b\n  \"\"\";", "i:x p:= s:\n  a \"q\" b\n   p:;"},
      {"kotlin raw string", L::kKotlin, "\"\"\"a\\\"\"\" b", "s:a\\ i:b"},
      {"char literal", L::kJava, "c = '\\'';", "i:c p:= s:\\' p:;"},
      {"escaped quote", L::kJava, "\"a\\\"b\" c", "s:a\\\"b i:c"},
      {"even backslashes end the string", L::kJava, "\"a\\\\\" c", "s:a\\\\ i:c"},
      {"broken string ends lexing", L::kJava, "a \"b\nc d", "i:a"},
      {"string open at the end", L::kJava, "a 'b", "i:a"},
      {"an escaped line feed still breaks the string", L::kJavaScript, "a 'b\\\nc' d", "i:a"},
      {"backtick template in java", L::kJava, "`a${b}c` d", "s:a${b}c i:d"},
      {"c# verbatim ending in a backslash", L::kCSharp, "@\"C:\\dir\\\" x", "s:C:\\dir\\ i:x"},
      {"c# verbatim doubled quote", L::kCSharp, "@\"a\"\"b\" x", "s:a\"\"b i:x"},
      {"c# verbatim spans lines", L::kCSharp, "$@\"a\nb\" x", "s:a\nb i:x"},
      {"c# raw string of four quotes", L::kCSharp, "\"\"\"\"a\"\"\"b\"\"\"\" x", "s:a\"\"\"b i:x"},
      {"c# interpolated string", L::kCSharp, "$\"a{b}\" x", "s:a{b} i:x"},
      {"c# dollar and at without quote", L::kCSharp, "$a @b", "i:$a p:@ i:b"},
      {"vb doubled quote", L::kVisualBasic, "x = \"a\"\"b\" y", "i:x p:= s:a\"\"b i:y"},
      {"vb backslash is ordinary", L::kVisualBasic, "\"a\\\" y", "s:a\\ i:y"},
      {"vb quote comment", L::kVisualBasic, "a ' b \"c\nd", "i:a i:d"},
      {"vb REM at line start", L::kVisualBasic, "rem x \"y\nz", "i:z"},
      {"vb REM after colon", L::kVisualBasic, "a : ReM x\nz", "i:a p:: i:z"},
      {"vb REMARK is an identifier", L::kVisualBasic, "REMARK x", "i:REMARK i:x"},
      {"vb REM before a line break", L::kVisualBasic, "REM\nx", "i:REM i:x"},
      {"vb REM at the end", L::kVisualBasic, "x\nREM", "i:x"},
      {"vb REM not at statement start", L::kVisualBasic, "a REM b", "i:a i:REM i:b"},
      {"js regex after return", L::kJavaScript, "return /'{\"[/]/g;", "i:return p:;"},
      {"js regex after =", L::kJavaScript, "x = /a\\/b/i.test(y)", "i:x p:= p:. i:test p:( i:y p:)"},
      {"js divide after identifier", L::kJavaScript, "a / b / c", "i:a p:/ i:b p:/ i:c"},
      {"js divide after call", L::kJavaScript, "f(a) / 2", "i:f p:( i:a p:) p:/ p:2"},
      {"js divide after ]", L::kJavaScript, "a[0] / 2", "i:a p:[ p:0 p:] p:/ p:2"},
      {"js divide after digit", L::kJavaScript, "1 / 2", "p:1 p:/ p:2"},
      {"js divide after string", L::kJavaScript, "'a' / 2", "s:a p:/ p:2"},
      {"js regex after if (...)", L::kJavaScript, "if (x) /a'/.test(y)", "i:if p:( i:x p:) p:. i:test p:( i:y p:)"},
      {"js divide after ++", L::kJavaScript, "a++ / 2", "i:a p:+ p:+ p:/ p:2"},
      {"js divide after --", L::kJavaScript, "a-- / 2", "i:a p:- p:- p:/ p:2"},
      {"js regex after =>", L::kJavaScript, "x => /'/", "i:x p:= p:>"},
      {"js regex after function declaration", L::kJavaScript, "function f() {}\n/'/.x",
       "i:function i:f p:( p:) p:{ p:} p:. i:x"},
      {"js divide after function expression", L::kJavaScript, "x = function () {} / 2",
       "i:x p:= i:function p:( p:) p:{ p:} p:/ p:2"},
      {"js regex after class declaration", L::kJavaScript, "export class A extends B {}\n/'/",
       "i:export i:class i:A i:extends i:B p:{ p:}"},
      {"js divide after class expression", L::kJavaScript, "f(class {} / 2)", "i:f p:( i:class p:{ p:} p:/ p:2 p:)"},
      {"js regex after async function", L::kJavaScript, "async function f() {} /'/",
       "i:async i:function i:f p:( p:) p:{ p:}"},
      {"js regex after a do block", L::kJavaScript, "do {} /'/", "i:do p:{ p:}"},
      {"js regex after a control block", L::kJavaScript, "while (a) {} /'/", "i:while p:( i:a p:) p:{ p:}"},
      {"js divide after an object literal", L::kJavaScript, "x = {} / 2", "i:x p:= p:{ p:} p:/ p:2"},
      {"js unterminated regex loses its line", L::kJavaScript, "x = /abc\ny", "i:x p:= i:y"},
      {"js regex class holds a slash", L::kJavaScript, "x = /[/]'/; y", "i:x p:= p:; i:y"},
      {"js template with substitutions", L::kJavaScript, "`a ${ {b: '}`'} } ${ \"`\" } ${`n${1}`} ${ /}/ } z` w",
       "s:a ${ {b: '}`'} } ${ \"`\" } ${`n${1}`} ${ /}/ } z i:w"},
      {"js template regex after a letter run divides", L::kJavaScript, "`${a /2/ 1}` w", "s:${a /2/ 1} i:w"},
      {"js template comment", L::kJavaScript, "`${a // }`\n}` w", "s:${a // }`\n} i:w"},
      {"js template regex broken by a line", L::kJavaScript, "x `${ (/a\n/) }` w", "i:x"},
      {"js unterminated template", L::kJavaScript, "x `a${b", "i:x"},
      {"braces inside strings do not count", L::kJavaScript, "'{' {", "s:{ p:{"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Show(c.src, c.lang), c.want) << c.name;
  }
}

TEST(SourceLexerTest, LinesAndDepths) {
  std::vector<SourceToken> tokens;
  LexSourceInto("{{{\n}}}}\n\"a\nb\" /* x\ny */ z", L::kCSharp, tokens);
  // The C# regular string breaks at the line feed: nothing from it on.
  ASSERT_EQ(tokens.size(), 7u);
  const int depths[] = {0, 1, 2, 2, 1, 0, 0};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(tokens[i].depth, depths[i]) << i;
  EXPECT_EQ(tokens[0].line, 1);
  EXPECT_EQ(tokens[3].line, 2);

  LexSourceInto("a \"\"\"\nx\n\"\"\" /* \n */ b // c\n d", L::kJava, tokens);
  ASSERT_EQ(tokens.size(), 4u);
  EXPECT_EQ(tokens[1].kind, 's');
  EXPECT_EQ(tokens[1].line, 1);
  EXPECT_EQ(tokens[2].line, 4);
  EXPECT_EQ(tokens[3].line, 5);

  LexSourceInto("x = /a\\\nb/; y\n`\n${1}\n` z", L::kJavaScript, tokens);
  ASSERT_EQ(tokens.size(), 6u);
  EXPECT_EQ(tokens[2].line, 2);  // ';' after a regular expression holding an escaped line feed
  EXPECT_EQ(tokens[3].line, 2);
  EXPECT_EQ(tokens[4].line, 3);  // the template, at its opening backtick
  EXPECT_EQ(tokens[5].line, 5);
}

TEST(SourceLexerTest, TemplateNesting) {
  auto nested = [](int levels) {
    std::string s;
    for (int i = 0; i < levels; ++i) s += "`${";
    for (int i = 0; i < levels; ++i) s += "}`";
    return s + " end";
  };
  // 128 templates: the innermost sits inside 127 others and is still read.
  EXPECT_EQ(Show(nested(128), L::kJavaScript).substr(0, 4), "s:${");
  EXPECT_NE(Show(nested(128), L::kJavaScript).find("i:end"), std::string::npos);
  // 129: the innermost is inside 128, unterminated, and so is every template around it.
  EXPECT_EQ(Show("a " + nested(129), L::kJavaScript), "i:a");
}

TEST(SourceLexerTest, TokenBound) {
  bool truncated = true;
  std::string exact(kMaxSourceTokens, ';');
  std::vector<SourceToken> tokens;
  EXPECT_FALSE(LexSourceInto(exact, L::kJava, tokens));
  EXPECT_EQ(tokens.size(), kMaxSourceTokens);
  const std::string over = exact + "x";
  EXPECT_TRUE(LexSourceInto(over, L::kJava, tokens));
  EXPECT_EQ(tokens.size(), kMaxSourceTokens);
  EXPECT_EQ(tokens.back().text, ";");
  EXPECT_LE(tokens.capacity(), kMaxSourceTokens);
  Show("", L::kJava, &truncated);
  EXPECT_FALSE(truncated);
}

TEST(SourceLexerTest, StorageIsLentAndGrows) {
  std::vector<SourceToken> tokens;
  LexSourceInto("abcdefgh", L::kJava, tokens);  // room for 8 / 4 + 1 = 3 tokens at first
  EXPECT_EQ(tokens.capacity(), 3u);
  LexSourceInto("a b c d", L::kJava, tokens);
  EXPECT_EQ(tokens.size(), 4u);
  EXPECT_EQ(tokens.capacity(), 6u);  // doubled once
  LexSourceInto("z", L::kJava, tokens);
  EXPECT_EQ(tokens.size(), 1u);  // writing starts at the first element
  EXPECT_EQ(tokens.capacity(), 6u);
}

TEST(SourceLexerTest, PoolReusesStorageUpToTheBound) {
  std::size_t held = 0;
  {
    TokenBuffer::Handle b = TokenBuffer::Take();
    LexSourceInto("a b c", L::kJava, b->tokens);
    held = b->tokens.capacity();
  }
  {
    TokenBuffer::Handle b = TokenBuffer::Take();
    EXPECT_TRUE(b->tokens.empty());
    EXPECT_GE(b->tokens.capacity(), held);
    b->tokens.reserve(kMaxSourceTokens + 1);  // more than the bound: not kept
  }
  TokenBuffer::Handle b = TokenBuffer::Take();
  EXPECT_LE(b->tokens.capacity(), kMaxSourceTokens);
}

TEST(SourceLexerTest, PoolIsSafeAcrossThreads) {
  const std::string src = "import a.b.C; class X { int y = 1 / 2; }";
  std::vector<std::thread> threads;
  std::vector<int> counts(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        TokenBuffer::Handle b = TokenBuffer::Take();
        LexSourceInto(src, L::kJava, b->tokens);
        counts[t] += static_cast<int>(b->tokens.size());
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int c : counts) EXPECT_EQ(c, 200 * 18);
  EXPECT_GE(internal::PooledBufferCount(), 1u);
}

// The recorded bracket matches give the decisions of the token-by-token backward searches, token for token, on
// a corpus of real-shaped code and of random mixes of brackets, keywords, strings and slashes.
TEST(SourceLexerTest, RecordedMatchesAgreeWithBackwardSearches) {
  std::vector<std::string> corpus = {
      "if (a) /x/.test(b); else if ((c)) {} /y/; function f(a, (b)) { return /z/ } /w/",
      "x = {a: (1)} / 2; class A extends (B) { m() {} } /r/; do {} while (0) /q/",
      "async function* g() { yield /a/ } / 2; for (;;) {} /c/; ({}) / 1; '(' ) / 3; \"{\" } /d/",
      "declare abstract class K {} /e/ export default function () {} /f/ a = b => {} / 1",
      "try {} catch (e) {} /g/ finally {} /h/ switch (x) { case 1: /i/ } /j/",
  };
  std::mt19937 rng(12345);
  const std::vector<std::string> parts = {"(",   ")",   "{",        "}",      "[",      "]",  ";",    "/",
                                          "a",   "if",  "function", "class",  "return", "=",  "=>",   "'('",
                                          "')'", "'{'", "'}'",      "export", "async",  "do", "else", "++",
                                          "--",  " ",   "\n",       "1",      "."};
  for (int doc = 0; doc < 300; ++doc) {
    std::string s;
    const int len = 20 + static_cast<int>(rng() % 400);
    for (int i = 0; i < len; ++i) s += parts[rng() % parts.size()] + " ";
    corpus.push_back(s);
  }
  for (const std::string& src : corpus) {
    std::vector<SourceToken> fast, direct;
    const bool cut_fast = LexSourceInto(src, L::kJavaScript, fast);
    const bool cut_direct = internal::LexSourceIntoDirect(src, L::kJavaScript, direct);
    ASSERT_EQ(cut_fast, cut_direct) << src;
    ASSERT_EQ(fast.size(), direct.size()) << src;
    for (std::size_t i = 0; i < fast.size(); ++i) {
      ASSERT_EQ(fast[i].text.data(), direct[i].text.data()) << src;
      ASSERT_EQ(fast[i].kind, direct[i].kind) << src;
      std::vector<SourceToken> prefix(fast.begin(), fast.begin() + static_cast<std::ptrdiff_t>(i + 1));
      ASSERT_EQ(internal::JsRegexMayStart(prefix, false), internal::JsRegexMayStart(prefix, true)) << src << " @" << i;
    }
  }
}

}  // namespace
}  // namespace tovrik::intentmap
