/*
 * Builds small SARIF logs as text, runs them through Annotate against a map made by hand, and
 * compares the returned log and summary with exact expected text. The JSON helpers at the top
 * write the input logs and read the annotations back, while the fixture holds the map and options
 * that a test changes before it calls annotate. One test calls resolveURI directly, so that URI
 * rules can be checked without a log around them. The last two tests feed in logs made by real
 * linters and hand the input and output files to a Python comparison and to two schema validators,
 * so these files must be written to the temporary directory first.
 */
#include "providerjoin/annotate.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "json/value.h"
#include "json/writer.h"
#include "providerjoin/join_fixture.h"
#include "testsupport/test_support.h"
#include "testsupport/test_tools.h"

namespace tovrik::providerjoin {
namespace {

using testing::component;
using ::testing::ElementsAre;
using testing::gitMap;
using ::testing::HasSubstr;

// The result carries its own double quotes, so callers append it straight after a colon and add
// none themselves.
std::string quoted(const std::string& s) {
  std::string out;
  json::AppendQuoted(&out, s);
  return out;
}

// An empty base leaves out uriBaseId and a line of 0 or less leaves out the region, so the
// defaults give a location that names a whole file. With "src/a.c", "SRCROOT" and 15, the artifact
// holds both members and the region is {"startLine":15}.
std::string location(const std::string& uri, const std::string& base = "", int line = 0) {
  std::string artifact = R"({"uri":)" + quoted(uri);
  if (!base.empty()) artifact += R"(,"uriBaseId":)" + quoted(base);
  artifact += "}";
  std::string region = line > 0 ? R"(,"region":{"startLine":)" + std::to_string(line) + "}" : "";
  return R"({"physicalLocation":{"artifactLocation":)" + artifact + region + "}}";
}

// All the locations go into a single result of a single run, which matters to tests that count
// owners per result or set limits. The text of runExtra is pasted unchanged after the tool object,
// so it has to begin with a comma and hold complete members, as in
// ,"versionControlProvenance":[...].
std::string logOf(const std::vector<std::string>& locations, const std::string& runExtra = "") {
  std::string locs;
  for (const std::string& l : locations) locs += (locs.empty() ? "" : ",") + l;
  return R"({"version":"2.1.0","runs":[{"tool":{"driver":{"name":"lint","version":"2"}})" + runExtra +
         R"(,"results":[{"ruleId":"r1","locations":[)" + locs + "]}]}]}";
}

// The annotation of every location of the first result, in order.
std::vector<json::Value> annotations(const std::string& text) {
  // Text that does not parse is reported as a failure and gives an empty vector, so a caller that
  // indexes the result should assert its size first. The lookups below dereference what Find
  // returns without a check: the log needs a first run with a first result, and each of its
  // locations must carry the annotation.
  auto doc = json::Decode(text);
  EXPECT_TRUE(doc.ok()) << (doc.ok() ? "" : doc.error().message());
  std::vector<json::Value> out;
  if (!doc.ok()) return out;
  for (const json::Value& loc : doc->Find("runs")->items()[0].Find("results")->items()[0].Find("locations")->items()) {
    out.push_back(*loc.Find("properties")->Find("tovrik.map"));
  }
  return out;
}

std::string resolution(const json::Value& a) { return a.Find("resolution")->string_value(); }

// The annotated log is still SARIF 2.1.0: the standard's own (draft-04) schema accepts it, in python's validator
// and in ajv's, as it accepts the tool's own log (`in.sarif` and `out.sarif` in `dir`).
void expectValidSarif(const testsupport::TempDir& dir) {
  TOVRIK_REQUIRE_TOOL("python3-jsonschema", "/usr/bin/python3 -c 'from jsonschema import Draft4Validator'");
  TOVRIK_REQUIRE_TOOL("node", "node --version");
  const std::string schema = tovrik::testing::SourceDir() + "/src/providerjoin/testdata/sarif-schema-2.1.0.json";
  // Each log prints one line of name, error count and first message. With no errors the third
  // value is an empty string, yet print still puts a space before it, which is why the expected
  // lines below read "in.sarif 0 " with a trailing blank.
  const std::string check = R"(
import json, sys
from jsonschema import Draft4Validator
schema = json.load(open(sys.argv[1]))
Draft4Validator.check_schema(schema)
for path in sys.argv[2:]:
    errors = sorted(Draft4Validator(schema).iter_errors(json.load(open(path))), key=str)
    print(path.rsplit("/", 1)[-1], len(errors), errors[0].message[:200] if errors else "")
)";
  // Error output is merged into the captured text, so a Python traceback shows up in the failure
  // message instead of being lost.
  testsupport::CommandResult d4 = testsupport::RunCommand(
      "/usr/bin/python3 -c " + testsupport::ShellQuote(check) + " " + testsupport::ShellQuote(schema) + " " +
      testsupport::ShellQuote(dir / "in.sarif") + " " + testsupport::ShellQuote(dir / "out.sarif") + " 2>&1");
  EXPECT_EQ(d4.status, 0) << d4.out;
  EXPECT_EQ(d4.out, "in.sarif 0 \nout.sarif 0 \n");
  const std::string npm = testsupport::NpmOracleDir();
  // Under node -e there is no script name in argv, so argv[1] is already the schema and the logs
  // start at argv[2]. The logger is turned off because error output is merged into the text that
  // is compared exactly.
  const std::string ajv = R"(
const fs = require("fs");
const Ajv = require("ajv-draft-04");
const validate = new Ajv({strict: false, validateFormats: false, logger: false})
    .compile(JSON.parse(fs.readFileSync(process.argv[1], "utf8")));
for (const path of process.argv.slice(2)) {
  const ok = validate(JSON.parse(fs.readFileSync(path, "utf8")));
  console.log(path.split("/").pop(), ok ? "valid" : JSON.stringify(validate.errors).slice(0, 300));
}
)";
  // Node resolves require for -e code from the working directory, hence the cd into the directory
  // that holds the ajv package. The schema and log paths are used after that cd, so they must not
  // be relative to the directory the test started in.
  testsupport::CommandResult aj =
      testsupport::RunCommand("cd " + testsupport::ShellQuote(npm) + " && node -e " + testsupport::ShellQuote(ajv) +
                              " " + testsupport::ShellQuote(schema) + " " + testsupport::ShellQuote(dir / "in.sarif") +
                              " " + testsupport::ShellQuote(dir / "out.sarif") + " 2>&1");
  EXPECT_EQ(aj.status, 0) << aj.out;
  EXPECT_EQ(aj.out, "in.sarif valid\nout.sarif valid\n");
}

