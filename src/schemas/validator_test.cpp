/*
 * These tests pin down a JSON Schema validator from its helpers up: exact decimal comparison, URI
 * parsing and resolution, then compiling schemas and validating values with them. The validator
 * tests turn JSON text into values through Decoded, and the table-driven ones hand their rows to
 * CheckCases, which compiles each schema before validating against it. Tests of refused schemas,
 * failure messages and depth limits call Validator directly, because they look at a compile result
 * or an error text that the table cannot express. The tests share no state, so they can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <string>

#include "json/value.h"
#include "schemas/decimal.h"
#include "schemas/schemas.h"
#include "schemas/uri.h"

namespace tovrik::schemas {
namespace {

// Uses EXPECT rather than ASSERT because gtest's fatal assertions need a function returning void.
// Text that fails to decode is therefore recorded as a failure, and the test carries on with a
// default json::Value instead of dereferencing a failed result.
json::Value Decoded(std::string_view text) {
  auto v = json::Decode(text);
  EXPECT_TRUE(v.ok()) << v.error().message() << "\n" << text;
  return v.ok() ? *v : json::Value();
}

// The pairs are chosen so that a detour through double would give the wrong answer:
// 18446744073709551615 and 18446744073709551616 round to the same double, 1e400 and 1e399 both
// overflow to infinity, and 0.49999999999999999999 rounds to 0.5.
TEST(SchemaDecimal, ComparesNumberTextsExactly) {
  const struct {
    const char* a;
    const char* b;
    int order;
  } cases[] = {
      {"1", "1.0", 0},
      {"100", "1e2", 0},
      {"0", "-0.0", 0},
      {"0.001", "1E-3", 0},
      {"18446744073709551615", "18446744073709551616", -1},
      {"18446744073709551615", "1.8446744073709551615e19", 0},
      {"9223372036854775807", "9223372036854775806.9999999999", 1},
      {"-5", "-4.99", -1},
      {"-1e400", "1e-400", -1},
      {"1e400", "1e399", 1},
      {"12", "120e-1", 0},
      {"0.5", "0.49999999999999999999", 1},
      {"1e99999999999999999999999", "1e99999999999999999999998", 0},  // both past any reachable exponent
  };
  for (const auto& c : cases) {
    EXPECT_EQ(internal::Compare(internal::ParseDecimal(c.a), internal::ParseDecimal(c.b)), c.order)
        << c.a << " vs " << c.b;
    // Swapping the operands must flip the sign, so each row checks both directions. EXPECT_EQ
    // compares with the number itself, which means Compare has to return exactly -1, 0 or 1 and
    // not just some negative or positive value.
    EXPECT_EQ(internal::Compare(internal::ParseDecimal(c.b), internal::ParseDecimal(c.a)), -c.order);
  }
  // Integrality depends on the value, not on the spelling: 1.5e1 is 15 and 2.50e1 is 25, while
  // 1.05e1 below is 10.5 and keeps a fraction digit after the shift.
  for (const char* integral : {"0", "-0", "1.0", "1e2", "1.5e1", "2.50e1", "18446744073709551616"}) {
    EXPECT_TRUE(internal::ParseDecimal(integral).integral()) << integral;
  }
  for (const char* fractional : {"0.5", "1.05e1", "1e-1", "-3.25"}) {
    EXPECT_FALSE(internal::ParseDecimal(fractional).integral()) << fractional;
  }
}

// The examples of RFC 3986 section 5.4 against its own base.
TEST(SchemaUri, ResolvesTheStandardExamples) {
  // The base has a query and a last segment containing ";", so the rows show what a reference
  // replaces. "g" drops "d;p?q", "?y" keeps the path, and an empty reference keeps both. Surplus
  // ".." segments stop at the root, and dots inside a query or fragment stay as written.
  const char* base = "http://a/b/c/d;p?q";
  const struct {
    const char* ref;
    const char* target;
  } cases[] = {
      {"g:h", "g:h"},
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g"},
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},
      {"#s", "http://a/b/c/d;p?q#s"},
      {"g#s", "http://a/b/c/g#s"},
      {"g?y#s", "http://a/b/c/g?y#s"},
      {";x", "http://a/b/c/;x"},
      {"g;x", "http://a/b/c/g;x"},
      {"", "http://a/b/c/d;p?q"},
      {".", "http://a/b/c/"},
      {"./", "http://a/b/c/"},
      {"..", "http://a/b/"},
      {"../", "http://a/b/"},
      {"../g", "http://a/b/g"},
      {"../..", "http://a/"},
      {"../../g", "http://a/g"},
      {"../../../g", "http://a/g"},
      {"../../../../g", "http://a/g"},
      {"/./g", "http://a/g"},
      {"/../g", "http://a/g"},
      {"g.", "http://a/b/c/g."},
      {".g", "http://a/b/c/.g"},
      {"g..", "http://a/b/c/g.."},
      {"..g", "http://a/b/c/..g"},
      {"./../g", "http://a/b/g"},
      {"./g/.", "http://a/b/c/g/"},
      {"g/./h", "http://a/b/c/g/h"},
      {"g/../h", "http://a/b/c/h"},
      {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
      {"g;x=1/../y", "http://a/b/c/y"},
      {"g?y/./x", "http://a/b/c/g?y/./x"},
      {"g#s/../x", "http://a/b/c/g#s/../x"},
      {"http:g", "http:g"},
  };
  for (const auto& c : cases) {
    auto t = internal::ResolveText(base, c.ref, false);
    // ASSERT ends the test here on failure, so the next line dereferences only a successful
    // result.
    ASSERT_TRUE(t.ok()) << c.ref;
    EXPECT_EQ(*t, c.target) << c.ref;
  }
  // With true as the last argument the reference's "#/x" is missing from the result, whereas the
  // table above passes false and keeps fragments such as "#s".
  EXPECT_EQ(*internal::ResolveText("https://tovrik.invalid/schema/profile.schema.json", "assessment.schema.json#/x",
                                   true),
            "https://tovrik.invalid/schema/assessment.schema.json");
  // In order: a raw space, an escape without hex digits, an escape cut short, a colon after
  // something that cannot be a scheme because it starts with a digit, and a raw tab.
  for (const char* bad : {"a b", "%zz", "%4", "1a:b", "x\ty"}) EXPECT_FALSE(internal::ParseUri(bad).ok()) << bad;
}

// Each case: a schema, a value, and whether the value satisfies it.
struct Case {
  const char* schema;
  // JSON text, not a plain string, so a string value carries its own quotes: "1" is the number and
  // "\"1\"" the string.
  const char* value;
  bool valid;
};

// A schema that does not compile ends the whole table at that row, so schemas meant to be refused
// cannot be listed here. The schema and value are streamed into the message because the
// assertion's line number is the same for every row.
void CheckCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    auto v = Validator::Compile(Decoded(c.schema));
    ASSERT_TRUE(v.ok()) << c.schema << ": " << v.error().message();
    base::Error err = v->Validate(Decoded(c.value));
    EXPECT_EQ(err.ok(), c.valid) << c.schema << " on " << c.value << ": " << err.message();
  }
}

// Bounds must hold where doubles would blur them: -1e-400 would round to negative zero and pass a
// minimum of 0, and 9223372036854775808 would equal the maximum 9223372036854775807 after
// rounding.
TEST(SchemaValidator, NumbersComparedOnTheirText) {
  CheckCases({
      {R"({"type": "integer"})", "1.0", true},
      {R"({"type": "integer"})", "1e2", true},
      {R"({"type": "integer"})", "1.5", false},
      {R"({"type": "integer"})", "\"1\"", false},
      {R"({"type": "number"})", "1.5", true},
      {R"({"maximum": 18446744073709551615})", "18446744073709551615", true},
      {R"({"maximum": 18446744073709551615})", "18446744073709551616", false},
      {R"({"maximum": 18446744073709551615})", "1.8446744073709551615e19", true},
      {R"({"minimum": 0})", "-0", true},
      {R"({"minimum": 0})", "-1e-400", false},
      {R"({"minimum": 1, "maximum": 9223372036854775807})", "9223372036854775808", false},
      {R"({"minimum": 1})", "\"0\"", true},  // bounds only apply to numbers
      {R"({"const": 0})", "0.0", true},
      {R"({"enum": [1, "1"]})", "1e0", true},
  });
}

// Lengths count code points, patterns may match anywhere in the string unless anchored, and
// equality is by JSON value. Hence [1, 1.0] has a duplicate, and so do two objects whose members
// differ only in order, while 1 and "1" or false and 0 stay distinct.
TEST(SchemaValidator, StringsArraysAndObjects) {
  CheckCases({
      {R"({"minLength": 2, "maxLength": 2})", "\"\u65e5\u672c\"", true},
      {R"({"maxLength": 1})", "\"\u65e5\u672c\"", false},
      {R"({"maxLength": 1})", "\"\\ud83d\\ude00\"", true},  // one code point, two UTF-16 units
      {R"({"pattern": "^[0-9a-f]{4}"})", "\"beef-cafe\"", true},
      {R"({"pattern": "[^0-9a-f]"})", "\"beef\"", false},
      {R"({"minItems": 1, "maxItems": 2})", "[]", false},
      {R"({"minItems": 1, "maxItems": 2})", "[1, 2, 3]", false},
      {R"({"uniqueItems": true})", "[1, 1.0]", false},
      {R"({"uniqueItems": true})", R"([{"a": 1, "b": [2]}, {"b": [2.0], "a": 1}])", false},
      {R"({"uniqueItems": true})", R"([{"a": 1}, {"a": 2}, "1", 1, null, false, 0])", true},
      {R"({"items": {"type": "string"}})", R"(["a", 1])", false},
      {R"({"contains": {"const": "x"}})", R"(["a", "x"])", true},
      {R"({"contains": {"const": "x"}})", "[]", false},
      {R"({"required": ["a"], "properties": {"a": {"type": "null"}}})", R"({"a": null})", true},
      {R"({"required": ["a"]})", R"({"b": 1})", false},
      {R"({"properties": {"a": true}, "additionalProperties": false})", R"({"a": 1, "b": 2})", false},
      {R"({"additionalProperties": {"type": "string"}})", R"({"x": "1", "y": "2"})", true},
      {R"({"propertyNames": {"maxLength": 1}})", R"({"ab": 1})", false},
      {R"({"minProperties": 2, "maxProperties": 2})", R"({"a": 1, "b": 2})", true},
      {R"({"minProperties": 2})", R"({"a": 1})", false},
      {R"({"maxProperties": 1})", R"({"a": 1, "b": 2})", false},
      {R"({"minProperties": 1})", "[1, 2]", true},  // counts members of objects only
      {R"({"const": {"a": [1, {"b": null}]}})", R"({"a": [1.0, {"b": null}]})", true},
      {R"({"const": {"a": 1}})", R"({"a": 1, "b": 1})", false},
      {R"({"type": ["string", "null"]})", "null", true},
      {"false", "1", false},
      {"true", "[[[]]]", true},
  });
}

TEST(SchemaValidator, Applicators) {
  const char* one_of = R"({"oneOf": [{"required": ["a"]}, {"required": ["b"]}]})";
  // For {"k": "z", "y": 1} the "if" fails, so "else" applies and "y" is present. With "k" equal to
  // "x" the "then" branch asks for "x" instead, and a "y" does not help.
  const char* conditional = R"({"if": {"properties": {"k": {"const": "x"}}}, "then": {"required": ["x"]},
                                "else": {"required": ["y"]}})";
  // The "$ref" rows at the end also cover pointer decoding: "~0" stands for "~" and "~1" for "/",
  // so a~0~1b finds the key a~/b, and %20 finds the key with a space.
  CheckCases({
      {one_of, R"({"a": 1})", true},
      {one_of, R"({"a": 1, "b": 1})", false},
      {one_of, "{}", false},
      {R"({"anyOf": [{"type": "string"}, {"minimum": 3}]})", "2", false},
      {R"({"anyOf": [{"type": "string"}, {"minimum": 3}]})", "3", true},
      {R"({"allOf": [{"minimum": 1}, {"maximum": 2}]})", "3", false},
      {R"({"not": {"type": "null"}})", "null", false},
      {conditional, R"({"k": "x", "x": 1})", true},
      {conditional, R"({"k": "x", "y": 1})", false},
      {conditional, R"({"k": "z", "y": 1})", true},
      {conditional, R"({"y": 1})", false},  // an absent member satisfies "properties", so "if" holds
      {R"({"then": false})", "1", true},    // without "if", "then" does nothing
      {R"({"$defs": {"s": {"type": "string"}}, "items": {"$ref": "#/$defs/s"}})", R"(["a", 2])", false},
      {R"({"$defs": {"a~/b": {"type": "string"}}, "$ref": "#/$defs/a~0~1b"})", "\"x\"", true},
      {R"({"$defs": {"a b": {"type": "string"}}, "$ref": "#/$defs/a%20b"})", "1", false},
  });
}

TEST(SchemaValidator, BundledResourcesResolveByIdentity) {
  // Both resources define "n", once as a number and once as a string, to show which one a
  // reference reaches. "part.schema.json" resolves against the root's "$id" to the embedded
  // resource's "$id", and inside that resource "#/$defs/n" means its own string "n", not the
  // root's number.
  const char* schema = R"({
    "$id": "https://tovrik.invalid/schema/root.schema.json",
    "properties": {"part": {"$ref": "part.schema.json"}, "local": {"$ref": "#/$defs/n"}},
    "$defs": {
      "n": {"type": "number"},
      "_tovrik_bundled_resources": {"$defs": {"part": {
        "$id": "https://tovrik.invalid/schema/part.schema.json",
        "$ref": "#/$defs/n",
        "$defs": {"n": {"type": "string"}}
      }}}
    }
  })";
  CheckCases({
      {schema, R"({"part": "text", "local": 1})", true},
      {schema, R"({"part": 1})", false},
      {schema, R"({"local": "text"})", false},
  });
}

// A keyword outside the supported set must fail Compile instead of being ignored, even when nested
// under "properties". Unresolvable references, malformed patterns and ill-typed keyword values are
// refused at the same point, before any value is seen.
TEST(SchemaValidator, RefusesSchemasOutsideTheSubset) {
  for (const char* schema : {
           R"({"format": "uri"})",
           R"({"properties": {"a": {"minContains": 1}}})",
           R"({"$ref": "#/$defs/missing"})",
           R"({"$ref": "https://example.com/other.json"})",
           R"({"pattern": "("})",
           R"({"minLength": -1})",
           R"({"minLength": 1.5})",
           R"({"type": "float"})",
           R"({"anyOf": []})",
           R"({"$id": "%zz"})",
           "[]",
       }) {
    EXPECT_FALSE(Validator::Compile(Decoded(schema)).ok()) << schema;
  }
}

TEST(SchemaValidator, NamesWhereTheFirstFailureIs) {
  auto v = Validator::Compile(Decoded(R"({"properties": {"a": {"items": {"required": ["k"]}}}})"));
  ASSERT_TRUE(v.ok());
  base::Error err = v->Validate(Decoded(R"({"a": [{"k": 1}, {}]})"));
  // The path leads to the object lacking the member: element 0 has "k", element 1 does not, hence
  // /a/1. The comparison is exact, so rewording the message breaks this test.
  EXPECT_EQ(err.message(), "value does not match the schema at /a/1: required member \"k\" is missing");
}

// Nesting is bounded: a recursive schema over a deep value fails the value instead of the stack, and the bound is
// not undone by "not" or "anyOf" around it.
TEST(SchemaValidator, DeepValuesEndAtTheDepthBound) {
  // deep(2) gives "[[]]". The innermost array is empty, so the recursive schema accepts any such
  // value on its shape alone, and only the depth bound can reject the 5000-level one.
  auto deep = [](size_t n) { return std::string(n, '[') + std::string(n, ']'); };
  const char* recursive = R"({"$defs": {"n": {"type": "array", "items": {"$ref": "#/$defs/n"}}}, "$ref": "#/$defs/n"})";
  auto v = Validator::Compile(Decoded(recursive));
  ASSERT_TRUE(v.ok());
  EXPECT_TRUE(v->Validate(Decoded(deep(100))).ok());
  base::Error err = v->Validate(Decoded(deep(5000)));
  ASSERT_FALSE(err.ok());
  // Checks the reason as well as the failure, so an ordinary mismatch cannot pass for the bound
  // being reached.
  EXPECT_NE(err.message().find("nests more than"), std::string::npos) << err.message();
  // Arrays all the way down to a number: "n" fails at the bottom, so without the bound "not" would accept.
  auto negated = Validator::Compile(Decoded(R"({"$defs": {"n": {"type": "array", "items": {"$ref": "#/$defs/n"}}},
                                              "not": {"$ref": "#/$defs/n"}})"));
  ASSERT_TRUE(negated.ok());
  EXPECT_TRUE(negated->Validate(Decoded("[[[1]]]")).ok());
  // Reaching the bound has to fail the whole validation. Were it treated as a plain mismatch of
  // "n", the surrounding "not" would turn it into acceptance, as it does for [[[1]]].
  EXPECT_FALSE(negated->Validate(Decoded(std::string(5000, '[') + "1" + std::string(5000, ']'))).ok());
  // Schemas themselves are bounded as well.
  std::string nested = "true";
  // Each round wraps the previous text once more, so two rounds give {"not": {"not": true}}. Every
  // layer is a valid schema, which leaves the depth of 400 as the cause of the refusal.
  for (int i = 0; i < 400; ++i) nested = R"({"not": )" + nested + "}";
  EXPECT_FALSE(Validator::Compile(Decoded(nested)).ok());
}

}  // namespace
}  // namespace tovrik::schemas
