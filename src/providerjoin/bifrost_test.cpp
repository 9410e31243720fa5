/*
 * Feeds small inline JSON reports to the Bifrost reader through the fixture's join and checks the
 * entries, nodes and facts that come back, or the exact error text. Each call pairs a provider
 * name with a report, and one also passes a record limit. The names "bifrost", "bifrost-json" and
 * "bifrost-code-query-json" are used in turn and are all expected to reach the same reader.
 * Success is asserted before the result is read, as the later checks depend on it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "providerjoin/join_fixture.h"

namespace tovrik::providerjoin {
namespace {

using ::testing::ElementsAre;
using testing::JoinFixture;

class BifrostReader : public JoinFixture {};

// The cases differ in one signal each. Truncation and diagnostics change both the state and the
// reasons, while truncated provenance adds a reason to its own fact and leaves the state alone.
// The last case also shows that an empty diagnostics list counts as none.
TEST_F(BifrostReader, StateFollowsTruncationAndDiagnostics) {
  struct Case {
    std::string report, state;
    std::vector<std::string> reasons;
  } cases[] = {
      {R"({"results":[{"result_type":"file","path":"a.go"}],"truncated":false})",
       "selected_query_reported",
       {"selected_structural_query_not_comprehensive"}},
      {R"({"results":[{"result_type":"file","path":"a.go"}],"truncated":true})",
       "partial_query_reported",
       {"selected_structural_query_not_comprehensive", "provider_results_truncated"}},
      {R"({"results":[{"result_type":"file","path":"a.go"}],"truncated":false,"diagnostics":[{}]})",
       "partial_query_reported",
       {"selected_structural_query_not_comprehensive", "provider_diagnostics_reported"}},
      {R"({"results":[{"result_type":"file","path":"a.go","provenance_truncated":true}],"truncated":false,"diagnostics":[]})",
       "selected_query_reported",
       {"selected_structural_query_not_comprehensive", "provider_provenance_truncated"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    auto r = join({{"bifrost", c.report}});
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_EQ(r->entries[0].state, c.state);
    // No case reaches the record limit, so the binding reason comes through unchanged.
    EXPECT_EQ(r->entries[0].reason, "report_has_no_snapshot_identity");
    ASSERT_EQ(r->nodes.size(), 1u);
    EXPECT_EQ(r->nodes[0].coverage.status, mapdoc::CoverageStatus::kUnknown);
    EXPECT_EQ(r->nodes[0].properties.at("version"), "unknown");
    ASSERT_EQ(r->nodes[0].facts.size(), 1u);
    EXPECT_EQ(r->nodes[0].facts[0].coverage, (mapdoc::Coverage{mapdoc::CoverageStatus::kPartial, c.reasons}));
  }
}

// Six results go in and three facts come out: the unknown type, the absolute path and the path
// that climbs upwards are dropped without failing the report.
TEST_F(BifrostReader, FactsNamesSpansAndProperties) {
  const std::string report = R"({"truncated":false,"results":[
      {"result_type":"declaration","path":"src/b.go","start_line":0,"range":{"start_line":10,"end_line":12},
       "fq_name":"  ","enclosing_symbol":"pkg.Outer","kind":"","procedure_kind":"method","language":" go "},
      {"result_type":"call_site","path":"src/a.go","start_line":5,"end_line":3,
       "caller":{"id":"c1","fq_name":"pkg.A"},"callee":{"id":"c2","fq_name":"pkg.B"}},
      {"result_type":"file","path":"src/c.go"},
      {"result_type":"unknown_type","path":"src/d.go"},
      {"result_type":"file","path":"/abs/e.go"},
      {"result_type":"file","path":"../up.go"}]})";
  auto r = join({{"bifrost-code-query-json", report}});
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_THAT(r->entries[0].covered_files, ElementsAre("src/a.go", "src/b.go", "src/c.go"));
  const auto& facts = r->nodes[0].facts;
  ASSERT_EQ(facts.size(), 3u);
  // Ordered by value, name and path.
  EXPECT_EQ(facts[0].value, "call_site");
  // With no fq_name or enclosing_symbol, the callee is the next candidate. The caller is never
  // used as the name.
  EXPECT_EQ(facts[0].name, "pkg.B");
  EXPECT_EQ(facts[0].evidence[0].span, (mapdoc::Span{5, 0, 5, 0}));
  EXPECT_EQ(facts[0].properties,
            (mapdoc::Properties{{"callee", "pkg.B"}, {"callee_id", "c2"}, {"caller", "pkg.A"}, {"caller_id", "c1"}}));
  EXPECT_EQ(facts[1].value, "declaration");
  // The fq_name holds only spaces and counts as blank, so enclosing_symbol is taken.
  EXPECT_EQ(facts[1].name, "pkg.Outer");
  // A start_line of 0 hands over to the nested range.
  EXPECT_EQ(facts[1].evidence[0].span, (mapdoc::Span{10, 0, 12, 0}));
  EXPECT_EQ(facts[1].properties, (mapdoc::Properties{{"language", "go"}, {"structural_kind", "method"}}));
  // Nothing else names this result, so its type becomes the name.
  EXPECT_EQ(facts[2].name, "file");
  EXPECT_TRUE(facts[2].properties.empty());
  EXPECT_FALSE(facts[2].evidence[0].span.has_value());
}

// A name is a symbol: its "?", "#" and ";" stay, but a "user:password@" prefix goes, and a name written as a URL
// loses what an address loses.
TEST_F(BifrostReader, NamesLoseCredentials) {
  // The j delimiter is needed because the text contains a closing parenthesis followed by a quote,
  // in "M(int?)", which would end a plain raw string.
  const std::string report = R"j({"truncated":false,"results":[
      {"result_type":"declaration","path":"src/a.cs","fq_name":"user:s3cr3t@Ns.C.M(int?)",
       "caller":{"fq_name":"Ns.C#inner"},"callee":{"fq_name":"https://u:s3cr3t@h/x?t=s3cr3t"},
       "target":{"id":"t1","fq_name":"Lcom/acme/A;"}}]})j";
  auto r = join({{"bifrost-code-query-json", report}});
  ASSERT_TRUE(r.ok()) << r.error().message();
  ASSERT_EQ(r->nodes[0].facts.size(), 1u);
  const mapdoc::Fact& f = r->nodes[0].facts[0];
  EXPECT_EQ(f.name, "Ns.C.M(int?)");
  EXPECT_EQ(f.properties,
            (mapdoc::Properties{
                {"callee", "https://h/x"}, {"caller", "Ns.C#inner"}, {"target", "Lcom/acme/A;"}, {"target_id", "t1"}}));
}

TEST_F(BifrostReader, RefusedShapesAndTheRecordLimit) {
  // The first three lack a usable results list or the truncated flag. Offsets in a "result 0"
  // error count from the start of that element, so 14 is the quote before the 1; the last case
  // fails in the outer object, so 11 counts from the start of the report.
  struct Case {
    std::string report, error;
  } cases[] = {
      {R"({"results":[]})", "not a Bifrost ordinary CodeQuery result"},
      {R"({"results":null,"truncated":false})", "not a Bifrost ordinary CodeQuery result"},
      {R"({"truncated":true})", "not a Bifrost ordinary CodeQuery result"},
      {R"({"results":["x"],"truncated":false})", "result 0: cannot decode string as object at offset 0"},
      {R"({"results":[{"start_line":"1"}],"truncated":false})",
       "result 0: cannot decode string as integer at offset 14"},
      {R"({"results":{},"truncated":false})", "cannot decode object as array at offset 11"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    auto r = join({{"bifrost", c.report}});
    ASSERT_FALSE(r.ok());
    // The prefix carries the full format name although the short one was passed in.
    EXPECT_EQ(r.error().message(), "attach bifrost-code-query-json: " + c.error);
  }
  // The third element is a bare string, which would fail to decode as a result. With a limit of 2
  // it is only counted, so the join succeeds and reports the limit.
  auto cut = join({{"bifrost-json", R"({"truncated":false,"results":[{"result_type":"file","path":"a"},
                                       {"result_type":"file","path":"b"},"never decoded"]})"}},
                  2);
  ASSERT_TRUE(cut.ok()) << cut.error().message();
  EXPECT_EQ(cut->entries[0].reason, "attachment_record_limit_reached");
  EXPECT_EQ(cut->nodes[0].facts.size(), 2u);
}

TEST_F(BifrostReader, ValuesTheMapCannotHoldAreDropped) {
  const std::string report = R"({"truncated":false,"results":[
      {"result_type":"file","path":"README.md"},
      {"result_type":"declaration","path":"a.go","id":"/abs/id","fq_name":"C:\\x","target":{"id":"t"}}]})";
  auto r = join({{"bifrost", report}});
  ASSERT_TRUE(r.ok()) << r.error().message();
  // One is README.md, refused as documentation; the other is the id "/abs/id", dropped as a
  // property while its fact stays. The fq_name feeds the name, not a property, so it adds nothing
  // to the count.
  EXPECT_EQ(r->entries[0].refused_values, 2);
  ASSERT_EQ(r->nodes[0].facts.size(), 1u);
  EXPECT_EQ(r->nodes[0].facts[0].properties, (mapdoc::Properties{{"target_id", "t"}}));
}

}  // namespace
}  // namespace tovrik::providerjoin