// Every location's annotation, taken out: the rest of each log equals its input under python's json; prints the
// sorted (uri, resolution, owner count) triples.
const char kRoundTrip[] = R"(
import json, sys
a = json.load(open(sys.argv[1])); b = json.load(open(sys.argv[2]))
seen = []
for ra, rb in zip(a["runs"], b["runs"]):
    for xa, xb in zip(ra["results"], rb["results"]):
        for la, lb in zip(xa["locations"], xb["locations"]):
            m = lb["properties"].pop("tovrik.map")
            seen.append((la["physicalLocation"]["artifactLocation"]["uri"], m["resolution"], len(m["components"])))
            if not lb["properties"]: del lb["properties"]
assert a == b, "members changed"
print(sorted(set(seen)))
)";

// Expects in.sarif and out.sarif to be in dir already. A changed member trips the script's assert,
// which gives a nonzero status with the traceback in the output. The script deletes a properties
// object left empty once the annotation is out, so an input whose own location has "properties":{}
// would compare as changed.
testsupport::CommandResult roundTrip(const testsupport::TempDir& dir) {
  return testsupport::RunCommand("python3 -c " + testsupport::ShellQuote(kRoundTrip) + " " +
                                 testsupport::ShellQuote(dir / "in.sarif") + " " +
                                 testsupport::ShellQuote(dir / "out.sarif") + " 2>&1");
}

// GoogleTest builds a new fixture for each test, so changes to map and opts do not carry over from
// one test to the next. Within a test they do persist between calls.
class AnnotateTest : public ::testing::Test {
 protected:
  // Every annotation is made twice: the summary alone must be the whole run's summary (or its failure), without
  // the annotated log.
  base::Result<Annotated> annotate(const std::string& log) {
    // Set again on each call because a test may replace opts as a whole, as Limits does. It also
    // means that a test cannot pass another document through opts.Map here: RefusedLogs calls
    // Annotate directly for its invalid map.
    opts.Map = &map;
    base::Result<Annotated> whole = Annotate(log, opts);
    // A copy is changed, so SummaryOnly stays off in opts for the test's next call.
    AnnotateOptions summaryOnly = opts;
    summaryOnly.SummaryOnly = true;
    base::Result<Annotated> summary = Annotate(log, summaryOnly);
    // If just one of the two calls succeeds, neither branch below applies and this expectation is
    // what reports it. EXPECT is used since ASSERT needs a function that returns void.
    EXPECT_EQ(summary.ok(), whole.ok());
    if (summary.ok() && whole.ok()) {
      EXPECT_EQ(summary->summary, whole->summary);
      EXPECT_EQ(summary->log, "");
    } else if (!summary.ok() && !whole.ok()) {
      EXPECT_EQ(summary.error().message(), whole.error().message());
    }
    return whole;
  }
  // Gives the outcome words in the order of the locations passed in. A failed annotation is
  // reported and gives an empty vector, so a comparison with the expected words fails as well.
  std::vector<std::string> resolutions(const std::vector<std::string>& locations, const std::string& runExtra = "") {
    auto r = annotate(logOf(locations, runExtra));
    EXPECT_TRUE(r.ok()) << r.error().message();
    std::vector<std::string> out;
    if (!r.ok()) return out;
    for (const json::Value& a : annotations(r->log)) out.push_back(resolution(a));
    return out;
  }
  // The one component is rooted at src: by default src/a.c is expected to be "resolved" with one
  // owner, while a path elsewhere in the tree, such as nowhere/x, is "not_in_snapshot".
  mapdoc::Document map = gitMap({component("src", "Makefile")});
  AnnotateOptions opts;
};

