#include "json/writer.h"

#include "base/task_group.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <unistd.h>

#include "json/value.h"
#include "testsupport/test_support.h"

namespace tovrik::json {
namespace {

// A record type with its own encoding, written field by field in declared order.
struct Finding {
  std::string kind;
  std::string name;
  std::vector<std::string> evidence;
  std::optional<int> score;
  bool primary = false;
};

void WriteJson(Writer& w, const Finding& f) {
  ObjectWriter o(w);
  o.Field("kind", f.kind).Field("name", f.name);
  o.FieldOmitEmpty("evidence", f.evidence).FieldOmitEmpty("score", f.score).FieldOmitEmpty("primary", f.primary);
}

struct Scored {
  double score;
};

void WriteJson(Writer& w, const Scored& s) {
  ObjectWriter o(w);
  o.Field("score", s.score);
}

Value Decoded(std::string_view text) {
  Options opts;
  opts.duplicates = Duplicates::kLastWins;
  auto r = Decode(text, opts);
  EXPECT_TRUE(r.ok()) << text;
  return r.ok() ? *r : Value();
}

Options LastWins() {
  Options opts;
  opts.duplicates = Duplicates::kLastWins;
  return opts;
}

struct WriterCase {
  std::string name;
  Style style;
  std::function<void(Writer&)> build;
  std::string want;            // the exact text, without the document's newline
  std::string python;          // a Python expression for the value json.loads must read back
  bool python_indent = false;  // Python's json.dumps(v, indent=2) must give the same text
};

const std::vector<WriterCase>& Cases() {
  static const std::vector<WriterCase> cases = {
      {"html", Style::kCompact, [](Writer& w) { w.String("<a href=\"x\">&amp;</a>"); },
       R"("\u003ca href=\"x\"\u003e\u0026amp;\u003c/a\u003e")", R"('<a href="x">&amp;</a>')"},
      {"line separators", Style::kCompact, [](Writer& w) { w.String("a\u2028b\u2029c"); }, R"("a\u2028b\u2029c")",
       R"('a\u2028b\u2029c')"},
      {"controls", Style::kCompact, [](Writer& w) { w.String(std::string("\x00\x01\b\f\n\r\t\x1f\x7f", 9)); },
       "\"\\u0000\\u0001\\b\\f\\n\\r\\t\\u001f\x7f\"", R"('\x00\x01\b\f\n\r\t\x1f\x7f')"},
      {"quote and backslash", Style::kCompact, [](Writer& w) { w.String("a\"b\\c/d'e"); }, R"("a\"b\\c/d'e")",
       R"('a"b\\c/d\'e')"},
      {"invalid utf8", Style::kCompact,
       [](Writer& w) {
         w.String(
             "a\xff"
             "b\xc3");
       },
       R"("a\ufffdb\ufffd")", R"('a\ufffdb\ufffd')"},
      {"encoded surrogate and overlong", Style::kCompact, [](Writer& w) { w.String("\xed\xa0\x80|\xc0\xaf"); },
       R"("\ufffd\ufffd\ufffd|\ufffd\ufffd")", R"('\ufffd\ufffd\ufffd|\ufffd\ufffd')"},
      {"valid utf8 kept", Style::kCompact,
       [](Writer& w) { w.String("caf\xc3\xa9 \xf0\x9f\x98\x80 \xef\xbf\xbd \xe2\x80\xa7"); },
       "\"caf\xc3\xa9 \xf0\x9f\x98\x80 \xef\xbf\xbd \xe2\x80\xa7\"", R"('café 😀 \ufffd \u2027')"},
      {"integers", Style::kCompact,
       [](Writer& w) {
         w.BeginArray();
         w.Int(0);
         w.Int(std::numeric_limits<int64_t>::min());
         w.Uint(std::numeric_limits<uint64_t>::max());
         w.Write(static_cast<int8_t>(-7));
         w.Write(static_cast<unsigned short>(65535));
         w.EndArray();
       },
       "[0,-9223372036854775808,18446744073709551615,-7,65535]",
       "[0,-9223372036854775808,18446744073709551615,-7,65535]"},
      {"floats", Style::kCompact,
       [](Writer& w) {
         w.BeginArray();
         for (double d : {1e-7, 1.5e-7, 1e-10, 1e21, 1e20, 0.000001, 123456789.125, -0.0, 0.0, 0.1, 5e-324,
                          1.7976931348623157e308, 1e100, 2.5, 100.0, -1e-6, 9.999999999999999e20, 1e-6 * 0.999}) {
           w.Float(d);
         }
         w.EndArray();
       },
       "[1e-7,1.5e-7,1e-10,1e+21,100000000000000000000,0.000001,123456789.125,-0,0,0.1,5e-324,"
       "1.7976931348623157e+308,1e+100,2.5,100,-0.000001,999999999999999900000,9.989999999999999e-7]",
       "[1e-7,1.5e-7,1e-10,1e+21,100000000000000000000,0.000001,123456789.125,0,0,0.1,5e-324,"
       "1.7976931348623157e+308,1e+100,2.5,100,-0.000001,999999999999999900000,9.989999999999999e-7]"},
      {"float32", Style::kCompact,
       [](Writer& w) {
         w.BeginArray();
         w.Float32(0.1f);
         w.Float32(1e-7f);
         w.Float32(3.4028235e38f);
         w.Float32(16777216.0f);
         w.EndArray();
       },
       "[0.1,1e-7,3.4028235e+38,16777216]", "[0.1,1e-7,3.4028235e+38,16777216]"},
      {"indent", Style::kIndent,
       [](Writer& w) {
         Value v = Decoded(R"({"a":1,"b":[],"c":{},"d":[1,{"e":null,"f":[[]]}],"g":"x"})");
         w.WriteValue(v);
       },
       "{\n  \"a\": 1,\n  \"b\": [],\n  \"c\": {},\n  \"d\": [\n    1,\n    {\n      \"e\": null,\n      \"f\": [\n"
       "        []\n      ]\n    }\n  ],\n  \"g\": \"x\"\n}",
       R"({"a":1,"b":[],"c":{},"d":[1,{"e":None,"f":[[]]}],"g":"x"})", true},
      {"indent scalars and empties", Style::kIndent,
       [](Writer& w) {
         w.BeginArray();
         w.BeginObject();
         w.EndObject();
         w.String("s");
         w.Bool(false);
         w.EndArray();
       },
       "[\n  {},\n  \"s\",\n  false\n]", R"([{},"s",False])", true},
      {"empty top-level containers", Style::kIndent,
       [](Writer& w) {
         w.BeginObject();
         w.EndObject();
       },
       "{}", "{}", true},
      {"maps sorted bytewise", Style::kCompact,
       [](Writer& w) {
         std::unordered_map<std::string, int> m = {{"b", 1}, {"a", 2}, {"B", 3}, {"\xc3\xa9", 4}, {"z", 5}, {"", 6}};
         w.Write(m);
       },
       "{\"\":6,\"B\":3,\"a\":2,\"b\":1,\"z\":5,\"\xc3\xa9\":4}", R"({'':6,'B':3,'a':2,'b':1,'z':5,'é':4})"},
      {"ordered map of records", Style::kIndent,
       [](Writer& w) {
         std::map<std::string, std::vector<Finding>> m;
         m["npm"].push_back({"ecosystem", "node", {"package.json"}, 3, true});
         m["go"].push_back({"ecosystem", "go<1.22>", {}, std::nullopt, false});
         w.Write(m);
       },
       "{\n  \"go\": [\n    {\n      \"kind\": \"ecosystem\",\n      \"name\": \"go\\u003c1.22\\u003e\"\n    }\n  ],\n"
       "  \"npm\": [\n    {\n      \"kind\": \"ecosystem\",\n      \"name\": \"node\",\n      \"evidence\": [\n"
       "        \"package.json\"\n      ],\n      \"score\": 3,\n      \"primary\": true\n    }\n  ]\n}",
       R"({'go':[{'kind':'ecosystem','name':'go<1.22>'}],)"
       R"('npm':[{'kind':'ecosystem','name':'node','evidence':['package.json'],'score':3,'primary':True}]})"},
      {"record fields in call order", Style::kCompact,
       [](Writer& w) {
         ObjectWriter o(w);
         o.Field("z", 1).Field("a", "text").Field("opt", std::optional<std::string>()).FieldOmitEmpty("e", "");
         o.FieldOmitEmpty("zero", 0).FieldOmitEmpty("f", 0.0).FieldOmitEmpty("list", std::vector<int>{});
         o.FieldOmitEmpty("null", Value()).FieldOmitEmpty("kept", Value::String(""));
         o.Key("manual").BeginArray();
         w.EndArray();
       },
       R"({"z":1,"a":"text","opt":null,"kept":"","manual":[]})",
       R"({'z':1,'a':'text','opt':None,'kept':'','manual':[]})"},
      {"value numbers verbatim", Style::kCompact,
       [](Writer& w) { w.WriteValue(Decoded("[-0, 1e400, 2.0, 1E+2, -0.0e-0]")); }, "[-0,1e400,2.0,1E+2,-0.0e-0]",
       "[0,float('inf'),2.0,100.0,-0.0]"},
      {"value members sorted", Style::kCompact,
       [](Writer& w) {
         w.WriteValue(Decoded(R"({"b":{"y":1,"x":2},"a":[{"d":1,"c":2}],"B":0})"), MemberOrder::kSorted);
       },
       R"({"B":0,"a":[{"c":2,"d":1}],"b":{"x":2,"y":1}})", R"({'B':0,'a':[{'c':2,'d':1}],'b':{'x':2,'y':1}})"},
      {"value strings re-escaped", Style::kCompact,
       [](Writer& w) { w.WriteValue(Decoded(R"({"\u003c":"\u2028\/\u0007"})")); }, R"({"\u003c":"\u2028/\u0007"})",
       R"({'<':'\u2028/\x07'})"},
      {"copied text re-encoded in place", Style::kCompact,
       [](Writer& w) {
         w.BeginArray();
         w.Int(1);
         w.Copy(" { \"b\" : [1, 2.50, -0, \"\\u003c\\/\\u00e9\"], \"a\":{} , \"<\": [null, true, false]} ", LastWins());
         w.Copy("\"x\"", LastWins());
         w.EndArray();
       },
       "[1,{\"b\":[1,2.50,-0,\"\\u003c/\xc3\xa9\"],\"a\":{},\"\\u003c\":[null,true,false]},\"x\"]",
       R"([1,{'b':[1,2.5,0,'</é'],'a':{},'<':[None,True,False]},'x'])"},
      {"copied repeated names: the later value at the earlier place", Style::kCompact,
       [](Writer& w) {
         ObjectWriter o(w);
         o.Field("k", 0);
         w.Name("v");
         w.Copy(R"({"a":1,"b":{"x":1,"x":[2]},"a":3})", LastWins());
         o.Field("z", 9);
       },
       R"({"k":0,"v":{"a":3,"b":{"x":[2]}},"z":9})", R"({'k':0,'v':{'a':3,'b':{'x':[2]}},'z':9})"},
      {"copied into an indented writer", Style::kIndent,
       [](Writer& w) {
         w.BeginArray();
         w.Copy(R"({"a":[1,{}],"b":[]})", LastWins());
         w.EndArray();
       },
       "[\n  {\n    \"a\": [\n      1,\n      {}\n    ],\n    \"b\": []\n  }\n]", R"([{'a':[1,{}],'b':[]}])", true},
      {"encoded pieces placed as they stand", Style::kCompact,
       [](Writer& w) {
         ObjectWriter o(w);
         o.Key("map").Encoded(R"({"kind":"map","n":[1,2]})");
         o.Key("roots").BeginArray();
         w.Encoded("{}");
         w.Encoded(R"("\u003c")");
         w.EndArray();
       },
       R"({"map":{"kind":"map","n":[1,2]},"roots":[{},"\u003c"]})",
       R"({'map':{'kind':'map','n':[1,2]},'roots':[{},'<']})"},
      {"indentation deeper than 64 levels", Style::kIndent,
       [](Writer& w) {
         for (int i = 0; i < 70; ++i) w.BeginArray();
         w.Int(1);
         w.Int(2);
         for (int i = 0; i < 70; ++i) w.EndArray();
       },
       [] {
         std::string t;
         for (int i = 0; i < 70; ++i) t += "[\n" + std::string(2 * (i + 1), ' ');
         t += "1,\n" + std::string(140, ' ') + "2";
         for (int i = 69; i >= 0; --i) t += "\n" + std::string(2 * i, ' ') + "]";
         return t;
       }(),
       "[" + std::string(69, '[') + "1,2" + std::string(70, ']'), true},
      {"a text far past the first buffer", Style::kIndent,
       [](Writer& w) {
         w.BeginArray();
         for (int i = 0; i < 20000; ++i) {
           ObjectWriter o(w);
           o.Field("id", i).Field("name", "n\"" + std::to_string(i) + "\\\n");
         }
         w.EndArray();
       },
       [] {
         std::string t = "[";
         for (int i = 0; i < 20000; ++i) {
           t += std::string(i ? "," : "") + "\n  {\n    \"id\": " + std::to_string(i) + ",\n    \"name\": \"n\\\"" +
                std::to_string(i) + "\\\\\\n\"\n  }";
         }
         return t + "\n]";
       }(),
       "[{'id':i,'name':'n\"%d\\\\\\n' % i} for i in range(20000)]", true},
  };
  return cases;
}

TEST(Writer, ExactOutput) {
  for (const auto& c : Cases()) {
    Writer w(c.style);
    c.build(w);
    auto text = w.Text();
    ASSERT_TRUE(text.ok()) << c.name << ": " << text.error().message();
    EXPECT_EQ(*text, c.want) << c.name;
  }
}

TEST(Writer, DocumentEndsWithNewlineAndCounterAgrees) {
  for (const auto& c : Cases()) {
    Writer w(c.style);
    c.build(w);
    size_t size = w.size();
    auto doc = w.Document();
    ASSERT_TRUE(doc.ok()) << c.name;
    EXPECT_EQ(*doc, c.want + "\n") << c.name;
    EXPECT_EQ(size, c.want.size()) << c.name;
    Writer counter = Writer::Counter(c.style);
    c.build(counter);
    EXPECT_EQ(counter.size(), c.want.size()) << c.name;
  }
}

TEST(Writer, CompactSizeAndSortKeysComeFromTheSameEncoder) {
  Value v = Decoded(R"({"b":["<&>", 1.50, "\u2028\ud83d\ude00"], "a":{"k":null}})");
  EXPECT_EQ(CompactSize(v), Marshal(v).size());
  EXPECT_EQ(CompactSize(v, MemberOrder::kSorted), Marshal(v, Style::kCompact, MemberOrder::kSorted).size());
  EXPECT_EQ(Marshal(v, Style::kCompact, MemberOrder::kSorted),
            R"({"a":{"k":null},"b":["\u003c\u0026\u003e",1.50,"\u2028)"
            "\xf0\x9f\x98\x80"
            R"("]})");
  EXPECT_EQ(QuotedSize("<\xff\n"), std::string(R"("\u003c\ufffd\n")").size());
}

