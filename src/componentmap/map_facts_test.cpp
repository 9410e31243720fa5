/*
 * Drives declaration reports through Build and MapFacts and checks the nodes, edges and omission
 * counters that come out. Each graph-based test assembles projects with the helpers, runs Check to
 * see that the map library accepts the outcome, and then inspects details, often through NodeOn.
 * Between them the cases cover properties and facts, evidence and its fallback, edge identity,
 * withheld text and independence from project order. The last case needs no graph and calls the
 * language lookup directly.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "base/error.h"
#include "componentmap/componentmap.h"
#include "componentmap/test_reports.h"
#include "componentmap/withheld.h"
#include "mapdoc/mapdoc.h"

namespace tovrik::componentmap {
namespace {

using ::testing::ElementsAre;
using namespace testing;

// The map of the nodes and edges alone, validated (and normalised, which validates again).
base::Error Check(const MapResult& m) {
  mapdoc::Document doc = mapdoc::New();
  doc.coverage.push_back({"source_binding", ".", {mapdoc::CoverageStatus::kUnknown, {"unbound test source"}}});
  doc.nodes = m.Nodes;
  doc.edges = m.Edges;
  // An Error converts to true when it holds a failure, so ASSERT_FALSE(Check(m)) reads as "the map
  // is valid". Normalize is reached only by a document that has already validated.
  if (base::Error err = mapdoc::Validate(doc)) return err;
  base::Result<mapdoc::Document> normal = mapdoc::Normalize(doc);
  return normal.ok() ? base::Error() : normal.error();
}

// Only the first path is compared, which is where MapFacts puts the manifest; the root directory
// behind it does not match. The pointer leads into m.Nodes, so m must outlive it, and null means
// that no node has this manifest.
const mapdoc::Node* NodeOn(const MapResult& m, const std::string& manifest) {
  for (const mapdoc::Node& n : m.Nodes) {
    if (n.paths.front() == manifest) return &n;
  }
  return nullptr;
}

TEST(MapFactsTest, NodesCarryPathsPropertiesAndFacts) {
  declarations::Project root = Proj("App.sln", ".", "solution");
  // The upper-case extension checks that the language lookup folds case: ".FSPROJ" becomes
  // ".fsproj", hence "F#" below.
  declarations::Project lib = Proj("src/Lib/Lib.FSPROJ", "src/Lib", "dotnet", "Lib", "2.0");
  lib.Requirements.push_back(Req("package-reference", "FSharp.Core@8", "src/Lib/Lib.FSPROJ"));
  lib.Requirements.push_back(Req("package-reference", "Newtonsoft.Json", "src/Lib/Lib.FSPROJ", "conditional", "net48"));
  root.References.push_back(Ref("solution-member", "src/Lib/Lib.FSPROJ", "App.sln"));
  root.References.push_back(Ref("solution-member", "", "App.sln", "", "declared", "", "Gone"));
  const declarations::Report r = Rep({root, lib}, "partial");
  const MapResult m = MapFacts(Build(&r));
  ASSERT_FALSE(Check(m)) << Check(m).message();
  ASSERT_EQ(m.Nodes.size(), 2u);
  const mapdoc::Node* sln = NodeOn(m, "App.sln");
  const mapdoc::Node* fs = NodeOn(m, "src/Lib/Lib.FSPROJ");
  ASSERT_TRUE(sln && fs);
  EXPECT_THAT(sln->paths, ElementsAre("App.sln"));
  EXPECT_THAT(fs->paths, ElementsAre("src/Lib/Lib.FSPROJ", "src/Lib"));
  // The ID is recomputed from the node kind, both paths with the manifest first, and the project
  // kind. Name and version are no part of it, so changing either leaves the node's identity alone.
  EXPECT_EQ(fs->id, mapdoc::NodeID(mapdoc::NodeKind::kComponent, {"src/Lib/Lib.FSPROJ", "src/Lib"}, "dotnet"));
  EXPECT_EQ(fs->name, "Lib");
  EXPECT_EQ(fs->coverage, (mapdoc::Coverage{mapdoc::CoverageStatus::kPartial, {"declaration input was incomplete"}}));
  EXPECT_EQ(fs->properties.at("language"), "F#");
  EXPECT_EQ(fs->properties.at("language_basis"), "project_file_extension");
  EXPECT_EQ(fs->properties.at("version"), "2.0");
  // A .sln has no primary language, and the property is then left out instead of being set to an
  // empty string.
  EXPECT_EQ(sln->properties.count("language"), 0u);
  ASSERT_EQ(fs->facts.size(), 2u);
  EXPECT_EQ(fs->facts[0].coverage, (mapdoc::Coverage{mapdoc::CoverageStatus::kComplete, {}}));
  // Facts keep the order of the requirements. The second one's state is "conditional", which makes
  // it partial with the reason "declaration_" + state; the first counts as complete.
  EXPECT_EQ(fs->facts[1].coverage, (mapdoc::Coverage{mapdoc::CoverageStatus::kPartial, {"declaration_conditional"}}));
  // The unsettled member: a fact of the solution, without target properties.
  ASSERT_EQ(sln->facts.size(), 1u);
  EXPECT_EQ(sln->facts[0].kind, "qualified_local_reference");
  EXPECT_EQ(sln->facts[0].coverage, (mapdoc::Coverage{mapdoc::CoverageStatus::kUnknown, {"target_unknown"}}));
  // Both counts are 0 or 1, so a sum of zero means that neither property is there.
  EXPECT_EQ(sln->facts[0].properties.count("target") + sln->facts[0].properties.count("target_status"), 0u);
  // Containment is rule-inferred at the child's manifest; membership resolved at the declaring file.
  std::vector<std::string> edges;
  for (const mapdoc::Edge& e : m.Edges)
    edges.push_back(std::string(mapdoc::Spell(e.type)) + " " + e.evidence[0].basis + " " + e.evidence[0].path);
  EXPECT_THAT(edges, ElementsAre("contains rule_inferred src/Lib/Lib.FSPROJ", "member_of resolved_reference App.sln"));
}

TEST(MapFactsTest, GradleMembershipCitesTheSettingsFileAndTheMember) {
  declarations::Project s = Proj("settings.gradle", ".", "jvm-configuration", "top");
  s.References.push_back(Ref("gradle-module", "app", "settings.gradle"));
  const declarations::Report r = Rep({s, Proj("app/build.gradle", "app", "gradle")});
  const MapResult m = MapFacts(Build(&r));
  ASSERT_FALSE(Check(m)) << Check(m).message();
  const mapdoc::Node* root = NodeOn(m, "settings.gradle");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->evidence[0].rule->id, "tovrik/gradle-workspace");
  ASSERT_EQ(m.Edges.size(), 1u);
  // A relationship that rests on a settings file cites that file first. The member's own first
  // evidence is added because its path differs; were the two the same, one entry would remain.
  ASSERT_EQ(m.Edges[0].evidence.size(), 2u);
  EXPECT_EQ(m.Edges[0].evidence[0].path, "settings.gradle");
  EXPECT_EQ(m.Edges[0].evidence[0].rule->id, "tovrik/gradle-workspace");
  EXPECT_EQ(m.Edges[0].evidence[1].path, "app/build.gradle");
  // This entry is copied from the member's node and keeps that node's rule, so the two entries of
  // one edge name different producers.
  EXPECT_EQ(m.Edges[0].evidence[1].rule->id, "tovrik/component-declarations");
}

TEST(MapFactsTest, EdgesDifferingInEvidenceHaveDifferentIDs) {
  declarations::Project a = Proj("package.json", ".", "npm");
  a.References.push_back(Ref("npm-local-dependency", "b", "package.json"));
  // Both references cite package.json and lead to b; this one has the state "conditional". State
  // is joined into the edge discriminator together with declaration kind, evidence and condition,
  // and that keeps the two IDs apart.
  a.References.push_back(Ref("npm-local-dependency", "b", "package.json", "present", "conditional"));
  const declarations::Report r = Rep({a, Proj("b/package.json", "b", "npm")});
  const MapResult m = MapFacts(Build(&r));
  ASSERT_FALSE(Check(m));
  // Edge 0 is the containment of b by the root; the two dependencies follow it.
  ASSERT_EQ(m.Edges.size(), 3u);
  EXPECT_NE(m.Edges[1].id, m.Edges[2].id);
}

// Repository text the map refuses is withheld and counted, never a failure of the map.
TEST(MapFactsTest, HostileRepositoryTextNeverFailsTheMap) {
  declarations::Project a = Proj("package.json", ".", "npm", "/etc/passwd", "C:/x");
  // An absolute path cannot be cited, and docs/README.md on the next line is refused as
  // documentation although it is root-relative. Both requirements fall back to the component's own
  // manifest.
  a.Requirements.push_back(Req("npm-dependency", "x@1", "/abs/package.json"));
  a.Requirements.push_back(Req("npm-dependency", "y@1", "docs/README.md"));
  a.References.push_back(Ref("npm-local-dependency", "/outside", "../up/package.json", "unresolved"));
  a.References.push_back(Ref("npm-local-dependency", "b", "b\\package.json", "present", "declared", "C:\\y"));
  declarations::Project b = Proj("b/package.json", "b", "npm", "bad\x01name", "1\n2");
  // A manifest outside the root costs the whole component its node. In the next project only the
  // root directory is unusable, so that node stays and loses just its second path.
  declarations::Project up = Proj("../c/package.json", "../c", "npm");
  declarations::Project abs = Proj("d/package.json", "/d", "npm");
  declarations::Project blank = Proj("e/Cargo.toml", "e", "cargo");
  blank.Requirements.push_back(Req("cargo-dependency", "serde", ""));
  const declarations::Report r = Rep({a, b, up, abs, blank});
  const MapResult m = MapFacts(Build(&r));
  ASSERT_FALSE(Check(m)) << Check(m).message();
  EXPECT_EQ(m.Omitted.Components, 1);  // ../c/package.json
  EXPECT_EQ(m.Omitted.Roots, 1);       // /d
  const mapdoc::Node* n = NodeOn(m, "package.json");
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->name, "");
  EXPECT_EQ(n->properties.at("name_withheld"), "absolute_path");
  EXPECT_EQ(n->properties.at("version_withheld"), "absolute_path");
  const mapdoc::Node* nb = NodeOn(m, "b/package.json");
  ASSERT_NE(nb, nullptr);
  EXPECT_EQ(nb->properties.at("name_withheld"), "control_characters");
  EXPECT_EQ(nb->properties.at("version_withheld"), "control_characters");
  // Requirements and unresolved references both become facts of this node, so the loop covers the
  // fallback for either kind.
  for (const mapdoc::Fact& f : n->facts) EXPECT_EQ(f.evidence[0].path, "package.json") << f.value;
  EXPECT_EQ(NodeOn(m, "e/Cargo.toml")->facts[0].evidence[0].path, "e/Cargo.toml");
}

// Text over the map's bound is withheld like any other text the map refuses; text at the bound stands.
TEST(MapFactsTest, TextOverTheBoundIsWithheld) {
  const std::string at(kMapTextBound, 'n');
  const std::string over(kMapTextBound + 1, 'v');
  const declarations::Report r =
      Rep({Proj("a/package.json", "a", "npm", at, over), Proj("b/package.json", "b", "npm", over, "1.0")});
  const MapResult m = MapFacts(Build(&r));
  ASSERT_FALSE(Check(m)) << Check(m).message();
  const mapdoc::Node* a = NodeOn(m, "a/package.json");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->name, at);
  EXPECT_FALSE(a->properties.contains("version"));
  EXPECT_EQ(a->properties.at("version_withheld"), "text_too_long");
  const mapdoc::Node* b = NodeOn(m, "b/package.json");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->name, "");
  EXPECT_EQ(b->properties.at("name_withheld"), "text_too_long");
  EXPECT_EQ(b->properties.at("version"), "1.0");
  // One for the version of a and one for the name of b. The name exactly at the bound adds
  // nothing, which makes the bound inclusive.
  EXPECT_EQ(m.Omitted.WithheldValues, 2);
}

// Every map of generated and shuffled reports validates, and the shuffle never shows in the nodes and edges.
TEST(MapFactsTest, GeneratedGraphsValidateAndIgnoreProjectOrder) {
  declarations::Report r = Generated(600);
  r.Projects.push_back(Proj("settings.gradle", "java", "jvm-configuration", "g"));
  r.Projects.back().References.push_back(Ref("gradle-module", "java/m1", "settings.gradle"));
  // The same module is listed twice on purpose, and the first project gets a repeated reference
  // and requirement: duplicates must neither break validation nor make the result depend on order.
  r.Projects.back().References.push_back(Ref("gradle-module", "java/m1", "settings.gradle"));
  // front() needs the first generated project to have at least one reference, and one requirement
  // for the next line. Appending a vector's own element is allowed even when the vector
  // reallocates.
  r.Projects[0].References.push_back(r.Projects[0].References.front());
  r.Projects[0].Requirements.push_back(r.Projects[0].Requirements.front());
  const MapResult want = MapFacts(Build(&r));
  ASSERT_FALSE(Check(want)) << Check(want).message();
  EXPECT_EQ(want.Nodes.size(), 604u);
  // The constant seed repeats the same orders on each run with a given standard library. Each
  // round shuffles the order left by the round before.
  std::mt19937 rng(11);
  for (int i = 0; i < 3; ++i) {
    std::shuffle(r.Projects.begin(), r.Projects.end(), rng);
    const MapResult got = MapFacts(Build(&r));
    // Whole vectors are compared, so the order of nodes must match as well as their content.
    EXPECT_EQ(got.Nodes, want.Nodes);
    EXPECT_EQ(got.Edges, want.Edges);
  }
}

TEST(MapFactsTest, PrimaryProjectLanguage) {
  // Backslashes separate directories too: the file part is "X.CsProj", and its lower-cased
  // extension ".csproj" gives C#. In "a.fsproj/pom.xml" the directory's suffix does not count and
  // ".xml" is no project extension; "fsproj" has no dot at all.
  EXPECT_EQ(internal::primaryProjectLanguage("a\\b\\X.CsProj"), "C#");
  EXPECT_EQ(internal::primaryProjectLanguage("x.vbproj"), "Visual Basic .NET");
  EXPECT_EQ(internal::primaryProjectLanguage("a.fsproj/pom.xml"), "");
  EXPECT_EQ(internal::primaryProjectLanguage("fsproj"), "");
}

}  // namespace
}  // namespace tovrik::componentmap