// Covers base lookup, decoding, absolute paths and normalisation as plain calls. The order of
// decoding shows in two cases: "src/a%23b.c" must become "src/a#b.c", which decoding before the
// split would cut at the "#", and "src/a%2525.c" must stop at "src/a%25.c" after one pass.
TEST(ResolveURI, SplitThenDecodeOnce) {
  // Each id maps to its URI and the id of its parent base, empty for none. NESTED is "sub" below
  // SRCROOT, so "a.c" becomes "sub/a.c". A and B name each other as parent: following the chain
  // has to end in "unresolvable_uri" and not loop.
  const std::map<std::string, std::pair<std::string, std::string>> bases = {
      {"SRCROOT", {".", ""}}, {"%SRCROOT%", {".", ""}},           {"NESTED", {"sub", "SRCROOT"}}, {"A", {"a", "B"}},
      {"B", {"b", "A"}},      {"ABS", {"file:///checkout/", ""}}, {"WEB", {"https://h/", ""}}};
  // An empty outcome means resolved, and path is empty in each case with another outcome. The
  // source root matches by whole segments, so "/checkoutx/a.c" is "outside_root" for "/checkout".
  // The same kind of absolute path with no source root given is "unresolvable_uri", as there is
  // nothing to be outside of.
  struct Case {
    std::string uri, base, source;
    std::string outcome, path;
  } cases[] = {
      {"src/a.c", "", "", "", "src/a.c"},
      {"./src//b/../a.c", "", "", "", "src/a.c"},
      {"src/a.c", "SRCROOT", "", "", "src/a.c"},
      {"src/a.c", "%SRCROOT%", "", "", "src/a.c"},
      {"a.c", "NESTED", "", "", "sub/a.c"},
      {"a.c", "A", "", "unresolvable_uri", ""},
      {"a.c", "MISSING", "", "unresolvable_uri", ""},
      {"src/a.c", "ABS", "/checkout", "", "src/a.c"},
      {"x.c", "WEB", "", "unresolvable_uri", ""},
      {"src/100%25.c", "", "", "", "src/100%.c"},
      {"src/a%23b.c", "", "", "", "src/a#b.c"},
      {"src/a%3Fb.c", "", "", "", "src/a?b.c"},
      {"src/a%2525.c", "", "", "", "src/a%25.c"},
      {"src/a%20b.c", "", "", "", "src/a b.c"},
      {"src/a+b.c", "", "", "", "src/a+b.c"},
      {"src/a%zz.c", "", "", "unresolvable_uri", ""},
      {"src/a%00.c", "", "", "unresolvable_uri", ""},
      {"src/a.c#L1", "", "", "unresolvable_uri", ""},
      {"file:///checkout/src/a.c", "", "/checkout", "", "src/a.c"},
      {"file://localhost/checkout/src/a.c", "", "/checkout", "", "src/a.c"},
      {"file://other/checkout/src/a.c", "", "/checkout", "unresolvable_uri", ""},
      {"file:///checkout/src/a.c?x", "", "/checkout", "unresolvable_uri", ""},
      {"file:///checkout/src/a%23.c", "", "/checkout", "", "src/a#.c"},
      {"/checkout/src/a.c", "", "/checkout/", "", "src/a.c"},
      {"/checkout/src/a.c", "", "file:///checkout", "", "src/a.c"},
      {"/elsewhere/a.c", "", "/checkout", "outside_root", ""},
      {"/checkoutx/a.c", "", "/checkout", "outside_root", ""},
      {"/checkout/src/a.c", "", "", "unresolvable_uri", ""},
      {"file:///checkout/src/a.c", "", "", "unresolvable_uri", ""},
      {"https://example.com/src/a.c", "", "", "unresolvable_uri", ""},
      {"../a.c", "", "", "outside_root", ""},
      {"src/../../a.c", "", "", "outside_root", ""},
      {"src\\win\\a.c", "", "", "", "src/win/a.c"},
      {"//server/share/a.c", "", "", "unresolvable_uri", ""},
  };
  for (const Case& c : cases) {
    // The trace names the failing row, and since the checks are EXPECTs the remaining rows still
    // run.
    SCOPED_TRACE(c.uri + " base " + c.base + " source " + c.source);
    internal::Resolved r = internal::resolveURI(c.uri, c.base, bases, c.source, true);
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.path, c.path);
  }
  // A Windows source root compares without case.
  internal::Resolved win = internal::resolveURI("file:///c:/CHECKOUT/src/a.c", "", bases, "C:\\checkout", false);
  EXPECT_EQ(win.outcome, "");
  EXPECT_EQ(win.path, "src/a.c");
  // Without case sensitivity the path itself comes back in lower case: "Src" in the URI is
  // returned as "src". Backslashes and slashes, and the two spellings of the drive letter, have to
  // compare as equal too.
  EXPECT_EQ(internal::resolveURI("C:\\checkout\\Src\\a.c", "", bases, "c:/checkout", false).path, "src/a.c");
}

