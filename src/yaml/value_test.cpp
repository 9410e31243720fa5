/*
 * Pins down how decoded values turn into text and how they compare. The text-form cases build
 * values by hand and match them against literal strings, while the cut test decodes a real
 * document, takes its whole form once and uses prefixes of that as the expected results. The last
 * test covers lookup and the two notions of equality, which differ on NaN.
 */
#include "yaml/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "yaml/decode.h"
#include "yaml/test_canonical.h"

namespace tovrik::yaml {
namespace {

// The doubles sit on both sides of the notation switch: 123456.7 has digits 1234567 and exponent
// 5, so six digits go before the point, while 1e6 has exponent 6 and becomes 1e+06. In the large
// map the double 1.0 is listed before the integer 1 yet must come out after it.
TEST(YamlTextForm, ScalarsListsAndMaps) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    Value v;
    std::string want;
  } cases[] = {
      {Value::String("db"), "db"},
      {Value::String(""), ""},
      {Value::Int(-42), "-42"},
      {Value::Bool(true), "true"},
      {Value::Bool(false), "false"},
      {Value::Null(), "<nil>"},
      {Value::List(), "[]"},
      {Value::Map(), "map[]"},
      {Value::List({Value::String("a"), Value::Int(1), Value::Null(), Value::List({Value::Bool(false)})}),
       "[a 1 <nil> [false]]"},
      // Map keys in key order: null, booleans, numbers by value (an integer before an equal double), strings.
      {Value::Map({{Value::String("b"), Value::Int(2)},
                   {Value::String("a"), Value::List({Value::String("x")})},
                   {Value::Double(1.5), Value::String("f")},
                   {Value::Int(2), Value::String("i2")},
                   {Value::Double(1.0), Value::String("one.0")},
                   {Value::Int(1), Value::String("one")},
                   {Value::Bool(true), Value::Null()},
                   {Value::Bool(false), Value::Null()},
                   {Value::Null(), Value::Map({{Value::String("k"), Value::String("v")}})}}),
       "map[<nil>:map[k:v] false:<nil> true:<nil> 1:one 1:one.0 1.5:f 2:i2 a:[x] b:2]"},
      // Doubles: shortest text that reads back, exponent below -4 or from 6 on.
      {Value::Double(1e6), "1e+06"},
      {Value::Double(123456.7), "123456.7"},
      {Value::Double(100000), "100000"},
      {Value::Double(1.5e-7), "1.5e-07"},
      {Value::Double(0.0001), "0.0001"},
      {Value::Double(0.1), "0.1"},
      {Value::Double(3.0), "3"},
      {Value::Double(-2.5), "-2.5"},
      {Value::Double(-0.0), "-0"},
      {Value::Double(1e21), "1e+21"},
      {Value::Double(6.02e23), "6.02e+23"},
      {Value::Double(1.7976931348623157e308), "1.7976931348623157e+308"},
      {Value::Double(5e-324), "5e-324"},
      {Value::Double(inf), "+Inf"},
      {Value::Double(-inf), "-Inf"},
      {Value::Double(std::nan("")), "NaN"},
  };
  // The canonical line tells apart values that share a text form, such as the integer 3 and the
  // double 3.0.
  for (const Case& c : cases) EXPECT_EQ(TextForm(c.v), c.want) << testing::Canonical(c.v);
}

TEST(YamlTextForm, IsCutAtItsBoundAsItIsBuilt) {
  // A decoded document whose whole text form is far larger than the bound.
  std::string text = "s: &s " + std::string(1000, 'x') + "\nl: [";
  // Each alias stands for the 1000-byte string again, so about 5 kB of YAML grows to a text form
  // of 1,002,021 bytes.
  for (int i = 0; i < 1000; ++i) text += "*s, ";
  text += "{k: \"\\u00e9\"}]\n";
  Options o;
  o.top = Options::Top::kAny;
  auto v = DecodeFirst(text, o);
  ASSERT_TRUE(v.ok()) << v.error().message();
  // 1 << 24 is 16,777,216, well above the full length, so nothing is cut here.
  std::string whole = TextForm(*v, 1 << 24);
  // map[ l:[ 1000 copies and a map, spaced ] space s: the string ]
  EXPECT_EQ(whole.size(), 4 + 3 + 1000 * 1000 + 1000 + 9 + 1 + 1 + 2 + 1000 + 1);
  // l comes first although the document starts with s, because keys are sorted.
  EXPECT_EQ(whole.substr(0, 10), "map[l:[xxx");
  EXPECT_NE(whole.find("x map[k:\xC3\xA9]] s:xxx"), std::string::npos);
  // 0 must give an empty string, 1 stops inside "map[", 5 ends right after the key l, and 8192
  // falls inside the ninth copy of the string.
  for (size_t n : {size_t{0}, size_t{1}, size_t{5}, size_t{8192}}) {
    std::string cut = TextForm(*v, n);
    EXPECT_EQ(cut, whole.substr(0, n)) << n;
  }
  // A byte cut may split a character.
  Value e = Value::String("\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(TextForm(e, 1), "\xC3");
  EXPECT_EQ(TextForm(Value::List({e}), 3), "[\xC3\xA9");
  EXPECT_EQ(TextForm(*v), whole.substr(0, kTextFormBytes));
}

TEST(YamlValue, FindSameKeyAndEquality) {
  Value m = Value::Map({{Value::Int(1), Value::String("int")},
                        {Value::String("1"), Value::String("text")},
                        {Value::Bool(true), Value::String("bool")}});
  ASSERT_NE(m.Find("1"), nullptr);
  EXPECT_EQ(*m.Find("1"), Value::String("text"));
  // The key here is a boolean, and lookup matches string keys only.
  EXPECT_EQ(m.Find("true"), nullptr);
  EXPECT_EQ(Value::String("x").Find("x"), nullptr);
  EXPECT_EQ(m.size(), 3u);
  EXPECT_EQ(Value::Int(3).size(), 0u);
  // Plain == on doubles would make these differ, so key comparison tests for NaN separately.
  EXPECT_TRUE(Value::SameKey(Value::Double(std::nan("")), Value::Double(std::nan(""))));
  EXPECT_TRUE(Value::SameKey(Value::Double(0.0), Value::Double(-0.0)));
  EXPECT_FALSE(Value::SameKey(Value::Int(1), Value::Double(1.0)));
  EXPECT_FALSE(Value::SameKey(Value::Int(1), Value::Bool(true)));
  EXPECT_FALSE(Value::SameKey(Value::Null(), Value::String("")));
  EXPECT_EQ(m, m);
  EXPECT_NE(m, Value::Map());
  EXPECT_NE(Value::Int(1), Value::Double(1.0));
}

}  // namespace
}  // namespace tovrik::yaml
