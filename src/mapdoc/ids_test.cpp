/*
 * Checks ids and path cleaning against results worked out by other means: a Python script that
 * hashes the same elements, expected values written out by hand, and base::path::Clean over every
 * short path. The Python tests send a script through RunPython and compare its output with the C++
 * ids as text, so they need a working interpreter. The last two tests build whole documents with
 * the constructors and pass them through Normalize, to show that an id made from raw paths or
 * invalid text is still accepted once the record is in canonical form.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/path.h"
#include "base/strings.h"
#include "mapdoc/internal.h"
#include "mapdoc/mapdoc.h"
#include "mapdoc/test_oracle.h"

namespace tovrik::mapdoc {
namespace {

using testing::PythonBytes;
using testing::RunPython;

// One call of stableID. The strings are owned here because stableID takes views, which need
// something to point into.
struct IdCase {
  std::string prefix;
  std::vector<std::string> parts;
};

// stableID against python's hashlib over the same elements; invalid UTF-8 is replaced by U+FFFD first (the
// cases use lone bad bytes, where python's "replace" handler and the writer's per-byte rule agree).
TEST(StableID, MatchesPythonHashlib) {
  // The cases aim at the length prefix: empty elements, no parts at all, a zero byte inside a
  // string, a length of three digits, and characters whose byte count differs from their character
  // count.
  const std::vector<IdCase> cases = {
      {"content", {".", ""}},
      {"component", {"a/b", "services/api/package.json", "csproj"}},
      {"deployable", {"\xc3\xa9t\xc3\xa9", ""}},  // two-byte characters count as two bytes each
      {"content", {"caf\xe9.txt", "disc\xff"}},   // Latin-1 and a stray byte
      {"edge-depends_on", {"component:00", "component:11", ""}},
      {"tool_run", {}},
      {"", {"", "", ""}},
      {"package", {std::string("nul\0byte", 8), std::string(300, 'x')}},
  };
  // All cases go into one script, so the interpreter starts once and prints one line per case, in
  // the order of the list.
  std::string script = "import hashlib, sys\n";
  for (const IdCase& c : cases) {
    // The prefix becomes els[0]: it is hashed like any other element and also printed before the
    // colon, as stableID does.
    script += "els = [" + PythonBytes(c.prefix);
    for (const std::string& p : c.parts) script += ", " + PythonBytes(p);
    script +=
        "]\nh = hashlib.sha256()\n"
        "for e in els:\n"
        "    t = e.decode('utf-8', 'replace').encode('utf-8')\n"
        "    h.update(str(len(t)).encode() + b':' + t)\n"
        "sys.stdout.buffer.write(els[0].decode('utf-8','replace').encode() + b':' + h.hexdigest()[:32].encode() + "
        "b'\\n')\n";
  }
  auto [status, out] = RunPython(script);
  ASSERT_EQ(status, 0) << out;
  // The lines are views into out, which must stay alive until the comparison is done.
  std::vector<std::string_view> want = base::SplitLines(out);
  // A missing or extra line would shift the results against the cases, so the test stops here
  // before it compares by index.
  ASSERT_EQ(want.size(), cases.size()) << out;
  for (size_t i = 0; i < cases.size(); ++i) {
    std::vector<std::string_view> parts(cases[i].parts.begin(), cases[i].parts.end());
    EXPECT_EQ(stableID(cases[i].prefix, parts), want[i]) << i;
  }
}

// The documented example: a content node on "." with no discriminator hashes exactly "7:content1:.0:".
TEST(NodeID, ContentRootHashesFourteenBytes) {
  auto [status, out] =
      RunPython("import hashlib\nprint('content:' + hashlib.sha256(b'7:content1:.0:').hexdigest()[:32])\n");
  ASSERT_EQ(status, 0) << out;
  // Python's print ends the line, so the id gets a line feed before the comparison.
  EXPECT_EQ(NodeID(NodeKind::kContent, {"."}, "") + "\n", out);
  // An empty path is cleaned to ".", so both spellings name the root.
  EXPECT_EQ(NodeID(NodeKind::kContent, {""}, ""), NodeID(NodeKind::kContent, {"."}, ""));
  // No paths at all is not the root: only the empty discriminator is fed after the kind, giving
  // 7:content0: instead of 7:content1:.0:.
  EXPECT_EQ(NodeID(NodeKind::kContent, {}, ""), stableID("content", {""}));
}

TEST(NodeID, EqualAndDifferentIds) {
  const std::string ab = NodeID(NodeKind::kComponent, {"a", "b"}, "");
  // Order and repetition do not count: b, a, a is sorted and reduced to a, b before hashing.
  EXPECT_EQ(NodeID(NodeKind::kComponent, {"b", "a", "a"}, ""), ab);
  const std::string nested = NodeID(NodeKind::kComponent, {"a/b"}, "");
  // Each spelling is cleaned to "a/b"; the last one loses "c" to the ".." that follows it.
  for (std::string p : {"./a/b", "a/b/", "a\\b", "a//b", "a/./b", "a/c/../b"}) {
    EXPECT_EQ(NodeID(NodeKind::kComponent, {p}, ""), nested) << p;
  }
  EXPECT_NE(NodeID(NodeKind::kComponent, {"a"}, "x"), NodeID(NodeKind::kComponent, {"a"}, ""));
  EXPECT_NE(NodeID(NodeKind::kComponent, {"a"}, ""), NodeID(NodeKind::kDeployable, {"a"}, ""));
  EXPECT_TRUE(base::HasPrefix(ab, "component:"));
  // Ten characters for the kind and its colon plus 32 digits, 42 in all.
  EXPECT_EQ(ab.size(), std::string("component:").size() + 32);
}

TEST(EdgeID, DirectionAndTypeCount) {
  const std::string ab = EdgeID(EdgeType::kDependsOn, "a", "b", "");
  EXPECT_NE(ab, EdgeID(EdgeType::kDependsOn, "b", "a", ""));
  EXPECT_NE(ab, EdgeID(EdgeType::kRuns, "a", "b", ""));
  EXPECT_NE(ab, EdgeID(EdgeType::kDependsOn, "a", "b", "x"));
  // Pins the layout of an edge id: the type stands in the prefix, and the empty discriminator is
  // still passed as a third part.
  EXPECT_EQ(ab, stableID("edge-depends_on", {"a", "b", ""}));
  Edge e = NewEdge(EdgeType::kDependsOn, "a", "b", "");
  EXPECT_EQ(e.id, ab);
  EXPECT_EQ(e.coverage.status, CoverageStatus::kUnknown);
  EXPECT_TRUE(e.coverage.reasons.empty() && e.evidence.empty() && e.properties.empty());
}

TEST(NormalizePath, Table) {
  // A ".." that has nothing left to cancel stays in a relative path, so "a/../.." gives "..", but
  // is dropped at the root, so "/a/../.." gives "/". A drive letter is an ordinary element.
  const std::pair<std::string, std::string> cases[] = {
      {"", "."},        {".", "."},         {"./a//b/", "a/b"}, {"a\\b\\..\\c", "a/c"},
      {"../x", "../x"}, {"a/../..", ".."},  {"/a/../..", "/"},  {"a/..", "."},
      {"\\", "/"},      {"a/./b/.", "a/b"}, {"C:\\x", "C:/x"},  {"..//a", "../a"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(normalizePath(in), want) << in;
}

// The allocation-free cleanliness test agrees with lexical cleaning on every path of up to six characters drawn
// from the characters that matter to it.
TEST(NormalizePath, CleanTestAgreesWithCleaning) {
  const std::string alphabet = "a./\\";
  // There are 4 to the power of len paths of each length, 5461 in all, so trying every one stays
  // cheap.
  for (size_t len = 0; len <= 6; ++len) {
    size_t count = 1;
    for (size_t k = 0; k < len; ++k) count *= alphabet.size();
    for (size_t n = 0; n < count; ++n) {
      std::string p;
      // Reads n as a number in base 4, lowest digit first, each digit picking a character: n = 6
      // with len 3 has the digits 2, 1, 0 and gives "/.a".
      for (size_t k = 0, m = n; k < len; ++k, m /= alphabet.size()) p.push_back(alphabet[m % alphabet.size()]);
      // Empty paths and backslashes are ruled out separately because normalizePath changes them
      // itself, whatever Clean would return for them.
      bool want = !p.empty() && p.find('\\') == std::string::npos && base::path::Clean(p) == p;
      EXPECT_EQ(internal::IsCleanPath(p), want) << p;
      // Also covers the slow path: an unclean path must come back changed, or the quick test would
      // have refused something already normal.
      EXPECT_EQ(normalizePath(p) == p, want) << p;
    }
  }
}

TEST(NewNode, KeepsPathsAsPassedAndNeedsCoverage) {
  Node n = NewNode(NodeKind::kComponent, {"./a", "./a"}, "");
  EXPECT_EQ(n.paths, (std::vector<std::string>{"./a", "./a"}));
  EXPECT_EQ(n.id, NodeID(NodeKind::kComponent, {"a"}, ""));
  EXPECT_EQ(n.coverage.status, CoverageStatus::kUnknown);
  EXPECT_TRUE(n.name.empty() && n.evidence.empty() && n.properties.empty() && n.facts.empty());

  Document d = New();
  // The document's own unknown coverage has a reason, so the error expected below can only come
  // from the node.
  d.coverage.push_back({"source_binding", ".", {CoverageStatus::kUnknown, {"no digest"}}});
  d.nodes.push_back(n);
  EXPECT_EQ(Normalize(d).error().message(), "invalid map document: unknown coverage requires a reason");
  d.nodes[0].coverage = {CoverageStatus::kComplete, {}};
  // The fields are given by position: basis, path, span, source kind, rule, provider. The rule is
  // set and the provider left out, as exactly one of them must be present.
  d.nodes[0].evidence.push_back({"declared_config", "a", std::nullopt, "file", Producer{"r", "1"}, std::nullopt});
  base::Result<Document> out = Normalize(d);
  ASSERT_TRUE(out.ok()) << out.error().message();
  EXPECT_EQ(out->nodes[0].paths, std::vector<std::string>{"a"});
  // The id made from "./a" twice equals the one for the single path "a" that Normalize leaves, so
  // it passes the check of given ids.
  EXPECT_EQ(out->nodes[0].id, n.id);
}

// Paths and discriminators that are not valid UTF-8 (a Latin-1 Git path, a name cut mid-character) give the id
// that the same node has after its text has been through JSON, so normalisation keeps such maps.
TEST(NewNode, InvalidTextKeepsItsIdThroughNormalize) {
  Document d = New();
  d.coverage.push_back({"source_binding", ".", {CoverageStatus::kUnknown, {"no digest"}}});
  // Bytes FE and FF both turn into U+FFFD, so the second and third path become equal and four
  // paths shrink to three. The last path ends in a cut character of two bytes.
  Node n = NewNode(NodeKind::kContent, {"caf\xe9.txt", "a\xfe", "a\xff", "dir/\xe6\x97"}, "port-\xc3");
  n.coverage = {CoverageStatus::kComplete, {}};
  n.evidence.push_back({"declared_config", "caf\xe9.txt", std::nullopt, "file", Producer{"r", "1"}, std::nullopt});
  d.nodes.push_back(n);
  // The edge runs from the node to itself, so one node is enough; its discriminator is a single
  // invalid byte.
  Edge e = NewEdge(EdgeType::kContains, n.id, n.id, "\xff");
  e.coverage = {CoverageStatus::kComplete, {}};
  e.evidence.push_back({"declared_config", "x", std::nullopt, "file", Producer{"r", "1"}, std::nullopt});
  d.edges.push_back(e);
  base::Result<Document> out = Normalize(d);
  ASSERT_TRUE(out.ok()) << out.error().message();
  EXPECT_EQ(out->nodes[0].id, n.id);
  // Each invalid byte is replaced on its own, so the two bytes of the cut character give two
  // U+FFFD, not one.
  EXPECT_EQ(out->nodes[0].paths,
            (std::vector<std::string>{"a\xef\xbf\xbd", "caf\xef\xbf\xbd.txt", "dir/\xef\xbf\xbd\xef\xbf\xbd"}));
  EXPECT_EQ(out->nodes[0].discriminator, "port-\xef\xbf\xbd");
  // Normalize hashes the replaced discriminator, while NewEdge got the raw byte; the ids agree
  // because Feed makes the same replacement.
  EXPECT_EQ(out->edges[0].id, e.id);
}

}  // namespace
}  // namespace tovrik::mapdoc