// One result holds eight locations, and the indexes of a[] below follow their order in logOf. Both
// components contain svc/inner/a.go, so a[0] is "ambiguous" with two owners, whereas files
// directly in svc or in svc/api have the outer component alone.
TEST_F(AnnotateTest, OwnersAndOutcomes) {
  mapdoc::Node outer = component("svc", "go.mod");
  mapdoc::Node inner = component("svc/inner", "go.mod");
  mapdoc::Node deploy = mapdoc::NewNode(mapdoc::NodeKind::kDeployable, {"svc/api/Dockerfile"}, "");
  // With this root the deployable is expected to own svc/api/h.go, a file that its own path list
  // does not name.
  deploy.properties["root"] = "svc/api";
  deploy.coverage = {mapdoc::CoverageStatus::kComplete, {}};
  deploy.evidence.push_back(testing::declared("svc/api/Dockerfile"));
  mapdoc::Node iface = mapdoc::NewNode(mapdoc::NodeKind::kInterface, {"svc/api/h.go"}, "GET /x");
  iface.coverage = {mapdoc::CoverageStatus::kComplete, {}};
  iface.evidence.push_back(testing::declared("svc/api/h.go"));
  iface.evidence[0].span = mapdoc::Span{10, 0, 20, 0};
  mapdoc::Node docs = mapdoc::NewNode(mapdoc::NodeKind::kContent, {"svc/README.md"}, "");
  docs.properties["role"] = "documentation";
  docs.coverage = {mapdoc::CoverageStatus::kComplete, {}};
  docs.evidence.push_back(testing::declared("svc/README.md"));
  map = gitMap({outer, inner, deploy, iface, docs});
  // The option spells the base "%SRCROOT%" while the locations say "SRCROOT". Four of them resolve
  // only if the lookup treats the two spellings as the same id.
  opts.URIBases = {{"%SRCROOT%", "."}};
  auto r = annotate(
      logOf({location("svc/inner/a.go"), location("svc/api/h.go", "SRCROOT", 15), location("svc/api/h.go", "SRCROOT"),
             location("svc/api/h.go", "SRCROOT", 25), location("svc/README.md"), location("other/x.go"),
             R"({"message":{"text":"no place"}})", location("svc/api/h.go", "SRCROOT", 12)}));
  ASSERT_TRUE(r.ok()) << r.error().message();
  std::vector<json::Value> a = annotations(r->log);
  // Asserted before the indexing below, which would otherwise read past the end of a short vector.
  ASSERT_EQ(a.size(), 8u);
  EXPECT_EQ(resolution(a[0]), "ambiguous");
  EXPECT_EQ(a[0].Find("components")->size(), 2u);
  EXPECT_EQ(resolution(a[1]), "resolved");
  EXPECT_EQ(a[1].Find("components")->items()[0].string_value(), outer.id);
  EXPECT_EQ(a[1].Find("deployables")->items()[0].string_value(), deploy.id);
  EXPECT_EQ(a[1].Find("interfaces")->items()[0].string_value(), iface.id);
  EXPECT_EQ(a[2].Find("interfaces")->size(), 1u);
  EXPECT_EQ(a[3].Find("interfaces")->size(), 0u);
  EXPECT_EQ(a[4].Find("content_role")->string_value(), "documentation");
  // Without a content node for the file the member is left out, not written as null. The owner
  // lists differ: they are present and empty, as a[3] and a[6] show.
  EXPECT_EQ(a[3].Find("content_role"), nullptr);
  EXPECT_EQ(resolution(a[5]), "not_in_snapshot");
  EXPECT_EQ(resolution(a[6]), "unresolvable_uri");
  EXPECT_EQ(a[6].Find("components")->size(), 0u);

  const Summary& s = r->summary;
  ASSERT_TRUE(s.runs.has_value());
  // Name and version come from the driver object that logOf writes. The binding is unknown because
  // this log records no revision to compare.
  EXPECT_EQ((*s.runs)[0], (RunSummary{0, "lint", "2", RunBinding::kUnknown}));
  // The counts are per location and add up to the eight above: a[1], a[2], a[3], a[4] and a[7] are
  // the five resolved ones.
  EXPECT_EQ(s.resolutions, (std::map<std::string, int64_t>{
                               {"ambiguous", 1}, {"not_in_snapshot", 1}, {"resolved", 5}, {"unresolvable_uri", 1}}));
  // One result: each owner counts once, however many of its locations it owns.
  ASSERT_TRUE(s.node_counts.has_value());
  for (const NodeCount& c : *s.node_counts) EXPECT_EQ(c.count, 1) << c.node_id;
  // The four are the two components, the deployable and the interface. The documentation node
  // supplies a role for its file and is not counted as an owner.
  EXPECT_EQ(s.node_counts->size(), 4u);
}

// Goes through the three bindings for a revision recorded in the log, then switches to a map
// identified by a directory digest, where the digest in the options is what gets compared. An
// empty revisionId in the first entry must not prevent the match that the second entry gives.
TEST_F(AnnotateTest, RunBinding) {
  const std::string vcp =
      R"(,"versionControlProvenance":[{"revisionId":""},{"revisionId":"0123456789ABCDEF0123456789ABCDEF01234567"}])";
  auto matched = annotate(logOf({location("src/a.c")}, vcp));
  ASSERT_TRUE(matched.ok());
  EXPECT_EQ((*matched->summary.runs)[0].binding, RunBinding::kMatched);
  // A full id that differs is a mismatch, and then the run's paths say nothing about this map.
  // Both locations become "not_in_snapshot", even "../x", which would be "outside_root" in a run
  // without the mismatch.
  const std::string other =
      R"(,"versionControlProvenance":[{"revisionId":"ffffffffffffffffffffffffffffffffffffffff"}])";
  EXPECT_THAT(resolutions({location("src/a.c"), location("../x")}, other),
              ElementsAre("not_in_snapshot", "not_in_snapshot"));
  // Seven digits are too few to identify a revision. They are the beginning of the id that matched
  // above, yet the binding is unknown: neither a prefix match nor a mismatch.
  const std::string shortID = R"(,"versionControlProvenance":[{"revisionId":"0123456"}])";
  auto unknown = annotate(logOf({location("src/a.c")}, shortID));
  EXPECT_EQ((*unknown->summary.runs)[0].binding, RunBinding::kUnknown);

  map = mapdoc::New();
  map.source.digest = mapdoc::Digest{"sha256", "selected-tree", "lf", "abcd"};
  map.nodes.push_back(component("src", "Makefile"));
  // The third field is empty here and "lf" in the map, and the digests are still expected to
  // match.
  opts.SourceDigest = mapdoc::Digest{"sha256", "selected-tree", "", "abcd"};
  auto dir = annotate(logOf({location("src/a.c")}));
  ASSERT_TRUE(dir.ok()) << dir.error().message();
  EXPECT_EQ((*dir->summary.runs)[0].binding, RunBinding::kMatched);
  // Digest values are compared exactly, so "ABCD" against "abcd" is a mismatch.
  opts.SourceDigest->value = "ABCD";
  EXPECT_EQ((*annotate(logOf({location("src/a.c")}))->summary.runs)[0].binding, RunBinding::kMismatch);
}

