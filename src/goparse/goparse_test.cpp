/*
 * Feeds Go source text to Parse and compares the returned File with expected values. Each test
 * builds its sources in place, so no fixture files or shared state are involved and the tests can
 * run in any order. Positions and spans are compared as text made by DumpPos and DumpSpan, with
 * columns counted in bytes and span ends exclusive. Most tests are tables run by a loop that
 * attaches the source to a failure, so a new case is usually one more row.
 */
#include "goparse/goparse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "goparse/tool/dump.h"

namespace tovrik::goparse {
namespace {

// The selectors on imports of a parsed file, as "x.Sel@line:col".
std::vector<std::string> Selectors(const std::string& src) {
  // A failed parse is reported with its source but does not stop the helper, so the caller still
  // gets whatever selectors were collected and compares them.
  File f = Parse(src);
  EXPECT_TRUE(f.ok) << f.error.message << " at " << DumpPos(f.error.pos) << "\n" << src;
  std::vector<std::string> out;
  // Keeps only the start of each span, and the order in which Parse lists the selectors, so an
  // expected list must be in source order.
  for (const Selector& s : f.selectors) out.push_back(s.x + "." + s.sel + "@" + DumpPos(s.span.start));
  return out;
}

TEST(GoParse, YieldsPackageImportsFunctionsAndSpans) {
  // Covers a byte-order mark, an alias, a raw-string path, a blank import and a path whose last
  // element contains a dot, along with functions with and without receivers.
  const std::string src =
      "\xef\xbb\xbfpackage main\n"
      "\n"
      "import (\n"
      "\th \"net/http\"\n"
      "\t`fmt`\n"
      "\t_ \"embed\"\n"
      "\t\"gopkg.in/yaml.v3\"\n"
      ")\n"
      "\n"
      "func main() { h.Get(\"x\"); fmt.Println(yaml.v3) }\n"
      "func (s *S[T]) M() {}\n"
      "func (S) N()\n"
      "type S[T any] struct{}\n";
  File f = Parse(src);
  ASSERT_TRUE(f.ok) << f.error.message;
  EXPECT_EQ(f.package, "main");
  // The mark's three bytes and the eight of "package " fill columns 1 to 11, so the name starts at
  // 12.
  EXPECT_EQ(DumpSpan(f.package_span), "1:12-1:16");  // columns count bytes, the byte-order mark too
  // An ASSERT, since the indexing below would run past the end of a shorter list.
  ASSERT_EQ(f.imports.size(), 4u);
  EXPECT_EQ(f.imports[0].name, "h");
  EXPECT_EQ(f.imports[0].path, "net/http");
  EXPECT_EQ(f.imports[0].literal, "\"net/http\"");
  EXPECT_EQ(DumpSpan(f.imports[0].name_span), "4:2-4:3");
  // The tab, the alias and a space take columns 1 to 3. The literal is 10 bytes with its quotes,
  // so it ends just before column 14.
  EXPECT_EQ(DumpSpan(f.imports[0].path_span), "4:4-4:14");
  EXPECT_EQ(DumpSpan(f.imports[0].span), "4:2-4:14");
  // A path in back quotes loses its quotes just as one in double quotes does.
  EXPECT_EQ(f.imports[1].path, "fmt");
  EXPECT_EQ(LocalName(f.imports[1]), "fmt");
  EXPECT_EQ(LocalName(f.imports[2]), "_");
  EXPECT_EQ(LocalName(f.imports[3]), "yaml.v3");  // the path's last element, not the package's own name
  ASSERT_EQ(f.funcs.size(), 3u);
  EXPECT_EQ(f.funcs[0].name, "main");
  EXPECT_FALSE(f.funcs[0].has_receiver);
  // The function is 48 bytes long, closing brace included, so the exclusive end is column 49.
  EXPECT_EQ(DumpSpan(f.funcs[0].span), "10:1-10:49");
  EXPECT_EQ(DumpSpan(f.funcs[0].name_span), "10:6-10:10");
  EXPECT_TRUE(f.funcs[1].has_receiver);
  // The pointer star and the type parameter list are stripped from "*S[T]". The next function
  // shows that a receiver without a variable name still gives its type.
  EXPECT_EQ(f.funcs[1].receiver_type, "S");
  EXPECT_EQ(f.funcs[2].receiver_type, "S");
  EXPECT_EQ(DumpSpan(f.funcs[2].span), "12:1-12:13");  // no body
  // Two, although the source has three selector expressions: yaml.v3 does not count, because the
  // import's local name is "yaml.v3" and not "yaml".
  ASSERT_EQ(f.selectors.size(), 2u);
  EXPECT_EQ(f.selectors[0].x, "h");
  EXPECT_EQ(f.selectors[0].sel, "Get");
  EXPECT_EQ(f.selectors[0].import_index, 0u);
  // The span covers "h.Get" only, without the call's parentheses.
  EXPECT_EQ(DumpSpan(f.selectors[0].span), "10:15-10:20");
  // Counted over all imports in source order, so fmt is 1.
  EXPECT_EQ(f.selectors[1].import_index, 1u);
}

TEST(GoParse, SelectorsResolveWithinTheFile) {
  struct Case {
    std::string body;  // after "package p\nimport (\"fmt\"; \"net/http\")\n"
    std::vector<std::string> want;
  };
  // An empty list means that each use of the name is shadowed or is no bare identifier on the left
  // of a dot. In "http.X.Y" only the inner "http.X" counts, and "(http).X" does not count at all.
  const std::vector<Case> cases = {
      {"func f() { http.Get(); fmt.Sprint() }", {"http.Get@3:12", "fmt.Sprint@3:24"}},
      {"func f(http int) { _ = http.X }", {}},                                // a parameter
      {"func f() (fmt int) { _ = fmt.X; return }", {}},                       // a named result
      {"func f[fmt any]() { _ = fmt.X }", {}},                                // a type parameter
      {"func (http T) f() { _ = http.X }", {}},                               // a receiver
      {"func (r T[http]) f() { _ = http.X }", {}},                            // a receiver type parameter
      {"func f() { http := http.C; _ = http.D }", {"http.C@3:20"}},           // := declares after its right side
      {"func f() { var http = http.C; _ = http.D }", {"http.C@3:23"}},        // so does var
      {"func f() { { http := 1; _ = http }; _ = http.X }", {"http.X@3:41"}},  // a block's names end with it
      {"func f() { for http := range http.L { _ = http.X } }", {"http.L@3:30"}},
      {"func f() { if http := http.A; true { _ = http.B }; _ = http.C }", {"http.A@3:23", "http.C@3:56"}},
      {"func f() { _ = func(http int) { _ = http.X }; _ = http.Y }", {"http.Y@3:51"}},
      {"func f() { _ = T{http: http.A} }", {"http.A@3:24"}},
      {"func f() { _ = struct{ http int; x http.T }{} }", {"http.T@3:36"}},  // field names do not shadow
      {"func f() { switch http := x.(type) { case http.T: } }", {}},         // the guard's name is in every clause
      {"var http = 1\nfunc f() { _ = http.X }", {}},                         // a top-level declaration, before its use
      {"func f() { _ = fmt.X }\nfunc fmt() {}", {}},                         // or after it
      {"func f() { _ = fmt.X }\nfunc (T) fmt() {}", {"fmt.X@3:16"}},         // a method declares no name
      {"func f() { _ = fmt.X }\nfunc init() {}\nvar _ = 1", {"fmt.X@3:16"}},
      {"type (\n\tA[T any] int\n\thttp int\n)\nfunc f() { _ = http.X }", {"http.X@7:16"}},  // http is in A's scope
      {"func f() { _ = (http).X; _ = http.X.Y; _ = x.http.Z }", {"http.X@3:30"}},
      {"func f() { a.http.X := 1 }", {}},  // never parses: see the error table
  };
  for (const Case& c : cases) {
    const std::string src = "package p\nimport (\"fmt\"; \"net/http\")\n" + c.body + "\n";
    // Matches only the last row, whose source must be refused. It skips Selectors, which would
    // report the failed parse as a test failure, so that row's want is never read.
    if (c.body.find(":=") != std::string::npos && c.body.find("a.http") != std::string::npos) {
      EXPECT_FALSE(Parse(src).ok);
      continue;
    }
    EXPECT_EQ(Selectors(src), c.want) << c.body;
  }
}

TEST(GoParse, SpansKeepTheFilesOwnLinesUnderLineDirectives) {
  const std::string src =
      "package p\n"
      "import \"fmt\"\n"
      "//line other.go:100:5\n"
      "func f() { fmt.X() }\n"
      "/*line :7*/ func g() { fmt.Y() }\n";
  File f = Parse(src);
  ASSERT_TRUE(f.ok) << f.error.message;
  ASSERT_EQ(f.funcs.size(), 2u);
  EXPECT_EQ(DumpSpan(f.funcs[0].span), "4:1-4:21");
  // The block comment and the space after it take 12 bytes, so the function starts at column 13.
  EXPECT_EQ(DumpSpan(f.funcs[1].span), "5:13-5:33");
  ASSERT_EQ(f.selectors.size(), 2u);
  EXPECT_EQ(DumpPos(f.selectors[0].span.start), "4:12");
  EXPECT_EQ(DumpPos(f.selectors[1].span.start), "5:24");
}

TEST(GoParse, ErrorsGiveTheFirstPositionAndMessage) {
  struct Case {
    // A std::string so that a source can hold a NUL byte. That row passes its length, 24, because
    // the constructor without a length would stop at the NUL and drop it.
    std::string src;
    std::string want;  // "line:col: message"
  };
  // The column depends on the error. In the row with "\q" the quote is at column 20 and the error
  // at 22, on the character after the backslash; an unterminated string is reported at its opening
  // quote, column 20.
  const std::vector<Case> cases = {
      {"", "1:1: expected 'package', found EOF"},
      {"package", "1:8: expected 'IDENT', found EOF"},
      {"package p; var s = \"\\q\"", "1:22: invalid escape sequence"},
      {"package p; var s = '\\\"'", "1:22: unknown escape sequence"},
      {"package p; var s = \"\\'\"", "1:22: unknown escape sequence"},
      {"package p; var s = \"\\uD800\"", "1:22: invalid escape sequence"},
      {"package p; var s = \"\\400\"", "1:22: invalid escape sequence"},
      {"package p; var s = \"abc", "1:20: string literal not terminated"},
      {"package p; var s = `abc", "1:20: raw string literal not terminated"},
      {"package p; var r = ''", "1:20: illegal rune literal"},
      {"package p; var r = 'ab'", "1:20: illegal rune literal"},
      {"package p; var x = 1 @ 2", "1:22: illegal character U+0040 '@'"},
      {"package p; var x = 1 \x0c", "1:22: illegal character U+000C"},
      {"package p\n\xef\xbb\xbfvar x = 1", "2:1: illegal byte order mark"},
      {std::string("package p\nvar x = 1 // \0", 24), "2:14: illegal character NUL"},
      {"package p\nvar s = \"\xff\"", "2:10: illegal UTF-8 encoding"},
      {"package p\n/* open", "2:1: comment not terminated"},
      {"package p\n//line x.go:0\n", "2:13: invalid line number: 0"},
      {"package p\n//line x.go:abc\n", "2:13: invalid line number: abc"},
      {"package p\n/*line x.go:1:0*/", "2:15: invalid column number: 0"},
      {"package p\n//line x.go:1073741824\n", "2:13: invalid line number: 1073741824"},
      {"package p; var x = 0x1.0", "1:25: hexadecimal mantissa requires a 'p' exponent"},
      {"package p; var x = 08", "1:21: invalid digit '8' in octal literal"},
      {"package p; var x = 0b12", "1:23: invalid digit '2' in binary literal"},
      {"package p; var x = 1__0", "1:22: '_' must separate successive digits"},
      {"package p; var x = 0x", "1:22: hexadecimal literal has no digits"},
      {"package p; var x = 1e+", "1:23: exponent has no digits"},
      {"package p; import \"a b\"", "1:19: invalid import path: \"a b\""},
      {"package p; import \"\"", "1:19: invalid import path: \"\""},
      {"package p; const c int", "1:18: missing constant value"},
      {"package p; var a = [...]int(nil)", "1:21: expected array length, found '...'"},
      {"package p; func f[T]() {}", "1:19: all type parameters must be named"},
      {"package p; func (T) m[P any]() {}", "1:22: method must have no type parameters"},
      {"package p; type I interface{ m[P any]() }", "1:31: interface method must have no type parameters"},
      {"package p; func f() { a.b := 1 }", "1:23: expected identifier on left side of :="},
      {"package p; func f() { if x := 1\n{} }", "1:32: unexpected newline, expecting { after if clause"},
      {"package p; func f() { go (g()) }", "1:26: expression in go must not be parenthesized"},
      {"package p; func f() { defer g }", "1:30: function must be invoked in defer statement"},
      {"package p; func f() { f(a\n) }", "1:26: missing ',' before newline in argument list"},
      {"package p; func f()\n{}", "2:1: unexpected semicolon or newline before {"},
      {"package p; func f() { ~x }", "1:23: expected statement, found '~'"},
      {"package p; import \"fmt\"; func f() {}; import \"os\"", "1:39: expected declaration, found 'import'"},
      {"package p; var x = a = b", "1:22: expected '==', found '='"},
      {"package p; func f() { for a, b, c := range x {} }", "1:33: expected at most 2 expressions"},
      {"package p; func f() { x := s[1::3] }", "1:31: middle index required in 3-index slice"},
      {"package p; var _ = []int", "1:20: expected expression"},  // a type where a value must stand
      {"package p; var _ = T{k: map[int]int}", "1:25: expected expression"},
      {"package p; var _ = []int + 1", "1:20: expected expression"},
      {"package p; var _ = -struct{}", "1:21: expected expression"},
      {"package p; var _ = x[:[]int]", "1:23: expected expression"},
      {"package p; type T[P *C | ~[]int] int", "1:27: expected expression"},
  };
  for (const Case& c : cases) {
    File f = Parse(c.src);
    EXPECT_FALSE(f.ok) << c.src;
    // Position and message are compared as one exact string, so rewording a message in the parser
    // means changing its rows here.
    EXPECT_EQ(DumpPos(f.error.pos) + ": " + f.error.message, c.want) << c.src;
  }
}

TEST(GoParse, AcceptsTheWholeGrammar) {
  // The sources end without a newline, so they also rely on the end of the file closing the last
  // declaration. The second row holds look-alikes: "[N * 2]" is an array length, while "[P *Q |
  // R]" declares a type parameter.
  const std::vector<std::string> cases = {
      "package p; type T[P any] struct{}; type U[P *C, C any] []P; type V[P interface{ ~int | string }] int",
      "package p; type A [N]int; type B [N * 2]int; type C[P *Q | R] int; type D[P (Q)] int",
      "package p; func f[S ~[]E, E comparable](s S) E { var e E; return e }",
      "package p; var _ = f[int, string]; var _ = m[k]; var _ = T[int]{}; var _ = x.(T[int])",
      "package p; type I interface { ~int | ~string; M(); fmt.Stringer; comparable }",
      "package p; var c <-chan <-chan int; var d chan<- chan int; var e = <-c",
      "package p; func f() { L: }",
      "package p; func f() { for { break }; for x := range y {}; for range y {}; for i := 0; i < 1; i++ {} }",
      "package p; func f() { switch x := y.(type) { case int, string: default: } }",
      "package p; func f() { select { case x := <-c: case c <- 1: case <-c: default: } }",
      "package p; func f() { if x := (T{}); x.a {} }",
      "package p; func f(a ...int) { f(a...) }",
      "package p; const ( a = iota; b; c )",
      "package p; var x = 0x1p-2 + 1_000.5e+3i + 0o7 + 0b1 + 017 + .5 + 'a' + '\\'' + \"\\\"\"",
      "package p; type T = map[string]func(int) (a, b int)",
      "package p; func f() (int, error)",
      "package p; var _ = f([]int, map[K]V); var _ = x[[]int]; var _ = *[]int; var _ = ([]int)(nil)",
      "package p; type A [N * []int]int; type B[P *[]int] int; type S struct{ f T[[]int]; g [[]int]int }",
      "package p\n//line :5\nvar x = 1",  // no filename and no column: the colon's suffix is the line
      "package p\n//line nocolon\nvar x = 1\n\t//line x.go:0 (not at a line start: a comment)",
  };
  for (const std::string& src : cases) {
    File f = Parse(src);
    // The error's position and message are printed with the source, as the source alone would not
    // show which construct was refused.
    EXPECT_TRUE(f.ok) << src << "\n" << DumpPos(f.error.pos) << ": " << f.error.message;
  }
}

TEST(GoParse, DeepNestingIsAnErrorNotACrash) {
  // One hundred times kMaxNesting, so a parser that recursed without a limit would go very deep
  // here.
  const size_t n = 100000;
  // Each row nests a different construct: parentheses, blocks, composite literals, unary
  // operators, array types and pointer types. A recursive path that does not count its depth would
  // show up in its own row.
  const std::vector<std::string> cases = {
      "package p; var x = " + std::string(n, '(') + "1" + std::string(n, ')'),
      "package p; func f() " + std::string(n, '{') + std::string(n, '}'),
      "package p; var x = T" + std::string(n, '{') + std::string(n, '}'),
      "package p; var x = " + std::string(n, '!') + "x",
      "package p; var x [" + std::string(n, '[') + "]int",
      "package p; type T " + std::string(n, '*') + "int",
  };
  for (const std::string& src : cases) {
    File f = Parse(src);
    EXPECT_FALSE(f.ok);
    // The message matters as well as the failure. The row of "[" is unbalanced, so a bare check
    // for an error could pass on an ordinary syntax error.
    EXPECT_EQ(f.error.message, "exceeded max nesting depth");
  }
  // Long chains are iteration, not nesting: they parse.
  std::string chain = "package p\nimport \"fmt\"\nvar x = fmt.A";
  // Appends 100000 selections to fmt.A, then 100000 additions, which would exceed the limit if
  // each link counted as a level.
  for (size_t i = 0; i < n; i++) chain += ".b";
  chain += " + fmt.B";
  for (size_t i = 0; i < n; i++) chain += " + 1";
  File f = Parse(chain);
  ASSERT_TRUE(f.ok) << f.error.message;
  // Only fmt.A and fmt.B have an import's name directly on their left; the left side of each ".b"
  // is a longer expression.
  EXPECT_EQ(f.selectors.size(), 2u);
  // Nesting is counted as go/parser counts it: one level per parenthesis and per unary operator, two per call,
  // index or typed composite literal. Up to the budget a file parses (500 parentheses, 499 calls), past it not.
  auto nested = [](const std::string& open, const std::string& close, size_t k) {
    // Wraps "1" in k copies of the pair: "f(" and ")" with k = 2 give "f(f(1))".
    std::string s = "package p; var x = ";
    for (size_t i = 0; i < k; i++) s += open;
    s += "1";
    for (size_t i = 0; i < k; i++) s += close;
    return s;
  };
  struct Row {
    std::string open, close;
    // The nesting levels that one copy of open uses up.
    size_t cost;
  };
  // The space in "- " keeps repeated minus signs from being read as the "--" token.
  const std::vector<Row> rows = {{"(", ")", 1}, {"- ", "", 1}, {"f(", ")", 2}, {"a[", "]", 2}, {"T{", "}", 2}};
  for (const Row& r : rows) {
    // Integer division gives 999 copies at cost 1 and 499 at cost 2, which is 999 and 998 levels,
    // just under kMaxNesting.
    File in = Parse(nested(r.open, r.close, (kMaxNesting - 1) / r.cost));
    EXPECT_TRUE(in.ok) << r.open << ": " << in.error.message;
    // Gives 1001 copies at cost 1 and 501 at cost 2, so 1001 and 1002 levels. Adding one after the
    // division puts both costs past the limit.
    File past = Parse(nested(r.open, r.close, kMaxNesting / r.cost + 1));
    EXPECT_EQ(past.error.message, "exceeded max nesting depth") << r.open;
  }
}

}  // namespace
}  // namespace tovrik::goparse
