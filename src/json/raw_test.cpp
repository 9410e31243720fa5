/*
 * Checks raw access to JSON: one object or array is split into its members or elements, with names
 * unescaped and each value left as a view of the input's own bytes. Table tests pin the exact
 * slices, the lookup among repeated names, the element limit, the errors and the early stop of the
 * callback walks. The last test draws random documents and has Python compare slices with the same
 * places in the whole document. Because values are views, each input has to stay alive while its
 * results are examined.
 */
#include "json/raw.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "json/writer.h"
#include "testsupport/test_support.h"

namespace tovrik::json {
namespace {

// "name=value" for each member, joined by "|".
std::string Listed(const std::vector<RawMember>& members) {
  std::string out;
  // The text so far is empty only before the first member, since each member adds at least its
  // "=", so the separator is right even after an empty name.
  for (const RawMember& m : members) out += (out.empty() ? "" : "|") + m.name + "=" + std::string(m.text);
  return out;
}

bool Within(std::string_view part, std::string_view whole) {
  // std::less orders pointers even when they belong to different objects, where the built-in <
  // promises nothing, so a value copied out of the input is reported as outside it.
  const std::less<const char*> before;
  return !before(part.data(), whole.data()) && !before(whole.data() + whole.size(), part.data() + part.size());
}

TEST(RawAccess, MembersAreNamesAndTheExactBytesOfTheirValues) {
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {"{}", ""},
      {R"( { "a" : 1 , "b":[ 1, {"c" : 2} ] ,"s":"x\ny" } )", R"(a=1|b=[ 1, {"c" : 2} ]|s="x\ny")"},
      // An escaped name is unescaped and outlives the escaped value read after it.
      {R"({"\u0061\/":"\u0062","n\"q":{"\u0063":true}})", R"(a/="\u0062"|n"q={"\u0063":true})"},
      {R"({"k":null,"k":-0.5e+3})", "k=null|k=-0.5e+3"},  // repeated names as the options let them through
  };
  Options last;
  // Default options refuse a repeated name, which would fail both the last row above and the k, j,
  // k lookup below.
  last.duplicates = Duplicates::kLastWins;
  for (const Case& c : cases) {
    auto members = RawMembers(c.text, last);
    ASSERT_TRUE(members.ok()) << c.text << ": " << members.error().message();
    EXPECT_EQ(Listed(*members), c.want) << c.text;
    for (const RawMember& m : *members) EXPECT_TRUE(Within(m.text, c.text)) << m.name;
  }
  auto repeated = RawMembers(R"({"k":1,"j":2,"k":3})", last);
  ASSERT_TRUE(repeated.ok());
  // Both k members stay in the list, so the lookup has to choose between 1 and 3 and must return
  // the later one.
  EXPECT_EQ(FindMember(*repeated, "k")->text, "3");  // the one a decoder keeps
  EXPECT_EQ(FindMember(*repeated, "j")->text, "2");
  EXPECT_EQ(FindMember(*repeated, "K"), nullptr);
}

TEST(RawAccess, ElementsInOrderUpToALimit) {
  const std::string text = R"([ 1 ,"two", [3, [ ]] , {"four":4}, null ])";
  auto items = RawElements(text);
  ASSERT_TRUE(items.ok());
  const std::vector<std::string_view> want = {"1", R"("two")", "[3, [ ]]", R"({"four":4})", "null"};
  EXPECT_EQ(*items, want);
  for (std::string_view i : *items) EXPECT_TRUE(Within(i, text));
  // A limit equal to the number of elements, here 5, still passes.
  EXPECT_TRUE(RawElements(text, Options(), 5).ok());
  auto over = RawElements(text, Options(), 2);
  ASSERT_FALSE(over.ok());
  EXPECT_TRUE(base::Is(over.error(), kErrLimit));
  // Counting from 0, the 1 is at offset 2, "two" at 5 and the nested array at 12: the error points
  // at the first element past the limit, not at the opening bracket.
  EXPECT_EQ(over.error().message(), "array of more than 2 elements at offset 12");
  EXPECT_EQ(base::As<ErrorAt>(over.error())->offset, 12u);
  auto empty = RawElements(" [ ] ");
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->empty());
}

TEST(RawAccess, ErrorsAreTheTokenizersUnderTheCallersOptions) {
  Options refuse;
  Options shallow;
  // In the row that uses this, the brace is at offset 0 and the two brackets at 5 and 6; a depth
  // of 1 has to fail at the second bracket.
  shallow.max_depth = 1;
  Options stream;
  // In stream mode whatever follows the first value is not judged, so an unclosed brace or a bare
  // x after it passes, while the default refuses even a well-formed second value.
  stream.trailing = Trailing::kStream;
  struct Case {
    std::string text;
    bool object;  // read as an object, else as an array
    Options options;
    std::string error;  // empty: accepted
    // Checked with base::Is separately from the message; accepted rows leave the loop body before
    // it is looked at.
    base::Error kind;
  } cases[] = {
      {"[1]", true, refuse, "expected object, found array at offset 0", kErrNotObject},
      {"  3", true, refuse, "expected object, found number at offset 2", kErrNotObject},
      {R"({"a":[]})", false, refuse, "expected array, found object at offset 0", kErrNotArray},
      {"\"s\"", false, refuse, "expected array, found string at offset 0", kErrNotArray},
      {R"({"a":1)", true, refuse, "unexpected end of JSON input", kErrUnexpectedEnd},
      {R"({"a":1,"a":2})", true, refuse, "duplicate object member name \"a\" at offset 7", kErrDuplicateName},
      {R"({"a":[[1]]})", true, shallow, "nesting depth exceeds 1 at offset 6", kErrDepthLimit},
      {"[\"\xff\"]", false, refuse, "invalid UTF-8 in string at offset 2", kErrInvalidUtf8},
      {R"({"a":1} {})", true, refuse, "trailing JSON value", kErrTrailingValue},
      {R"({"a":1} {)", true, stream, "", base::Error()},
      {"[1] x", false, stream, "", base::Error()},
  };
  for (const Case& c : cases) {
    // The error is taken without asking ok() first: for a success it tests false, which is what
    // the accepted rows expect.
    const base::Error err = c.object ? RawMembers(c.text, c.options).error() : RawElements(c.text, c.options).error();
    if (c.error.empty()) {
      EXPECT_FALSE(err) << c.text << ": " << err.message();
      continue;
    }
    ASSERT_TRUE(err) << c.text;
    EXPECT_EQ(err.message(), c.error) << c.text;
    EXPECT_TRUE(base::Is(err, c.kind)) << c.text;
  }
}