TEST_F(AnnotateTest, ShapesAndPassThrough) {
  // A log without runs, whether its runs are null or an empty array, is written back as it came and summarised
  // as having no runs.
  for (std::string_view runs : {"null", "[]"}) {
    // The members are given out of order on purpose: the expected text has them in byte order,
    // with "$schema" first because "$" sorts before letters. The value of runs keeps its own form,
    // null or [].
    const std::string given = std::string(R"({"version":"2.1.0","runs":)") + std::string(runs) + R"(,"$schema":"x"})";
    auto none = annotate(given);
    ASSERT_TRUE(none.ok()) << none.error().message();
    EXPECT_EQ(none->log, "{\"$schema\":\"x\",\"runs\":" + std::string(runs) + ",\"version\":\"2.1.0\"}\n");
    json::Writer w;
    w.Write(none->summary);
    EXPECT_EQ(*w.Text(), R"({"runs":null,"node_counts":null,"resolutions":{}})") << runs;
  }

  // A run without results gains "results":null, while a result without locations is left without
  // that member. The first run's members are also sorted, so results comes before tool.
  auto bare = annotate(R"({"version":"2.1.0","runs":[{"tool":{}},{"results":[{"ruleId":"x"}]}]})");
  ASSERT_TRUE(bare.ok()) << bare.error().message();
  EXPECT_EQ(bare->log,
            "{\"runs\":[{\"results\":null,\"tool\":{}},{\"results\":[{\"ruleId\":\"x\"}]}],\"version\":\"2.1.0\"}\n");

  // Untouched values keep their member order, number text and the last of repeated names; the rewritten levels
  // are sorted; the writer escapes what it always escapes; invalid text becomes U+FFFD.
  auto passed = annotate(
      "\xEF\xBB\xBF{ \"version\" : \"2.1.0\", \"z\": {\"b\": 1.50, \"a\": [1e3, -0, true, null], \"b\": \"<&>\"},"
      " \"runs\": [ {\"results\": [ {\"locations\": [ {\"properties\": {\"x\": 1, \"tovrik.map\": 0}} ],"
      " \"msg\": \"caf\xC3\xA9 \xFF \\ud800\"} ] } ] }  \n");
  ASSERT_TRUE(passed.ok()) << passed.error().message();
  // The byte-order mark and the spacing are gone. In "z" the repeated "b" keeps its last value at
  // the place of its first, so "b" still stands before "a". The old "tovrik.map" value of 0 is
  // replaced, its neighbour "x" stays, and both the stray byte and the lone surrogate come out as
  // the three bytes of U+FFFD.
  EXPECT_EQ(
      passed->log,
      "{\"runs\":[{\"results\":[{\"locations\":[{\"properties\":{\"tovrik.map\":{\"resolution\":\"unresolvable_uri\","
      "\"components\":[],\"deployables\":[],\"interfaces\":[]},\"x\":1}}],"
      "\"msg\":\"caf\xC3\xA9 \xEF\xBF\xBD \xEF\xBF\xBD\"}]}],\"version\":\"2.1.0\","
      "\"z\":{\"b\":\"\\u003c\\u0026\\u003e\",\"a\":[1e3,-0,true,null]}}\n");
}

