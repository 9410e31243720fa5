/*
 * Tests the decoders of the `functions` and `hotspots` members with replies built in memory. The
 * builders produce a consistent JSON value, a case changes one thing in it, and the marshalled
 * text goes through the decoder, where only acceptance or refusal is compared in nearly all
 * checks. Because a case starts from a reply that would pass, or from spaces that break one rule
 * by themselves, a refusal points at the rule the case is named after. The builders add members in
 * a fixed order, and some edits rely on those positions.
 */
#include "structure/checks.h"

#include <algorithm>
#include <functional>
#include <string>

#include "gtest/gtest.h"
#include "json/value.h"
#include "json/writer.h"
#include "structure/capabilities.h"

namespace tovrik::structure {
namespace {

using json::Value;

// Takes its group names from the capability table, so the entries follow a change of the table
// without an edit here.
Value Metrics(int v = 1) {
  Value m = Value::Object();
  for (const std::string& g : FunctionMetricGroups()) {
    Value group = Value::Object();
    group.Set("value", Value::Int(v));
    m.Set(g, std::move(group));
  }
  return m;
}

// A valid `functions` member for `total` spaces of which `invalid` have no valid span; entry i (1-based
// position) has the index given, spanning line i.
Value Functions(uint64_t total, uint64_t invalid, const std::vector<uint64_t>& indexes, bool syntax_errors = false) {
  Value f = Value::Object();
  const uint64_t listed = indexes.size();
  // Unsigned, so `total` must be at least the listed and invalid spaces together, or the count
  // wraps. For a total of 200 with 128 listed and none invalid it gives 72, which also makes the
  // status "partial".
  const uint64_t omitted = total - listed - invalid;
  f.Set("provider", Value::String("tarnline@2.2.0"));
  f.Set("rule", Value::String("space-kind-function"));
  f.Set("rule_version", Value::String("1.0.0"));
  f.Set("scope", Value::String("file"));
  f.Set("status", Value::String(syntax_errors || omitted > 0 || invalid > 0 ? "partial" : "complete"));
  f.Set("syntax_errors", Value::Bool(syntax_errors));
  f.Set("metric_scope", Value::String("includes_nested_spaces"));
  f.Set("order", Value::String("provider_preorder"));
  f.Set("limit", Value::Int(128));
  f.Set("name_max_bytes", Value::Int(256));
  f.Set("total_spaces", Value::Uint(total));
  f.Set("omitted_spaces", Value::Uint(omitted));
  f.Set("invalid_span_spaces", Value::Uint(invalid));
  Value entries = Value::Array();
  for (size_t i = 0; i < indexes.size(); ++i) {
    Value e = Value::Object();
    e.Set("index", Value::Uint(indexes[i]));
    e.Set("name", Value::String("f" + std::to_string(indexes[i])));
    e.Set("name_status", Value::String("present"));
    // The same two lines for each entry, whatever its index, so a case can break the range by
    // moving one end: a start of 3 already lies after the end.
    e.Set("start_line", Value::Uint(1));
    e.Set("end_line", Value::Uint(2));
    e.Set("metrics", Metrics());
    entries.Append(std::move(e));
  }
  f.Set("entries", std::move(entries));
  return f;
}

std::vector<uint64_t> Range(uint64_t from, uint64_t to) {
  std::vector<uint64_t> v;
  for (uint64_t i = from; i <= to; ++i) v.push_back(i);
  return v;
}

// The final newline opens no eleventh line: the cases below accept an end line of 10 and refuse
// 11.
const std::string kSource = "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\n";  // 10 lines

// The default of 10000 syntax nodes is far above the number of spaces used here, so that bound
// matters only where a test passes a smaller count. The syntax error flag handed over is false in
// each call.
bool AcceptsFunctions(const Value& f, uint64_t syntax_nodes = 10000, const std::string& source = kSource) {
  return DecodeValidatedFunctions(json::Marshal(f), source, false, syntax_nodes).has_value();
}

// Refers into `f` itself, so an edit through it changes the document that is marshalled later.
Value& Entry(Value& f, size_t i) { return f.Find("entries")->items()[i]; }

TEST(FunctionsCheckTest, CountsAndIndexes) {
  EXPECT_TRUE(AcceptsFunctions(Functions(0, 0, {})));
  // 200 spaces with 128 listed is the full list the limit allows; the other 72 count as omitted.
  // One entry fewer or one more is refused below.
  EXPECT_TRUE(AcceptsFunctions(Functions(200, 0, Range(1, 128))));
  EXPECT_EQ(DecodeValidatedFunctions(json::Marshal(Functions(200, 0, Range(1, 128))), kSource, false, 1000)->status,
            "partial");
  EXPECT_FALSE(AcceptsFunctions(Functions(200, 0, Range(1, 127))));
  EXPECT_FALSE(AcceptsFunctions(Functions(200, 0, Range(1, 129))));
  // Index 1 is skipped although no space is declared invalid, so nothing accounts for the gap.
  EXPECT_FALSE(AcceptsFunctions(Functions(200, 0, Range(2, 129))));
  // The skipped indexes 2 and 4 are the two invalid spaces: 3 listed and 2 invalid make 5. The
  // next two lines break the strictly rising order, first by a repeat and then by a step back.
  EXPECT_TRUE(AcceptsFunctions(Functions(5, 2, {1, 3, 5})));
  EXPECT_FALSE(AcceptsFunctions(Functions(5, 2, {1, 3, 3})));
  EXPECT_FALSE(AcceptsFunctions(Functions(5, 2, {3, 1, 5})));
  std::vector<uint64_t> shifted = Range(1, 127);
  // After 1 to 127, index 131 skips 128, 129 and 130, just the three invalid spaces allowed. Index
  // 132 would skip four.
  shifted.push_back(131);
  EXPECT_TRUE(AcceptsFunctions(Functions(200, 3, shifted)));
  shifted.back() = 132;
  EXPECT_FALSE(AcceptsFunctions(Functions(200, 3, shifted)));
  EXPECT_FALSE(AcceptsFunctions(Functions(5, 0, Range(1, 5)), 4));  // more spaces than syntax nodes
}

TEST(FunctionsCheckTest, MembersAndValues) {
  using Edit = std::function<void(Value&)>;
  struct Case {
    const char* name;
    Edit edit;
    bool ok;
  };
  const Case cases[] = {
      {"extra member", [](Value& f) { f.Set("extra", Value::Int(1)); }, false},
      {"null member", [](Value& f) { f.Set("scope", Value()); }, false},
      {"limit 64", [](Value& f) { f.Set("limit", Value::Int(64)); }, false},
      {"negative count", [](Value& f) { f.Set("invalid_span_spaces", Value::Int(-1)); }, false},
      {"fractional count", [](Value& f) { f.Set("total_spaces", Value::Number("3.0")); }, false},
      {"wrong status", [](Value& f) { f.Set("status", Value::String("partial")); }, false},
      {"end line 10", [](Value& f) { Entry(f, 0).Set("end_line", Value::Uint(10)); }, true},
      {"end line 11", [](Value& f) { Entry(f, 0).Set("end_line", Value::Uint(11)); }, false},
      {"start after end", [](Value& f) { Entry(f, 0).Set("start_line", Value::Uint(3)); }, false},
      {"start 0", [](Value& f) { Entry(f, 0).Set("start_line", Value::Uint(0)); }, false},
      {"name of 256 bytes", [](Value& f) { Entry(f, 0).Set("name", Value::String(std::string(256, 'n'))); }, true},
      {"name of 257 bytes", [](Value& f) { Entry(f, 0).Set("name", Value::String(std::string(257, 'n'))); }, false},
      {"name with a tab", [](Value& f) { Entry(f, 0).Set("name", Value::String("a\tb")); }, false},
      {"name with U+0085", [](Value& f) { Entry(f, 0).Set("name", Value::String("a\xc2\x85")); }, false},
      {"name with U+2028", [](Value& f) { Entry(f, 0).Set("name", Value::String("a\xe2\x80\xa8")); }, true},
      {"present with null name", [](Value& f) { Entry(f, 0).Set("name", Value()); }, false},
      {"unavailable with name", [](Value& f) { Entry(f, 0).Set("name_status", Value::String("unavailable")); }, false},
      {"other name status",
       [](Value& f) {
         // Position 1 is `name`, since `Functions` sets `index` first and `name` second. With the
         // name gone, the unknown status is what remains to refuse.
         Entry(f, 0).members().erase(Entry(f, 0).members().begin() + 1);
         Entry(f, 0).Set("name_status", Value::String("hidden"));
       },
       false},
      {"extra metric group", [](Value& f) { Entry(f, 0).Find("metrics")->Set("wmc", Metrics().members()[0].value); },
       false},
      {"missing metric group", [](Value& f) { Entry(f, 0).Find("metrics")->members().pop_back(); }, false},
      {"metrics of 65536 bytes",
       [](Value& f) {
         Value& m = *Entry(f, 0).Find("metrics");
         const size_t size = json::Marshal(m).size();
         // The 9 bytes are what the new member adds besides its ones: a comma, "pad" in quotes
         // (5), a colon and "0.". The text therefore comes to exactly 65536 bytes.
         m.Find("abc")->Set("pad", Value::Number("0." + std::string(65536 - size - 9, '1')));
       },
       true},
      {"metrics of 65537 bytes",
       [](Value& f) {
         Value& m = *Entry(f, 0).Find("metrics");
         const size_t size = json::Marshal(m).size();
         // One digit more than the case above, which takes the metrics just past the limit.
         m.Find("abc")->Set("pad", Value::Number("0." + std::string(65537 - size - 9, '1')));
       },
       false},
  };
  for (const Case& c : cases) {
    // Built anew for each case, so that one edit cannot leak into the next.
    Value f = Functions(3, 0, {1, 2, 3});
    c.edit(f);
    EXPECT_EQ(AcceptsFunctions(f), c.ok) << c.name;
  }
  // One omitted name is enough for "partial".
  Value f = Functions(3, 0, {1, 2, 3});
  // Again removes `name` by its position. The status still says "complete" at first, which the
  // omitted name contradicts; only changing it to "partial" makes the reply pass.
  Entry(f, 1).members().erase(Entry(f, 1).members().begin() + 1);
  Entry(f, 1).Set("name_status", Value::String("omitted"));
  EXPECT_FALSE(AcceptsFunctions(f));
  f.Set("status", Value::String("partial"));
  EXPECT_TRUE(AcceptsFunctions(f));
  // A 129th entry is refused before anything in it is read.
  std::string text = json::Marshal(Functions(200, 0, Range(1, 128)));
  // `entries` is the last member and the only array, so the last bracket in the text closes it and
  // the addition becomes the 129th entry.
  text.insert(text.rfind(']'), ",garbage");
  EXPECT_FALSE(DecodeValidatedFunctions(text, kSource, false, 1000));
}

// One function space as the hotspot builders see it: `value` feeds the first metric, while the
// second is computed from the lines, both ends included.
struct Space {
  uint64_t index, value, start, end;
};

// Builds a `top` list: the largest values first, equal values by rising index, at most ten. Values
// 5, 5 and 7 for indexes 1, 2 and 3 come out as 3, 1, 2. The vector is taken by value because
// sorting reorders it.
Value Entries(std::vector<Space> spaces, bool span) {
  std::sort(spaces.begin(), spaces.end(), [span](const Space& a, const Space& b) {
    const uint64_t va = span ? a.end - a.start + 1 : a.value, vb = span ? b.end - b.start + 1 : b.value;
    return va != vb ? va > vb : a.index < b.index;
  });
  Value top = Value::Array();
  for (size_t i = 0; i < spaces.size() && i < 10; ++i) {
    Value e = Value::Object();
    e.Set("index", Value::Uint(spaces[i].index));
    e.Set("name_status", Value::String("unavailable"));
    e.Set("start_line", Value::Uint(spaces[i].start));
    e.Set("end_line", Value::Uint(spaces[i].end));
    e.Set("value", Value::Uint(span ? spaces[i].end - spaces[i].start + 1 : spaces[i].value));
    top.Append(std::move(e));
  }
  return top;
}

Value MetricOf(const char* name, const std::vector<Space>& spaces, bool span) {
  Value m = Value::Object();
  // One bucket for zero and one for each bit length from 1 to 64, which makes 65.
  std::vector<uint64_t> hist(65, 0);
  // Starting values that the first space replaces. With no spaces they would remain, so the
  // minimum and maximum are then written as null.
  uint64_t lo = ~0ull, hi = 0;
  for (const Space& s : spaces) {
    const uint64_t v = span ? s.end - s.start + 1 : s.value;
    ++hist[BucketOf(v)];
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  m.Set("metric", Value::String(name));
  m.Set("count", Value::Uint(spaces.size()));
  m.Set("min", spaces.empty() ? Value() : Value::Uint(lo));
  m.Set("max", spaces.empty() ? Value() : Value::Uint(hi));
  Value h = Value::Array();
  for (uint64_t n : hist) h.Append(Value::Uint(n));
  m.Set("histogram", std::move(h));
  m.Set("top", Entries(spaces, span));
  return m;
}

// Derives both metrics from the same spaces, so their counts, and the lines they state for an
// index, agree until a case edits one of them.
Value Hotspots(const std::vector<Space>& spaces, uint64_t invalid = 0) {
  Value h = Value::Object();
  h.Set("provider", Value::String("tarnline@2.2.0"));
  h.Set("rule", Value::String("function-population"));
  h.Set("rule_version", Value::String("1.0.0"));
  h.Set("syntax_errors", Value::Bool(false));
  h.Set("total_spaces", Value::Uint(spaces.size() + invalid));
  h.Set("invalid_span_spaces", Value::Uint(invalid));
  Value metrics = Value::Array();
  metrics.Append(MetricOf("cyclomatic_sum", spaces, false));
  metrics.Append(MetricOf("span_lines", spaces, true));
  h.Set("metrics", std::move(metrics));
  return h;
}

std::string Lines(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "x\n";
  return s;
}

bool AcceptsHotspots(const Value& h, const std::string& source = Lines(100)) {
  return DecodeHotspots(json::Marshal(h), source, false, 10000).has_value();
}

Value& Metric(Value& h, size_t i) { return h.Find("metrics")->items()[i]; }

TEST(HotspotsCheckTest, Buckets) {
  // The bucket is the number of bits the value needs: 2 and 3 share bucket 2, 1024 needs 11 bits,
  // and the largest values land in bucket 64.
  const std::pair<uint64_t, int> cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {1024, 11}, {1ull << 63, 64}, {~0ull, 64}};
  for (const auto& [v, b] : cases) EXPECT_EQ(BucketOf(v), b) << v;
}

TEST(HotspotsCheckTest, Populations) {
  EXPECT_TRUE(AcceptsHotspots(Hotspots({}, 4)));  // every span invalid: empty populations
  std::vector<Space> ten, eleven, thirty;
  // The first ten spaces go to both lists and the eleventh only to `eleven`, one more than a `top`
  // list can hold. The spans all cover two lines, so the second metric is ordered by index alone.
  for (uint64_t i = 1; i <= 11; ++i) {
    (i <= 10 ? ten : eleven).push_back({i, i * 3, i, i + 1});
    if (i <= 10) eleven.push_back({i, i * 3, i, i + 1});
  }
  EXPECT_TRUE(AcceptsHotspots(Hotspots(ten)));
  EXPECT_TRUE(AcceptsHotspots(Hotspots(eleven)));
  // Values are scattered so that index order differs from value order: index 1 gives 41 and index
  // 14 gives 22. The one-line spans make the second metric a thirty-way tie.
  for (uint64_t i = 1; i <= 30; ++i) thirty.push_back({i, 4 + (i * 37) % 500, i, i});
  EXPECT_TRUE(AcceptsHotspots(Hotspots(thirty)));

  using Edit = std::function<void(Value&)>;
  struct Case {
    const char* name;
    std::vector<Space> spaces;
    Edit edit;
  };
  auto top = [](Value& h, size_t m) -> std::vector<Value>& { return Metric(h, m).Find("top")->items(); };
  // In the second case, dropping the last entry leaves nine for ten values, ending at 6 although
  // the minimum is 3. In "count off", the total of 1 less one invalid space leaves 0, not the
  // stated count of 1.
  const Case refused[] = {
      {"eleven top entries", eleven, [&](Value& h) { top(h, 0).push_back(top(h, 0).back()); }},
      {"ten values, last entry above min", ten, [&](Value& h) { top(h, 0).pop_back(); }},
      {"span min 0", {{1, 1, 1, 1}}, [](Value& h) { Metric(h, 1).Set("min", Value::Uint(0)); }},
      {"span max above the lines", {{1, 1, 1, 101}}, [](Value&) {}},
      {"span value not the span", {{1, 1, 1, 3}}, [&](Value& h) { top(h, 1)[0].Set("end_line", Value::Uint(2)); }},
      {"equal values, descending index",
       {{1, 5, 1, 1}, {2, 5, 2, 2}},
       [&](Value& h) { std::swap(top(h, 0)[0], top(h, 0)[1]); }},
      {"repeated index", {{1, 5, 1, 1}, {2, 5, 2, 2}}, [&](Value& h) { top(h, 0)[1].Set("index", Value::Uint(1)); }},
      {"two lists, two spans for one space",
       {{1, 5, 1, 1}},
       [&](Value& h) {
         top(h, 1)[0].Set("start_line", Value::Uint(2));
         top(h, 1)[0].Set("end_line", Value::Uint(2));
       }},
      {"64 buckets", {{1, 5, 1, 1}}, [](Value& h) { Metric(h, 0).Find("histogram")->items().pop_back(); }},
      {"66 buckets", {{1, 5, 1, 1}}, [](Value& h) { Metric(h, 0).Find("histogram")->Append(Value::Uint(0)); }},
      {"null bucket", {{1, 5, 1, 1}}, [](Value& h) { Metric(h, 0).Find("histogram")->items()[0] = Value(); }},
      {"metrics swapped", {{1, 5, 1, 1}}, [](Value& h) { std::swap(Metric(h, 0), Metric(h, 1)); }},
      {"count off", {{1, 5, 1, 1}}, [](Value& h) { h.Set("invalid_span_spaces", Value::Uint(1)); }},
      {"bucket below min",
       {{1, 5, 1, 1}, {2, 6, 2, 2}},
       [](Value& h) {
         auto& b = Metric(h, 0).Find("histogram")->items();
         // Values 5 and 6 both belong in bucket 3. Moving one to bucket 2, which covers 2 and 3,
         // keeps the total of two but contradicts the minimum of 5.
         b[3] = Value::Uint(1);
         b[2] = Value::Uint(1);
       }},
      {"provider", {}, [](Value& h) { h.Set("provider", Value::String("other")); }},
      {"three metrics", {}, [](Value& h) { h.Find("metrics")->Append(Metric(h, 0)); }},
  };
  for (const Case& c : refused) {
    Value h = Hotspots(c.spaces);
    c.edit(h);
    EXPECT_FALSE(AcceptsHotspots(h)) << c.name;
  }
  // Buckets above the last top entry's hold exactly the entries counted there; its own bucket may hold more.
  std::vector<Space> wide;
  for (uint64_t i = 1; i <= 30; ++i) wide.push_back({i, i <= 20 ? 4 + i : 64 + i, 1, 1});  // buckets 3..5, 7..7
  Value h = Hotspots(wide);
  EXPECT_TRUE(AcceptsHotspots(h));
  auto& b = Metric(h, 0).Find("histogram")->items();
  // The ten largest values, 85 to 94, fill bucket 7 and the whole `top` list. Moving one count to
  // bucket 5 keeps the sum at 30 but leaves bucket 7 with 9, fewer than the ten listed entries it
  // must cover.
  b[7] = Value::Uint(b[7].AsUint64().value() - 1);
  b[5] = Value::Uint(b[5].AsUint64().value() + 1);
  EXPECT_FALSE(AcceptsHotspots(h));
}

}  // namespace
}  // namespace tovrik::structure
