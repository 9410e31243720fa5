/*
 * Checks the parsing of `--attach` values on its own, then the whole join on generated maps. The
 * parsing cases share one table, in which an empty expected error means that the value must be
 * accepted. The tests that attach a report write it into a temporary directory and normalise the
 * map before the join, so that what they then compare is the work of the join and not a mere
 * reordering.
 */
#include "maprun/attach.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "mapdoc/testmap.h"
#include "testsupport/test_support.h"

namespace tovrik::maprun {
namespace {

const std::string kNeedsKindAndPath =
    "--attach requires KIND=PATH; supported kinds: syft-json, sarif, noir-json, bifrost-code-query-json";

TEST(ParseAttachments, KindsPathsAndRefusals) {
  struct Case {
    std::string value;
    std::string kind, path, err;
  };
  // The split is at the first "=" alone, so "noir=a=b.json" keeps "a=b.json" as its path, and a
  // comma does not separate values: "syft=x,sarif=y" is one attachment. Accepted kinds are
  // expected back in the letter case they were given.
  const Case cases[] = {
      {"sarif=lint.sarif", "sarif", "lint.sarif", ""},
      {"  SYFT-JSON =  sbom.json ", "SYFT-JSON", "sbom.json", ""},
      {"noir=a=b.json", "noir", "a=b.json", ""},
      {"Bifrost-Code-Query-JSON=q.json", "Bifrost-Code-Query-JSON", "q.json", ""},
      {"syft=x,sarif=y", "syft", "x,sarif=y", ""},
      {"sarif", "", "", kNeedsKindAndPath},
      {"=x.json", "", "", kNeedsKindAndPath},
      {"sarif=", "", "", kNeedsKindAndPath},
      {"sarif=   ", "", "", kNeedsKindAndPath},
      {" csv =x", "", "",
       "unsupported --attach kind \"csv\"; expected syft-json, sarif, noir-json, or "
       "bifrost-code-query-json"},
  };
  for (const Case& c : cases) {
    auto got = ParseAttachments({c.value});
    if (!c.err.empty()) {
      ASSERT_FALSE(got.ok()) << c.value;
      EXPECT_EQ(got.error().message(), c.err) << c.value;
      continue;
    }
    ASSERT_TRUE(got.ok()) << c.value << ": " << got.error().message();
    ASSERT_EQ(got->size(), 1u);
    EXPECT_EQ((*got)[0].Kind, c.kind);
    EXPECT_EQ((*got)[0].Path, c.path);
  }
  // Repeats stay; the first bad value fails the whole list.
  auto twice = ParseAttachments({"sarif=a", "sarif=a"});
  ASSERT_TRUE(twice.ok());
  EXPECT_EQ(twice->size(), 2u);
  EXPECT_FALSE(ParseAttachments({"sarif=a", "bad"}).ok());
}

TEST(JoinAttachments, NoValuesLeavesTheDocumentAlone) {
  // A document Normalize would reorder comes back as it was: nothing is joined, reconciled or normalised.
  mapdoc::Document doc = mapdoc::testing::GenerateMap(3);
  // Reversed so that a normalisation would show: it would put the nodes back in id order and the
  // comparison with `doc` would fail.
  std::reverse(doc.nodes.begin(), doc.nodes.end());
  std::vector<providerjoin::Diagnostic> diagnostics;
  auto got = JoinAttachments(base::Context::Background(), doc, {}, true, 0, diagnostics);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(*got, doc);
  EXPECT_TRUE(diagnostics.empty());
}

TEST(JoinAttachments, JoinedRunsReachTheLedgerAndQuestions) {
  testsupport::TempDir dir("tovrik-attach");
  // The run has no results, so the ledger entry and the added node below must come from the run
  // itself.
  dir.Write("lint.sarif",
            R"({"version":"2.1.0","runs":[{"tool":{"driver":{"name":"semgrep","version":"1.0"}},"results":[]}]})");
  mapdoc::Document doc = mapdoc::testing::GenerateMap(5);
  // Emptied so that the single ledger entry expected after the join can only be the joined one.
  doc.coverage_ledger.clear();
  auto normalized = mapdoc::Normalize(doc);
  ASSERT_TRUE(normalized.ok()) << normalized.error().message();
  std::vector<providerjoin::Diagnostic> diagnostics;
  auto got = JoinAttachments(base::Context::Background(), *normalized, {"SARIF=" + dir.path() + "/lint.sarif"}, false,
                             0, diagnostics);
  ASSERT_TRUE(got.ok()) << got.error().message();
  ASSERT_EQ(got->coverage_ledger.size(), 1u);
  EXPECT_EQ(got->coverage_ledger[0].tool, "semgrep");
  EXPECT_GT(got->nodes.size(), normalized->nodes.size());
  // One answer per question and scope, the analyzer coverage question among them.
  std::set<std::string> keys;
  bool analyzer = false;
  for (const mapdoc::QuestionCoverage& q : got->coverage) {
    // The key is built as the join builds its own, with a zero byte between question and scope;
    // `insert` reports false for a key already seen, which is how a repeated answer is caught.
    EXPECT_TRUE(keys.insert(q.question + '\0' + q.scope).second) << q.question;
    analyzer = analyzer || (q.question == "analyzer_coverage" && q.scope == ".");
  }
  EXPECT_TRUE(analyzer);
  // The same document again is what Normalize gives.
  EXPECT_EQ(*mapdoc::Normalize(*got), *got);

  auto missing = JoinAttachments(base::Context::Background(), *normalized, {"sarif=" + dir.path() + "/none.sarif"},
                                 false, 0, diagnostics);
  ASSERT_FALSE(missing.ok());
  // `rfind` with position 0 can match only at the start, so this asks for the prefix and leaves
  // the rest of the message free.
  EXPECT_EQ(missing.error().message().rfind("attach sarif: ", 0), 0u) << missing.error().message();
}

// The joined records are merged into the map's by id: none is lost or repeated and the lists come out ordered,
// however the joined ids fall among the map's.
TEST(JoinAttachments, JoinedRecordsAreMergedInOrder) {
  testsupport::TempDir dir("tovrik-attach");
  std::string endpoints;
  // The endpoints differ in their path alone, from "/items/0" to "/items/59", so each must stay an
  // interface of its own although file and line are the same.
  for (int i = 0; i < 60; ++i) {
    if (i > 0) endpoints += ",";
    endpoints += R"({"method":"GET","path":"/items/)" + std::to_string(i) + R"(","file":"src/a.go","line":3})";
  }
  dir.Write("noir.json", R"({"version":"1","endpoints":[)" + endpoints + "]}");
  auto normalized = mapdoc::Normalize(mapdoc::testing::GenerateMap(8));
  ASSERT_TRUE(normalized.ok()) << normalized.error().message();
  std::vector<providerjoin::Diagnostic> diagnostics;
  auto got = JoinAttachments(base::Context::Background(), *normalized, {"noir=" + dir.path() + "/noir.json"}, false, 0,
                             diagnostics);
  ASSERT_TRUE(got.ok()) << got.error().message();
  // The comparison is strict, so a repeated id fails as a wrong order does: for two equal ids `<`
  // is false and the list is refused.
  const auto ascending = [](const auto& list) {
    for (size_t i = 1; i < list.size(); ++i) {
      if (!(list[i - 1].id < list[i].id)) return false;
    }
    return true;
  };
  EXPECT_TRUE(ascending(got->nodes));
  EXPECT_TRUE(ascending(got->edges));
  // 60 endpoints and one tool run make 61 new nodes; a lost or doubled record would change the
  // sum.
  EXPECT_EQ(got->nodes.size(), normalized->nodes.size() + 61);  // the tool run and one interface per endpoint
  EXPECT_GE(got->edges.size(), normalized->edges.size() + 60);  // analyzed_by, and exposes from any owner
  for (const mapdoc::Node& n : normalized->nodes) {
    // The binary search needs the id order checked above, and it compares ids only, so it shows
    // that each node of the map is still there, not that its other fields are unchanged.
    EXPECT_TRUE(std::binary_search(got->nodes.begin(), got->nodes.end(), n,
                                   [](const mapdoc::Node& a, const mapdoc::Node& b) { return a.id < b.id; }))
        << n.id;
  }
}

}  // namespace
}  // namespace tovrik::maprun