// Each byte that must be escaped, at every place in strings of every length up to past two words, so runs split
// and the word scan's tail are both crossed: the quoted text is the plain bytes around the escape, and the
// writer, AppendQuoted, QuotedSize and the counter all agree.
TEST(Writer, EscapesAtEveryPlaceOfShortAndLongStrings) {
  struct Special {
    std::string raw;
    std::string escaped;
  } specials[] = {
      {"\"", "\\\""},
      {"\\", "\\\\"},
      {"<", "\\u003c"},
      {">", "\\u003e"},
      {"&", "\\u0026"},
      {"\n", "\\n"},
      {std::string(1, '\0'), "\\u0000"},
      {"\x1f", "\\u001f"},
      {"\x7f", "\x7f"},
      {"\xc3\xa9", "\xc3\xa9"},
      {"\xe2\x80\xa8", "\\u2028"},
      {"\xff", "\\ufffd"},
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
  };
  for (const Special& sp : specials) {
    for (size_t len = 0; len <= 20; ++len) {
      for (size_t at = 0; at <= len; ++at) {
        const std::string raw = std::string(at, 'x') + sp.raw + std::string(len - at, 'y');
        const std::string want = "\"" + std::string(at, 'x') + sp.escaped + std::string(len - at, 'y') + "\"";
        std::string appended = "prefix";
        AppendQuoted(&appended, raw);
        EXPECT_EQ(appended, "prefix" + want) << sp.escaped << " " << len << " " << at;
        EXPECT_EQ(QuotedSize(raw), want.size()) << sp.escaped << " " << len << " " << at;
        Writer w;
        w.String(raw);
        EXPECT_EQ(*w.Text(), want) << sp.escaped << " " << len << " " << at;
        Writer counter = Writer::Counter();
        counter.String(raw);
        EXPECT_EQ(counter.size(), want.size()) << sp.escaped << " " << len << " " << at;
      }
    }
    // No special byte at all, at each length: the whole string is one run.
    const std::string plain(static_cast<size_t>(sp.raw.size() + 17), 'z');
    EXPECT_EQ(QuotedSize(plain), plain.size() + 2);
  }
}

