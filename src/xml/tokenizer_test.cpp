/*
 * Runs small documents, and XML files installed on the machine, through the tokenizer and compares
 * what comes out with expected text. Dump pulls tokens to the end and renders them as one string,
 * so the stream and refusal tests are tables of input and expected text; other tests call Next
 * themselves where offsets, depths or token views matter. Errors are checked by message, by
 * sentinel and by the ErrorAt detail. The last test turns tokens into the event text built by a
 * Python expat script and compares hashes of the two. Token views last until the next call of
 * Next, so the helpers copy what they keep.
 */
#include "xml/tokenizer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "base/hash.h"
#include "base/strings.h"
#include "base/test_source.h"
#include "base/utf8.h"
#include "testsupport/test_support.h"

namespace tovrik::xml {
namespace {

// Turns a newline into a backslash and an n so that expected streams stay on one line; other
// bytes, tabs included, pass through as they are.
std::string Escaped(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

// Shows the resolved namespace, not the prefix: p:r with p bound to urn:p gives {urn:p}r, an
// unbound q:z gives {q}z, and a name with no namespace gets empty braces.
std::string NameText(const Name& n) { return "{" + std::string(n.space) + "}" + std::string(n.local); }

// The token stream in a compact form: S start, E end, T char data, C CDATA, ! comment, ? instruction, D directive.
base::Result<std::string> Dump(std::string_view input, Options options = Options()) {
  Tokenizer tok(input, std::move(options));
  std::vector<std::string> parts;
  for (;;) {
    // On an error the macro returns at once and the parts gathered so far are dropped, so a
    // refused document yields just its error.
    TOVRIK_ASSIGN_OR_RETURN(Token t, tok.Next());
    std::string p;
    switch (t.kind) {
      // The one successful way out. With no tokens before it the join is empty, which is what the
      // empty input case expects.
      case TokenKind::kEnd: return base::Join(parts, " | ");
      case TokenKind::kStartElement:
        p = "S " + NameText(t.name);
        for (const Attr& a : t.attrs) p += " " + NameText(a.name) + "=" + Escaped(a.value);
        // The slash records self_closing on the start token alone; the end token that follows
        // still gets its own part, so <a/> reads "S {}a/ | E {}a".
        if (t.self_closing) p += "/";
        break;
      case TokenKind::kEndElement: p = "E " + NameText(t.name); break;
      case TokenKind::kCharData: p = "T " + Escaped(t.text); break;
      case TokenKind::kCData: p = "C " + Escaped(t.text); break;
      case TokenKind::kComment: p = "!" + Escaped(t.text); break;
      case TokenKind::kProcInst: p = "? " + std::string(t.name.local) + " " + Escaped(t.text); break;
      case TokenKind::kDirective: p = "D " + Escaped(t.text); break;
    }
    parts.push_back(std::move(p));
  }
}

// One row of the stream table. Rows leave directives at false unless they need a "<!" declaration
// as a token, as the last row does.
struct StreamCase {
  std::string name;
  std::string input;
  std::string want;
  bool directives = false;
};

TEST(TokenizerTest, TokenStreams) {
  // In the namespace row, q is bound nowhere and stays as {q}z, while the unprefixed w stays {}
  // although a default namespace is in scope. In the inner bindings row, p means u2 on the b
  // element and u1 again on its sibling c, so a binding must be undone when its element ends.
  const std::vector<StreamCase> cases = {
      {"empty input", "", ""},
      {"empty element", "<a/>", "S {}a/ | E {}a"},
      {"declaration, attributes and entities",
       "<?xml version=\"1.0\"?><r x='1' y=\"a&amp;b&lt;&gt;&apos;&quot;\">t&#65;&#x42;&#x1F600;</r>",
       "? xml version=\"1.0\" | S {}r {}x=1 {}y=a&b<>'\" | T tAB\xF0\x9F\x98\x80 | E {}r"},
      {"line ends in text and attribute values", "<r a=\"x\r\ny\">1\r\n2\r3</r>",
       "S {}r {}a=x\\ny | T 1\\n2\\n3 | E {}r"},
      {"cdata, comment and instruction", "<r><![CDATA[<&>\r\n]]><!-- c - d --><?pi  do it ?></r>",
       "S {}r | C <&>\\n | ! c - d  | ? pi do it  | E {}r"},
      {"text outside the root is reported", "x<a/>\n", "T x | S {}a/ | E {}a | T \\n"},
      {"white space inside tags", "<a  b = \"1\"\n\tc='2' ></a >", "S {}a {}b=1 {}c=2 | E {}a"},
      {"non-ASCII names and text", "<\xC3\xBC \xC3\xA4=\"\xC3\xA9\">\xC3\x9F</\xC3\xBC>",
       "S {}\xC3\xBC {}\xC3\xA4=\xC3\xA9 | T \xC3\x9F | E {}\xC3\xBC"},
      {"prefixes and the default namespace",
       "<p:r xmlns:p=\"urn:p\" xmlns=\"urn:d\"><c q:z=\"1\" p:y=\"2\" w=\"3\"/></p:r>",
       "S {urn:p}r {xmlns}p=urn:p {}xmlns=urn:d | S {urn:d}c {q}z=1 {urn:p}y=2 {}w=3/ | E {urn:d}c | E {urn:p}r"},
      {"inner bindings end with their element", "<a xmlns:p=\"u1\"><p:b xmlns:p=\"u2\"/><p:c/></a>",
       "S {}a {xmlns}p=u1 | S {u2}b {xmlns}p=u2/ | E {u2}b | S {u1}c/ | E {u1}c | E {}a"},
      {"default namespace undeclared", "<a xmlns=\"u\"><b xmlns=\"\"/></a>",
       "S {u}a {}xmlns=u | S {}b {}xmlns=/ | E {}b | E {u}a"},
      {"the xml prefix", "<a xml:lang=\"en\"/>", "S {}a {http://www.w3.org/XML/1998/namespace}lang=en/ | E {}a"},
      {"a directive as a token", "<!DOCTYPE a [<!ENTITY x \"y>\"><!-- '> -->]><a/>",
       "D DOCTYPE a [<!ENTITY x \"y>\"><!-- '> -->] | S {}a/ | E {}a", true},
  };
  for (const StreamCase& c : cases) {
    Options o;
    o.allow_directives = c.directives;
    auto got = Dump(c.input, o);
    // ASSERT rather than EXPECT, because the next line reads the value of got, which exists only
    // on success.
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().message();
    EXPECT_EQ(*got, c.want) << c.name;
  }
}

// One row of the refusal table. The sentinels for entities, EOF, directives, duplicates and
// mismatched tags wrap kErrSyntax, so a check against kErrSyntax alone would accept those too; the
// full message tells them apart.
struct ErrorCase {
  std::string input;
  std::string message;  // the whole text
  base::Error sentinel;
};

TEST(TokenizerTest, RefusedDocuments) {
  // Some rows pin a fine distinction. "&amp " has a following byte that proves the semicolon is
  // missing, while "&am" at the end of input is an EOF error. p:x and q:x clash because both
  // prefixes map to "u". The xml-stylesheet instruction passes without a version, since its target
  // is not exactly "xml", and the error comes from the one after it.
  const std::vector<ErrorCase> cases = {
      {"<a><b></a>", "xml syntax error on line 1: element <b> closed by </a>", kErrMismatchedTag},
      {"<a/></a>", "xml syntax error on line 1: unexpected end element </a>", kErrMismatchedTag},
      {"\n\n<a></b>", "xml syntax error on line 3: element <a> closed by </b>", kErrMismatchedTag},
      {"<a>&foo;</a>", "xml syntax error on line 1: invalid character entity &foo;", kErrEntity},
      {"<a>&amp </a>", "xml syntax error on line 1: invalid character entity &amp (no semicolon)", kErrEntity},
      {"<a>&#0;</a>", "xml syntax error on line 1: invalid character entity &#0;", kErrEntity},
      {"<a>&#xD800;</a>", "xml syntax error on line 1: invalid character entity &#xD800;", kErrEntity},
      {"<a x=\"&nbsp;\"/>", "xml syntax error on line 1: invalid character entity &nbsp;", kErrEntity},
      {"<!DOCTYPE a><a/>",
       "xml syntax error on line 1: document type declarations and other directives are not supported", kErrDirective},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>",
       "xml: encoding \"ISO-8859-1\" declared but no character-set conversion is available", kErrEncoding},
      {"<?xml version='1.1'?><a/>", "xml: unsupported version \"1.1\"; only version 1.0 is supported", kErrVersion},
      {"<a x=\"1\" x=\"2\"/>", "xml syntax error on line 1: duplicate attribute x in element <a>",
       kErrDuplicateAttribute},
      {"<a xmlns:p=\"u\" xmlns:q=\"u\" p:x=\"1\" q:x=\"2\"/>",
       "xml syntax error on line 1: duplicate attribute q:x in element <a>", kErrDuplicateAttribute},
      {"<a>", "xml syntax error on line 1: unexpected EOF", kErrUnexpectedEOF},
      {"<a><b/>text", "xml syntax error on line 1: unexpected EOF", kErrUnexpectedEOF},
      {"<a", "xml syntax error on line 1: unexpected EOF", kErrUnexpectedEOF},
      {"<a b=\"1", "xml syntax error on line 1: unexpected EOF", kErrUnexpectedEOF},
      {"<a><!-- x", "xml syntax error on line 1: unexpected EOF", kErrUnexpectedEOF},
      {"<a><![CDA", "xml syntax error on line 1: unexpected EOF", kErrUnexpectedEOF},
      {"<a><?pi x", "xml syntax error on line 1: unexpected EOF", kErrUnexpectedEOF},
      {"<a>&am", "xml syntax error on line 1: unexpected EOF", kErrUnexpectedEOF},
      {"<a></a", "xml syntax error on line 1: unexpected EOF", kErrUnexpectedEOF},
      {"<a x=1/>", "xml syntax error on line 1: unquoted or missing attribute value in element", kErrSyntax},
      {"<a x/>", "xml syntax error on line 1: attribute name without = in element", kErrSyntax},
      {"<a x=\"1\"y=\"2\"/>", "xml syntax error on line 1: expected white space before attribute y", kErrSyntax},
      {"<a x=\"<\"/>", "xml syntax error on line 1: unescaped < inside quoted string", kErrSyntax},
      {"<a>]]></a>", "xml syntax error on line 1: unescaped ]]> not in CDATA section", kErrSyntax},
      {"<a><!-- a -- b --></a>", "xml syntax error on line 1: invalid sequence \"--\" not allowed in comments",
       kErrSyntax},
      {"<a>\x01</a>", "xml syntax error on line 1: illegal character code U+0001", kErrSyntax},
      {"<a>\xFF</a>", "xml syntax error on line 1: invalid UTF-8", kErrSyntax},
      {"<a>\xEF\xBF\xBF</a>", "xml syntax error on line 1: illegal character code U+FFFF", kErrSyntax},
      {"< a/>", "xml syntax error on line 1: expected element name after <", kErrSyntax},
      {"<1a/>", "xml syntax error on line 1: expected element name after <", kErrSyntax},
      {"<?xml-stylesheet?><?1?>", "xml syntax error on line 1: expected target name after <?", kErrSyntax},
      {"<a></a x>", "xml syntax error on line 1: invalid characters between </a and >", kErrSyntax},
      {"<a><!-x--></a>", "xml syntax error on line 1: invalid sequence <!- not part of <!--", kErrSyntax},
  };
  for (const ErrorCase& c : cases) {
    auto got = Dump(c.input);
    ASSERT_FALSE(got.ok()) << c.input << " gave " << *got;
    EXPECT_EQ(got.error().message(), c.message) << c.input;
    EXPECT_TRUE(base::Is(got.error(), c.sentinel)) << c.input;
    // Version and encoding errors name no line in their text, but they must carry the position
    // detail like the others.
    EXPECT_NE(base::As<ErrorAt>(got.error()), nullptr) << c.input;
  }
}

// Text, attribute values and comments are skipped a word at a time; every byte that needs a look must be found
// wherever it falls in a word, so each is tried after 0 to 17 plain bytes (and followed by as many).
TEST(TokenizerTest, StopBytesAtEveryWordPosition) {
  struct Case {
    std::string special;  // put between the plain runs
    std::string text;     // what the char data becomes, or "" for an error
    std::string attr;     // what a double-quoted attribute value becomes, or "" for an error
    std::string message;  // the error's text after "line 1: ", when text or attr is ""
  };
  // The wanted text differs from the input where something is decoded or rewritten: &#233; is
  // U+00E9, so it becomes the bytes C3 A9, and a lone carriage return becomes a newline. "]]>" is
  // the row where the two contexts disagree: an error in text, plain data in an attribute value.
  const std::vector<Case> cases = {
      {"&amp;", "&", "&", ""},
      {"&#233;", "\xC3\xA9", "\xC3\xA9", ""},
      {"\r\n", "\n", "\n", ""},
      {"\r", "\n", "\n", ""},
      {"\t\n", "\t\n", "\t\n", ""},
      {"\xC3\xA9", "\xC3\xA9", "\xC3\xA9", ""},
      {"]", "]", "]", ""},
      {"]]", "]]", "]]", ""},
      {"]]>", "", "]]>", "unescaped ]]> not in CDATA section"},
      {"'", "'", "'", ""},
      {">", ">", ">", ""},
      {"<", "", "", "unescaped < inside quoted string"},
      {"\x01", "", "", "illegal character code U+0001"},
      {"\x7F", "\x7F", "\x7F", ""},
      {"\xFF", "", "", "invalid UTF-8"},
      {"\xEF\xBF\xBE", "", "", "illegal character code U+FFFE"},
  };
  for (const Case& c : cases) {
    for (size_t k = 0; k <= 17; ++k) {
      // The two runs add up to 17 bytes, so the special bytes touch the opening markup at k = 0
      // and the closing markup at k = 17, with the document length the same for each k of a row.
      const std::string before(k, 'a'), after(17 - k, 'b');
      const std::string body = before + c.special + after;
      const std::string text_doc = "<r>" + body + "</r>";
      const std::string attr_doc = "<r v=\"" + body + "\"/>";
      auto text = Dump(text_doc);
      auto attr = Dump(attr_doc);
      if (c.text.empty()) {
        // "<" in text starts markup: the plain run after it is no name of a tag that closes.
        if (c.special != "<") {
          ASSERT_FALSE(text.ok()) << k << " " << Escaped(c.special);
          EXPECT_EQ(text.error().message(), "xml syntax error on line 1: " + c.message) << k;
          // The opening <r> is 3 bytes long, so with k = 5 the error must be at offset 8. For
          // special sequences of several bytes this is the first byte: the first bracket of "]]>",
          // or EF of EF BF BE.
          EXPECT_EQ(base::As<ErrorAt>(text.error())->offset, 3 + k) << Escaped(c.special);
        }
      } else {
        ASSERT_TRUE(text.ok()) << k << " " << Escaped(c.special) << ": " << text.error().message();
        EXPECT_EQ(*text, "S {}r | T " + Escaped(before + c.text + after) + " | E {}r") << k;
      }
      if (c.attr.empty()) {
        ASSERT_FALSE(attr.ok()) << k << " " << Escaped(c.special);
        EXPECT_EQ(attr.error().message(), "xml syntax error on line 1: " + c.message) << k;
        // Here the bytes before the value are <r v=" and number 6, so k = 5 puts the error at
        // offset 11.
        EXPECT_EQ(base::As<ErrorAt>(attr.error())->offset, 6 + k) << Escaped(c.special);
      } else {
        ASSERT_TRUE(attr.ok()) << k << " " << Escaped(c.special) << ": " << attr.error().message();
        EXPECT_EQ(*attr, "S {}r {}v=" + Escaped(before + c.attr + after) + "/ | E {}r") << k;
      }
    }
  }
  // The quote that ends a value, and a control byte in a comment, at every position.
  for (size_t k = 0; k <= 17; ++k) {
    const std::string before(k, 'a');
    // Each value holds the other kind of quote, which must be kept as data; only the quote that
    // opened a value may close it.
    auto attr = Dump("<r v='" + before + "\"x' w=\"" + before + "'y\"/>");
    ASSERT_TRUE(attr.ok()) << k;
    EXPECT_EQ(*attr, "S {}r {}v=" + before + "\"x {}w=" + before + "'y/ | E {}r");
    // The control byte and the run of b stand in separate literals because a hex escape takes in
    // all hex digits that follow, and b is one. The text before the plain run, <r><!--, is 7
    // bytes, hence the offset below.
    auto comment = Dump("<r><!--" + before + "\x02" + "bbbbbbbbbbbbbbbb--></r>");
    ASSERT_FALSE(comment.ok()) << k;
    EXPECT_EQ(comment.error().message(), "xml syntax error on line 1: illegal character code U+0002");
    EXPECT_EQ(base::As<ErrorAt>(comment.error())->offset, 7 + k);
  }
}

// Checks that a failure is located exactly and is repeated by later calls. The three good tokens
// are <a>, the newline and <b>; the fourth call meets </c>.
TEST(TokenizerTest, ErrorStaysAndCarriesItsOffset) {
  Tokenizer tok("<a>\n<b></c>");
  ASSERT_TRUE(tok.Next().ok());
  ASSERT_TRUE(tok.Next().ok());
  ASSERT_TRUE(tok.Next().ok());
  auto err = tok.Next();
  ASSERT_FALSE(err.ok());
  const ErrorAt* at = base::As<ErrorAt>(err.error());
  ASSERT_NE(at, nullptr);
  // <a> takes bytes 0 to 2, the newline byte 3 and <b> bytes 4 to 6, so the mismatched tag starts
  // at 7, after one line break.
  EXPECT_EQ(at->offset, 7u);
  EXPECT_EQ(at->line, 2u);
  auto again = tok.Next();
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().message(), err.error().message());
}

// Walks one document and checks the byte spans, the depth after each token and the final counters.
TEST(TokenizerTest, SpansCountsAndDepth) {
  const std::string doc = "<?xml version=\"1.0\"?>\n<a k=\"v\"><b>x&amp;y</b><c/><!--n--></a>";
  Tokenizer tok(doc);
  std::vector<std::string> spans;
  std::vector<size_t> depths;
  for (;;) {
    auto t = tok.Next();
    ASSERT_TRUE(t.ok()) << t.error().message();
    if (t->kind == TokenKind::kEnd) break;
    // No conversion happens here, so token offsets can be applied to doc directly. The span is the
    // markup as written: the text token is x&y, but its span still reads x&amp;y.
    spans.push_back(doc.substr(t->begin, t->end - t->begin));
    depths.push_back(tok.depth());
  }
  // The empty string is the end token of <c/>, which has no markup of its own.
  const std::vector<std::string> want_spans = {
      "<?xml version=\"1.0\"?>", "\n", "<a k=\"v\">", "<b>", "x&amp;y", "</b>", "<c/>", "", "<!--n-->", "</a>"};
  EXPECT_EQ(spans, want_spans);
  // Read alongside the spans: <b> raises the depth to 2 and its text keeps it there, while </b>
  // already reports 1, since depth() leaves out an element whose end token has just been returned.
  // <c/> gives 2 for its start and 1 for its end.
  EXPECT_EQ(depths, (std::vector<size_t>{0, 0, 1, 2, 2, 1, 2, 1, 1, 0}));
  EXPECT_EQ(tok.token_count(), 10u);
  EXPECT_EQ(tok.max_depth_seen(), 2u);
  // The loop has passed kEnd, so the whole input is consumed; token_count above stays at 10
  // because kEnd is not counted.
  EXPECT_EQ(tok.offset(), doc.size());
}

TEST(TokenizerTest, Budgets) {
  struct Case {
    std::string input;
    Options options;
    base::Error sentinel;
  };
  Options depth;
  depth.max_depth = 2;
  Options tokens;
  tokens.max_tokens = 2;
  Options attrs;
  attrs.max_attributes = 1;
  Options size;
  size.max_input_bytes = 3;
  // Each input goes one over its limit: a third open element against 2, a third token against 2, a
  // second attribute against 1, and 4 bytes against 3. The table holds copies of the options, so
  // raising the limits further down does not affect these rows.
  const std::vector<Case> cases = {
      {"<a><b><c/></b></a>", depth, kErrDepthLimit},
      {"<a>t</a>", tokens, kErrTokenLimit},
      {"<a x=\"1\" y=\"2\"/>", attrs, kErrAttributeLimit},
      {"<a/>", size, kErrSizeLimit},
  };
  for (const Case& c : cases) {
    auto got = Dump(c.input, c.options);
    ASSERT_FALSE(got.ok()) << c.input;
    EXPECT_TRUE(base::Is(got.error(), c.sentinel)) << got.error().message();
    // A caller may test for the specific limit or for kErrLimit as a whole, so both must match.
    EXPECT_TRUE(base::Is(got.error(), kErrLimit));
    ASSERT_NE(base::As<ErrorAt>(got.error()), nullptr);
    EXPECT_EQ(base::As<ErrorAt>(got.error())->line, 1u);
  }
  // At the limit everything passes.
  depth.max_depth = 3;
  // <a>t</a> gives exactly three tokens, and the kEnd after them must not use up the budget.
  tokens.max_tokens = 3;
  attrs.max_attributes = 2;
  size.max_input_bytes = 4;
  EXPECT_TRUE(Dump("<a><b><c/></b></a>", depth).ok());
  EXPECT_TRUE(Dump("<a>t</a>", tokens).ok());
  EXPECT_TRUE(Dump("<a x=\"1\" y=\"2\"/>", attrs).ok());
  EXPECT_TRUE(Dump("<a/>", size).ok());
}

// Repeated attributes pass when allowed and can be found afterwards with HasDuplicateAttribute;
// without the option they are refused, also in a long list.
TEST(TokenizerTest, DuplicatesLetThroughOnRequest) {
  Options o;
  o.allow_duplicate_attributes = true;
  Tokenizer tok("<a xmlns:p=\"u\" p:x=\"1\" x=\"2\" p:x=\"3\"/>", o);
  auto t = tok.Next();
  ASSERT_TRUE(t.ok());
  EXPECT_TRUE(HasDuplicateAttribute(t->attrs));
  // The first three are {xmlns}p, {u}x and {}x: two share the local name x but differ in
  // namespace, so they are no duplicates. The fourth repeats {u}x. The copied attributes still
  // hold views owned by tok, so Next must not be called before they are checked.
  std::vector<Attr> distinct(t->attrs.begin(), t->attrs.begin() + 3);
  EXPECT_FALSE(HasDuplicateAttribute(distinct));
  // Many attributes take the sorting path.
  std::string many = "<a";
  // Builds a0 to a39, all distinct; the a7 appended below repeats one from the middle of the list.
  for (int i = 0; i < 40; ++i) many += " a" + std::to_string(i) + "=\"v\"";
  EXPECT_TRUE(Dump(many + "/>").ok());
  EXPECT_TRUE(base::Is(Dump(many + " a7=\"w\"/>").error(), kErrDuplicateAttribute));
}

// A minimal conversion hook: Latin-1 byte values equal their code points, so each byte is appended
// as that rune in UTF-8. E9 becomes C3 A9, and ASCII stays unchanged. The label is ignored.
base::Result<std::string> Latin1(std::string_view, std::string_view rest) {
  std::string out;
  // The loop variable must be unsigned: where char is signed, E9 would become a negative number
  // instead of 233.
  for (unsigned char c : rest) base::utf8::AppendRune(&out, c);
  return out;
}

// Covers the hook's success, its failure, a second conversion in one document, and UTF-8, which
// needs no conversion.
TEST(TokenizerTest, CharacterSetHook) {
  const std::string doc = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a v=\"\xE9\">caf\xE9</a>";
  Options o;
  std::string seen;
  o.charset = [&seen](std::string_view label, std::string_view rest) {
    // The label is copied into a string because seen is read after the hook has returned. It is
    // captured by reference, so it must outlive the tokenizer's copy of the options.
    seen = std::string(label);
    return Latin1(label, rest);
  };
  Tokenizer tok(doc, o);
  std::vector<std::string> texts;
  for (;;) {
    auto t = tok.Next();
    ASSERT_TRUE(t.ok()) << t.error().message();
    if (t->kind == TokenKind::kEnd) break;
    if (t->kind == TokenKind::kCharData) texts.emplace_back(t->text);
    if (t->kind == TokenKind::kStartElement) texts.emplace_back(t->attrs[0].value);
  }
  EXPECT_EQ(seen, "ISO-8859-1");
  EXPECT_EQ(texts, (std::vector<std::string>{"\xC3\xA9", "caf\xC3\xA9"}));
  EXPECT_EQ(tok.input().substr(tok.input().size() - 4), "</a>");
  // Holds for the whole of input() because the kept declaration is plain ASCII and all that
  // follows it went through Latin1.
  EXPECT_TRUE(base::utf8::Valid(tok.input()));

  Options failing;
  failing.charset = [](std::string_view, std::string_view) -> base::Result<std::string> {
    return base::NewError("no table");
  };
  auto err = Dump(doc, failing);
  ASSERT_FALSE(err.ok());
  // The hook's own message is kept and prefixed with the declared label.
  EXPECT_EQ(err.error().message(), "xml: encoding \"ISO-8859-1\": no table");

  Options twice;
  twice.charset = Latin1;
  // Puts a second declaration behind the first. The first conversion leaves this ASCII text
  // unchanged, so the tokenizer then reads cp1252 and must refuse it although a hook is set.
  auto again = Dump(doc.substr(0, doc.find("<a")) + "<?xml version=\"1.0\" encoding=\"cp1252\"?><a/>", twice);
  ASSERT_FALSE(again.ok());
  EXPECT_TRUE(base::Is(again.error(), kErrEncoding));
  // UTF-8 in any letter case never calls the hook.
  Options unused;
  unused.charset = [](std::string_view, std::string_view) -> base::Result<std::string> {
    ADD_FAILURE() << "hook called";
    return std::string();
  };
  EXPECT_TRUE(Dump("<?xml version=\"1.0\" encoding=\"uTf-8\"?><a/>", unused).ok());
}

// ---- real files: every file python's expat accepts is accepted here and gives the same elements and text ----

std::string ReadFile(const std::string& path) {
  // Binary mode and stream buffer iterators keep each byte, white space and carriage returns
  // included, so the tokenizer does its own line end handling.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string RunCommand(const std::string& command) { return testsupport::RunCommand(command).out; }

// The event text of expat_events.py, built from our tokens: elements with their namespace, attributes without
// the namespace declarations (white space in values turned into spaces, as attribute normalisation does), and
// the text inside the root between element boundaries.
base::Result<std::string> Events(std::string_view data, const Options& options) {
  Tokenizer tok(data, options);
  std::string out, text;
  size_t depth = 0;
  // Writes the text gathered since the last element boundary. At depth 0 it is dropped, which
  // removes white space around the root.
  auto flush = [&] {
    if (depth > 0 && !text.empty()) out += "T" + text + "\n";
    text.clear();
  };
  for (;;) {
    TOVRIK_ASSIGN_OR_RETURN(Token t, tok.Next());
    switch (t.kind) {
      case TokenKind::kEnd: return out;
      case TokenKind::kStartElement: {
        // Flushing must come before the depth changes: text before the root is then still at depth
        // 0 and dropped, and text before a child belongs to the parent. The end element case needs
        // the same order, or the root's last text would be lost.
        flush();
        ++depth;
        std::vector<std::string> parts;
        for (const Attr& a : t.attrs) {
          if (a.name.space == "xmlns" || (a.name.space.empty() && a.name.local == "xmlns")) continue;
          std::string v(a.value);
          for (char& c : v) {
            if (c == '\n' || c == '\t') c = ' ';
          }
          // The control bytes 1F and 1E serve as separators because XML 1.0 character data cannot
          // contain them, so a name or value cannot be mistaken for a field break.
          parts.push_back(std::string(a.name.space) + "\x1f" + std::string(a.name.local) + "=" + v);
        }
        out += "S" + std::string(t.name.space) + "\x1f" + std::string(t.name.local) + "\x1f" +
               base::Join(parts, "\x1e") + "\n";
        break;
      }
      case TokenKind::kEndElement:
        flush();
        --depth;
        out += "E\n";
        break;
      case TokenKind::kCharData:
      // Character data and CDATA run together, and the default case does not flush, so a<!--x-->b
      // gives one event, Tab.
      case TokenKind::kCData: text += t.text; break;
      default: break;
    }
  }
}

TEST(TokenizerTest, AgreesWithExpatOnInstalledFiles) {
  // The limit of 300 applies to the last search alone. Its results are sorted before the cut so
  // that the same files are chosen on each run over the same tree.
  const std::string list = RunCommand(
      "(find /usr/share/maven-repo -name '*.pom' -type f; find /usr/share/xml -type f; "
      "find /usr/share -name '*.xml' -type f -not -path '/usr/share/xml/*' | sort | head -300) 2>/dev/null | sort -u");
  ASSERT_GE(base::Count(list, "\n"), 20) << "too few XML files installed (scripts/deps.sh installs maven and xml-core)";
  const std::string script = tovrik::testing::SourceDir() + "/src/xml/testdata/expat_events.py";
  const std::string tmp = ::testing::TempDir() + "/xml-files.txt";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the script reads it.
  std::ofstream(tmp) << list;
  const std::string report = RunCommand("python3 '" + script + "' < '" + tmp + "'");
  size_t compared = 0, with_doctype = 0, converted = 0;
  std::istringstream lines(report);
  std::string line;
  while (std::getline(lines, line)) {
    const auto fields = base::Split(line, "\t");
    // A compared line has four tab-separated fields: path, declared encoding, "1" for a doctype,
    // and the hash of the event text.
    if (fields.size() != 4) continue;  // refused by expat
    const std::string path(fields[0]);
    const std::string encoding = base::ToLowerASCII(fields[1]);
    const bool doctype = fields[2] == "1";
    Options o;
    // Directives are let through just for files known to have a doctype, so an unexpected
    // directive in another file still fails the test.
    o.allow_directives = doctype;
    if (encoding == "iso-8859-1" || encoding == "latin1") {
      o.charset = Latin1;
      ++converted;
    } else if (!encoding.empty() && encoding != "utf-8") {
      continue;  // no conversion table here
    }
    const std::string data = ReadFile(path);
    auto events = Events(data, o);
    if (doctype) {
      // Entities declared in a DTD are not expanded by design; anything else must pass.
      if (!events.ok()) {
        // A file with a doctype may stop at an entity its DTD declares; other errors fail the
        // test. Its events are not compared either way.
        EXPECT_TRUE(base::Is(events.error(), kErrEntity)) << path << ": " << events.error().message();
      }
      ++with_doctype;
      continue;
    }
    ASSERT_TRUE(events.ok()) << path << ": " << events.error().message();
    // The hash covers the exact event bytes, so a change to the separators or event letters in
    // Events must be matched in the script.
    EXPECT_EQ(base::Hex(base::Sha256Sum(*events)), fields[3]) << path;
    ++compared;
  }
  // Keeps the test from passing when most files were skipped or the script printed nothing.
  EXPECT_GE(compared, 20u);
  std::printf("compared %zu files with expat, %zu with a DTD, %zu converted from Latin-1\n", compared, with_doctype,
              converted);
}

}  // namespace
}  // namespace tovrik::xml
