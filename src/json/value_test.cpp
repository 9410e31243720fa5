/*
 * Exercises the JSON value type from both sides: texts are decoded into values, which are then
 * inspected through their accessors or written back with Marshal and compared as text. The round
 * trip works as a check because member order and number text both survive it, so one string
 * comparison covers a whole tree. Inputs that should decode go through a shared helper, while
 * tests of refusals call the decoder directly and look at the error's identity or message. The
 * tests share no state and can run in any order.
 */
#include "json/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "json/writer.h"

namespace tovrik::json {
namespace {

// A failed decode is recorded without stopping the test, and the caller gets null to go on with.
// The message is only evaluated when the expectation fails, so error() is not asked of a good
// result.
Value Must(std::string_view text, const Options& opts = Options()) {
  auto r = Decode(text, opts);
  EXPECT_TRUE(r.ok()) << text << ": " << r.error().message();
  return r.ok() ? *r : Value();
}

TEST(Value, DecodeKeepsOrderKindsAndNumberText) {
  Value v = Must(R"({"z":1,"a":[true,false,null,"s",-0,1e400,2.0],"m":{}})");
  ASSERT_TRUE(v.is_object());
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v.members()[0].name, "z");
  EXPECT_EQ(v.members()[1].name, "a");
  EXPECT_EQ(v.members()[2].name, "m");
  const Value* a = v.Find("a");
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->size(), 7u);
  EXPECT_TRUE(a->items()[0].bool_value());
  EXPECT_FALSE(a->items()[1].bool_value());
  EXPECT_TRUE(a->items()[2].is_null());
  EXPECT_EQ(a->items()[3].string_value(), "s");
  EXPECT_EQ(a->items()[4].number_text(), "-0");
  EXPECT_EQ(a->items()[5].number_text(), "1e400");
  EXPECT_EQ(a->items()[6].number_text(), "2.0");
  EXPECT_TRUE(v.Find("m")->is_object());
  EXPECT_EQ(v.Find("missing"), nullptr);
  EXPECT_EQ(a->Find("x"), nullptr);  // not an object
  // Written back, numbers come out exactly as they were read.
  EXPECT_EQ(Marshal(v), R"({"z":1,"a":[true,false,null,"s",-0,1e400,2.0],"m":{}})");
}

TEST(Value, DuplicatePolicies) {
  const std::string doc = R"({"a":1,"b":{"x":1},"a":[2],"c":3,"b":"last"})";
  // Default options refuse a repeated name, so the policy has to be set explicitly for the cases
  // below.
  auto refused = Decode(doc);
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(base::Is(refused.error(), kErrDuplicateName));
  Options opts;
  opts.duplicates = Duplicates::kLastWins;
  // The first position, the last value (as Python's json keeps it).
  EXPECT_EQ(Marshal(Must(doc, opts)), R"({"a":[2],"b":"last","c":3})");
  // The same in an object big enough to be indexed.
  std::string big = "{";
  // Each pair leaves a comma behind, so the text is only complete once the two repeated names
  // close it. They must not add members: the size stays 40, and k3 and k39 keep positions 3 and 39
  // with their new values.
  for (int i = 0; i < 40; ++i) big += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  big += "\"k3\":\"three\",\"k39\":null}";
  Value v = Must(big, opts);
  EXPECT_EQ(v.size(), 40u);
  EXPECT_EQ(v.members()[3].value.string_value(), "three");
  EXPECT_TRUE(v.members()[39].value.is_null());
}

TEST(Value, DecodeRefusesTrailingDataAndHonoursBudgets) {
  auto trailing = Decode("{\"a\":1} {}");
  ASSERT_FALSE(trailing.ok());
  EXPECT_EQ(trailing.error().message(), "trailing JSON value");
  Options stream;
  stream.trailing = Trailing::kStream;
  EXPECT_EQ(Marshal(Must("[1] [2]", stream)), "[1]");

  Options opts;
  // Each refusal below can trip only one limit. "[[[1]]]" is three deep but holds just four
  // values, while "[1,2,3,4,5]" is one deep and reaches six values once the array itself is
  // counted.
  opts.max_depth = 2;
  opts.max_values = 5;
  EXPECT_TRUE(Decode("[[1,2]]", opts).ok());
  EXPECT_TRUE(base::Is(Decode("[[[1]]]", opts).error(), kErrDepthLimit));
  EXPECT_TRUE(base::Is(Decode("[1,2,3,4,5]", opts).error(), kErrValueLimit));
  EXPECT_TRUE(base::Is(Decode("", opts).error(), kErrUnexpectedEnd));
}