// A writer told its final size writes into that one buffer; one not told grows as it goes; both give the text.
TEST(Writer, ReservedAtItsSizeTheBufferNeverGrows) {
  auto build = [](Writer& w) {
    w.BeginObject();
    for (int i = 0; i < 3000; ++i) {
      w.Name("k" + std::to_string(i));
      w.String("<" + std::to_string(i) + ">");
    }
    w.EndObject();
  };
  Writer counter = Writer::Counter(Style::kIndent);
  build(counter);
  Writer reserved(Style::kIndent);
  reserved.Reserve(counter.size() + 1);
  build(reserved);
  Writer grown(Style::kIndent);
  build(grown);
  std::string a = *reserved.Document(), b = *grown.Document();
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.size(), counter.size() + 1);
  EXPECT_EQ(a.capacity(), a.size());
  // A writer is empty after its text is taken, and writes the next one from the start.
  grown.String("again");
  EXPECT_EQ(*grown.Text(), "\"again\"");
}

// A text of more than a megabyte: 40,000 small records, some with escapes.
void ManyRecords(Writer& w) {
  w.BeginArray();
  for (int i = 0; i < 40000; ++i) {
    w.BeginObject();
    w.Name("path");
    w.String("src/" + std::to_string(i) + (i % 7 == 0 ? "<&>" : ".c"));
    w.Name("n");
    w.Int(i);
    w.EndObject();
  }
  w.EndArray();
}

