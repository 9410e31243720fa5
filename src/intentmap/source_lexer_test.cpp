/*
 * Pins the lexer's token streams, its bounds, its pooled storage and the agreement of its two ways
 * of deciding where a regular expression starts. Join, Show and Trace turn a token list into text,
 * so that most expectations are plain string comparisons, and Digest shrinks a long trace to one
 * number. Small tables check kinds and texts; separate tests check lines, depths, template
 * nesting, the token bound and storage growth. The two comparison tests run the lexer beside its
 * direct variant on fixed, random and very long JavaScript inputs. The buffer pool is
 * process-wide, so its contents carry over from one test to the next.
 */
#include "intentmap/source_lexer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace tovrik::intentmap {
namespace {

using L = SourceLanguage;
using namespace std::string_literals;

// The tokens as "kind:text" joined by blanks; with `fields`, each followed by "@line/depth" and by "#match" where
// one is recorded.
std::string Join(const std::vector<SourceToken>& tokens, bool fields) {
  std::string out;
  for (const SourceToken& t : tokens) {
    if (!out.empty()) out += ' ';
    out += t.kind;
    out += ':';
    out += t.text;
    if (!fields) continue;
    out += '@' + std::to_string(t.line) + '/' + std::to_string(t.depth);
    // Index 0 is a valid match, hence >= 0. A closer without an opener holds -1 and shows no '#',
    // as the stray '}' in the "regex and division" trace does.
    if (t.match >= 0) out += '#' + std::to_string(t.match);
  }
  return out;
}

// Kinds and texts only, for tables where lines and depths would be noise. The result owns copies
// of the texts, so a caller may pass a temporary string although the tokens themselves are views
// into it.
std::string Show(std::string_view src, L lang, bool* truncated = nullptr) {
  std::vector<SourceToken> tokens;
  const bool cut = LexSourceInto(src, lang, tokens);
  if (truncated != nullptr) *truncated = cut;
  return Join(tokens, false);
}

// One row of the TokenStreams table: `want` is what Show must return for `src` read as `lang`, and
// `name` only labels a failure.
struct Case {
  const char* name;
  L lang;
  std::string src;
  std::string want;
};

// Every field of every token, and " !" when the bound cut the list.
std::string Trace(std::string_view src, L lang, bool direct = false) {
  std::vector<SourceToken> tokens;
  // Both entry points take the same arguments and fill the same token type, so a difference
  // between two traces of one source can only come from the lexing.
  const bool cut = direct ? internal::LexSourceIntoDirect(src, lang, tokens) : LexSourceInto(src, lang, tokens);
  // The mark has no "kind:" in front, so it cannot be taken for a '!' token, which would read
  // "p:!" with its line and depth. Since it is part of the trace, the digests cover the truncation
  // result as well.
  return Join(tokens, true) + (cut ? " !" : "");
}

// FNV-1a, to hold long traces in the test as one number.
uint64_t Digest(std::string_view s) {
  // The start value and the multiplier are the standard 64-bit FNV constants, and the exclusive-or
  // comes before the multiplication. Changing any of this invalidates every digest recorded below.
  // The loop variable is unsigned so that bytes from 0x80 up enter as 128 to 255 whether or not
  // plain char is signed.
  uint64_t h = 14695981039346656037ULL;
  for (const unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  return h;
}

// Builds the long inputs; zero or negative `times` gives an empty string.
std::string Repeat(std::string_view s, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += s;
  return out;
}

// Each row isolates one lexical rule. Many regular-expression rows put a lone quote inside the
// literal: if the '/' were taken for a division, that quote would open a string that never closes,
// and the tokens behind it would vanish. In "function f() {}\n/'/.x" the trailing "p:. i:x"
// therefore proves that the literal was skipped whole.
TEST(SourceLexerTest, TokenStreams) {
  // Sources carry C++ escaping on top of their own: the row "even backslashes" lexes a, two
  // backslashes and a quote, and as the backslashes pair up the quote closes the string. Regular
  // expressions and comments leave no token. An unterminated regular expression loses its line
  // only ("x = /abc\ny" still yields y), while an unterminated string or template ends the list
  // ("a \"b\nc d" yields just a).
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
  // EXPECT rather than ASSERT, so that one failing row does not hide the rows after it.
  for (const Case& c : cases) {
    EXPECT_EQ(Show(c.src, c.lang), c.want) << c.name;
  }
}

// The calls share one vector, which works because each call drops the previous contents. The
// sources are string literals, so the views in the tokens stay valid for as long as the checks
// need them.
TEST(SourceLexerTest, LinesAndDepths) {
  std::vector<SourceToken> tokens;
  LexSourceInto("{{{\n}}}}\n\"a\nb\" /* x\ny */ z", L::kCSharp, tokens);
  // The C# regular string breaks at the line feed: nothing from it on.
  ASSERT_EQ(tokens.size(), 7u);
  // Three '{' carry the depth outside them, 0, 1 and 2; the '}' carry the depth after closing, 2,
  // 1 and 0. The fourth '}' has nothing to close and stays at 0 instead of going to -1.
  const int depths[] = {0, 1, 2, 2, 1, 0, 0};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(tokens[i].depth, depths[i]) << i;
  // Indexes 0 and 3 are the first '{' and the first '}', which stand on either side of the first
  // line feed.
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
  // Builds `levels` templates, each inside the substitution of the one before, and then an
  // identifier: nested(2) is "`${`${}`}` end". Whether "end" shows up as a token tells whether the
  // outermost template was closed.
  auto nested = [](int levels) {
    std::string s;
    for (int i = 0; i < levels; ++i) s += "`${";
    for (int i = 0; i < levels; ++i) s += "}`";
    return s + " end";
  };
  // 128 templates: the innermost sits inside 127 others and is still read.
  EXPECT_EQ(Show(nested(128), L::kJavaScript).substr(0, 4), "s:${");
  // The first check sees only that a template token starts the list; this one sees that lexing
  // went on behind it.
  EXPECT_NE(Show(nested(128), L::kJavaScript).find("i:end"), std::string::npos);
  // 129: the innermost is inside 128, unterminated, and so is every template around it.
  EXPECT_EQ(Show("a " + nested(129), L::kJavaScript), "i:a");
}

TEST(SourceLexerTest, TokenBound) {
  // Starts out true so that the last check of this test proves that Show wrote the result, not
  // that the variable was never touched.
  bool truncated = true;
  // One ';' is one token, so this source reaches the bound exactly, which must not count as
  // truncated.
  std::string exact(kMaxSourceTokens, ';');
  std::vector<SourceToken> tokens;
  EXPECT_FALSE(LexSourceInto(exact, L::kJava, tokens));
  EXPECT_EQ(tokens.size(), kMaxSourceTokens);
  // A named string and not a temporary, because tokens.back().text is read after the call and is a
  // view into it. The x would be token 16385, so the last token kept has to be a ';'.
  const std::string over = exact + "x";
  EXPECT_TRUE(LexSourceInto(over, L::kJava, tokens));
  EXPECT_EQ(tokens.size(), kMaxSourceTokens);
  EXPECT_EQ(tokens.back().text, ";");
  // Plain doubling would overshoot: the 16384-byte source starts with room for 16384 / 4 + 1 =
  // 4097 tokens, then 8194, then 16388. The last step has to be clipped to 16384.
  EXPECT_LE(tokens.capacity(), kMaxSourceTokens);
  Show("", L::kJava, &truncated);
  EXPECT_FALSE(truncated);
}

TEST(SourceLexerTest, StorageIsLentAndGrows) {
  std::vector<SourceToken> tokens;
  LexSourceInto("abcdefgh", L::kJava, tokens);  // room for 8 / 4 + 1 = 3 tokens at first
  EXPECT_EQ(tokens.capacity(), 3u);
  // Four tokens do not fit into the room for three left by the first call. The new source's size
  // plays no part, as the starting size is computed only when there is no storage yet.
  LexSourceInto("a b c d", L::kJava, tokens);
  EXPECT_EQ(tokens.size(), 4u);
  EXPECT_EQ(tokens.capacity(), 6u);  // doubled once
  // A single token in storage for six: the list gets shorter but its storage does not shrink,
  // which is what makes reuse from file to file pay off.
  LexSourceInto("z", L::kJava, tokens);
  EXPECT_EQ(tokens.size(), 1u);  // writing starts at the first element
  EXPECT_EQ(tokens.capacity(), 6u);
}

// The inner blocks matter: a handle gives its buffer back when it goes out of scope, so every Take
// here runs after the previous buffer was returned.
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
    // At least `held` and not equal to it, since the pool serves the whole process and may hand
    // out a larger buffer. The list must come back empty although its storage was kept.
    EXPECT_GE(b->tokens.capacity(), held);
    b->tokens.reserve(kMaxSourceTokens + 1);  // more than the bound: not kept
  }
  // Whatever is handed out now must be within the bound, so the oversized buffer of the block
  // above cannot have been kept.
  TokenBuffer::Handle b = TokenBuffer::Take();
  EXPECT_LE(b->tokens.capacity(), kMaxSourceTokens);
}