TEST(Value, DecodeNextTurnsOneMemberIntoAValue) {
  Tokenizer tok(R"({"skip":[1,2],"keep":{"x":[null]},"after":true})");
  // This consumes the opening brace. Names and values then alternate, so "skip" must have its
  // value skipped before the next token can be the name "keep".
  ASSERT_TRUE(tok.Next().ok());
  ASSERT_EQ(tok.Next()->text, "skip");
  ASSERT_TRUE(tok.SkipValue().ok());
  ASSERT_EQ(tok.Next()->text, "keep");
  auto v = DecodeNext(tok);
  ASSERT_TRUE(v.ok()) << v.error().message();
  EXPECT_EQ(Marshal(*v), R"({"x":[null]})");
  // DecodeNext consumes its value up to the closing brace and nothing more, so the outer walk
  // resumes at the next name.
  auto after = tok.Next();
  ASSERT_TRUE(after.ok());
  EXPECT_EQ(after->text, "after");
  // At a closing bracket there is nothing to decode.
  Tokenizer empty("[]");
  ASSERT_TRUE(empty.Next().ok());
  EXPECT_TRUE(base::Is(DecodeNext(empty).error(), kErrSyntax));
}

TEST(Value, DeepValuesNeverRecurse) {
  // Decoding, copying, comparing, writing and destroying a value nested far past any stack's depth.
  const size_t depth = 300000;
  std::string doc = std::string(depth, '[') + "{\"k\":1}" + std::string(depth, ']');
  Options opts;
  // The innermost object is one more level inside the 300000 arrays, hence the extra one.
  opts.max_depth = depth + 1;
  auto v = Decode(doc, opts);
  ASSERT_TRUE(v.ok()) << v.error().message();
  Value copy = *v;
  EXPECT_TRUE(copy == *v);
  EXPECT_EQ(Marshal(copy), doc);
  // The counting writer adds up lengths without storing text, so its total has to agree with the
  // text Marshal really produced.
  EXPECT_EQ(CompactSize(copy), doc.size());
  // Assigning over the copy also tears down its 300000 levels.
  copy = Value::Array();
  EXPECT_FALSE(copy == *v);
}

TEST(Value, Equality) {
  struct Case {
    std::string a, b;
    bool equal;
  } cases[] = {
      {"1", "1", true},
      {"1", "1.0", false},  // number text, not numeric value
      {"[1,2]", "[1,2]", true},
      {"[1,2]", "[2,1]", false},
      {R"({"a":1,"b":2})", R"({"a":1,"b":2})", true},
      {R"({"a":1,"b":2})", R"({"b":2,"a":1})", false},  // order is part of the value
      {R"({"a":[{}]})", R"({"a":[{}]})", true},
      {R"({"a":[{}]})", R"({"a":[[]]})", false},
      {"\"x\"", "\"x\"", true},
      {"null", "false", false},
  };
  for (const auto& c : cases) EXPECT_EQ(Must(c.a) == Must(c.b), c.equal) << c.a << " vs " << c.b;
}

TEST(Value, BuildingAndAssignment) {
  Value obj = Value::Object();
  obj.Set("b", Value::Int(-5));
  obj.Set("a", Value::Array({Value::String("x"), Value::Bool(true), Value::Null()}));
  obj.Set("b", Value::Uint(18446744073709551615u));  // replaces in place
  // The pointer from Find is used at once: a later Set that appends a member may reallocate the
  // member vector and leave it dangling.
  obj.Find("a")->Append(Value::Number("1.50"));
  EXPECT_EQ(Marshal(obj), R"({"b":18446744073709551615,"a":["x",true,null,1.50]})");
  // Assigning a value its own descendant.
  Value nested = Must(R"({"outer":{"inner":[1,2]}})");
  // The source lives inside the storage the target is about to give up, so assignment must secure
  // it before releasing anything. The move from items()[0] below sets the same trap for move
  // assignment.
  nested = *nested.Find("outer");
  EXPECT_EQ(Marshal(nested), R"({"inner":[1,2]})");
  Value moved = Must(R"([[["deep"]]])");
  moved = std::move(moved.items()[0]);
  EXPECT_EQ(Marshal(moved), R"([["deep"]])");
  EXPECT_TRUE(Value::NumberFromText("1e5").ok());
  auto bad = Value::NumberFromText("1.");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message(), "invalid number literal \"1.\"");
}