TEST(RawAccess, ACallbackErrorEndsTheWalk) {
  const base::Error stop = base::NewSentinel("stop");
  int calls = 0;
  base::Error err = ForEachMember(R"({"a":1,"b":2,"c":3})", Options(), [&](std::string_view name, std::string_view) {
    ++calls;
    // The error returned for b becomes the result of the walk and c is not visited, which leaves
    // the count at 2.
    return name == "b" ? stop : base::Error();
  });
  EXPECT_TRUE(base::Is(err, stop));
  EXPECT_EQ(calls, 2);
  calls = 0;
  err = ForEachElement("[1,2,3]", Options(), [&](std::string_view v) {
    ++calls;
    return v == "1" ? stop : base::Error();
  });
  EXPECT_TRUE(base::Is(err, stop));
  EXPECT_EQ(calls, 1);
}

// python3's json reads each raw member and element back to the value it reads at that place in the whole
// document, for documents with white space, escapes and nesting of every kind.
TEST(RawAccessOracle, PythonReadsEachRawValueAsThePartOfTheWhole) {
  std::mt19937 rng(87);
  const char* kTexts[] = {"plain", "esc\\\"aped", "\\u00e9t\\u00e9", "<&>", "\\ud83d\\ude00", ""};
  const char* kSpace[] = {"", " ", "\n\t", "\r\n  "};
  auto space = [&] { return std::string(kSpace[rng() % 4]); };
  std::function<std::string(int)> value = [&](int depth) -> std::string {
    // Beyond depth 3 only scalars are drawn, which bounds the recursion: a member's value starts
    // at depth 0, so at most four containers nest in it.
    const unsigned pick = depth > 3 ? rng() % 4 : rng() % 6;
    switch (pick) {
      // A whole number from -1000 to 999, sometimes with a fraction and exponent appended, so that
      // 7 can become 7.25e-1.
      case 0: return std::to_string(static_cast<int>(rng() % 2000) - 1000) + (rng() % 2 ? ".25e-1" : "");
      case 1: return std::string("\"") + kTexts[rng() % 6] + "\"";
      case 2: return rng() % 2 ? "true" : "null";
      case 3: return "false";
      case 4: {
        std::string a = "[" + space();
        for (unsigned n = rng() % 4, i = 0; i < n; ++i) a += (i ? "," : "") + space() + value(depth + 1) + space();
        return a + "]";
      }
      default: {
        std::string o = "{" + space();
        for (unsigned n = rng() % 4, i = 0; i < n; ++i) {
          // The index at the end keeps names distinct within an object when the same text is drawn
          // twice, as in plain0 and plain2.
          o += (i ? "," : "") + space() + "\"" + kTexts[rng() % 6] + std::to_string(i) + "\"" + space() + ":" +
               space() + value(depth + 1) + space();
        }
        return o + "}";
      }
    }
  };
  // The checks of all 40 documents go into one script, so Python starts once and reports every
  // mismatch together.
  std::string script = "import json, sys\nbad = []\n";
  for (int doc = 0; doc < 40; ++doc) {
    std::string text = space() + "{";
    for (int i = 0; i < 6; ++i) text += (i ? "," : "") + space() + "\"m" + std::to_string(i) + "\":" + value(0);
    text += "}" + space();
    auto members = RawMembers(text);
    ASSERT_TRUE(members.ok()) << text;
    script += "whole = json.loads(" + testsupport::PythonBytes(text) + ")\n";
    for (const RawMember& m : *members) {
      // The unescaped name travels as bytes and is decoded into the key of the parsed object. A
      // mismatch is recorded instead of raised, so later checks still run.
      script += "if json.loads(" + testsupport::PythonBytes(m.text) + ") != whole[" + testsupport::PythonBytes(m.name) +
                ".decode()]: bad.append(" + testsupport::PythonBytes(m.name) + ")\n";
      // A slice starts at its value's first byte, without leading white space, so this byte tells
      // an array; only arrays are split again, one level down.
      if (m.text.front() != '[') continue;
      auto items = RawElements(m.text);
      ASSERT_TRUE(items.ok()) << m.text;
      for (size_t i = 0; i < items->size(); ++i) {
        script += "if json.loads(" + testsupport::PythonBytes((*items)[i]) + ") != whole[" +
                  testsupport::PythonBytes(m.name) + ".decode()][" + std::to_string(i) + "]: bad.append('item')\n";
      }
    }
  }
  script += "print(bad if bad else 'ok')\nsys.exit(1 if bad else 0)\n";
  auto [status, out] = testsupport::RunPython(script);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out, "ok\n");
}

}  // namespace
}  // namespace tovrik::json