TEST(SourceLexerTest, PoolIsSafeAcrossThreads) {
  const std::string src = "import a.b.C; class X { int y = 1 / 2; }";
  std::vector<std::thread> threads;
  // Sized before any thread starts and never resized, so each thread can add to its own element
  // without a lock; the elements are read only after the joins.
  std::vector<int> counts(8, 0);
  for (int t = 0; t < 8; ++t) {
    // `t` is captured by value because the loop changes it while earlier threads are running; the
    // source and the counters are shared by reference and outlive the threads.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        TokenBuffer::Handle b = TokenBuffer::Take();
        LexSourceInto(src, L::kJava, b->tokens);
        counts[t] += static_cast<int>(b->tokens.size());
      }
    });
  }
  for (auto& th : threads) th.join();
  // The source has 18 tokens: 7 up to the first ';', 3 for "class X {", 7 for "int y = 1 / 2;" and
  // the closing '}'. Two threads writing to one buffer at a time could upset the sum of a thread's
  // 200 rounds.
  for (int c : counts) EXPECT_EQ(c, 200 * 18);
  // All handles are gone after the joins, so at least one buffer must be back in the pool.
  EXPECT_GE(internal::PooledBufferCount(), 1u);
}

// The recorded bracket matches give the decisions of the token-by-token backward searches, token for token, on
// a corpus of real-shaped code and of random mixes of brackets, keywords, strings and slashes.
TEST(SourceLexerTest, RecordedMatchesAgreeWithBackwardSearches) {
  // Handwritten sources with a '/' after the constructs that the look-backs tell apart: control
  // blocks, declarations, expressions, arrow functions and bracket strings. No expected streams
  // are given, only agreement between the two lexers is checked.
  std::vector<std::string> corpus = {
      "if (a) /x/.test(b); else if ((c)) {} /y/; function f(a, (b)) { return /z/ } /w/",
      "x = {a: (1)} / 2; class A extends (B) { m() {} } /r/; do {} while (0) /q/",
      "async function* g() { yield /a/ } / 2; for (;;) {} /c/; ({}) / 1; '(' ) / 3; \"{\" } /d/",
      "declare abstract class K {} /e/ export default function () {} /f/ a = b => {} / 1",
      "try {} catch (e) {} /g/ finally {} /h/ switch (x) { case 1: /i/ } /j/",
  };
  // A fixed seed, and `%` instead of a library distribution: the sequence of mt19937 is set by the
  // standard while the distributions are not, so the same documents come up on every platform.
  std::mt19937 rng(12345);
  // The quoted brackets are there because matching goes by token text alone: a string whose
  // content is "(" counts as an opener, and both searches have to treat it alike.
  const std::vector<std::string> parts = {"(",   ")",   "{",        "}",      "[",      "]",  ";",    "/",
                                          "a",   "if",  "function", "class",  "return", "=",  "=>",   "'('",
                                          "')'", "'{'", "'}'",      "export", "async",  "do", "else", "++",
                                          "--",  " ",   "\n",       "1",      "."};
  for (int doc = 0; doc < 300; ++doc) {
    std::string s;
    // From 20 to 419 parts, so that documents fall on both sides of the 64-token look-back limit.
    const int len = 20 + static_cast<int>(rng() % 400);
    // The blank keeps neighbours apart: "if" and "a" stay two tokens, and two slashes in a row do
    // not become a line comment that swallows the rest of the line.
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
      // Compares addresses, not contents: both lists view the same `src`, so equal pointers mean
      // the same position, whereas equal texts could come from two different places.
      ASSERT_EQ(fast[i].text.data(), direct[i].text.data()) << src;
      ASSERT_EQ(fast[i].kind, direct[i].kind) << src;
      // Asks for the decision after every token, not just where the source happens to have a '/'.
      // Cutting the list off is harmless because a recorded match points backwards, to an index
      // still inside the prefix.
      std::vector<SourceToken> prefix(fast.begin(), fast.begin() + static_cast<std::ptrdiff_t>(i + 1));
      ASSERT_EQ(internal::JsRegexMayStart(prefix, false), internal::JsRegexMayStart(prefix, true)) << src << " @" << i;
    }
  }
}