// Room is made as the text reaches it, whatever was reserved: too little (the buffer then grows past it), exactly
// enough, or far more than the text takes; the text spans many of the writer's windows.
TEST(Writer, ReservedRoomOfAnySizeGivesTheSameText) {
  auto build = ManyRecords;
  Writer counter = Writer::Counter(Style::kIndent);
  build(counter);
  const size_t size = counter.size() + 1;
  ASSERT_GT(size, size_t{1} << 20);
  Writer grown(Style::kIndent);
  build(grown);
  const std::string want = *grown.Document();
  ASSERT_EQ(want.size(), size);
  for (size_t reserve : {size_t{1}, size / 3, size - 1, size, size + 1, 3 * size}) {
    Writer w(Style::kIndent);
    w.Reserve(reserve);
    build(w);
    const std::string got = *w.Document();
    EXPECT_EQ(got, want) << reserve;
    if (reserve >= size) {
      EXPECT_EQ(got.capacity(), reserve) << "the buffer moved";
    }
  }
  // A short text keeps a short buffer (texts are kept by the thousand as sort keys).
  Writer small;
  small.String("key");
  EXPECT_LT(small.Text()->capacity(), size_t{64});
}

// A streaming writer hands on the text Document() gives, in pieces no larger than its piece (unless one write is
// larger), and keeps no more than that: for every exact case, and for a text of many pieces whatever the piece.
TEST(Writer, StreamedTextIsTheDocumentInBoundedPieces) {
  struct Collected {
    std::string text;
    size_t pieces = 0, largest = 0;
  };
  auto stream = [](size_t piece, const std::function<void(Writer&)>& build, Style style) {
    Collected c;
    Writer w = Writer::Streaming(
        style,
        [&](std::string_view s) {
          c.text += s;
          ++c.pieces;
          c.largest = std::max(c.largest, s.size());
          return base::Error();
        },
        piece);
    build(w);
    const size_t size = w.size();
    base::Error err = w.Finish();
    EXPECT_FALSE(err) << err.message();
    EXPECT_EQ(size + 1, c.text.size());
    return c;
  };
  for (const auto& c : Cases()) {
    for (size_t piece : {size_t{1}, size_t{5}, Writer::kStreamPiece}) {
      EXPECT_EQ(stream(piece, c.build, c.style).text, c.want + "\n") << c.name << " " << piece;
    }
  }
  Writer whole(Style::kIndent);
  ManyRecords(whole);
  const std::string want = *whole.Document();
  for (size_t piece : {size_t{100}, size_t{4096}, size_t{65536}}) {
    Collected c = stream(piece, ManyRecords, Style::kIndent);
    EXPECT_EQ(c.text, want) << piece;
    EXPECT_LE(c.largest, piece) << piece;
    EXPECT_GT(c.pieces, want.size() / piece) << piece;
  }
}

