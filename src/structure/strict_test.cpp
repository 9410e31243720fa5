/*
 * Pins the strict reading functions at both sides of their limits, often with a table of texts and
 * expected verdicts whose failures print the text. The functions are called directly on literals,
 * so no worker process is needed. The last test turns to the capability table: its order, its
 * lookups by exact name, and the group lists that go with a language.
 */
#include "structure/strict.h"

#include <string>

#include "gtest/gtest.h"
#include "json/writer.h"
#include "structure/capabilities.h"

namespace tovrik::structure {
namespace {

// Nested(2, "0") gives [[0]]; an empty `inner` leaves the innermost list empty.
std::string Nested(int lists, const std::string& inner) {
  return std::string(static_cast<size_t>(lists), '[') + inner + std::string(static_cast<size_t>(lists), ']');
}

// Depth counts from 0 at the outermost value, and a scalar sits one level below its list. That is
// why 41 empty lists pass while the same lists around a 0 fail. The pair of x cases shows that
// names must be unique within one object, not across the text.
TEST(StrictTest, WalkDepthDuplicatesAndTrailingText) {
  struct Case {
    std::string text;
    bool no_trailing;
    bool ok;
  };
  const Case cases[] = {
      {Nested(41, ""), true, true},  // the innermost list sits at depth 40
      {Nested(42, ""), true, false},
      {Nested(41, "0"), true, false},  // its element would be at depth 41
      {R"({"a":{"x":1,"x":2}})", true, false},
      {R"({"a":{"x":1},"b":{"x":2}})", true, true},
      {R"({"a":1} x)", true, false},
      {R"({"a":1} {})", false, true},
      {R"({"a":1)", true, false},
      {R"({"a":1}  )", true, true},
  };
  for (const Case& c : cases) EXPECT_EQ(StrictWalk(c.text, c.no_trailing), c.ok) << c.text;
}

TEST(StrictTest, MemberSets) {
  // Dereferences without a check, so each text given here must be an object.
  auto members = [](const std::string& text) { return *RawMembers(text); };
  EXPECT_TRUE(ExactKeys(members(R"({"count":0,"min":null,"max":null})"), {"count", "min", "max"}));
  EXPECT_FALSE(ExactKeys(members(R"({"count":null,"min":1,"max":1})"), {"count", "min", "max"}));
  EXPECT_FALSE(ExactKeys(members(R"({"count":0,"min":1,"max":1,"x":1})"), {"count", "min", "max"}));
  // Names are compared with case: "Count" does not stand for "count", although the number of
  // members fits.
  EXPECT_FALSE(ExactKeys(members(R"({"Count":0,"min":1,"max":1})"), {"count", "min", "max"}));
  struct Case {
    std::string text;
    bool ok;
  };
  const Case cases[] = {
      {R"({"index":1,"name":"a"})", true},
      {R"({"index":1,"title":"a"})", false},
      {R"({"index":1,"name":"a","title":"b"})", false},
      {R"({"index":1})", true},
      {R"({"index":null})", false},
      {R"({"index":1,"name":null})", true},  // the optional member's value is not tested
  };
  for (const Case& c : cases) EXPECT_EQ(FunctionKeys(members(c.text), {"index"}, "name"), c.ok) << c.text;
  // The same text passes with "name" as the optional member; an empty optional name allows no
  // extra at all.
  EXPECT_FALSE(FunctionKeys(members(R"({"index":1,"name":"a"})"), {"index"}, ""));
}

TEST(StrictTest, RawElementsStopAfterTheLimit) {
  EXPECT_EQ(RawElements("[1, {\"a\":[2]} ,3]", 3)->size(), 3u);
  // The nested element comes back whole, without the spaces on either side of it.
  EXPECT_EQ((*RawElements("[1, {\"a\":[2]} ,3]", 3))[1], "{\"a\":[2]}");
  EXPECT_FALSE(RawElements("[1,2,3,4]", 3));
  // The element after the limit is refused unread: broken text there does not matter.
  EXPECT_FALSE(RawElements("[1,2,3,&", 3));
  EXPECT_FALSE(RawElements("{}", 3));
  // A limit of 0 still admits a list without elements.
  EXPECT_TRUE(RawElements("[]", 0));
}

TEST(StrictTest, MetricGroups) {
  const std::vector<std::string> loc = {"loc"};
  struct Case {
    std::string text;
    std::string canonical;  // empty: refused
  };
  // The expected text also pins the spelling of numbers: 1.50 and 1e3 must come back as they were
  // sent, with only the order of members changed.
  const Case cases[] = {
      {R"({"loc":{"b":1.50,"a":null}})", R"({"loc":{"a":null,"b":1.50}})"},
      {R"({"loc":{"z":{"y":2,"x":{"w":1e3}}}})", R"({"loc":{"z":{"x":{"w":1e3},"y":2}}})"},
      {R"({"loc":{}})", ""},
      {R"({"loc":{"a":"1"}})", ""},
      {R"({"loc":{"a":[1]}})", ""},
      {R"({"loc":{"a":true}})", ""},
      {R"({"loc":{"a":1e999}})", ""},
      {R"({"loc":{"a":{}}})", ""},
      {R"({"lines":{"a":1}})", ""},
      {R"({"loc":{"a":1},"mi":{"a":1}})", ""},
      {R"({"loc":1})", ""},
  };
  for (const Case& c : cases) {
    auto v = DecodeMetrics(c.text, loc);
    EXPECT_EQ(v ? json::Marshal(*v) : std::string(), c.canonical) << c.text;
  }
  // A value 32 levels below its group passes; 33 levels is refused.
  auto nest = [](int levels) {
    std::string s = "1";
    // Wraps the number levels - 1 times, and the return adds the last "n". nest(2) gives
    // {"loc":{"n":{"n":1}}}, with the number two levels below loc.
    for (int i = 1; i < levels; ++i) s = "{\"n\":" + s + "}";
    return "{\"loc\":{\"n\":" + s + "}}";
  };
  EXPECT_TRUE(DecodeMetrics(nest(32), loc));
  EXPECT_FALSE(DecodeMetrics(nest(33), loc));
}

TEST(StrictTest, TypedDecoding) {
  // The largest uint64 passes; the last entry of the list below is one more and must fail.
  EXPECT_EQ(*DecodeUint64("18446744073709551615", "n"), 18446744073709551615u);
  for (const char* bad : {"-1", "1.0", "1e3", "\"1\"", "true", "18446744073709551616"}) {
    EXPECT_FALSE(DecodeUint64(bad, "n").ok()) << bad;
  }
  // Compares the whole message, so a change to its wording in Mismatch breaks this test.
  EXPECT_EQ(DecodeInt64("\"1\"", "source_bytes").error().message(),
            "json: cannot unmarshal string into field source_bytes of type int64");
  EXPECT_EQ(*DecodeString(R"("a\u00e9")", "s"), "a\xc3\xa9");
  EXPECT_FALSE(DecodeBool("1", "b").ok());
}

TEST(StrictTest, LinesAndNames) {
  // An empty source has no lines, although text without a line feed otherwise counts as one.
  EXPECT_EQ(LineCount(""), 0u);
  EXPECT_EQ(LineCount("a\nb"), 2u);
  EXPECT_EQ(LineCount("a\nb\n"), 2u);
  // The limit counts bytes: 256 pass and 257 fail.
  EXPECT_TRUE(ValidSpaceName(std::string(256, 'a')));
  EXPECT_FALSE(ValidSpaceName(std::string(257, 'a')));
  EXPECT_FALSE(ValidSpaceName(""));
  EXPECT_FALSE(ValidSpaceName("a\tb"));
  EXPECT_FALSE(ValidSpaceName("a\xc2\x85"));     // U+0085
  EXPECT_TRUE(ValidSpaceName("a\xe2\x80\xa8"));  // U+2028
  EXPECT_FALSE(ValidSpaceName("a\xff"));
}

TEST(CapabilitiesTest, Table) {
  const auto caps = Capabilities();
  ASSERT_EQ(caps.size(), 20u);
  std::vector<std::string> names;
  for (const auto& c : caps) names.push_back(c.language);
  // Gives the index of a name, or the size of the table when the name is absent.
  auto pos = [&](const char* n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
  // The pairs follow byte order, in which capitals precede small letters: PHP comes before Perl,
  // and TSX before Tcl.
  EXPECT_LT(pos("C#"), pos("C++"));
  EXPECT_LT(pos("PHP"), pos("Perl"));
  EXPECT_EQ(pos("TSX") + 1, pos("Tcl"));
  EXPECT_EQ(pos("Tcl") + 1, pos("TypeScript"));
  EXPECT_EQ(FindCapability("TSX")->grammar, FindCapability("TypeScript")->grammar);
  EXPECT_FALSE(Supports("c"));
  EXPECT_FALSE(Supports("typescript"));
  EXPECT_TRUE(Supports("TSX"));
  const auto& go = FindCapability("Go")->metric_groups;
  // Go has these three groups at the very end, while in Rust's list, checked below, "tokens"
  // follows "npm" at positions 8 to 11.
  EXPECT_EQ(std::vector<std::string>(go.end() - 3, go.end()), (std::vector<std::string>{"tokens", "npa", "npm"}));
  const auto& ext = FindCapability("Rust")->metric_groups;
  EXPECT_EQ(std::vector<std::string>(ext.begin() + 8, ext.begin() + 12),
            (std::vector<std::string>{"nom", "npa", "npm", "tokens"}));
  EXPECT_EQ(FindCapability("Java")->observations.size(), 14u);
  // Clears what the calls returned and asks again: the counts of 3 and 10 must not have changed.
  auto copy = Capabilities();
  copy[0].observations.clear();
  auto groups = FunctionMetricGroups();
  groups.clear();
  EXPECT_EQ(Capabilities()[0].observations.size(), 3u);
  EXPECT_EQ(FunctionMetricGroups().size(), 10u);
}

}  // namespace
}  // namespace tovrik::structure