// The table-driven lexer (one class look-up per byte, bracket stacks linked through the tokens, line feeds
// counted a word at a time) against the streams that the lexer it replaced (a chain of byte comparisons, a vector
// per bracket stack, line feeds counted byte by byte) gave on the same inputs, recorded here: the full trace in the
// case's language, a digest of the trace in each of the five languages, and, for JavaScript, the same from the
// lexer with the plain backward searches.
TEST(SourceLexerTest, KeepsTheStreamsOfTheByteByByteLexer) {
  // One recorded result: `want` is the full trace of `src` in `lang`, readable when it fails, and
  // `digests` covers the same source in all five languages, including those it was not written
  // for.
  struct Reference {
    const char* name;
    L lang;
    // An owning string with a length, because the "control bytes" source contains a zero byte that
    // would end a C string early.
    std::string src;
    std::string want;
    std::array<uint64_t, 5> digests;  // by language, in the order of SourceLanguage
  };
  const std::vector<Reference> cases = {
      {"regex and division",
       L::kJavaScript,
       "a = b / c / d; x = /re[/]x\\//g.test(y) / 2;\nif (z) /q'/.exec(w); return /a/ / 1; f() / 2; g(/x\"/) }/y/",
       "i:a@1/0 p:=@1/0 i:b@1/0 p:/@1/0 i:c@1/0 p:/@1/0 i:d@1/0 p:;@1/0 i:x@1/0 p:=@1/0 p:.@1/0 i:test@1/0 p:(@1/0 "
       "i:y@1/0 p:)@1/0#12 p:/@1/0 p:2@1/0 p:;@1/0 i:if@2/0 p:(@2/0 i:z@2/0 p:)@2/0#19 p:.@2/0 i:exec@2/0 p:(@2/0 "
       "i:w@2/0 p:)@2/0#24 p:;@2/0 i:return@2/0 p:2@2/0 p:;@2/0 i:g@2/0 p:(@2/0 p:)@2/0#32 p:}@2/0 p:/@2/0 i:y@2/0 "
       "p:/@2/0",
       {0x456b50937d0ff31fULL, 0x456b50937d0ff31fULL, 0x456b50937d0ff31fULL, 0x456b50937d0ff31fULL,
        0x342e68f20576c90dULL}},
      {"regex after blocks",
       L::kJavaScript,
       "function f() {} /a'/; x = {} / 2; class K {} /b'/; do {} while (0) /c'/",
       "i:function@1/0 i:f@1/0 p:(@1/0 p:)@1/0#2 p:{@1/0 p:}@1/0#4 p:;@1/0 i:x@1/0 p:=@1/0 p:{@1/0 p:}@1/0#9 p:/@1/0 "
       "p:2@1/0 p:;@1/0 i:class@1/0 i:K@1/0 p:{@1/0 p:}@1/0#16 p:;@1/0 i:do@1/0 p:{@1/0 p:}@1/0#20 i:while@1/0 p:(@1/0 "
       "p:0@1/0 p:)@1/0#23",
       {0x4061ebb24169b2ceULL, 0x4061ebb24169b2ceULL, 0x4061ebb24169b2ceULL, 0x4b47f036f9d3bb23ULL,
        0xb7878175e7aa70e7ULL}},
      {"nested templates",
       L::kJavaScript,
       "x = `a${`b${c}d${`e${f}`}`}g` / 2 + `${ {a: '}'} }` + `${/}`/}` y",
       "i:x@1/0 p:=@1/0 s:a${`b${c}d${`e${f}`}`}g@1/0 p:/@1/0 p:2@1/0 p:+@1/0 s:${ {a: '}'} }@1/0 p:+@1/0 "
       "s:${/}`/}@1/0 i:y@1/0",
       {0x322a3699a80bf242ULL, 0x322a3699a80bf242ULL, 0x322a3699a80bf242ULL, 0x322a3699a80bf242ULL,
        0x322a3699a80bf242ULL}},
      {"template with comments",
       L::kJavaScript,
       "`${a /* } */ + b // }\n}` c `${ \"`\" }` d",
       "s:${a /* } */ + b // }\n}@1/0 i:c@2/0 s:${ \"`\" }@2/0 i:d@2/0",
       {0xc530362642d6d743ULL, 0xc530362642d6d743ULL, 0xc530362642d6d743ULL, 0xc530362642d6d743ULL,
        0xc530362642d6d743ULL}},
      {"unterminated nested template",
       L::kJavaScript,
       "x ( `a${ `b` y",
       "i:x@1/0 p:(@1/0",
       {0xd5fcf6b30696ae98ULL, 0xd5fcf6b30696ae98ULL, 0xd5fcf6b30696ae98ULL, 0xd5fcf6b30696ae98ULL,
        0xd5fcf6b30696ae98ULL}},
      {"jsx text and attributes",
       L::kJavaScript,
       "const x = <div className=\"a'b\" data-x={'{'}>it's {y} text / here</div>;\nreturn (<A b='c'>d / e<br/></A>) "
       "<>don't</>",
       "i:const@1/0 i:x@1/0 p:=@1/0 p:<@1/0 i:div@1/0 i:className@1/0 p:=@1/0 s:a'b@1/0 i:data@1/0 p:-@1/0 i:x@1/0 "
       "p:=@1/0 p:{@1/0 s:{@1/1 p:}@1/0#13 p:>@1/0 i:it@1/0",
       {0x500b3ea9a5a324b5ULL, 0x500b3ea9a5a324b5ULL, 0x500b3ea9a5a324b5ULL, 0x9a4c45a060960d05ULL,
        0x500b3ea9a5a324b5ULL}},
      {"comments of both kinds",
       L::kJavaScript,
       "/* a\n b */ x // c ( {\n y /**/ z /*/ w */ v // end",
       "i:x@2/0 i:y@3/0 i:z@3/0 i:v@3/0",
       {0xd449a895ccaabf7bULL, 0xd449a895ccaabf7bULL, 0xd449a895ccaabf7bULL, 0xd449a895ccaabf7bULL,
        0xd449a895ccaabf7bULL}},
      {"unterminated block comment",
       L::kJavaScript,
       "x /* a\n b",
       "i:x@1/0",
       {0xfdba3df5a27ba196ULL, 0xfdba3df5a27ba196ULL, 0xfdba3df5a27ba196ULL, 0xfdba3df5a27ba196ULL,
        0xfdba3df5a27ba196ULL}},
      {"unterminated string at the end",
       L::kJavaScript,
       "x = 'abc",
       "i:x@1/0 p:=@1/0",
       {0x941a3ddc93f7d267ULL, 0x941a3ddc93f7d267ULL, 0x941a3ddc93f7d267ULL, 0x941a3ddc93f7d267ULL,
        0x941a3ddc93f7d267ULL}},
      {"string ending in a backslash at the end",
       L::kJavaScript,
       "y = \"abc\\",
       "i:y@1/0 p:=@1/0",
       {0x0b1a6a25d7e5b648ULL, 0x0b1a6a25d7e5b648ULL, 0x0b1a6a25d7e5b648ULL, 0x0b1a6a25d7e5b648ULL,
        0x0b1a6a25d7e5b648ULL}},
      {"unterminated template at the end",
       L::kJavaScript,
       "z = `abc${",
       "i:z@1/0 p:=@1/0",
       {0x3473f97eca1dd355ULL, 0x3473f97eca1dd355ULL, 0x3473f97eca1dd355ULL, 0x3473f97eca1dd355ULL,
        0x3473f97eca1dd355ULL}},
      {"unterminated regex at the end",
       L::kJavaScript,
       "w = /abc",
       "i:w@1/0 p:=@1/0",
       {0x88978d8379c5d104ULL, 0x88978d8379c5d104ULL, 0x88978d8379c5d104ULL, 0x88978d8379c5d104ULL,
        0xb0a025f76edfd1daULL}},
      {"one-byte strings match brackets",
       L::kJavaScript,
       "f('(' ) { \"{\" } ')' '}' ( { ) }",
       "i:f@1/0 p:(@1/0 s:(@1/0 p:)@1/0#2 p:{@1/0 s:{@1/1 p:}@1/0#5 s:)@1/0#1 s:}@1/0#4 p:(@1/0 p:{@1/0 p:)@1/1#9 "
       "p:}@1/0#10",
       {0xa3c8e2496d331c95ULL, 0xa3c8e2496d331c95ULL, 0xa3c8e2496d331c95ULL, 0x2ab770a06264eb32ULL,
        0xa3c8e2496d331c95ULL}},
      {"crlf",
       L::kJavaScript,
       "import a from 'b';\r\nconst c = require(\"d\");\r\n// e\r\nf /* g\r\n h */ i\r\n`j\r\n${k}` l\r\n",
       "i:import@1/0 i:a@1/0 i:from@1/0 s:b@1/0 p:;@1/0 i:const@2/0 i:c@2/0 p:=@2/0 i:require@2/0 p:(@2/0 s:d@2/0 "
       "p:)@2/0#9 p:;@2/0 i:f@4/0 i:i@5/0 s:j\r\n${k}@6/0 i:l@7/0",
       {0x601fe60ddc48cdf7ULL, 0x601fe60ddc48cdf7ULL, 0x601fe60ddc48cdf7ULL, 0x56398bfcf88b7b3bULL,
        0x601fe60ddc48cdf7ULL}},
      {"non-ascii identifiers",
       L::kJavaScript,
       "const caf\xC3\xA9 = na\xC3\xAFve + \xE5\x8F\x98\xE9\x87\x8F; \xCF\x80 / 2; \xE9t\xE9 \xD7 \xF7 \xAA\xB5\xBA",
       "i:const@1/0 i:caf\xC3"
       "@1/0 p:\xA9"
       "@1/0 p:=@1/0 i:na\xC3"
       "@1/0 p:\xAF"
       "@1/0 i:ve@1/0 p:+@1/0 i:\xE5"
       "@1/0 p:\x8F"
       "@1/0 p:\x98"
       "@1/0 i:\xE9"
       "@1/0 p:\x87"
       "@1/0 p:\x8F"
       "@1/0 p:;@1/0 i:\xCF"
       "@1/0 p:\x80"
       "@1/0 p:/@1/0 p:2@1/0 p:;@1/0 i:\xE9"
       "t\xE9"
       "@1/0 p:\xD7"
       "@1/0 p:\xF7"
       "@1/0 i:\xAA"
       "\xB5"
       "\xBA"
       "@1/0",
       {0xfe282b6cd3a218b5ULL, 0xfe282b6cd3a218b5ULL, 0xfe282b6cd3a218b5ULL, 0xfe282b6cd3a218b5ULL,
        0xfe282b6cd3a218b5ULL}},
      {"control bytes",
       L::kJavaScript,
       "a\0b\x01\x7F\vc\f\td"s,
       "i:a@1/0 p:\x00"
       "@1/0 i:b@1/0 p:\x01"
       "@1/0 p:\x7F"
       "@1/0 p:\x0B"
       "@1/0 i:c@1/0 i:d@1/0"s,
       {0x9f25ad8adf2083c8ULL, 0x9f25ad8adf2083c8ULL, 0x9f25ad8adf2083c8ULL, 0x9f25ad8adf2083c8ULL,
        0x9f25ad8adf2083c8ULL}},
      {"java text block and char",
       L::kJava,
       "String s = \"\"\"\n  a \"q\" \"\" b\n  \"\"\"; char c = '\\''; /* x */ y // z\nimport a.b.C;",
       "i:String@1/0 i:s@1/0 p:=@1/0 s:\n  a \"q\" \"\" b\n  @1/0 p:;@3/0 i:char@3/0 i:c@3/0 p:=@3/0 s:\\'@3/0 p:;@3/0 "
       "i:y@3/0 i:import@4/0 i:a@4/0 p:.@4/0 i:b@4/0 p:.@4/0 i:C@4/0 p:;@4/0",
       {0xff436ddc0d9f44a4ULL, 0xff436ddc0d9f44a4ULL, 0xff436ddc0d9f44a4ULL, 0xa2a6836e148b857eULL,
        0x607c9318f7fa361fULL}},
      {"kotlin nested comments and raw strings",
       L::kKotlin,
       "a /* /* b */ c */ d \"\"\"e\"f\"\"\"\" g /* h",
       "i:a@1/0 i:d@1/0 s:e\"f@1/0 i:g@1/0",
       {0x8c68f5470e82a887ULL, 0x22bf988ca63ee97cULL, 0x8c68f5470e82a887ULL, 0xce55b1766eda321dULL,
        0xd4df389c5a361f2cULL}},
      {"c# prefixes",
       L::kCSharp,
       "@\"a\"\"b\\\" $\"c{d}\" $@\"e\nf\" @$\"g\" \"\"\"\"h\"\"\"i\"\"\"\" $$\"\"\"j\"\"\" @k $l @ $",
       "s:a\"\"b\\@1/0 s:c{d}@1/0 s:e\nf@1/0 s:g@2/0 s:h\"\"\"i@2/0 s:j@2/0 p:@@2/0 i:k@2/0 i:$l@2/0 p:@@2/0 i:$@2/0",
       {0xa0720138cc20f302ULL, 0xa0720138cc20f302ULL, 0x69de1d5108c65ee6ULL, 0x9a4504a411152a49ULL,
        0x4656146eacb376abULL}},
      {"c# broken regular string",
       L::kCSharp,
       "using A; x = \"b\nc\" { d }",
       "i:using@1/0 i:A@1/0 p:;@1/0 i:x@1/0 p:=@1/0",
       {0x71a7f1255e7baa27ULL, 0x71a7f1255e7baa27ULL, 0x71a7f1255e7baa27ULL, 0x71a7f1255e7baa27ULL,
        0x71a7f1255e7baa27ULL}},
      {"visual basic comments",
       L::kVisualBasic,
       "Imports A\nrem b \"c\nx = \"d\"\"e\" ' f\nREM\ny : Rem z\nREMARK (w)",
       "i:Imports@1/0 i:A@1/0 i:x@3/0 p:=@3/0 s:d\"\"e@3/0 i:REM@4/0 i:y@5/0 p::@5/0 i:REMARK@6/0 p:(@6/0 i:w@6/0 "
       "p:)@6/0#9",
       {0x0f921119c121ac74ULL, 0x0f921119c121ac74ULL, 0x0f921119c121ac74ULL, 0x081e2ae97a495a96ULL,
        0x0f921119c121ac74ULL}},
  };
  for (const Reference& c : cases) {
    EXPECT_EQ(Trace(c.src, c.lang), c.want) << c.name;
    // The number doubles as the enum value and the digest index, so reordering or extending
    // SourceLanguage means reordering the digests too.
    for (int lang = 0; lang < 5; ++lang) {
      // A mismatch prints two numbers only; to find the token that moved, compare the Trace output
      // for that language.
      EXPECT_EQ(Digest(Trace(c.src, static_cast<L>(lang))), c.digests[lang]) << c.name << ", language " << lang;
    }
    // Run for every case, whatever its own language, since the recorded and the direct decisions
    // have to agree on any bytes read as JavaScript.
    EXPECT_EQ(Trace(c.src, L::kJavaScript, true), Trace(c.src, L::kJavaScript)) << c.name;
  }

  // Long runs of one kind of input, too long to spell out a trace, so only digests are kept. The
  // string case shows how to read them: in Visual Basic its quote starts a comment, leaving "x =",
  // and the fourth digest equals the one of the "unterminated string at the end" case.
  const std::vector<std::pair<std::string, std::array<uint64_t, 5>>> long_cases = {
      // a line past the token bound
      {Repeat("a+b/c;", 40000),
       {0x9b7aa80228fcd49dULL, 0x9b7aa80228fcd49dULL, 0x9b7aa80228fcd49dULL, 0x9b7aa80228fcd49dULL,
        0x9b7aa80228fcd49dULL}},
      // a long string
      {"x = '" + Repeat("xy\\'z", 30000) + "' y",
       {0xff06a7391e70a53aULL, 0xff06a7391e70a53aULL, 0xff06a7391e70a53aULL, 0x941a3ddc93f7d267ULL,
        0xff06a7391e70a53aULL}},
      // a long comment of many lines
      {"a /*" + Repeat("b */c\r\n *", 20000) + "*/ d\n e",
       {0x45e61c36f9ab75dbULL, 0x45e61c36f9ab75dbULL, 0x45e61c36f9ab75dbULL, 0x45e61c36f9ab75dbULL,
        0xc9e311d6b93585d9ULL}},
      // a long template and regex
      {"`" + Repeat("${`q`}\n", 5000) + "` = /" + Repeat("[/]", 9000) + "/ z",
       {0x520cd27b00096eb9ULL, 0x520cd27b00096eb9ULL, 0x520cd27b00096eb9ULL, 0x520cd27b00096eb9ULL,
        0xc60f3fd699f93aa2ULL}},
      // a long run of blanks
      {Repeat(" \t\f\r", 30000) + "q" + Repeat("\n", 7),
       {0x7126ec9fb8659c31ULL, 0x7126ec9fb8659c31ULL, 0x7126ec9fb8659c31ULL, 0x7126ec9fb8659c31ULL,
        0x7126ec9fb8659c31ULL}},
  };
  for (const auto& [src, digests] : long_cases) {
    for (int lang = 0; lang < 5; ++lang) {
      // The first 40 characters are enough to tell the inputs apart in a failure message without
      // printing the whole source.
      EXPECT_EQ(Digest(Trace(src, static_cast<L>(lang))), digests[lang]) << src.substr(0, 40) << ", language " << lang;
    }
    EXPECT_EQ(Trace(src, L::kJavaScript, true), Trace(src, L::kJavaScript)) << src.substr(0, 40);
  }
  // Spells out what the digest hides: "a+b/c;" gives six tokens, so 40000 copies would give
  // 240000, far past the bound, and the trace has to end in the truncation mark.
  const std::string past_the_bound = Trace(long_cases[0].first, L::kJavaScript);
  EXPECT_EQ(past_the_bound.substr(past_the_bound.size() - 2), " !");
}

}  // namespace
}  // namespace tovrik::intentmap