// A long array of records is encoded in pieces side by side; its text is the one written element by element (the
// same records in a list, which is always written in order): in both styles, nested, at lengths on either side of
// where the pieces begin and end, into a buffer and streamed in small pieces. The first failing element is the
// writer's failure either way.
TEST(Writer, LongRecordArraysWrittenInPiecesGiveTheSameText) {
  auto finding = [](size_t i) {
    Finding f{"k" + std::to_string(i % 13), "name <" + std::to_string(i) + ">", {}, std::nullopt, i % 5 == 0};
    if (i % 3 == 0) f.evidence = {"a/b.c", std::string(i % 17, 'x')};
    if (i % 4 == 0) f.score = static_cast<int>(i);
    return f;
  };
  auto nested = [](Writer& w, const auto& records) {
    w.BeginObject();
    w.Name("before");
    w.Int(1);
    w.Name("list");
    w.BeginArray();
    w.String("first");
    w.Write(records);
    w.EndArray();
    w.EndObject();
  };
  for (size_t n :
       {size_t{511}, size_t{512}, size_t{513}, size_t{1132}, size_t{8193}, size_t{3 * 8192 + 257}, size_t{40000}}) {
    std::vector<Finding> records;
    for (size_t i = 0; i < n; ++i) records.push_back(finding(i));
    const std::list<Finding> inOrder(records.begin(), records.end());
    for (Style style : {Style::kCompact, Style::kIndent}) {
      Writer want(style), got(style);
      nested(want, inOrder);
      nested(got, records);
      const std::string text = *want.Document();
      EXPECT_EQ(*got.Document(), text) << n;
      std::string streamed;
      Writer s = Writer::Streaming(
          style,
          [&](std::string_view piece) {
            EXPECT_LE(piece.size(), size_t{1000});
            streamed += piece;
            return base::Error();
          },
          1000);
      nested(s, records);
      EXPECT_FALSE(s.Finish());
      EXPECT_EQ(streamed, text) << n;
    }
  }

  std::vector<Scored> scores(20000, Scored{0.5});
  scores[9000].score = std::nan("");
  scores[15000].score = INFINITY;
  Writer serial(Style::kIndent), pieces(Style::kIndent);
  serial.Write(std::list<Scored>(scores.begin(), scores.end()));
  pieces.Write(scores);
  EXPECT_EQ(serial.Document().error().message(), "unsupported value: NaN");
  EXPECT_EQ(pieces.Document().error().message(), "unsupported value: NaN");
}