// A location is passed on with its URI's user information, query and fragment removed, and resolved as written;
// a ";" stays, a file name may hold it; a location without credentials keeps its text, member order included.
TEST_F(AnnotateTest, LocationsArePassedOnWithoutCredentials) {
  opts.SourceURI = "/checkout";
  struct Case {
    std::string uri, shown, resolution;
  } cases[] = {
      {"src/a.c", "src/a.c", "resolved"},
      {"src/a;b.c", "src/a;b.c", "resolved"},
      {"src/a%23b.c", "src/a%23b.c", "resolved"},
      {"file://u:p@localhost/checkout/src/a.c", "file://localhost/checkout/src/a.c", "resolved"},
      {"file:///checkout/src/a.c?token=t", "file:///checkout/src/a.c", "unresolvable_uri"},
      {"src/a.c#t", "src/a.c", "unresolvable_uri"},
      {"https://u:p@example.com/src/a.c;v=1?token=t#f", "https://example.com/src/a.c;v=1", "unresolvable_uri"},
      {"//u:p@server/share/a.c", "//server/share/a.c", "unresolvable_uri"},
      {":u:p@bad", "bad", "unresolvable_uri"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    // Written by hand with region before artifactLocation and uri before index, the reverse of
    // byte order, so that a rewritten location can be told from one whose text was kept.
    const std::string loc = R"({"physicalLocation":{"region":{"startLine":1},"artifactLocation":{"uri":)" +
                            quoted(c.uri) + R"(,"index":0}}})";
    auto r = annotate(logOf({loc}));
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_EQ(resolution(annotations(r->log)[0]), c.resolution);
    const std::string artifact = R"("artifactLocation":{"index":0,"uri":)" + quoted(c.shown) + "}";
    // For an unchanged URI the original text is expected. The prefix {"physicalLocation": is 20
    // characters long and one closing brace is dropped at the end, which gives a length of size -
    // 21. For a changed URI the members are expected in byte order instead.
    const std::string want =
        c.shown == c.uri ? loc.substr(20, loc.size() - 21) : R"({)" + artifact + R"(,"region":{"startLine":1}})";
    EXPECT_NE(r->log.find(R"("physicalLocation":)" + want), std::string::npos) << r->log;
  }
}

// The log's other URIs (a base id's, an artifact's, a related location's, a code flow's, a name spelled with an
// escape) are passed on without credentials too; a log without any keeps its text.
TEST_F(AnnotateTest, PassedThroughURIsLoseTheirCredentials) {
  // Here too uri stands before index, against byte order, so finding the text below unchanged
  // shows that these objects were not rewritten.
  const std::string plain = R"(,"originalUriBaseIds":{"SRCROOT":{"uri":"file:///checkout/"}},)"
                            R"("artifacts":[{"location":{"uri":"src/a.c","index":0}}])";
  const std::string secret = R"(,"originalUriBaseIds":{"SRCROOT":{"uri":"file://u:p@host/checkout/?t=1"}},)"
                             R"("artifacts":[{"location":{"u\u0072i":"src/a.c?token=t#f"}},)"
                             R"({"location":{"uri":"https://u:p@example.com/a.c"},"uri":"s3://k:s@b/x?sig=1"}])";
  auto kept = annotate(logOf({R"({"physicalLocation":{"artifactLocation":{"uri":"src/a.c"}}})"}, plain));
  ASSERT_TRUE(kept.ok()) << kept.error().message();
  EXPECT_NE(kept->log.find(R"("originalUriBaseIds":{"SRCROOT":{"uri":"file:///checkout/"}})"), std::string::npos);
  EXPECT_NE(kept->log.find(R"("artifacts":[{"location":{"uri":"src/a.c","index":0}}])"), std::string::npos);
  auto r = annotate(logOf({R"({"physicalLocation":{"artifactLocation":{"uri":"src/a.c"}}})"}, secret));
  ASSERT_TRUE(r.ok()) << r.error().message();
  // Each string is a piece of a credential, query or fragment in the input above, and it is
  // searched for in the whole output, not just in the members checked below.
  for (const char* canary : {"u:p@", "k:s@", "token", "sig=", "t=1", "#f"}) {
    EXPECT_EQ(r->log.find(canary), std::string::npos) << canary << " in " << r->log;
  }
  EXPECT_NE(r->log.find(R"("originalUriBaseIds":{"SRCROOT":{"uri":"file://host/checkout/"}})"), std::string::npos)
      << r->log;
  EXPECT_NE(r->log.find(R"({"location":{"uri":"src/a.c"}})"), std::string::npos) << r->log;
  EXPECT_NE(r->log.find(R"({"location":{"uri":"https://example.com/a.c"},"uri":"s3://b/x"})"), std::string::npos)
      << r->log;
}

// On the way to a location every level keeps the last of repeated names, compared after unescaping, wherever the
// repetition stands; the values passed through keep theirs too.
TEST_F(AnnotateTest, RepeatedNamesOnTheWayToALocation) {
  auto r = annotate(
      R"({"runs":[{"results":[{"locations":[1]}]}],"version":"2.1.0","r\u0075ns":[{"results":[{"locations":[{"x":1}]}],)"
      R"("tool":{"driver":{"name":"t"}},"results":[{"ruleId":"a","locations":[{"physicalLocation":{"artifactLocation":)"
      R"({"uri":"nowhere/y"}}}],"loc\u0061tions":[{"z":[1,{"b":1,"b":2}],"physicalLocation":{"artifactLocation":)"
      R"({"uri":"nowhere/x"}},"properties":{"p":1,"tovrik.map":0,"p":2},"physicalLocation":{"artifactLocation":)"
      R"({"uri":"elsewhere/x"},"artifactLocation":{"uri":"nowhere/x"}}}]}]}]})");
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(r->log,
            R"({"runs":[{"results":[{"locations":[{"physicalLocation":{"artifactLocation":{"uri":"nowhere/x"}},)"
            R"("properties":{"p":2,"tovrik.map":{"resolution":"not_in_snapshot","components":[],"deployables":[],)"
            R"("interfaces":[]}},"z":[1,{"b":2}]}],"ruleId":"a"}],"tool":{"driver":{"name":"t"}}}],"version":"2.1.0"})"
            "\n");
  // A single count means that the dropped repetitions were not annotated or counted on the way.
  EXPECT_EQ(r->summary.resolutions, (std::map<std::string, int64_t>{{"not_in_snapshot", 1}}));
  EXPECT_EQ((*r->summary.runs)[0], (RunSummary{0, "t", "", RunBinding::kUnknown}));
}

// A cancelled context ends the annotation at the first result with its own error, unwrapped, for the annotated
// log and for the summary alone; the same log annotates without it.
TEST_F(AnnotateTest, CancelledContextIsTheOutcome) {
  const std::string log = logOf({R"({"physicalLocation":{"artifactLocation":{"uri":"src/a.c"}}})"});
  // Shows that the log itself is accepted, so the failure below can come only from the context.
  ASSERT_TRUE(annotate(log).ok());
  base::Context ctx = base::Context::WithCancel(base::Context::Background());
  ctx.Cancel();
  opts.Ctx = ctx;
  base::Result<Annotated> r = annotate(log);
  ASSERT_FALSE(r.ok());
  // The message has no "SARIF: " prefix, unlike the refusals of a log, and the sentinel can still
  // be found with Is.
  EXPECT_EQ(r.error().message(), "context canceled");
  EXPECT_TRUE(base::Is(r.error(), base::kErrCanceled));
}

TEST_F(AnnotateTest, RefusedLogs) {
  // Offsets in the messages count bytes from 0. In the log with "x":tru the text up to and
  // including tru takes 50 bytes, so the "}" that breaks the literal is at offset 50. That error
  // wins over the wrong type of results, which stands earlier in the log.
  struct Case {
    std::string log, error;
  } cases[] = {
      {"", "SARIF: unexpected end of JSON input"},
      {"[]", "SARIF: cannot decode begin array as object at offset 0"},
      {R"({"version":"2.1.0","runs":[]} {})", "SARIF: trailing JSON value"},
      {R"({"version":"2.0.0","runs":[]})", "SARIF: version must be 2.1.0"},
      {R"({"version":"2.1.0"})", "SARIF: runs must be an array"},
      {R"({"version":"2.1.0","runs":[null]})", "SARIF: runs must be an array"},
      {R"({"version":"2.1.0","runs":[{"results":{}}]})", "SARIF: results must be an array"},
      {R"({"version":"2.1.0","runs":[{"results":[{"locations":[1]}]}]})", "SARIF: locations must be an array"},
      {R"({"version":"2.1.0","runs":[{"results":[{"relatedLocations":{}}]}]})",
       "SARIF: relatedLocations must be an array"},
      {R"({"version":"2.1.0","runs":[{"results":[{"locations":[{"properties":null}]}]}]})",
       "SARIF: location properties must be an object"},
      // The whole log is read before any of it is judged, each run's results before any result, and a result's
      // location lists before any location, locations first.
      {R"({"version":"2.1.0","runs":[{"results":{}}],"x":tru})",
       "SARIF: invalid character '}' in literal true (expecting 'e') at offset 50"},
      {R"({"version":"2.1.0","runs":[{"results":[{"locations":[{"properties":1}]},2]}]})",
       "SARIF: results must be an array"},
      {R"({"version":"2.1.0","runs":[{"results":[{"relatedLocations":{},"locations":[1]}]}]})",
       "SARIF: locations must be an array"},
      {R"({"version":"2.1.0","runs":[{"results":[{"locations":[{"properties":1}],"relatedLocations":[{"properties":[]}]}]}],)"
       R"("runs":[{"results":[{"locations":[{"properties":{}}]},{"locations":[{"properties":2}]}]}]})",
       "SARIF: location properties must be an object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    auto r = annotate(c.log);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), c.error);
  }
  mapdoc::Document invalid = map;
  invalid.kind = "other";
  opts.Map = &invalid;
  // The log is acceptable, so the error comes from the map, as its "map: " prefix says.
  auto bad = Annotate(R"({"version":"2.1.0","runs":[]})", opts);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message(), "map: invalid map document: kind must be map");
}

TEST_F(AnnotateTest, Limits) {
  const std::string log = logOf({location("src/a.c"), location("src/b.c")});
  struct Case {
    // The log has one run, one result and two locations, so the first case sets each limit to
    // exactly what is used and passes. Each later case lowers a limit below that and names it in
    // the error. A 0 beside nonzero limits is a real limit of 0, not a request for the default.
    int64_t bytes, runs, results, locations;
    std::string error;
  } cases[] = {
      {static_cast<int64_t>(log.size()), 1, 1, 2, ""},
      {static_cast<int64_t>(log.size()) - 1, 1, 1, 2, "SARIF input limit exceeded: bytes"},
      {static_cast<int64_t>(log.size()), 0, 1, 2, "SARIF input limit exceeded: runs"},
      {static_cast<int64_t>(log.size()), 1, 0, 2, "SARIF input limit exceeded: results"},
      {static_cast<int64_t>(log.size()), 1, 1, 1, "SARIF input limit exceeded: locations"},
      {static_cast<int64_t>(log.size()), 1, 1, 0, "SARIF input limit exceeded: locations"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    // All four are set on each round because opts keeps the values of the round before.
    opts.MaxBytes = c.bytes;
    opts.MaxRuns = c.runs;
    opts.MaxResults = c.results;
    opts.MaxLocations = c.locations;
    auto r = annotate(log);
    if (c.error.empty()) {
      EXPECT_TRUE(r.ok()) << r.error().message();
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error().message(), c.error);
      EXPECT_TRUE(base::Is(r.error(), ErrInputLimitExceeded));
    }
  }
  // MaxBytes and MaxResults still have their values from the last case, so this 0 is not read as a
  // default. It refuses the log even though its runs array is empty.
  opts.MaxRuns = 0;
  EXPECT_FALSE(annotate(R"({"version":"2.1.0","runs":[]})").ok());
  // The byte-order mark counts; the defaults allow exactly 64 MiB.
  opts = AnnotateOptions();
  std::string big = "\xEF\xBB\xBF{\"version\":\"2.1.0\",\"runs\":[]}";
  // 67108864 is 64 * 1024 * 1024, and the size includes the three bytes of the mark. The padding
  // is trailing blanks, which JSON allows, so the log stays valid while it reaches the limit
  // exactly. One more blank then exceeds it.
  big.resize(67108864, ' ');
  EXPECT_TRUE(annotate(big).ok());
  big.push_back(' ');
  auto over = annotate(big);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().message(), "SARIF input limit exceeded: bytes");
}

TEST_F(AnnotateTest, DeepNestingPassesThrough) {
  // With 200,000 arrays inside one another, a reader or writer that recursed once per level would
  // risk running out of stack. The brackets must come back in full.
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  auto r = annotate(R"({"version":"2.1.0","runs":[{"deep":)" + deep + "}]}");
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_THAT(r->log, HasSubstr(deep));
}

// A real log: flawfinder's SARIF with its SRCROOT base, annotated; python's json reads it, every location carries
// the annotation and every other member equals the input's.
TEST_F(AnnotateTest, FlawfinderLogRoundTrip) {
  TOVRIK_REQUIRE_TOOL("flawfinder", "flawfinder --version");
  TOVRIK_REQUIRE_TOOL("python3", "python3 -c 'import json'");
  testsupport::TempDir dir("annotate");
  dir.Write("src/a.c", "#include <string.h>\nvoid f(char *d, const char *s) { strcpy(d, s); }\n");
  dir.Write("b.c", "#include <stdio.h>\nvoid g(char *b) { gets(b); }\n");
  // Error output is discarded because ff.out is parsed as JSON and later saved as the input to
  // compare with.
  testsupport::CommandResult ff =
      testsupport::RunCommand("cd " + testsupport::ShellQuote(dir.path()) + " && flawfinder --sarif . 2>/dev/null");
  ASSERT_EQ(ff.status, 0);
  opts.URIBases = {{"SRCROOT", "."}};
  auto r = annotate(ff.out);
  ASSERT_TRUE(r.ok()) << r.error().message();
  dir.Write("in.sarif", ff.out);
  dir.Write("out.sarif", r->log);
  testsupport::CommandResult py = roundTrip(dir);
  EXPECT_EQ(py.status, 0) << py.out;
  // The script puts its triples in a set, so several findings in one file appear once. The "./" is
  // still there because URIs are read from the input log, while resolution has to drop it to find
  // src/a.c under the component.
  EXPECT_EQ(py.out, "[('./b.c', 'not_in_snapshot', 0), ('./src/a.c', 'resolved', 1)]\n");

  expectValidSarif(dir);
}

// A real log with absolute file: URIs: eslint's SARIF formatter (from the npm registry) over a small tree; the
// source root given as a path resolves them (a file of the nested component has two owners), and one outside it
// stays outside.
TEST_F(AnnotateTest, EslintLogRoundTrip) {
  TOVRIK_REQUIRE_TOOL("node", "node --version");
  TOVRIK_REQUIRE_TOOL("python3", "python3 -c 'import json'");
  testsupport::TempDir dir("annotate");
  dir.Write("checkout/src/a.js", "var x = 1;\nfunction f() { return y; }\n");
  dir.Write("checkout/b.js", "let unused = 2\n");
  dir.Write("elsewhere/c.js", "let other = 3\n");
  dir.Write("eslintrc.json", testing::kEslintRules);
  testsupport::CommandResult lint = testing::eslintSarif(dir, "checkout elsewhere");
  ASSERT_EQ(lint.status, 1) << lint.out;  // eslint exits 1 when it reports errors
  // Makes sure the formatter wrote absolute URIs. With relative ones the source root would not be
  // tested at all.
  ASSERT_THAT(lint.out, HasSubstr("\"file:///"));
  // The component at "." contains the whole checkout, so b.js has one owner, while src/a.js is
  // also in src and has two.
  map = gitMap({component("src", "src/package.json"), component(".", "package.json")});
  opts.SourceURI = dir / "checkout";
  auto r = annotate(lint.out);
  ASSERT_TRUE(r.ok()) << r.error().message();
  dir.Write("in.sarif", lint.out);
  dir.Write("out.sarif", r->log);
  testsupport::CommandResult py = roundTrip(dir);
  EXPECT_EQ(py.status, 0) << py.out;
  // Joining with an empty name is relied on to give the directory with a trailing slash, as the
  // file names below are appended directly. The expected triples are in order of URI, with
  // checkout before elsewhere.
  const std::string root = "file://" + (dir / "");
  EXPECT_EQ(py.out, "[('" + root + "checkout/b.js', 'resolved', 1), ('" + root +
                        "checkout/src/a.js', 'ambiguous', 2), ('" + root + "elsewhere/c.js', 'outside_root', 0)]\n");
  expectValidSarif(dir);
}

}  // namespace
}  // namespace tovrik::providerjoin
