/*
 * Compares canonical texts with literal expectations, with the sorted-member output of Marshal,
 * and with each other for values that differ only in order. A last case goes deep enough to
 * exercise the explicit stack.
 */
#include "json/canonical.h"

#include <gtest/gtest.h>

#include <string>

#include "json/value.h"
#include "json/writer.h"

namespace tovrik::json {
namespace {

// On bad input the check is recorded as failed and a default Value returned, so the remaining rows
// still run.
Value Must(std::string_view text) {
  auto r = Decode(text);
  EXPECT_TRUE(r.ok()) << text;
  return r.ok() ? *r : Value();
}

// Passed as the number callback: two spellings of one become "1", and other literals such as
// "2.50" pass through.
std::string Integral(std::string_view literal) {
  return literal == "1.0" || literal == "1e0" ? std::string("1") : std::string(literal);
}

// Sorted elements of mixed kinds follow their first byte: the quote of a string, then digits, "[",
// "t" of true, and "{".
TEST(Canonical, MembersSortedElementsAsAskedNumbersAsGiven) {
  struct Case {
    std::string in;
    CanonicalOptions options;
    std::string want;
  } cases[] = {
      {R"({"b":1,"a":{"d":[3,1,2],"c":"<"},"B":null})", {}, R"({"B":null,"a":{"c":"\u003c","d":[3,1,2]},"b":1})"},
      {R"({"b":1,"a":{"d":[3,1,2],"c":"<"},"B":null})",
       {.sort_elements = true},
       R"({"B":null,"a":{"c":"\u003c","d":[1,2,3]},"b":1})"},
      // Elements sort by their own canonical texts, equal texts kept, at every depth.
      {R"([[2,1],{"z":1,"a":2},"b",[1,2],true,"a",1.0,1.0])",
       {.sort_elements = true},
       R"(["a","b",1.0,1.0,[1,2],[1,2],true,{"a":2,"z":1}])"},
      {"[1.0, 1e0, 2.50]", {}, "[1.0,1e0,2.50]"},
      {"[1.0, 1e0, 2.50]", {.number = Integral}, "[1,1,2.50]"},
      {R"({"x":[]," ":{},"":[[]]})", {.sort_elements = true}, R"({"":[[]]," ":{},"x":[]})"},
      {R"("\u2028\ud83d\ude00")", {}, "\"\\u2028\xf0\x9f\x98\x80\""},
  };
  for (const Case& c : cases) EXPECT_EQ(Canonical(Must(c.in), c.options), c.want) << c.in;
}

// Without element sorting the canonical text is the writer's own sorted-member encoding; with it, equal values
// whose arrays differ only in order share one text.
TEST(Canonical, AgreesWithTheWriterAndIgnoresOrderWhereAsked) {
  const Value v = Must(R"({"q":[{"y":[2,1],"x":true}],"p":"caf\u00e9 &"})");
  EXPECT_EQ(Canonical(v), Marshal(v, Style::kCompact, MemberOrder::kSorted));
  const Value w = Must(R"({"p":"caf\u00e9 &","q":[{"x":true,"y":[1,2]}]})");
  // The member order is already evened out here; the difference left is y, [2,1] against [1,2].
  EXPECT_NE(Canonical(v), Canonical(w));
  EXPECT_EQ(Canonical(v, {.sort_elements = true}), Canonical(w, {.sort_elements = true}));
  std::string out = "prefix:";
  AppendCanonical(&out, w);
  EXPECT_EQ(out, "prefix:" + Canonical(w));
}

TEST(Canonical, DeepValuesDoNotRecurse) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "[{\"a\":";
  text += "1";
  for (int i = 0; i < 5000; ++i) text += "}]";
  Options opts;
  // Each of the 5000 rounds opens an array and an object, which makes 10000 nested containers, so
  // the limit is raised well past that.
  opts.max_depth = 20000;
  auto v = Decode(text, opts);
  ASSERT_TRUE(v.ok());
  // With a single child in each container, sorting has nothing to move and the input comes back
  // unchanged.
  EXPECT_EQ(Canonical(*v, {.sort_elements = true}), text);
}

}  // namespace
}  // namespace tovrik::json