// A record that notes the threads that write it: which ones, and how many at most at the same time.
struct Placed {
  struct Seen {
    std::mutex mu;
    std::set<std::thread::id> writers;
    std::atomic<int> active{0};
    std::atomic<int> peak{0};
  };
  int n = 0;
  Seen* seen = nullptr;
};

void WriteJson(Writer& w, const Placed& p) {
  Placed::Seen& s = *p.seen;
  const int now = ++s.active;
  for (int was = s.peak.load(); now > was && !s.peak.compare_exchange_weak(was, now);) {
  }
  {
    std::lock_guard<std::mutex> lock(s.mu);
    s.writers.insert(std::this_thread::get_id());
  }
  ObjectWriter o(w);
  o.Field("n", p.n);
  // A little work while counted, so that threads that do run side by side are seen to.
  volatile int sink = 0;
  for (int i = 0; i < 200; ++i) sink = sink + i;
  --s.active;
}

// A writer not handed a task group writes every element on the calling thread. Handed one, a run's worker setting
// bounds the threads that encode a long array: one worker keeps every element on the calling thread, a few never
// write more elements at the same time than that, and the text is the one written in order whatever the bound (the
// default, the group's size, included), streamed or not.
TEST(Writer, LongArrayThreadsAreBoundedByTheWorkers) {
  base::TaskGroup group(16);
  Placed::Seen seen;
  std::vector<Placed> records;
  for (int i = 0; i < 5 * 8192 + 3; ++i) records.push_back({i, &seen});
  Writer serial(Style::kIndent);
  serial.Write(std::list<Placed>(records.begin(), records.end()));
  const std::string want = *serial.Document();
  for (int workers : {-1, 1, 2, 3, 0}) {  // -1: no group
    for (bool streamed : {false, true}) {
      seen.writers.clear();
      seen.peak = 0;
      std::string got;
      Writer w = streamed ? Writer::Streaming(Style::kIndent,
                                              [&](std::string_view piece) {
                                                got += piece;
                                                return base::Error();
                                              })
                          : Writer(Style::kIndent);
      if (workers >= 0) w.EncodeOn(group, workers);
      w.Write(records);
      if (streamed) {
        EXPECT_FALSE(w.Finish());
      } else {
        got = *w.Document();
      }
      EXPECT_EQ(got, want) << workers << " " << streamed;
      EXPECT_LE(seen.peak.load(), workers < 1 ? 8 : workers) << workers << " " << streamed;
      if (workers == 1 || workers == -1) {
        EXPECT_EQ(seen.writers, std::set<std::thread::id>{std::this_thread::get_id()}) << streamed;
      }
    }
  }
}

