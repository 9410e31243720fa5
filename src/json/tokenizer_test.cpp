/*
 * Drives the tokenizer from small JSON texts and checks the tokens, error texts and byte offsets
 * that come back. Most tests turn a whole run into one string through a few helpers: one renders
 * the token stream, one gives either that stream or the error message, one adds the error's
 * offset. Tables of cases feed these helpers, and a shared table of malformed inputs serves both
 * the plain syntax test and the one that pads and cuts its inputs. The tests of peeking, skipping
 * and sticky errors call a tokenizer step by step instead, because there the order of calls is
 * what matters.
 */
#include "json/tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovrik::json {
namespace {

// Renders the whole token stream: "{ a: 1 }" becomes "{ name(a) number(1) }".
base::Result<std::string> Tokens(std::string_view input, const Options& opts = Options()) {
  // The text of a token is a view that the next call of Next may invalidate, so each one is copied
  // into `out` before the loop goes on. An error leaves through the macro and the tokens rendered
  // so far are dropped.
  Tokenizer tok(input, opts);
  std::string out;
  for (;;) {
    TOVRIK_ASSIGN_OR_RETURN(Token t, tok.Next());
    // The separator goes in before the token is known, so kEnd gets it too: for "null" the result
    // is "null end". The closing "end" shows that the run reached kEnd and did not just stop.
    if (!out.empty()) out += ' ';
    switch (t.kind) {
      case TokenKind::kEnd: return out + "end";
      case TokenKind::kBeginObject: out += '{'; break;
      case TokenKind::kEndObject: out += '}'; break;
      case TokenKind::kBeginArray: out += '['; break;
      case TokenKind::kEndArray: out += ']'; break;
      case TokenKind::kName: out += "name(" + std::string(t.text) + ")"; break;
      case TokenKind::kString: out += "string(" + std::string(t.text) + ")"; break;
      case TokenKind::kNumber: out += "number(" + std::string(t.text) + ")"; break;
      case TokenKind::kTrue: out += "true"; break;
      case TokenKind::kFalse: out += "false"; break;
      case TokenKind::kNull: out += "null"; break;
    }
  }
}

// The "ok: " prefix keeps a success from being taken for a message, so one string comparison
// covers both results. A caller that cares only about acceptance can compare the first three
// characters.
std::string ErrorOf(std::string_view input, const Options& opts = Options()) {
  auto r = Tokens(input, opts);
  return r.ok() ? "ok: " + *r : r.error().message();
}

TEST(Tokenizer, TokenStreams) {
  struct Case {
    std::string input;
    std::string tokens;
  } cases[] = {
      {"null", "null end"},
      {" \t\r\n true \n", "true end"},
      {"[]", "[ ] end"},
      {"{}", "{ } end"},
      {R"({"a":1,"b":[true,false,null],"c":{"d":"e"}})",
       "{ name(a) number(1) name(b) [ true false null ] name(c) { name(d) string(e) } } end"},
      {R"([ [ ] , { } , "" ])", "[ [ ] { } string() ] end"},
      {R"("\"\\\/\b\f\n\r\t")", "string(\"\\/\b\f\n\r\t) end"},
      {R"("\u0041\u00e9\u20AC\ud83d\ude00")", "string(A\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80) end"},
      {"\"caf\xc3\xa9 \xf0\x9f\x98\x80\"", "string(caf\xc3\xa9 \xf0\x9f\x98\x80) end"},
      {R"("\u0000")", std::string("string(\0) end", 13)},
      // Numbers keep their exact text.
      {"[-0, 1e400, 2.0, 0.5e-3, 1E+2, -12.50, 0]",
       "[ number(-0) number(1e400) number(2.0) number(0.5e-3) number(1E+2) number(-12.50) number(0) ] end"},
  };
  for (const auto& c : cases) {
    auto r = Tokens(c.input);
    ASSERT_TRUE(r.ok()) << c.input << ": " << r.error().message();
    EXPECT_EQ(*r, c.tokens) << c.input;
  }
}

struct SyntaxCase {
  std::string input;
  std::string message;
};

// The table is a function-local static, so it is built once and the returned reference stays valid
// for both tests that loop over it. Several rows show where a token stops: in "[01]" the 0 is
// already a whole number, so the 1 is reported as a stray byte after an array element at offset 2,
// not as a bad number.
const std::vector<SyntaxCase>& SyntaxCases() {
  static const std::vector<SyntaxCase> cases = {
      {"", "unexpected end of JSON input"},
      {"   ", "unexpected end of JSON input"},
      {"[1,", "unexpected end of JSON input"},
      {"{\"a\"", "unexpected end of JSON input"},
      {"\"abc", "unexpected end of JSON input"},
      {"x", "invalid character 'x' looking for beginning of value at offset 0"},
      {"[1,]", "invalid character ']' looking for beginning of value at offset 3"},
      {"[,1]", "invalid character ',' looking for beginning of value at offset 1"},
      {"{,}", "invalid character ',' looking for beginning of object key string at offset 1"},
      {"{\"a\":1,}", "invalid character '}' looking for beginning of object key string at offset 7"},
      {"{1:2}", "invalid character '1' looking for beginning of object key string at offset 1"},
      {"{\"a\" 1}", "invalid character '1' after object key at offset 5"},
      {"{\"a\":1 \"b\":2}", "invalid character '\"' after object key:value pair at offset 7"},
      {"{\"a\":1]", "invalid character ']' after object key:value pair at offset 6"},
      {"[1 2]", "invalid character '2' after array element at offset 3"},
      {"[1}", "invalid character '}' after array element at offset 2"},
      {"[truex]", "invalid character 'x' after array element at offset 5"},
      {"\"a\tb\"", "invalid character '\\x09' in string literal at offset 2"},
      {"\"a\nb\"", "invalid character '\\x0a' in string literal at offset 2"},
      {R"("\x")", "invalid character 'x' in string escape code at offset 2"},
      {R"("\')", "invalid character '\\'' in string escape code at offset 2"},
      {R"("\u00G0")", "invalid character 'G' in \\u hexadecimal character escape at offset 5"},
      {R"("\u12")", "invalid character '\"' in \\u hexadecimal character escape at offset 5"},
      {R"("\u12)", "unexpected end of JSON input"},
      {"tru", "unexpected end of JSON input"},
      {"trUe", "invalid character 'U' in literal true (expecting 'u') at offset 2"},
      {"nul1", "invalid character '1' in literal null (expecting 'l') at offset 3"},
      {"fals", "unexpected end of JSON input"},
      {"\xef\xbb\xbf{}", "invalid character '\\xef' looking for beginning of value at offset 0"},  // BOM
      {"'a'", "invalid character '\\'' looking for beginning of value at offset 0"},
      // Numbers outside the grammar.
      {"-", "unexpected end of JSON input"},
      {"-a", "invalid character 'a' in numeric literal at offset 1"},
      {"+1", "invalid character '+' looking for beginning of value at offset 0"},
      {".5", "invalid character '.' looking for beginning of value at offset 0"},
      {"1.", "unexpected end of JSON input"},
      {"[1.]", "invalid character ']' after decimal point in numeric literal at offset 3"},
      {"[1e]", "invalid character ']' in exponent of numeric literal at offset 3"},
      {"[1e+]", "invalid character ']' in exponent of numeric literal at offset 4"},
      {"[01]", "invalid character '1' after array element at offset 2"},
      {"[-01]", "invalid character '1' after array element at offset 3"},
      {"[0x1]", "invalid character 'x' after array element at offset 2"},
      {"NaN", "invalid character 'N' looking for beginning of value at offset 0"},
      {"[Infinity]", "invalid character 'I' looking for beginning of value at offset 1"},
  };
  return cases;
}

// The whole outcome of reading `input`: every token, or the error's text and offset.
std::string Outcome(std::string_view input) {
  // The offset is appended from the ErrorAt detail because some messages, such as "unexpected end
  // of JSON input", do not name it. The result for "[1 2]" ends in "at offset 3 @3", so text and
  // detail are compared together.
  auto r = Tokens(input);
  if (r.ok()) return *r;
  const ErrorAt* at = base::As<ErrorAt>(r.error());
  return r.error().message() + " @" + (at ? std::to_string(at->offset) : "none");
}

// `n` bytes of white space of every kind, as indentation mixes them.
std::string Space(size_t n) {
  // The pattern is nine bytes long, so it runs out of step with any power-of-two block width: byte
  // 9 is a space again and byte 10 a newline. Each kind of white space thus lands at varying
  // positions in a block.
  const std::string_view mix = " \n \t  \r  ";
  std::string s;
  for (size_t k = 0; k < n; ++k) s += mix[k % mix.size()];
  return s;
}

// The outcome of `input` with every offset it names moved on by `by`.
std::string Shifted(std::string outcome, size_t by) {
  // An outcome may name its offset twice, once in the message and once after the " @" added by
  // Outcome, and both must move. With `by` = 16, "at offset 3 @3" becomes "at offset 19 @19". A
  // successful outcome from these inputs has neither mark and comes back unchanged.
  for (const std::string_view mark : {"at offset ", " @"}) {
    const size_t at = outcome.rfind(mark);
    if (at == std::string::npos) continue;
    const size_t digits = at + mark.size();
    size_t end = digits;
    while (end < outcome.size() && outcome[end] >= '0' && outcome[end] <= '9') ++end;
    // A mark with no digits after it, as in " @none", is left alone; std::stoul would throw on the
    // empty string.
    if (end == digits) continue;
    outcome.replace(digits, end - digits, std::to_string(std::stoul(outcome.substr(digits, end - digits)) + by));
  }
  return outcome;
}

TEST(Tokenizer, SyntaxErrors) {
  for (const auto& c : SyntaxCases()) {
    Tokenizer tok(c.input);
    base::Error err;
    for (;;) {
      auto r = tok.Next();
      if (!r.ok()) {
        err = r.error();
        break;
      }
      if (r->kind == TokenKind::kEnd) break;
    }
    // `err` is still the default value here if the loop reached kEnd, so this catches a malformed
    // input that was accepted.
    ASSERT_TRUE(err) << c.input;
    EXPECT_EQ(err.message(), c.message) << c.input;
    // This holds for the "unexpected end" rows as well, because kErrUnexpectedEnd wraps
    // kErrSyntax.
    EXPECT_TRUE(base::Is(err, kErrSyntax)) << c.input;
    ASSERT_NE(base::As<ErrorAt>(err), nullptr) << c.input;
  }
}

// Every error input cut at every byte, after white space of every length up to past four blocks: the outcome is
// that of the unpadded input with its offsets moved on by the padding.
TEST(Tokenizer, LeadingSpaceOfAnyLengthOnlyMovesOffsets) {
  for (const auto& c : SyntaxCases()) {
    // The bound is inclusive: a cut of 0 leaves nothing but the padding, and a cut at the full
    // size keeps the whole input. Some cuts are valid documents, such as "1" from "1.", and their
    // token stream must then be the same under any padding.
    for (size_t cut = 0; cut <= c.input.size(); ++cut) {
      const std::string input = c.input.substr(0, cut);
      const std::string plain = Outcome(input);
      for (size_t pad = 1; pad <= 70; ++pad) {
        // PrintToString escapes the bytes that cannot be printed as they are, for example those of
        // a byte order mark cut in two.
        ASSERT_EQ(Outcome(Space(pad) + input), Shifted(plain, pad)) << testing::PrintToString(input) << " " << pad;
      }
    }
  }
}

// White space of every length between every pair of tokens and after the last: the same tokens, and an error
// after it at the offset just past it.
TEST(Tokenizer, SpaceBetweenTokensOfAnyLength) {
  // Joined without padding the pieces form {"a":[1,true,"s"],"b":{}}, which is 25 bytes long.
  // Commas and colons are pieces too, so the padding also falls before and after the separators.
  const std::vector<std::string> pieces = {"{",     "\"a\"", ":", "[",     "1", ",", "true", ",",
                                           "\"s\"", "]",     ",", "\"b\"", ":", "{", "}",    "}"};
  for (size_t pad = 0; pad <= 70; ++pad) {
    std::string doc;
    for (const std::string& p : pieces) doc += p + Space(pad);
    EXPECT_EQ(Outcome(doc), "{ name(a) [ number(1) true string(s) ] name(b) { } } end") << pad;
    // Dropping the last padding and the final brace leaves the outer object open, with white space
    // at its end, and the "x" then stands where a comma or brace should. With `pad` = 0 the 25
    // bytes shrink to 24 and the "x" sits at offset 24.
    const std::string bad = doc.substr(0, doc.size() - pad - 1) + "x";
    EXPECT_EQ(Outcome(bad), "invalid character 'x' after object key:value pair at offset " +
                                std::to_string(bad.size() - 1) + " @" + std::to_string(bad.size() - 1))
        << pad;
  }
}

TEST(Tokenizer, ErrorCarriesOffsetAndSticks) {
  Tokenizer tok("[1, 2, ?]");
  // The three calls read "[", "1" and "2"; separators are checked but give no token. The fourth
  // call passes the comma and the space and fails at the "?", offset 7.
  ASSERT_TRUE(tok.Next().ok());
  ASSERT_TRUE(tok.Next().ok());
  ASSERT_TRUE(tok.Next().ok());
  auto r = tok.Next();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(base::As<ErrorAt>(r.error())->offset, 7u);
  auto again = tok.Next();
  ASSERT_FALSE(again.ok());
  // The failed state is kept across calls, so a caller that overlooks one error cannot go on
  // reading from the middle of a broken document.
  EXPECT_TRUE(again.error().SameAs(r.error()));
  EXPECT_FALSE(tok.Peek().ok());
}

TEST(Tokenizer, EndOfInputIsUnexpectedEnd) {
  auto r = Tokens("{\"a\": [1");
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(base::Is(r.error(), kErrUnexpectedEnd));
  EXPECT_TRUE(base::Is(r.error(), kErrSyntax));
  // The input is 8 bytes long, and an unexpected end is placed just past the last byte, not at the
  // bracket or brace left open.
  EXPECT_EQ(base::As<ErrorAt>(r.error())->offset, 8u);
}

TEST(Tokenizer, TrailingData) {
  struct Case {
    std::string input;
    bool ok;
  } cases[] = {
      {"{} ", true},  {"{}\n\n", true}, {"1 ", true},   {"{} {}", false},      {"{}x", false},
      {"1 2", false}, {"{},", false},   {"[]]", false}, {"\"a\"\"b\"", false}, {std::string("null\0", 5), false},
  };
  // After a complete top-level value even a byte that would be a syntax error elsewhere, like the
  // second bracket of "[]]", counts as trailing data. The NUL row is built with length 5 to keep
  // the NUL in the input, where it is not white space.
  for (const auto& c : cases) {
    auto r = Tokens(c.input);
    EXPECT_EQ(r.ok(), c.ok) << c.input;
    if (!c.ok && !r.ok()) {
      EXPECT_EQ(r.error().message(), "trailing JSON value") << c.input;
      EXPECT_TRUE(base::Is(r.error(), kErrTrailingValue));
    }
  }
  // The offset points at the first byte after the value and its white space.
  auto r = Tokens("[1]  {}");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(base::As<ErrorAt>(r.error())->offset, 5u);
}

TEST(Tokenizer, StreamModeReadsSuccessiveValues) {
  Options opts;
  opts.trailing = Trailing::kStream;
  EXPECT_EQ(ErrorOf("{} [1] \"x\"\n2", opts), "ok: { } [ number(1) ] string(x) number(2) end");
  // Stream mode still needs at least one value, so empty input is an error. Once a value has been
  // read, the "x" below is judged as the start of another one and gives a syntax error, not
  // kErrTrailingValue.
  EXPECT_EQ(ErrorOf("", opts), "unexpected end of JSON input");
  EXPECT_EQ(ErrorOf("{} x", opts), "invalid character 'x' looking for beginning of value at offset 3");
}

TEST(Tokenizer, DuplicateNames) {
  struct Case {
    std::string input;
    std::string refused;  // message under Duplicates::kRefuse; "" when accepted
  } cases[] = {
      {R"({"a":1,"b":2})", ""},
      {R"({"a":1,"a":1})", "duplicate object member name \"a\" at offset 7"},
      {R"({"a":1,"\u0061":2})", "duplicate object member name \"a\" at offset 7"},  // compared unescaped
      {R"({"a":{"a":1},"b":{"a":2}})", ""},                                         // one set per object
      {R"([{"a":1},{"a":1}])", ""},
      {R"({"x":{"y":1,"y":2}})", "duplicate object member name \"y\" at offset 12"},
      {R"({"a":{"b":1},"a":2})", "duplicate object member name \"a\" at offset 13"},  // after a nested object
      {R"({"A":1,"a":2})", ""},                                                       // exact comparison
      {R"({"<>":1,"<>":2})", "duplicate object member name \"\\u003c\\u003e\" at offset 8"},
  };
  for (const auto& c : cases) {
    std::string got = ErrorOf(c.input);
    if (c.refused.empty()) {
      EXPECT_EQ(got.substr(0, 3), "ok:") << c.input << ": " << got;
    } else {
      EXPECT_EQ(got, c.refused) << c.input;
    }
    // Under kLastWins the tokenizer lets repeated names through; choosing the later value is left
    // to whoever reads the tokens. The inputs without repeats must pass as well.
    Options last_wins;
    last_wins.duplicates = Duplicates::kLastWins;
    EXPECT_TRUE(Tokens(c.input, last_wins).ok()) << c.input;
  }
}

TEST(Tokenizer, DuplicateNamesInLargeObjects) {
  // Past the linear-search size the names are hashed; the verdict must not change.
  for (int count : {15, 16, 17, 200}) {
    // `doc` is left open after its last comma, so that one more member can complete it in
    // different ways. The counts 15, 16 and 17 put the repeated name up against just that many
    // earlier names, on both sides of the change of search method.
    std::string doc = "{";
    for (int i = 0; i < count; ++i) doc += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    // The inner "k0" repeats a name of the outer object but belongs to another one, so the
    // document must pass even when the outer names are hashed.
    std::string unique = doc + "\"last\":{\"k0\":0}}";
    EXPECT_TRUE(Tokens(unique).ok()) << count;
    // The first, a middle and the last name are repeated in turn; for a count of 16 these are k0,
    // k8 and k15. A name missed at either end of the stored set would show up here.
    for (int dup : {0, count / 2, count - 1}) {
      std::string repeated = doc + "\"k" + std::to_string(dup) + "\":0}";
      auto r = Tokens(repeated);
      ASSERT_FALSE(r.ok()) << count << " " << dup;
      EXPECT_TRUE(base::Is(r.error(), kErrDuplicateName));
    }
  }
  // A long repeated name is cut in the message.
  std::string name(100, 'n');
  auto r = Tokens("{\"" + name + "\":1,\"" + name + "\":2}");
  ASSERT_FALSE(r.ok());
  // The dots follow the closing quote, which tells a cut name from one that really ends in dots.
  // The repeated name starts at offset 106: brace, 102 bytes of quoted name, colon, digit and
  // comma come before it.
  EXPECT_EQ(r.error().message(), "duplicate object member name \"" + std::string(64, 'n') + "\"... at offset 106");
}

// The outermost array is at depth 0, so Nested(4, "") has its innermost, empty array at depth 3,
// while Nested(4, "1") puts the scalar at depth 4.
std::string Nested(size_t arrays, std::string_view inner) {
  return std::string(arrays, '[') + std::string(inner) + std::string(arrays, ']');
}

TEST(Tokenizer, DepthBudget) {
  Options opts;
  opts.max_depth = 3;
  struct Case {
    std::string input;
    bool ok;
  } cases[] = {
      {"1", true},
      {Nested(3, "1"), true},   // the scalar sits at depth 3
      {Nested(4, ""), true},    // an empty array at depth 3
      {Nested(4, "1"), false},  // its element would be at depth 4
      {Nested(5, ""), false},
      {R"({"a":{"b":{"c":{}}}})", true},
      {R"({"a":{"b":{"c":{"d":1}}}})", false},
      {R"([[[{}]]])", true},
      {R"([[[{"x":1}]]])", false},
  };
  for (const auto& c : cases) {
    auto r = Tokens(c.input, opts);
    EXPECT_EQ(r.ok(), c.ok) << c.input;
    if (!r.ok()) {
      EXPECT_TRUE(base::Is(r.error(), kErrDepthLimit)) << c.input;
      EXPECT_TRUE(base::Is(r.error(), kErrLimit)) << c.input;
    }
  }
  // The error points at the opening bracket that goes too deep: the fifth one, at offset 4, would
  // open an array at depth 4.
  EXPECT_EQ(ErrorOf(Nested(5, ""), opts), "nesting depth exceeds 3 at offset 4");
  // The default bound refuses hostile nesting without running out of stack.
  auto deep = Tokens(Nested(1000000, ""));
  ASSERT_FALSE(deep.ok());
  EXPECT_TRUE(base::Is(deep.error(), kErrDepthLimit));
  // With the default limit of 10000, the innermost of 10001 empty-ended arrays sits at depth
  // 10000, just inside the bound.
  EXPECT_TRUE(Tokens(Nested(10001, "")).ok());
}

TEST(Tokenizer, ValueCountBudget) {
  Options opts;
  opts.max_values = 4;
  struct Case {
    std::string input;
    bool ok;
  } cases[] = {
      {"[1,2,3]", true},  // the array and three elements
      {"[1,2,3,4]", false},
      {R"({"a":1,"b":2,"c":3})", true},  // names are not values
      {R"({"a":1,"b":2,"c":3,"d":4})", false},
      {"[[],{},null]", true},
      {"[[],{},null,[]]", false},
  };
  for (const auto& c : cases) {
    auto r = Tokens(c.input, opts);
    EXPECT_EQ(r.ok(), c.ok) << c.input;
    if (!r.ok()) {
      EXPECT_TRUE(base::Is(r.error(), kErrValueLimit)) << c.input;
    }
  }
  // The array counts as 1 and its elements bring the total to 5, so the fourth element, at offset
  // 7, is the one refused.
  EXPECT_EQ(ErrorOf("[1,2,3,4]", opts), "value count exceeds 4 at offset 7");
}

TEST(Tokenizer, StringAndNameBudgets) {
  Options opts;
  opts.max_string_bytes = 4;
  opts.max_name_bytes = 2;
  struct Case {
    std::string input;
    std::string result;
  } cases[] = {
      {R"("abcd")", "ok"},
      {R"("abcde")", "string of 5 bytes exceeds the limit of 4 bytes at offset 0"},
      {R"("\u00e9\u00e9")", "ok"},  // four bytes once unescaped
      {R"("\u00e9\u00e9a")", "string of 5 bytes exceeds the limit of 4 bytes at offset 0"},
      {R"("\n\n\n\n")", "ok"},  // eight bytes of text, four unescaped
      {R"({"ab":"abcd"})", "ok"},
      {R"({"abc":1})", "member name of 3 bytes exceeds the limit of 2 bytes at offset 1"},
      {R"(["x", "12345"])", "string of 5 bytes exceeds the limit of 4 bytes at offset 6"},
  };
  for (const auto& c : cases) {
    auto r = Tokens(c.input, opts);
    EXPECT_EQ(r.ok() ? "ok" : r.error().message(), c.result) << c.input;
    if (!r.ok()) {
      EXPECT_TRUE(base::Is(r.error(), kErrLimit));
    }
  }
}

TEST(Tokenizer, InputSizeBudget) {
  Options opts;
  opts.max_input_bytes = 8;
  // White space counts towards the size: seven bytes of JSON and one space just fit in 8, and a
  // second space is refused although the value is the same.
  EXPECT_TRUE(Tokens("[1,2,3] ", opts).ok());
  auto r = Tokens("[1,2,3]  ", opts);
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(base::Is(r.error(), kErrSizeLimit));
  EXPECT_EQ(r.error().message(), "input of 9 bytes exceeds the limit of 8 bytes");
}

TEST(Tokenizer, InvalidUtf8) {
  struct Case {
    std::string bytes;     // inside the string literal
    std::string replaced;  // text under InvalidText::kReplace
    size_t bad_offset;     // offset of the first bad byte in the whole input
  } cases[] = {
      {"a\xff"
       "b",
       "a\xef\xbf\xbd"
       "b",
       2},
      {"\xc3", "\xef\xbf\xbd", 1},                                  // truncated
      {"\xe2\x82", "\xef\xbf\xbd\xef\xbf\xbd", 1},                  // each byte on its own
      {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd", 1},                  // overlong
      {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd", 1},  // encoded surrogate
      {"\xf4\x90\x80\x80", std::string(4 * 3, ' '), 1},             // past U+10FFFF (filled below)
      {"ok\x80", "ok\xef\xbf\xbd", 3},                              // stray continuation
      {"\\n\xfe", "\n\xef\xbf\xbd", 3},                             // after an escape
  };
  // Index 5 is the row f4 90 80 80, so it must follow if rows are added before it. Those bytes
  // would decode to 0x110000, one past the last code point, and each of the four is replaced on
  // its own, giving 12 bytes.
  cases[5].replaced = "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd";
  for (const auto& c : cases) {
    std::string input = "\"" + c.bytes + "\"";
    auto refused = Tokens(input);
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(base::Is(refused.error(), kErrInvalidUtf8));
    // Offsets count from the opening quote at 0 and refer to the raw input: in the last row the
    // escape takes up bytes 1 and 2, so the bad byte is at 3 although only one character comes
    // before it.
    EXPECT_EQ(refused.error().message(), "invalid UTF-8 in string at offset " + std::to_string(c.bad_offset));
    Options opts;
    opts.invalid_utf8 = InvalidText::kReplace;
    auto replaced = Tokens(input, opts);
    ASSERT_TRUE(replaced.ok()) << replaced.error().message();
    EXPECT_EQ(*replaced, "string(" + c.replaced + ") end");
  }
  // Invalid bytes in a member name are judged the same way.
  EXPECT_TRUE(base::Is(Tokens("{\"\xff\":1}").error(), kErrInvalidUtf8));
  // Valid UTF-8 of every length passes untouched.
  EXPECT_TRUE(Tokens("\"\x7f\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf\xf0\x90\x80\x80\xf4\x8f\xbf\xbf\"").ok());
}

TEST(Tokenizer, SurrogateEscapes) {
  struct Case {
    std::string literal;
    std::string replaced;  // "" when valid under the strict policy as well
  } cases[] = {
      {R"("\ud83d\ude00")", ""},
      {R"("\uD83D\uDE00")", ""},
      {R"("\ud83d")", "\xef\xbf\xbd"},
      {R"("\ude00")", "\xef\xbf\xbd"},
      {R"("\ud83dx")", "\xef\xbf\xbdx"},
      {R"("\ud83d\u0041")",
       "\xef\xbf\xbd"
       "A"},
      {R"("\ud83d\ud83d\ude00")", "\xef\xbf\xbd\xf0\x9f\x98\x80"},
      {R"("\ude00\ud83d")", "\xef\xbf\xbd\xef\xbf\xbd"},
      {R"("\ud83d\n")", "\xef\xbf\xbd\n"},
  };
  for (const auto& c : cases) {
    auto strict = Tokens(c.literal);
    Options opts;
    opts.lone_surrogates = InvalidText::kReplace;
    auto lenient = Tokens(c.literal, opts);
    ASSERT_TRUE(lenient.ok()) << c.literal;
    // An empty `replaced` marks a proper pair, which both policies must accept. These rows differ
    // only in the case of their hex digits, so a single expected text serves for them.
    if (c.replaced.empty()) {
      EXPECT_TRUE(strict.ok()) << c.literal;
      EXPECT_EQ(*lenient, "string(\xf0\x9f\x98\x80) end");
      continue;
    }
    ASSERT_FALSE(strict.ok()) << c.literal;
    EXPECT_TRUE(base::Is(strict.error(), kErrInvalidSurrogate));
    EXPECT_EQ(*lenient, "string(" + c.replaced + ") end") << c.literal;
  }
  EXPECT_EQ(ErrorOf(R"(["ab\ud800"])"), "invalid surrogate escape in string at offset 4");
  // A bad escape after a high surrogate is reported as such, not as a surrogate problem.
  Options opts;
  // The lenient policy covers lone surrogates, not broken escapes, so the first "Z", at offset 9,
  // is still a syntax error.
  opts.lone_surrogates = InvalidText::kReplace;
  EXPECT_EQ(ErrorOf(R"("\ud83d\uZZZZ")", opts),
            "invalid character 'Z' in \\u hexadecimal character escape at offset 9");
}

TEST(Tokenizer, OffsetsAndRawSpans) {
  const std::string doc = R"({ "a" : [1, {"b":2}] , "c":"x\"y", "d" : null ,"e":-1.5e3})";
  Tokenizer tok(doc);
  auto first = tok.Next();
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first->begin, 0u);
  std::vector<std::pair<std::string, std::string>> raw;
  for (;;) {
    auto t = tok.Next();
    ASSERT_TRUE(t.ok()) << t.error().message();
    // SkipValue consumes the nested object whole, closing brace included, so a kEndObject seen by
    // this loop belongs to the outer object.
    if (t->kind == TokenKind::kEndObject) break;
    ASSERT_EQ(t->kind, TokenKind::kName);
    // The name is copied before SkipValue is called, since that call may invalidate the view in
    // the token.
    std::string name(t->text);
    EXPECT_EQ(doc.substr(t->begin, t->end - t->begin), "\"" + name + "\"");
    auto span = tok.SkipValue();
    ASSERT_TRUE(span.ok()) << span.error().message();
    // The span gives the raw bytes, quotes and escapes included, so "c" keeps its backslash here,
    // whereas a token's text would be unescaped.
    raw.emplace_back(name, std::string(tok.Text(*span)));
  }
  std::vector<std::pair<std::string, std::string>> want = {{"a", R"([1, {"b":2}])"},
                                                           {"c", R"("x\"y")"},
                                                           {"d", "null"},
                                                           {"e", "-1.5e3"}};
  EXPECT_EQ(raw, want);
  auto end = tok.Next();
  ASSERT_TRUE(end.ok());
  EXPECT_EQ(end->kind, TokenKind::kEnd);
  // Skipped values are counted too: the outer object, the array, its 1, the inner object, its 2,
  // the string, the null and the last number make 8.
  EXPECT_EQ(tok.value_count(), 8u);
}

TEST(Tokenizer, SkipValueChecksWhatItSkips) {
  // Skipped values still obey the grammar, the policies and the budgets.
  Options opts;
  opts.max_depth = 2;
  struct Case {
    std::string doc;
    base::Error want;
  } cases[] = {
      {R"({"a":[1,2}})", kErrSyntax},
      {R"({"a":{"x":1,"x":2}})", kErrDuplicateName},
      {R"({"a":[[[1]]]})", kErrDepthLimit},
      {"{\"a\":\"\xff\"}", kErrInvalidUtf8},
  };
  for (const auto& c : cases) {
    Tokenizer tok(c.doc, opts);
    // Two calls read the opening brace and the member name, which leaves the tokenizer at a value
    // position as SkipValue requires. With `max_depth` at 2, the third nested array of the depth
    // case would sit at depth 3 and is refused during the skip.
    ASSERT_TRUE(tok.Next().ok());
    ASSERT_TRUE(tok.Next().ok());
    auto span = tok.SkipValue();
    ASSERT_FALSE(span.ok()) << c.doc;
    EXPECT_TRUE(base::Is(span.error(), c.want)) << c.doc << ": " << span.error().message();
  }
  // At a closing bracket there is no value to skip, and nothing is consumed.
  Tokenizer tok("[]");
  ASSERT_TRUE(tok.Next().ok());
  auto span = tok.SkipValue();
  ASSERT_FALSE(span.ok());
  EXPECT_EQ(span.error().message(), "invalid character ']' looking for beginning of value at offset 1");
}

TEST(Tokenizer, PeekDoesNotConsume) {
  Tokenizer tok(R"(["a\nb", 2])");
  ASSERT_TRUE(tok.Next().ok());
  auto p = tok.Peek();
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p->kind, TokenKind::kString);
  auto n = tok.Next();
  ASSERT_TRUE(n.ok());
  // The escape forces the text into the tokenizer's own buffer, so this also checks that a peeked
  // token is still intact when Next hands it out.
  EXPECT_EQ(n->text, "a\nb");
  EXPECT_EQ(n->begin, p->begin);
  // Had Next read on without handing out the peeked token, or handed it out twice, this call would
  // not return the 2.
  auto two = tok.Next();
  ASSERT_TRUE(two.ok());
  EXPECT_EQ(two->text, "2");
}

// The whole text has to be the number: "1 " and " 1" fail although the tokenizer skips white space
// around a number, and "01" fails because the digit after the 0 is left over. Size plays no part,
// so "1e400" passes although it is too large for a double.
TEST(Tokenizer, ValidNumberGrammar) {
  for (std::string_view ok : {"0", "-0", "1", "-1", "10", "1.5", "0.0", "1e5", "1E5", "1e+5", "1e-5", "-0.5e-0",
                              "123456789012345678901234567890", "1e400"}) {
    EXPECT_TRUE(IsValidNumber(ok)) << ok;
  }
  for (std::string_view bad : {"", "-", "+1", "01", "-01", "1.", ".1", "1e", "1e+", "1.e5", "0x1", "1 ", " 1", "NaN",
                               "Infinity", "1..2", "--1", "1e5.0"}) {
    EXPECT_FALSE(IsValidNumber(bad)) << bad;
  }
}

}  // namespace
}  // namespace tovrik::json