// In the table nullopt marks a conversion that must fail. The integer rows sit on the edges:
// 9223372036854775808 is one above INT64_MAX and fits only uint64_t, and 18446744073709551616 is
// one above the uint64_t maximum and fits neither. "-0" is 0 as int64_t but fails as uint64_t.
TEST(Value, NumberConversions) {
  struct Case {
    std::string text;
    std::optional<int64_t> i64;
    std::optional<uint64_t> u64;
    std::optional<double> f64;
  } cases[] = {
      {"0", 0, 0u, 0.0},
      {"-0", 0, std::nullopt, -0.0},
      {"42", 42, 42u, 42.0},
      {"-9223372036854775808", INT64_MIN, std::nullopt, -9223372036854775808.0},
      {"9223372036854775807", INT64_MAX, 9223372036854775807u, 9223372036854775807.0},
      {"9223372036854775808", std::nullopt, 9223372036854775808u, 9223372036854775808.0},
      {"18446744073709551616", std::nullopt, std::nullopt, 18446744073709551616.0},
      {"2.0", std::nullopt, std::nullopt, 2.0},
      {"1e3", std::nullopt, std::nullopt, 1000.0},
      {"1.5e-3", std::nullopt, std::nullopt, 0.0015},
      {"1e400", std::nullopt, std::nullopt, std::nullopt},
      {"-1e400", std::nullopt, std::nullopt, std::nullopt},
      {"1e-400", std::nullopt, std::nullopt, 0.0},
      {"-0.0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000001",
       std::nullopt, std::nullopt, -0.0},
      {"5e-324", std::nullopt, std::nullopt, 5e-324},
  };
  for (const auto& c : cases) {
    Value v = Value::Number(c.text);
    EXPECT_EQ(v.AsInt64(), c.i64) << c.text;
    EXPECT_EQ(v.AsUint64(), c.u64) << c.text;
    auto d = v.AsDouble();
    // Both optionals must agree before either is dereferenced, so a mismatch ends the test here.
    ASSERT_EQ(d.has_value(), c.f64.has_value()) << c.text;
    if (d) {
      EXPECT_EQ(*d, *c.f64) << c.text;
      // -0.0 == 0.0 holds, so equality alone would miss a lost sign. "-0" and the tiny negative
      // number that rounds to zero must both give -0.0.
      EXPECT_EQ(std::signbit(*d), std::signbit(*c.f64)) << c.text;
    }
  }
  EXPECT_EQ(Value::String("1").AsInt64(), std::nullopt);
  // JSON allows neither a plus sign nor leading zeros, though C's strtoll would read both texts.
  EXPECT_EQ(ParseInt64("+1"), std::nullopt);
  EXPECT_EQ(ParseUint64("007"), std::nullopt);
}

TEST(Value, FindFoldBindsLikeGo) {
  Value v = Must(R"({"Name":1,"name":2,"VERSION":3,"\u212aind":4,"Other":5,"other":6,"OTHER":7})");
  EXPECT_EQ(v.FindFold("name")->number_text(), "2");  // every folded match binds; the last one wins
  EXPECT_EQ(v.FindFold("NAME")->number_text(), "2");
  // The member "other" matches exactly and holds 6, yet the later "OTHER" wins: an exact match
  // gets no preference here.
  EXPECT_EQ(v.FindFold("other")->number_text(), "7");
  EXPECT_EQ(v.FindFold("version")->number_text(), "3");
  EXPECT_EQ(v.FindFold("kind")->number_text(), "4");  // KELVIN SIGN folds to k
  EXPECT_EQ(v.FindFold("missing"), nullptr);
}

}  // namespace
}  // namespace tovrik::json