// A long array streamed in small pieces: the sink's first failure ends the writing at any point, it is not called
// again, and what it was handed is the start of the text.
TEST(Writer, LongArrayStreamedStopsAtTheSinksFailure) {
  Placed::Seen seen;
  std::vector<Placed> records;
  for (int i = 0; i < 3 * 8192; ++i) records.push_back({i, &seen});
  Writer whole(Style::kIndent);
  whole.Write(records);
  const std::string want = *whole.Document();
  const base::Error refused = base::NewError("refused");
  base::TaskGroup group(4);
  for (int failAt : {1, 2, 7, 40}) {
    std::string got;
    int calls = 0;
    Writer w = Writer::Streaming(
        Style::kIndent,
        [&](std::string_view piece) {
          if (++calls == failAt) return refused;
          got += piece;
          return base::Error();
        },
        4096);
    w.EncodeOn(group, 4);
    w.Write(records);
    EXPECT_EQ(w.Finish().message(), "refused") << failAt;
    EXPECT_EQ(calls, failAt);
    EXPECT_EQ(want.substr(0, got.size()), got) << failAt;
  }
}

// A copied value that is taken back and written again (a repeated name read last-wins) is never sent before it is
// settled, however small the pieces; and the sink's first failure ends the writing: it is not called again, and
// Finish returns the failure.
TEST(Writer, StreamingKeepsWhatMayBeTakenBackAndStopsAtTheSinksFailure) {
  const std::string copied = R"({"a":"<first>","b":[1,2,3,4,5,6,7,8,9],"a":"<last, and longer than a piece>"})";
  Writer whole(Style::kIndent);
  whole.BeginArray();
  whole.String("before");
  whole.Copy(copied, LastWins());
  whole.EndArray();
  const std::string want = *whole.Document();
  std::string got;
  Writer w = Writer::Streaming(
      Style::kIndent,
      [&](std::string_view s) {
        got += s;
        return base::Error();
      },
      8);
  w.BeginArray();
  w.String("before");
  w.Copy(copied, LastWins());
  w.EndArray();
  EXPECT_FALSE(w.Finish());
  EXPECT_EQ(got, want);

  size_t calls = 0;
  Writer failing = Writer::Streaming(
      Style::kCompact, [&](std::string_view) { return ++calls == 2 ? base::NewError("disk full") : base::Error(); },
      16);
  failing.BeginArray();
  for (int i = 0; i < 100; ++i) failing.String("item " + std::to_string(i));
  failing.EndArray();
  EXPECT_EQ(failing.Finish().message(), "disk full");
  EXPECT_EQ(calls, 2u);
}

TEST(Writer, RefusesWhatJsonCannotHold) {
  struct Case {
    std::function<void(Writer&)> build;
    std::string message;
    base::Error kind;
  } cases[] = {
      {[](Writer& w) { w.Float(std::nan("")); }, "unsupported value: NaN", kErrUnsupportedValue},
      {[](Writer& w) { w.Float(HUGE_VAL); }, "unsupported value: +Inf", kErrUnsupportedValue},
      {[](Writer& w) { w.Float32(-HUGE_VALF); }, "unsupported value: -Inf", kErrUnsupportedValue},
      {[](Writer& w) { w.Number("01"); }, "invalid number literal \"01\"", kErrInvalidNumber},
      {[](Writer& w) { w.Number(""); }, "invalid number literal \"\"", kErrInvalidNumber},
      // Copied text that does not read as one value under its options: nothing of it is written.
      {[](Writer& w) { w.Copy("[1,{", LastWins()); }, "unexpected end of JSON input", kErrUnexpectedEnd},
      {[](Writer& w) { w.Copy(R"({"a":1,"a":2})", Options()); }, "duplicate object member name \"a\" at offset 7",
       kErrDuplicateName},
      {[](Writer& w) { w.Copy("[1] 2", LastWins()); }, "trailing JSON value", kErrTrailingValue},
      {[](Writer& w) {
         Options deep = LastWins();
         deep.max_depth = 1;
         w.Copy("[[[]]]", deep);
       },
       "nesting depth exceeds 1 at offset 2", kErrDepthLimit},
  };
  for (const auto& c : cases) {
    Writer w;
    w.BeginArray();
    c.build(w);
    w.Int(1);
    w.EndArray();
    auto doc = w.Document();
    ASSERT_FALSE(doc.ok()) << c.message;
    EXPECT_EQ(doc.error().message(), c.message);
    EXPECT_TRUE(base::Is(doc.error(), c.kind));
  }
}

