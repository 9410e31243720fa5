#include "yaml/decode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "yaml/test_canonical.h"

namespace tovrik::yaml {
namespace {

using testing::Canonical;

Options Any() {
  Options o;
  o.top = Options::Top::kAny;
  return o;
}

std::string Decoded(std::string_view text, const Options& o = Any()) {
  auto r = DecodeFirst(text, o);
  if (!r.ok()) return "error: " + r.error().message();
  return Canonical(*r);
}

// Every document of a stream, one canonical line each, or the error that stopped it.
std::vector<std::string> All(std::string_view text, const Options& o = Options()) {
  std::vector<std::string> out;
  Stream s(text, o);
  for (;;) {
    auto d = s.Next();
    if (!d.ok()) {
      out.push_back("error: " + d.error().message());
      return out;
    }
    if (!d->has_value()) return out;
    out.push_back(Canonical(**d));
  }
}

std::string D(double d) { return Canonical(Value::Double(d)); }

TEST(YamlDecode, PlainScalarsFollowTheOneOneRules) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* text;
    std::string want;
  } cases[] = {
      // null
      {"", "~"},
      {"~", "~"},
      {"null", "~"},
      {"Null", "~"},
      {"NULL", "~"},
      {"nUll", "\"nUll\""},
      // booleans in three cases; y and n are text
      {"yes", "true"},
      {"Yes", "true"},
      {"YES", "true"},
      {"yEs", "\"yEs\""},
      {"on", "true"},
      {"ON", "true"},
      {"true", "true"},
      {"True", "true"},
      {"no", "false"},
      {"No", "false"},
      {"off", "false"},
      {"Off", "false"},
      {"OFF", "false"},
      {"FALSE", "false"},
      {"y", "\"y\""},
      {"n", "\"n\""},
      {"Y", "\"Y\""},
      {"tRUE", "\"tRUE\""},
      // integers
      {"0", "i:0"},
      {"-0", "i:0"},
      {"+12", "i:12"},
      {"1_000", "i:1000"},
      {"0x1F", "i:31"},
      {"-0x1F", "i:-31"},
      {"0b101", "i:5"},
      {"0755", "i:493"},
      {"0o17", "\"0o17\""},
      {"09", "\"09\""},
      {"1:30", "i:90"},
      {"190:20:30", "i:685230"},
      {"0:30", "\"0:30\""},
      {"1:60", "\"1:60\""},
      {"0x", "\"0x\""},
      {"1__0", "i:10"},
      {"9223372036854775807", "i:9223372036854775807"},
      {"-9223372036854775808", "i:-9223372036854775808"},
      {"9223372036854775808", D(9223372036854775808.0)},
      {"18446744073709551616", D(18446744073709551616.0)},
      {"-99999999999999999999", D(-1e20)},
      // doubles: a point or an exponent
      {"1.", D(1)},
      {".5", D(0.5)},
      {"-.5", D(-0.5)},
      {"1e3", D(1000)},
      {"1.0e5", D(1e5)},
      {"1.e5", D(1e5)},
      {"1.5E-3", D(1.5e-3)},
      {"6.02e+23", D(6.02e23)},
      {"1_0.5_5", D(10.55)},
      {"3.10", D(3.1)},
      {"1:20.5", D(80.5)},
      {"1e400", D(inf)},
      {"-1e400", D(-inf)},
      {"1e-400", D(0)},
      {".inf", D(inf)},
      {"-.Inf", D(-inf)},
      {"+.INF", D(inf)},
      {".nan", "d:nan"},
      {".NaN", "d:nan"},
      {"-.nan", "\"-.nan\""},
      {"0.1", D(0.1)},
      // text
      {"1.2.3", "\"1.2.3\""},
      {"12e", "\"12e\""},
      {".", "\".\""},
      {".e5", "\".e5\""},
      {"1e", "\"1e\""},
      {"2001-12-14", "\"2001-12-14\""},
      {"2001-12-14t21:59:43.10-05:00", "\"2001-12-14t21:59:43.10-05:00\""},
      {"_1", "\"_1\""},
      {"+", "\"+\""},
      {"-x", "\"-x\""},
      {"<<", "\"<<\""},
      {"ünï", "\"\\u00fcn\\u00ef\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decoded(std::string("- ") + c.text), "[" + c.want + "]") << "plain scalar " << c.text;
  }
}

TEST(YamlDecode, QuotedBlockAndTaggedScalars) {
  struct Case {
    const char* text;
    std::string want;
  } cases[] = {
      {"'yes'", "\"yes\""},
      {"\"12\"", "\"12\""},
      {"''", "\"\""},
      {"|\n  text\n", "\"text\\n\""},
      {">-\n  a\n  b\n\n  c\n", "\"a b\\nc\""},
      {"\"\\x41\\u00e9\\U0001F600\"", "\"A\\u00e9\\ud83d\\ude00\""},
      {"!!str 42", "\"42\""},
      {"!!str yes", "\"yes\""},
      {"!!int \"42\"", "i:42"},
      {"!!int '0x10'", "i:16"},
      {"!!float 1", D(1)},
      {"!!float '2.5'", D(2.5)},
      {"!!bool 'on'", "true"},
      {"!!null ''", "~"},
      {"! 42", "\"42\""},
      {"!Ref 42", "\"42\""},
      {"!Ref MyBucket", "\"MyBucket\""},
      {"!!binary aGVsbG8=", "\"aGVsbG8=\""},
      {"!!timestamp 2001-12-14", "\"2001-12-14\""},
      {"!<tag:example.com,2000:x> 7", "\"7\""},
      {"!GetAtt [a, b]", "[\"a\",\"b\"]"},
      {"!Sub {x: 1}", "{\"x\":i:1}"},
      {"!!int x", "error: line 1 column 3: the value of a !!int scalar does not have that form"},
      {"!!bool maybe", "error: line 1 column 3: the value of a !!bool scalar does not have that form"},
  };
  for (const Case& c : cases) {
    std::string want = c.want.rfind("error: ", 0) == 0 ? c.want : "[" + c.want + "]";
    EXPECT_EQ(Decoded(std::string("- ") + c.text), want) << c.text;
  }
}

TEST(YamlDecode, MapsKeepOrderTypedKeysAndTheLastOfARepeatedKey) {
  EXPECT_EQ(Decoded("z: 1\na: 2\nm: {}\nl: []\n"), "{\"z\":i:1,\"a\":i:2,\"m\":{},\"l\":[]}");
  // 1, 1.0, true, null, "1" and 0x1 (the integer 1 again) as keys.
  EXPECT_EQ(Decoded("{1: a, 1.0: b, true: c, ~: d, \"1\": e, 0x1: f, yes: g}"),
            "{i:1:\"f\",d:3ff0000000000000:\"b\",true:\"g\",~:\"d\",\"1\":\"e\"}");
  EXPECT_EQ(Decoded("a: 1\nb: 2\na: 3\n"), "{\"a\":i:3,\"b\":i:2}");
  // A repeated key in a map large enough to be indexed.
  std::string big;
  for (int i = 0; i < 100; ++i) big += "k" + std::to_string(i) + ": " + std::to_string(i) + "\n";
  big += "k7: seven\nk99: ~\n";
  auto v = DecodeFirst(big);
  ASSERT_TRUE(v.ok()) << v.error().message();
  ASSERT_EQ(v->size(), 100u);
  EXPECT_EQ(v->entries()[7].value, Value::String("seven"));
  EXPECT_TRUE(v->entries()[99].value.is_null());
  EXPECT_EQ(*v->Find("k8"), Value::Int(8));
  EXPECT_EQ(v->Find("nope"), nullptr);
  // Complex keys.
  EXPECT_EQ(Decoded("? [a, b]\n: 1\n"),
            "error: line 1 column 3: a list as a mapping key: complex keys are not supported");
  EXPECT_EQ(Decoded("a: &m {x: 1}\n*m : 2\n"),
            "error: line 2 column 1: a map as a mapping key: complex keys are not supported");
}

TEST(YamlDecode, MergeKeys) {
  const std::string base = "b: &b {x: 1, y: 2}\no: &o {y: 3, z: 4}\n";
  struct Case {
    const char* text;
    std::string want;
  } cases[] = {
      {"m: {<<: *b, y: 9}", "{\"x\":i:1,\"y\":i:9}"},
      {"m: {y: 9, <<: *b}", "{\"y\":i:9,\"x\":i:1}"},  // a written key wins wherever it stands
      {"m: {<<: [*o, *b], w: 0}", "{\"y\":i:3,\"z\":i:4,\"x\":i:1,\"w\":i:0}"},    // the earlier item wins
      {"m: {a: 1, <<: *b, <<: *o}", "{\"a\":i:1,\"x\":i:1,\"y\":i:2,\"z\":i:4}"},  // the earlier << wins
      {"m: {<<: {q: 1}, q: 2}", "{\"q\":i:2}"},
      {"m: {<<: [{p: 1}, *o]}", "{\"p\":i:1,\"y\":i:3,\"z\":i:4}"},
      {"m: {\"<<\": *b}", "{\"<<\":{\"x\":i:1,\"y\":i:2}}"},  // a quoted << is an ordinary key
      {"m:\n  <<: *b\n  n: {<<: *o}", "{\"x\":i:1,\"y\":i:2,\"n\":{\"y\":i:3,\"z\":i:4}}"},
      {"m: {<<: 1}", "error: line 3 column 9: the value of a merge key << is not a map or a list of maps"},
      {"m: {<<: [*b, 1]}", "error: line 3 column 9: the value of a merge key << is not a map or a list of maps"},
  };
  for (const Case& c : cases) {
    std::string got = Decoded(base + c.text + "\n");
    std::string prefix = "{\"b\":{\"x\":i:1,\"y\":i:2},\"o\":{\"y\":i:3,\"z\":i:4},\"m\":";
    if (got.rfind(prefix, 0) == 0) got = got.substr(prefix.size(), got.size() - prefix.size() - 1);
    EXPECT_EQ(got, c.want) << c.text;
  }
}

// Each map merging the one before it: the merged maps stay flat, so a chain longer than the depth budget decodes
// (as docker-compose reads such a file), and is built without recursing along the chain; real nesting is still
// bounded, merged or not.
TEST(YamlDecode, MergeChainsAreFlat) {
  for (int n : {300, 1000}) {
    std::string text = "s0: &s0 {image: nginx, env: {A: 1}}\n";
    for (int i = 1; i < n; ++i) {
      text += "s" + std::to_string(i) + ": &s" + std::to_string(i) + "\n  <<: *s" + std::to_string(i - 1) + "\n  h" +
              std::to_string(i) + ": " + std::to_string(i) + "\n";
    }
    Options options;
    options.max_alias_nodes = int64_t(1) << 40;
    options.max_alias_bytes = int64_t(1) << 40;
    auto v = DecodeFirst(text, options);
    ASSERT_TRUE(v.ok()) << n << ": " << v.error().message();
    ASSERT_EQ(v->size(), size_t(n));
    const Value& last = *v->Find("s" + std::to_string(n - 1));
    EXPECT_EQ(last.size(), size_t(n + 1)) << n;  // image, env and every h<i>
    ASSERT_NE(last.Find("env"), nullptr);
    EXPECT_EQ(*last.Find("env"), *v->Find("s0")->Find("env"));
  }
  // Through a list of merged maps as well.
  std::string list = "s0: &s0 {a: 1}\n";
  for (int i = 1; i < 400; ++i) {
    list += "s" + std::to_string(i) + ": &s" + std::to_string(i) + " {<<: [*s" + std::to_string(i - 1) + "], b" +
            std::to_string(i) + ": 1}\n";
  }
  auto v = DecodeFirst(list);
  ASSERT_TRUE(v.ok()) << v.error().message();
  EXPECT_EQ(v->Find("s399")->size(), 400u);
  // Merging a map nests its entries one level less than the map as a value: at the budget's edge, one passes and
  // the other does not.
  Options shallow;
  shallow.max_depth = 3;
  EXPECT_TRUE(DecodeFirst("a: &a {b: {c: 1}}\nm: {<<: *a}\n", shallow).ok());
  auto deep = DecodeFirst("a: &a {b: {c: 1}}\nm: {k: *a}\n", shallow);
  ASSERT_FALSE(deep.ok());
  EXPECT_EQ(deep.error().message(), "line 2 column 8: nesting deeper than 3 levels");
  EXPECT_FALSE(DecodeFirst("a: &a {b: {c: 1}}\nm: {n: {<<: *a}}\n", shallow).ok());
}

TEST(YamlDecode, AnchorsAndAliases) {
  // An alias copies the last node its anchor named before it.
  EXPECT_EQ(Decoded("a: &x 1\nb: *x\nc: &x [2]\nd: *x\n"), "{\"a\":i:1,\"b\":i:1,\"c\":[i:2],\"d\":[i:2]}");
  EXPECT_EQ(Decoded("- &s text\n- {k: *s}\n- *s\n"), "[\"text\",{\"k\":\"text\"},\"text\"]");
  EXPECT_EQ(Decoded("a: *nope\n"), "error: line 1 column 4: alias *nope names no anchor");
  EXPECT_EQ(Decoded("a: &x [1, *x]\n"), "error: line 1 column 11: alias *x stands inside the node it names");
  EXPECT_EQ(Decoded("a: &x {b: {c: *x}}\n"), "error: line 1 column 15: alias *x stands inside the node it names");
  // The anchored node itself and its copies are independent values.
  auto v = DecodeFirst("a: &x {k: [1, 2]}\nb: *x\n");
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(*v->Find("a"), *v->Find("b"));
}

TEST(YamlDecode, StreamsReadOneDocumentAtATime) {
  EXPECT_EQ(All(""), std::vector<std::string>{});
  EXPECT_EQ(All("# only a comment\n\n"), std::vector<std::string>{});
  EXPECT_EQ(All("a: 1\n---\n---\n~\n--- null\n...\n---\nb: 2\n...\n"),
            (std::vector<std::string>{"{\"a\":i:1}", "~", "~", "~", "{\"b\":i:2}"}));
  // The top level must be a map (or null); a later list stops the stream, and the error stays.
  EXPECT_EQ(All("a: 1\n---\n- x\n---\nb: 2\n"),
            (std::vector<std::string>{"{\"a\":i:1}", "error: line 3 column 1: the document is a list, not a map"}));
  EXPECT_EQ(All("just text\n"),
            (std::vector<std::string>{"error: line 1 column 1: the document is a string, not a map"}));
  EXPECT_EQ(All("--- 12\n"),
            (std::vector<std::string>{"error: line 1 column 5: the document is an integer, not a map"}));
  EXPECT_EQ(All("a: [1\n"),
            (std::vector<std::string>{
                "error: line 2 column 1: did not find expected ',' or ']' while parsing a flow sequence"}));
  Stream s("- 1\n");
  EXPECT_FALSE(s.Next().ok());
  EXPECT_FALSE(s.Next().ok());
  // %YAML 1.2 changes nothing: the 1.1 rules always apply.
  EXPECT_EQ(All("%YAML 1.2\n---\na: yes\n"), std::vector<std::string>{"{\"a\":true}"});
  EXPECT_EQ(All("%YAML 1.3\n---\na: yes\n"),
            std::vector<std::string>{"error: line 1 column 1: found incompatible YAML document"});
  // A byte-order mark and CRLF line ends, as Windows editors write them; bytes that are not UTF-8.
  EXPECT_EQ(All("\xEF\xBB\xBF"
                "a: 1\r\nb: |\r\n  x\r\n"),
            std::vector<std::string>{"{\"a\":i:1,\"b\":\"x\\n\"}"});
  EXPECT_EQ(All("a: \xFF\n"), std::vector<std::string>{"error: byte 3: invalid leading UTF-8 octet (#FF)"});
  // DecodeFirst reads the first document only: what follows is never looked at.
  EXPECT_EQ(Decoded("a: 1\n--- [\n"), "{\"a\":i:1}");
  EXPECT_EQ(Decoded(""), "~");
  // An empty file's content may be a view of no storage at all.
  EXPECT_EQ(All(std::string_view()), std::vector<std::string>{});
  EXPECT_EQ(Decoded(std::string_view()), "~");
  EXPECT_EQ(Decoded("- 1\n", Options()), "error: line 1 column 1: the document is a list, not a map");
}

TEST(YamlDecode, TheDocumentLimitFailsTheAttemptAfterTheLast) {
  std::string docs;
  for (int i = 0; i < 128; ++i) docs += "---\nn: " + std::to_string(i) + "\n";
  std::vector<std::string> got = All(docs);
  ASSERT_EQ(got.size(), 128u);
  EXPECT_EQ(got.back(), "{\"n\":i:127}");
  EXPECT_EQ(All(docs + "...\n# trailing comment\n").size(), 128u);
  // A 129th document fails whatever it holds: a map, nothing, or text libyaml refuses.
  for (const char* extra : {"---\nn: 128\n", "---\n", "--- [\n", "--- - x\n"}) {
    const std::string text = docs + extra;
    Stream s(text);
    int read = 0;
    base::Error err;
    for (;;) {
      auto d = s.Next();
      if (!d.ok()) {
        err = d.error();
        break;
      }
      ASSERT_TRUE(d->has_value()) << extra;
      ++read;
    }
    EXPECT_EQ(read, 128) << extra;
    EXPECT_TRUE(base::Is(err, kErrDocumentLimit)) << extra << ": " << err.message();
    EXPECT_EQ(err.message(), "more than 128 documents");
  }
  Options two;
  two.max_documents = 2;
  EXPECT_EQ(All("a: 1\n---\nb: 2\n---\nc: 3\n", two),
            (std::vector<std::string>{"{\"a\":i:1}", "{\"b\":i:2}", "error: more than 2 documents"}));
}

TEST(YamlDecode, BoundsFailQuickly) {
  // Billion laughs: nine levels of ten aliases each.
  std::string laughs = "a0: &a0 [lol, lol, lol, lol, lol, lol, lol, lol, lol, lol]\n";
  for (int i = 1; i < 10; ++i) {
    std::string p = "*a" + std::to_string(i - 1);
    laughs += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " [" + p;
    for (int k = 1; k < 10; ++k) laughs += ", " + p;
    laughs += "]\n";
  }
  std::string got = Decoded(laughs);
  EXPECT_EQ(got.substr(0, 7), "error: ") << got.substr(0, 200);
  EXPECT_NE(got.find("aliases expand to more than 1048576 nodes"), std::string::npos) << got;
  // The same through many small documents: the copies are counted over the whole stream.
  std::string many;
  for (int i = 0; i < 100; ++i)
    many +=
        "---\na: &a [x, x, x, x, x, x, x, x, x, x]\nb: &b [*a, *a, *a, *a, *a, *a, *a, *a, *a, *a]\n"
        "c: &c [*b, *b, *b, *b, *b, *b, *b, *b, *b, *b]\nd: [*c, *c, *c, *c, *c, *c, *c, *c, *c, *c]\n";
  std::vector<std::string> docs = All(many);
  EXPECT_LT(docs.size(), 100u);
  EXPECT_NE(docs.back().find("aliases expand to more than 1048576 nodes"), std::string::npos) << docs.back();
  // Long strings copied by aliases.
  std::string wide = "s: &s " + std::string(1 << 20, 'x') + "\nl: [";
  for (int i = 0; i < 20; ++i) wide += "*s, ";
  wide += "]\n";
  EXPECT_NE(Decoded(wide).find("aliases expand to more than 16777216 bytes of scalars"), std::string::npos);
  // 10,000 nested flow brackets on one line, and deep block lists written on one line.
  EXPECT_EQ(Decoded("a: " + std::string(10000, '[') + std::string(10000, ']')),
            "error: line 1 column 259: nesting deeper than 256 levels");
  std::string dashes;
  for (int i = 0; i < 300; ++i) dashes += "- ";
  EXPECT_EQ(Decoded(dashes + "x\n"), "error: line 1 column 513: nesting deeper than 256 levels");
  std::string ok = "a: " + std::string(255, '[') + std::string(255, ']');
  EXPECT_EQ(Decoded(ok).substr(0, 6), "{\"a\":[");
  // Depth after expansion: an alias to a deep node counts its depth where it stands.
  Options shallow = Any();
  shallow.max_depth = 4;
  EXPECT_EQ(Decoded("a: &d [[1]]\nb: [*d]\n", shallow), "{\"a\":[[i:1]],\"b\":[[[i:1]]]}");
  EXPECT_EQ(Decoded("a: &d [[1]]\nb: [[*d]]\n", shallow), "error: line 2 column 6: nesting deeper than 4 levels");
}

}  // namespace
}  // namespace tovrik::yaml
