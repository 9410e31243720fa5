/*
 * Runs small noir reports, written as JSON literals, through the fixture's join and checks the
 * nodes, edges, facts and entry that come back; noirRoute is also called directly. A test that
 * needs owners or declared interfaces sets the fixture's map before calling join, since both are
 * looked up there. The number passed to join is the record limit, which endpoints and their code
 * paths share, while facts have a budget of the same size. Results are seen after the join, so a
 * coverage that ingestNoir made complete can show up here as unknown.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "providerjoin/internal.h"
#include "providerjoin/join_fixture.h"

namespace tovrik::providerjoin {
namespace {

using testing::component;
using ::testing::ElementsAre;
using testing::gitMap;
using testing::JoinFixture;

// A path that is not blank wins over the URL, and text without a scheme is returned trimmed but
// otherwise whole: "/a?b=1#f" keeps its query and fragment. An http or https URL is cut down to
// its escaped path, so "/v1/items?x=1#top" loses both and an empty path becomes "/". A colon
// before the first slash reads as a scheme, which is why "a:b/c" has no route while "/a:b" does.
TEST(NoirRoute, PathThenURL) {
  struct Case {
    std::string path, url;
    // With nullopt ingestNoir skips the endpoint without adding to the refused count.
    std::optional<std::string> route;
  } cases[] = {
      {"/orders/{id}", "https://api.example.com/ignored", "/orders/{id}"},
      {"  /a?b=1#f ", "", "/a?b=1#f"},
      {"", " HTTPS://api.example.com/v1/items?x=1#top ", "/v1/items"},
      {"", "http://api.example.com", "/"},
      {"", "http://h/a%20b", "/a%20b"},
      {"", "http://h/caf\xc3\xa9", "/caf%C3%A9"},
      {"", "ftp://api.example.com/x", std::nullopt},
      {"orders", "", "orders"},
      {"a:b/c", "", std::nullopt},
      {"1a:b", "", std::nullopt},
      {"/a:b", "", "/a:b"},
      {"", "", std::nullopt},
      {"/a\x01", "", std::nullopt},
      {"mailto:x", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + "|" + c.url);
    EXPECT_EQ(internal::noirRoute(c.path, c.url), c.route);
  }
}

class NoirReader : public JoinFixture {};

// Of the five endpoints three become nodes. The "ws" one is skipped for its protocol and the "ftp"
// one has no route, while PUT keeps its node although its file lies outside the tree. GET must
// match the declared interface and ANY must not.
TEST_F(NoirReader, EndpointsBecomeInterfacesOwnedAndCompared) {
  mapdoc::Node declaredHTTP = mapdoc::NewNode(mapdoc::NodeKind::kInterface, {"api/openapi.yaml"}, "declared");
  // The odd case and padding are deliberate input: declaredHTTP folds the case of the kind and
  // trims method and route. Methods are then compared without regard to case, but the route has to
  // be equal character for character.
  declaredHTTP.properties = {{"kind", "HTTP"},
                             {"method", "get  "},
                             {"route", "  /orders"},
                             {"basis", "declared_contract"}};
  // The "declared" prefix of the basis property is enough to make this node count as declared,
  // whatever its evidence says.
  declaredHTTP.coverage = {mapdoc::CoverageStatus::kComplete, {}};
  declaredHTTP.evidence.push_back(testing::declared("api/openapi.yaml"));
  map = gitMap({component("svc", "go.mod"), declaredHTTP});
  const std::string report = R"({"version":"0.19.1","endpoints":[
      {"method":" get ","path":"/orders","protocol":" HTTPS ","file":"svc/api.go","line":12,
       "details":{"technology":"go_gin","code_paths":[{"path":"svc/routes.go","line":0},{"path":"/abs.go","line":4}]},
       "params":[{"name":"id","type":"string","param_type":"query"},{"name":"X-Token","type":"header"}]},
      {"method":"","path":"/orders/","source":{"path":"svc/other.go","line":7}},
      {"method":"POST","path":"/upload","protocol":"ws"},
      {"method":"GET","url":"ftp://h/x"},
      {"method":"PUT","path":"/x","file":"../outside.go"}]})";
  auto r = join({{"noir", report}});
  // An assertion that stops the test, because the lines below dereference the result.
  ASSERT_TRUE(r.ok()) << r.error().message();
  ASSERT_EQ(r->entries.size(), 1u);
  // Sorted and merged over the endpoints. The absolute "/abs.go" and the "../outside.go" are
  // dropped by the path check, and the "." that PUT falls back to is not counted as covered.
  EXPECT_THAT(r->entries[0].covered_files, ElementsAre("svc/api.go", "svc/other.go", "svc/routes.go"));
  EXPECT_EQ(r->entries[0].state, "covered_files_reported");
  EXPECT_EQ(r->entries[0].reason, "report_has_no_snapshot_identity");

  // The pointers refer into r->nodes, so r must stay unchanged while they are used.
  std::map<std::string, const mapdoc::Node*> byName;
  for (const mapdoc::Node& n : r->nodes) {
    if (n.kind == mapdoc::NodeKind::kInterface) byName[n.name] = &n;
  }
  ASSERT_EQ(byName.size(), 3u);
  const mapdoc::Node& get = *byName.at("GET /orders");
  EXPECT_EQ(get.discriminator, "noir:GET:/orders");
  // Paths are sorted, but evidence stays in reading order with the code paths ahead of the
  // endpoint's own file, so routes.go comes first below.
  EXPECT_THAT(get.paths, ElementsAre("svc/api.go", "svc/routes.go"));
  ASSERT_EQ(get.evidence.size(), 2u);
  EXPECT_EQ(get.evidence[0].path, "svc/routes.go");
  EXPECT_FALSE(get.evidence[0].span.has_value());
  EXPECT_EQ(get.evidence[1].span, (mapdoc::Span{12, 0, 12, 0}));
  // The comparison fact comes first, then one fact for each of the two parameters.
  ASSERT_EQ(get.facts.size(), 3u);
  EXPECT_EQ(get.facts[0].state, "exact_match");
  EXPECT_EQ(get.facts[0].value, declaredHTTP.id);
  // param_type wins over type, so "id" gives "query" and not "string"; "X-Token" has no param_type
  // and falls back to its type.
  EXPECT_EQ(get.facts[1].value, "query");
  EXPECT_EQ(get.facts[2].value, "header");
  // Noir carries no snapshot identity: complete becomes unknown after the join; partial stays.
  EXPECT_EQ(get.coverage, (mapdoc::Coverage{mapdoc::CoverageStatus::kUnknown, {"report_snapshot_not_verified"}}));

  // An empty method becomes ANY. The trailing slash alone would already prevent a match with the
  // declared "/orders".
  const mapdoc::Node& any = *byName.at("ANY /orders/");
  EXPECT_EQ(any.facts[0].state, "no_exact_match");
  EXPECT_EQ(any.facts[0].coverage.reasons, std::vector<std::string>{"comparison_uses_exact_http_method_and_route"});
  // File and line both come from "source", which is consulted because the endpoint gives neither
  // itself.
  EXPECT_EQ(any.evidence[0].span, (mapdoc::Span{7, 0, 7, 0}));

  const mapdoc::Node& put = *byName.at("PUT /x");
  EXPECT_THAT(put.paths, ElementsAre("."));
  EXPECT_EQ(put.coverage,
            (mapdoc::Coverage{mapdoc::CoverageStatus::kPartial, {"provider_code_paths_unavailable_or_unconfined"}}));

  size_t exposes = 0;
  for (const mapdoc::Edge& e : r->edges) {
    if (e.type != mapdoc::EdgeType::kExposes) continue;
    ++exposes;
    EXPECT_EQ(e.from, map.nodes[0].id);
    EXPECT_EQ(e.discriminator, "provider:noir");
  }
  EXPECT_EQ(exposes, 2u);  // svc owns GET and ANY; nothing owns "." here
  // One for each interface node, PUT included, since the analysis edge does not depend on an
  // owner.
  EXPECT_EQ(edges(*r, mapdoc::EdgeType::kAnalyzedBy).size(), 3u);
}

// decodeNoir first reads a report as an object and, if that fails, starts again from the first
// byte and reads it as a bare list. Three endpoints against a limit of 2 leave two interfaces
// beside the tool node.
TEST_F(NoirReader, BareListsEmptyReportsAndTheRecordLimit) {
  auto list = join({{"noir", R"([{"path":"/a","file":"a.go"},{"path":"/b","file":"b.go"},{"path":"/c"}])"}}, 2);
  ASSERT_TRUE(list.ok()) << list.error().message();
  EXPECT_EQ(list->entries[0].reason, "attachment_record_limit_reached");
  // The limit replaces the reason on the entry, while the tool node keeps the reason that came
  // from the binding.
  EXPECT_EQ(node(*list, mapdoc::NodeKind::kToolRun)->properties.at("binding_reason"),
            "report_has_no_snapshot_identity");
  EXPECT_EQ(node(*list, mapdoc::NodeKind::kToolRun)->properties.at("version"), "unknown");
  EXPECT_EQ(list->nodes.size(), 3u);

  // "{}" is accepted by the object reading and "[]" by the list reading. With no covered files the
  // state is "unknown".
  for (const char* empty : {"{}", "[]"}) {
    auto r = join({{"noir", empty}});
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_EQ(r->nodes.size(), 1u);
    EXPECT_EQ(r->entries[0].state, "unknown");
    EXPECT_TRUE(r->entries[0].covered_files.empty());
  }
  // When both readings fail, the error of the object reading is returned. Offset 22 is the opening
  // quote of "12", and the bare number below is likewise reported as a failed object.
  auto wrong = join({{"noir", R"({"endpoints":[{"line":"12"}]})"}});
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error().message(), "attach noir-json: cannot decode string as integer at offset 22");
  auto neither = join({{"noir", "3"}});
  ASSERT_FALSE(neither.ok());
  EXPECT_EQ(neither.error().message(), "attach noir-json: cannot decode number as object at offset 0");
}

// Every parameter is stated once, with the one reference where its endpoint is declared (the endpoint's own file,
// else its first code path), not with a copy of every code path; and the facts of a report stop at its record
// limit however many parameters each endpoint lists.
TEST_F(NoirReader, ParametersShareOneReferenceAndFactsStopAtTheLimit) {
  const auto endpoint = [](const std::string& route, const std::string& file, int params) {
    std::string list, paths;
    for (int i = 0; i < params; ++i) list += std::string(i ? "," : "") + R"({"name":"p)" + std::to_string(i) + R"("})";
    for (int i = 0; i < 3; ++i) {
      paths += std::string(i ? "," : "") + R"({"path":"svc/path)" + std::to_string(i) + R"(.go","line":)" +
               std::to_string(i + 1) + "}";
    }
    return R"({"method":"GET","path":")" + route + R"(","file":")" + file + R"(","line":40,
              "details":{"code_paths":[)" +
           paths + R"(]},"params":[)" + list + "]}";
  };
  struct Case {
    const char* name;
    std::string report;
    // The cases with 0 expect nothing to be cut.
    int64_t limit;
    std::vector<size_t> params;  // parameter facts kept per endpoint, in ascending order
    std::string evidencePath;    // of every parameter fact
    std::string dropped;         // "dropped_facts" on the tool run, "" for none
    std::string reason;
  } cases[] = {
      {"own file",
       "[" + endpoint("/a", "svc/api.go", 4) + "]",
       0,
       {4},
       "svc/api.go",
       "",
       "report_has_no_snapshot_identity"},
      {"no own file", "[" + endpoint("/a", "", 2) + "]", 0, {2}, "svc/path0.go", "", "report_has_no_snapshot_identity"},
      {"facts past the limit",
       "[" + endpoint("/a", "svc/api.go", 5) + "," + endpoint("/b", "svc/api.go", 5) + "]",
       8,
       {3, 5},
       "svc/api.go",
       "2",
       "attachment_record_limit_reached"},
  };
  // In the last case two endpoints and their six code paths fill the limit of 8 exactly, so no
  // reference is lost. The ten parameters meet a fact budget of 8: "/a" keeps five, "/b" keeps
  // three and two are dropped.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = join({{"noir", c.report}}, c.limit);
    ASSERT_TRUE(r.ok()) << r.error().message();
    std::vector<size_t> kept;
    for (const mapdoc::Node& n : r->nodes) {
      if (n.kind != mapdoc::NodeKind::kInterface) continue;
      // Three code paths, plus the endpoint's own file when it has one.
      EXPECT_EQ(n.evidence.size(), c.evidencePath == "svc/api.go" ? 4u : 3u);
      // Counts parameter facts alone because no HTTP interface is declared in this map; one would
      // add a comparison fact to the node and use up budget.
      kept.push_back(n.facts.size());
      for (const mapdoc::Fact& f : n.facts) {
        ASSERT_EQ(f.evidence.size(), 1u);
        EXPECT_EQ(f.evidence[0].path, c.evidencePath);
        EXPECT_EQ(f.evidence[0].span, (mapdoc::Span{c.evidencePath == "svc/api.go" ? 40 : 1, 0,
                                                    c.evidencePath == "svc/api.go" ? 40 : 1, 0}));
      }
    }
    // Sorting keeps the check independent of the order in which the nodes come back.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, c.params);
    const mapdoc::Node* tool = node(*r, mapdoc::NodeKind::kToolRun);
    // The property is absent when nothing was dropped, so it is looked up with find and absence is
    // read as "".
    const auto dropped = tool->properties.find("dropped_facts");
    EXPECT_EQ(dropped == tool->properties.end() ? "" : dropped->second, c.dropped);
    EXPECT_EQ(tool->properties.at("binding_reason"), "report_has_no_snapshot_identity");
    EXPECT_EQ(r->entries[0].reason, c.reason);
  }
}

// Each owner exposes an endpoint by the references that lie in it: a code path in one component is no evidence of
// another, so an endpoint whose code paths fall in many components costs them once each, not once per owner.
TEST_F(NoirReader, EachExposesEdgeCarriesTheReferencesInItsOwner) {
  // Lies inside component "b", so b/worker/run.js has three owners: the root, "b" and the worker.
  mapdoc::Node worker = mapdoc::NewNode(mapdoc::NodeKind::kDeployable, {"b/worker"}, "worker");
  worker.name = "worker";
  worker.coverage = {mapdoc::CoverageStatus::kComplete, {}};
  worker.evidence.push_back(testing::declared("b/worker/Dockerfile"));
  map =
      gitMap({component(".", "package.json"), component("a", "package.json"), component("b", "package.json"), worker});
  const std::string report = R"([{"method":"GET","path":"/x","file":"a/api.js","line":3,"details":{"code_paths":[
      {"path":"b/worker/run.js","line":5},{"path":"a/lib.js","line":7},{"path":"b/util.js"},{"path":"c/far.js"}]}},
      {"method":"GET","path":"/none","file":"/abs.js"}])";
  auto r = join({{"noir", report}});
  ASSERT_TRUE(r.ok()) << r.error().message();
  // Edges hold node ids; names make the expected table readable.
  std::map<std::string, std::string> nameOf;  // owners and interfaces by id
  for (const mapdoc::Node& n : map.nodes) nameOf[n.id] = n.name;
  for (const mapdoc::Node& n : r->nodes) nameOf[n.id] = n.name;
  std::map<std::string, std::vector<std::string>> got;  // "owner endpoint" -> the paths of its edge's evidence
  for (const mapdoc::Edge* e : edges(*r, mapdoc::EdgeType::kExposes)) {
    EXPECT_EQ(e->discriminator, "provider:noir");
    // A second edge between the same two nodes would append its paths to the same list, so a
    // duplicate shows up as a mismatch too.
    std::vector<std::string>& paths = got[nameOf.at(e->from) + " " + nameOf.at(e->to)];
    for (const mapdoc::Evidence& ev : e->evidence) paths.push_back(ev.path);
  }
  // In reading order: the code paths, then the endpoint's own file; "c" has no owner of its own, and the endpoint
  // without files is exposed, by ".", only by the root component.
  const std::map<std::string, std::vector<std::string>> want = {
      {". GET /x", {"b/worker/run.js", "a/lib.js", "b/util.js", "c/far.js", "a/api.js"}},
      {"a GET /x", {"a/lib.js", "a/api.js"}},
      {"b GET /x", {"b/worker/run.js", "b/util.js"}},
      {"worker GET /x", {"b/worker/run.js"}},
      {". GET /none", {"."}},
  };
  EXPECT_EQ(got, want);
  // The endpoint itself and its analysis keep every reference.
  for (const mapdoc::Edge* e : edges(*r, mapdoc::EdgeType::kAnalyzedBy)) {
    // Four code paths and the own file for "/x", and the single "." for "/none".
    EXPECT_EQ(e->evidence.size(), nameOf.at(e->from) == "GET /x" ? 5u : 1u);
  }
}

// An endpoint's code paths count among the report's records: the endpoints kept leave the rest of the record limit
// to code paths, taken in reading order; an endpoint that loses some is partial with the limit's reason, the drops
// are counted on the tool-run node and the entry names the limit.
TEST_F(NoirReader, CodePathsStopAtTheRecordLimit) {
  // With an owner in the map the endpoints also get exposes edges, whose coverage is compared
  // further down.
  map = gitMap({component("svc", "go.mod")});
  const auto endpoint = [](const std::string& route, const std::string& file, int paths) {
    std::string list;
    for (int i = 0; i < paths; ++i) {
      list += std::string(i ? "," : "") + R"({"path":"svc)" + route + std::to_string(i) + R"(.go","line":1})";
    }
    return R"({"path":")" + route + R"(","file":")" + file + R"(","details":{"code_paths":[)" + list + "]}}";
  };
  // With a limit of 6, two endpoints leave room for four code paths: "/a" takes three and "/b"
  // one, so "/b" ends with two evidence items and two paths are dropped. In the "ws" case the
  // limit of 3 leaves room for one, which the skipped endpoint uses, so "/a" loses both of its
  // own. In the repeated case only the second list counts; were the first counted as well, its
  // paths would be reported as dropped.
  struct Case {
    const char* name;
    std::string report;
    int64_t limit;
    std::map<std::string, size_t> evidence;  // route -> evidence items kept
    std::set<std::string> cut;               // routes marked partial for the limit
    std::string dropped;                     // "dropped_code_paths" on the tool run, "" for none
  } cases[] = {
      {"room for all",
       "[" + endpoint("/a", "svc/a.go", 3) + "," + endpoint("/b", "svc/b.go", 3) + "]",
       8,
       {{"/a", 4}, {"/b", 4}},
       {},
       ""},
      {"the second endpoint cut",
       "[" + endpoint("/a", "svc/a.go", 3) + "," + endpoint("/b", "svc/b.go", 3) + "]",
       6,
       {{"/a", 4}, {"/b", 2}},
       {"/b"},
       "2"},
      {"an endpoint left without files",
       "[" + endpoint("/a", "svc/a.go", 2) + "," + endpoint("/b", "", 2) + "]",
       4,
       {{"/a", 3}, {"/b", 1}},
       {"/b"},
       "2"},
      {"a skipped endpoint's code paths count too",
       R"([{"path":"/w","protocol":"ws","details":{"code_paths":[{"path":"svc/w.go"}]}},)" + endpoint("/a", "", 2) +
           "]",
       3,
       {{"/a", 1}},
       {"/a"},
       "2"},
      {"a repeated list gives back its room",
       R"([{"path":"/a","file":"svc/a.go","details":{"code_paths":[{"path":"svc/x.go"},{"path":"svc/y.go"}]},
            "details":{"code_paths":[{"path":"svc/z.go"}]}}])",
       3,
       {{"/a", 2}},
       {},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = join({{"noir", c.report}}, c.limit);
    ASSERT_TRUE(r.ok()) << r.error().message();
    std::map<std::string, size_t> evidence;
    std::set<std::string> cut;
    for (const mapdoc::Node& n : r->nodes) {
      if (n.kind != mapdoc::NodeKind::kInterface) continue;
      const std::string& route = n.properties.at("route");
      evidence[route] = n.evidence.size();
      // Exactly one, so a reason listed twice would leave the route out of the set and fail the
      // comparison below.
      const bool limited =
          std::count(n.coverage.reasons.begin(), n.coverage.reasons.end(), "attachment_record_limit_reached") == 1;
      if (!limited) continue;
      cut.insert(route);
      EXPECT_EQ(n.coverage.status, mapdoc::CoverageStatus::kPartial);
      // Having lost its code paths and with no file of its own, the endpoint carries both reasons,
      // in sorted order although the limit's reason was added last.
      if (n.paths == std::vector<std::string>{"."}) {
        EXPECT_EQ(n.coverage.reasons, (std::vector<std::string>{"attachment_record_limit_reached",
                                                                "provider_code_paths_unavailable_or_unconfined"}));
      }
      // Both the analysis edge and the exposes edges must repeat the node's coverage, or a cut
      // endpoint would look complete from its edges.
      for (const mapdoc::Edge& e : r->edges) {
        if (e.from == n.id || e.to == n.id) {
          EXPECT_EQ(e.coverage, n.coverage);
        }
      }
    }
    EXPECT_EQ(evidence, c.evidence);
    EXPECT_EQ(cut, c.cut);
    // The name is a char pointer, so it is compared through a std::string to compare text and not
    // addresses.
    if (c.name == std::string("a repeated list gives back its room")) {
      // Code paths precede the own file, so the first item shows which of the two lists was kept.
      EXPECT_EQ(node(*r, mapdoc::NodeKind::kInterface)->evidence[0].path, "svc/z.go");
    }
    const mapdoc::Node* tool = node(*r, mapdoc::NodeKind::kToolRun);
    const auto dropped = tool->properties.find("dropped_code_paths");
    EXPECT_EQ(dropped == tool->properties.end() ? "" : dropped->second, c.dropped);
    EXPECT_EQ(tool->properties.at("binding_reason"), "report_has_no_snapshot_identity");
    EXPECT_EQ(r->entries[0].reason,
              c.dropped.empty() ? "report_has_no_snapshot_identity" : "attachment_record_limit_reached");
  }
}

// Six values are refused: the version, the two routes, the method "/GET", README.md as
// documentation, and the file name with a newline. A refused route or method costs the whole
// endpoint, whereas a refused file costs just that reference, so "/docs" and "/nl" remain and fall
// back to ".".
TEST_F(NoirReader, ValuesTheMapCannotHoldAreDropped) {
  const std::string report = R"({"version":"/opt/noir","endpoints":[
      {"path":"//evil.example/x","file":"a.go"},
      {"path":"/a\\b","file":"a.go"},
      {"method":"/GET","path":"/m","file":"a.go"},
      {"path":"/docs","file":"README.md"},
      {"path":"/nl","file":"a\u000a.go"}]})";
  auto r = join({{"noir", report}});
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(r->entries[0].refused_values, 6);
  ASSERT_EQ(r->nodes.size(), 3u);  // the tool node, /docs and /nl without their files
  for (const mapdoc::Node& n : r->nodes) {
    if (n.kind == mapdoc::NodeKind::kInterface) {
      EXPECT_THAT(n.paths, ElementsAre("."));
    }
  }
  // The same count is written to the tool node as text.
  EXPECT_EQ(node(*r, mapdoc::NodeKind::kToolRun)->properties.at("refused_values"), "6");
}

}  // namespace
}  // namespace tovrik::providerjoin