TEST(Writer, FloatsAreShortestAndInGoForm) {
  std::mt19937_64 rng(20240601);
  for (int i = 0; i < 20000; ++i) {
    uint64_t bits = rng();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    if (!std::isfinite(d)) continue;
    std::string text;
    AppendFloat(&text, d);
    double back = 0;
    ASSERT_EQ(std::sscanf(text.c_str(), "%lf", &back), 1) << text;
    EXPECT_EQ(back, d) << text;
    const double a = std::fabs(d);
    const bool exponent = a != 0 && (a < 1e-6 || a >= 1e21);
    size_t e = text.find('e');
    EXPECT_EQ(e != std::string::npos, exponent) << text;
    if (e != std::string::npos) {
      EXPECT_TRUE(text[e + 1] == '+' || text[e + 1] == '-') << text;
      EXPECT_NE(text[e + 2], '0') << text;
    }
  }
}

// ---- python3's json as the oracle ----

using testsupport::PythonBytes;
using testsupport::RunPython;

TEST(WriterOracle, PythonReadsEveryOutput) {
  std::string script =
      "import json, sys\n"
      "fails = []\n"
      "def check(name, doc, expected, indent):\n"
      "    text = doc.decode('utf-8')\n"  // strict: our output must be valid UTF-8
      "    if not text.endswith('\\n'): fails.append(name + ': no final newline'); return\n"
      "    v = json.loads(text)\n"
      "    if repr(v) != repr(expected): fails.append(name + ': ' + repr(v) + ' != ' + repr(expected))\n"
      "    if indent and json.dumps(v, indent=2) + '\\n' != text: fails.append(name + ': indent differs')\n";
  for (const auto& c : Cases()) {
    Writer w(c.style);
    c.build(w);
    auto doc = w.Document();
    ASSERT_TRUE(doc.ok()) << c.name;
    script += "check(" + PythonBytes(c.name) + ".decode(), " + PythonBytes(*doc) + ", " + c.python + ", " +
              (c.python_indent ? "True" : "False") + ")\n";
  }
  script += "print('\\n'.join(fails) if fails else 'ok')\nsys.exit(1 if fails else 0)\n";
  auto [status, out] = RunPython(script);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out, "ok\n");
}

TEST(WriterOracle, PythonAgreesOnFloats) {
  // Python's repr is the shortest round-trip text; ours must name the same decimal.
  std::mt19937_64 rng(7);
  std::string script = "import json, sys\nfrom decimal import Decimal\nbad = []\ncases = [\n";
  for (int i = 0; i < 3000; ++i) {
    double d;
    if (i < 40) {
      d = std::ldexp(1.0, i - 20) * (i % 2 ? -1 : 1);
    } else {
      uint64_t bits = rng();
      std::memcpy(&d, &bits, sizeof d);
      if (!std::isfinite(d)) continue;
    }
    std::string text;
    AppendFloat(&text, d);
    char hex[64];
    std::snprintf(hex, sizeof hex, "%a", d);
    script += "('" + text + "', '" + hex + "'),\n";
  }
  script +=
      "]\n"
      "for text, hexa in cases:\n"
      "    x = float.fromhex(hexa)\n"
      "    if float(json.loads(text)) != x or Decimal(text) != Decimal(repr(x)): bad.append(text + ' ' + repr(x))\n"
      "print('\\n'.join(bad[:10]) if bad else 'ok')\nsys.exit(1 if bad else 0)\n";
  auto [status, out] = RunPython(script);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out, "ok\n");
}

}  // namespace
}  // namespace tovrik::json
