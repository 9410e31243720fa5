/*
 * Builds declarations and relationship graphs in memory, without a file system or build tool, and
 * checks how the structural summary is derived from them. The tests go from the parts to the
 * whole: resolution of single references, Maven coordinates and reactors, and assembly names come
 * first, then the dependency graph with its limits, and last the full summary. The small builders
 * at the top make requirements, projects and relationships; the Fixture further down joins them
 * into a complete input. The closing tests trim a large valid summary to a budget, break it in one
 * place at a time and compare the exact message of the validator.
 */
#include "assessment/structure.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "assessment/collector.h"
#include "assessment/validate.h"
#include "scanner/scan_test_util.h"

namespace tovrik::assessment::internal {
namespace {

// The defaults describe an unconditional, declared requirement. Another state or a non-empty
// condition makes it a weaker statement, which the matching rules treat differently.
declarations::Requirement Req(std::string kind, std::string value, std::string state = "declared",
                              std::string condition = "") {
  declarations::Requirement r;
  r.Kind = std::move(kind);
  r.Value = std::move(value);
  r.State = std::move(state);
  r.Condition = std::move(condition);
  return r;
}

// The ID is the manifest's path, and the root is its directory: "a/b/pom.xml" has the root "a/b",
// and a manifest at the top has ".".
declarations::Project P(std::string id, std::string kind, std::vector<declarations::Requirement> reqs = {}) {
  declarations::Project p;
  const size_t slash = id.rfind('/');
  // Computed before the next line moves id away.
  p.Root = slash == std::string::npos ? "." : id.substr(0, slash);
  p.ID = std::move(id);
  p.Kind = std::move(kind);
  p.Requirements = std::move(reqs);
  return p;
}

// An empty version leaves the requirement out, which is not the same as declaring an empty one.
declarations::Project Pom(std::string id, std::string group, std::string artifact, std::string version,
                          std::vector<declarations::Requirement> more = {}) {
  std::vector<declarations::Requirement> reqs = {Req("maven-groupId", std::move(group)),
                                                 Req("maven-artifactId", std::move(artifact))};
  if (!version.empty()) reqs.push_back(Req("maven-version", std::move(version)));
  // These go last, so a test that passes one dependency can reach it with Requirements.back() to
  // set its evidence.
  reqs.insert(reqs.end(), more.begin(), more.end());
  return P(std::move(id), "maven", std::move(reqs));
}

// Makes an edge of the component graph. For a membership, from is the member and to the project
// that lists it. The default coverage "complete" makes it a candidate for a definite edge;
// "partial" turns it into a qualified one.
componentmap::Relationship Rel(mapdoc::EdgeType type, std::string from, std::string to, std::string kind,
                               std::string coverage = "complete", std::string state = "declared",
                               std::string condition = "") {
  componentmap::Relationship r;
  r.Type = type;
  r.From = std::move(from);
  r.To = std::move(to);
  r.DeclarationKind = std::move(kind);
  // Reads r.From because the parameter has already been moved from. The evidence is thus the
  // declaring manifest, which the Maven tests repeat on the requirement that belongs to the
  // relationship.
  r.Evidence = r.From;
  r.State = std::move(state);
  r.Condition = std::move(condition);
  r.Coverage = std::move(coverage);
  return r;
}

// Derives the completeness of the project list from its reasons: with none it is complete, with at
// least one it is a lower bound.
StructureDependencies Deps(const std::vector<declarations::Project>& counted, const componentmap::ComponentGraph& g,
                           const Reasons& projects_reasons = {}, const Reasons& graph_reasons = {}) {
  return buildStructureDependencies(counted, projects_reasons.empty() ? kComplete : kLowerBound, projects_reasons, g,
                                    graph_reasons);
}

// One line per tally in the order of the summary, written as
// ecosystem|kind|state|resolution|count, so that the tests compare content and order together.
std::vector<std::string> Tallies(const StructureDependencies& d) {
  std::vector<std::string> out;
  for (const StructureQualifiedCount& q : d.qualified_references) {
    out.push_back(q.ecosystem + "|" + q.kind + "|" + q.state + "|" + q.resolution + "|" + std::to_string(q.count));
  }
  return out;
}

TEST(StructureResolutionTest, QualifiedResolutionRules) {
  struct Case {
    std::string reason, status, want;
  };
  // The first row shows a parent reason coming back as it stands, although it contains "missing"
  // and the status says external. In the third and seventh rows the reason outweighs the status
  // "present". An empty reason leaves the decision to the status, and an empty status as well
  // gives "unresolved".
  const Case cases[] = {
      {"parent_missing_thing", "external", "parent_missing_thing"},
      {"", "present", "present_qualified"},
      {"target_external_to_root", "present", "external"},
      {"", "external", "external"},
      {"target_missing", "", "missing"},
      {"", "missing", "missing"},
      {"ambiguous_target", "present", "ambiguous"},
      {"", "", "unresolved"},
      {"target_not_a_retained_component", "unresolved", "unresolved"},
  };
  for (const Case& c : cases) EXPECT_EQ(qualifiedResolution(c.reason, c.status), c.want) << c.reason << "/" << c.status;
}

TEST(StructureResolutionTest, DiagnosticImpactTable) {
  // Pins the size of the table, so adding or dropping a diagnostic code has to be reflected here.
  EXPECT_EQ(diagnosticImpactSize(), 180u);
  EXPECT_EQ(diagnosticImpact("invalid-module"), "membership");
  EXPECT_EQ(diagnosticImpact("legacy-reference-withheld"), "dependencies");
  EXPECT_EQ(diagnosticImpact("invalid-npm-script"), "none");
  EXPECT_EQ(diagnosticImpact("invalid-xml"), "both");
  // An unknown code counts against both membership and dependencies, so a new diagnostic lowers
  // the claimed coverage until someone classifies it.
  EXPECT_EQ(diagnosticImpact("never-heard-of-it"), "both");
}

TEST(MavenMatchingTest, CoordinatesAndVersions) {
  // A non-literal groupId gives no coordinate; without any groupId the parent's group is inherited.
  EXPECT_EQ(mavenProjectCoordinate(P("a/pom.xml", "maven",
                                     {Req("maven-groupId", "${g}"), Req("maven-parent", "org.example:parent:1"),
                                      Req("maven-artifactId", "a")})),
            "");
  EXPECT_EQ(mavenProjectCoordinate(
                P("a/pom.xml", "maven", {Req("maven-parent", "org.example:parent:1"), Req("maven-artifactId", "a")})),
            "org.example:a");
  // Stating the same artifactId twice does no harm. Two different ones, in the next case, leave no
  // coordinate, since neither can be preferred.
  EXPECT_EQ(mavenProjectCoordinate(
                P("a/pom.xml", "maven",
                  {Req("maven-groupId", "g"), Req("maven-artifactId", "a"), Req("maven-artifactId", "a")})),
            "g:a");
  EXPECT_EQ(mavenProjectCoordinate(
                P("a/pom.xml", "maven",
                  {Req("maven-groupId", "g"), Req("maven-artifactId", "a"), Req("maven-artifactId", "b")})),
            "");
  // A value that depends on a condition, here a profile, may not apply, so it gives no coordinate
  // even though its state is "declared".
  EXPECT_EQ(mavenProjectCoordinate(P("a/pom.xml", "maven",
                                     {Req("maven-groupId", "g"), Req("maven-artifactId", "a", "declared", "profile")})),
            "");
  EXPECT_EQ(mavenDependencyGA("org.example:lib"), "org.example:lib");
  // The group and artifact are the first two fields, whatever follows them. Both must be present,
  // as the next two cases show.
  EXPECT_EQ(mavenDependencyGA("org.example:lib:1.0:jar:tests"), "org.example:lib");
  EXPECT_EQ(mavenDependencyGA(":lib"), "");
  EXPECT_EQ(mavenDependencyGA("lib"), "");
  struct Version {
    std::string value, want;
  };
  // A version is taken from the form group:artifact:version alone and must be a literal. Ranges,
  // the words latest and release in any letter case, properties and a leading space give "", as
  // does a fourth field, which leaves the meaning of the third open.
  for (const Version& v : std::vector<Version>{{"org.example:lib", ""},
                                               {"org.example:lib:1.0", "1.0"},
                                               {"org.example:lib:[1.0,2.0)", ""},
                                               {"org.example:lib:Latest", ""},
                                               {"org.example:lib:release", ""},
                                               {"org.example:lib:1.0:tests", ""},
                                               {"org.example:lib:${v}", ""},
                                               {"org.example:lib: 1.0", ""}}) {
    EXPECT_EQ(mavenDependencyVersion(v.value), v.want) << v.value;
  }
  // A project's own version passes the same kind of filter: a colon or the word Release makes it
  // unusable for comparison.
  EXPECT_EQ(mavenDeclaredVersion(Pom("p.xml", "g", "a", "1:2")), "");
  EXPECT_EQ(mavenDeclaredVersion(Pom("p.xml", "g", "a", "Release")), "");
  EXPECT_EQ(mavenDeclaredVersion(Pom("p.xml", "g", "a", "2.1")), "2.1");
}

TEST(MavenMatchingTest, CaseMismatchAndReactors) {
  // The library declares its coordinate in mixed case. app asks for it in lower case, ok in the
  // declared spelling.
  const std::vector<declarations::Project> projects = {Pom("lib/pom.xml", "Org.Example", "Lib", "1"),
                                                       Pom("app/pom.xml", "org.example", "app", "1",
                                                           {Req("maven-dependency", "org.example:lib:1")}),
                                                       Pom("ok/pom.xml", "org.example", "ok", "1",
                                                           {Req("maven-dependency", "Org.Example:Lib:1")})};
  const MavenCoordinateIndex index(projects);
  // The lookup key is the coordinate in lower case, which finds the project whatever its spelling.
  // CaseMismatch then tells whether the dependant wrote it the way the target does.
  EXPECT_EQ(index.ByFoldedCoordinate("org.example:lib"), std::vector<std::string>{"lib/pom.xml"});
  EXPECT_TRUE(index.CaseMismatch("app/pom.xml", "lib/pom.xml"));
  EXPECT_FALSE(index.CaseMismatch("ok/pom.xml", "lib/pom.xml"));

  componentmap::ComponentGraph g;
  // Membership is nested: pom.xml lists b, and b lists b/c. The listing of d has partial coverage.
  g.Relationships = {Rel(mapdoc::EdgeType::kMemberOf, "b/pom.xml", "pom.xml", "module"),
                     Rel(mapdoc::EdgeType::kMemberOf, "b/c/pom.xml", "b/pom.xml", "module"),
                     Rel(mapdoc::EdgeType::kMemberOf, "d/pom.xml", "pom.xml", "module", "partial")};
  // Contains asks whether two projects share at least one reactor, that is the set an aggregator
  // reaches through complete listings, itself included.
  const MavenReactors reactors(g);
  // The set of pom.xml is {pom.xml, b, b/c}; that of b is {b, b/c}; d's listing is not complete.
  EXPECT_TRUE(reactors.Contains("b/c/pom.xml", "pom.xml"));
  // They share both sets, the one of pom.xml and the one of b.
  EXPECT_TRUE(reactors.Contains("b/c/pom.xml", "b/pom.xml"));
  // An aggregator is in its own reactor, so it shares one with itself.
  EXPECT_TRUE(reactors.Contains("pom.xml", "pom.xml"));
  EXPECT_FALSE(reactors.Contains("d/pom.xml", "b/pom.xml"));
  // Not even with itself: with its only listing partial, d belongs to no reactor at all.
  EXPECT_FALSE(reactors.Contains("d/pom.xml", "d/pom.xml"));

  // Two reactors sharing a module: their other modules share no reactor. Mutual listings hold each other.
  g.Relationships = {Rel(mapdoc::EdgeType::kMemberOf, "x/pom.xml", "r1/pom.xml", "module"),
                     Rel(mapdoc::EdgeType::kMemberOf, "shared/pom.xml", "r1/pom.xml", "module"),
                     Rel(mapdoc::EdgeType::kMemberOf, "y/pom.xml", "r2/pom.xml", "module"),
                     Rel(mapdoc::EdgeType::kMemberOf, "shared/pom.xml", "r2/pom.xml", "module"),
                     Rel(mapdoc::EdgeType::kMemberOf, "p/pom.xml", "q/pom.xml", "module"),
                     Rel(mapdoc::EdgeType::kMemberOf, "q/pom.xml", "p/pom.xml", "module"),
                     Rel(mapdoc::EdgeType::kMemberOf, "z/pom.xml", "q/pom.xml", "module")};
  const MavenReactors dag(g);
  // x and shared meet in the reactor of r1, y and shared in that of r2.
  EXPECT_TRUE(dag.Contains("x/pom.xml", "shared/pom.xml"));
  EXPECT_TRUE(dag.Contains("y/pom.xml", "shared/pom.xml"));
  // Sharing is not transitive. Both meet shared, but no single aggregator reaches both x and y.
  EXPECT_FALSE(dag.Contains("x/pom.xml", "y/pom.xml"));
  EXPECT_FALSE(dag.Contains("r1/pom.xml", "r2/pom.xml"));
  EXPECT_TRUE(dag.Contains("p/pom.xml", "q/pom.xml"));
  // p reaches z through q although q also lists p, so the walk has to end on a cycle and still
  // collect what lies behind it.
  EXPECT_TRUE(dag.Contains("z/pom.xml", "p/pom.xml"));
  EXPECT_FALSE(dag.Contains("z/pom.xml", "x/pom.xml"));
}

TEST(MavenMatchingTest, SiblingRelationshipQualification) {
  const declarations::Project target = Pom("lib/pom.xml", "g", "lib", "1.0");
  // Builds an app that asks for g:lib in the given version, next to a library that declares 1.0,
  // and returns how the relationship between the two is judged.
  auto check = [&target](std::string dep_version, std::string state = "declared") {
    std::vector<declarations::Project> projects = {target,
                                                   Pom("app/pom.xml", "g", "app", "1.0",
                                                       {Req("maven-dependency", "g:lib:" + dep_version, state)})};
    // The relationship from Rel has the same evidence path, so requirement and relationship point
    // to the same declaration.
    projects[1].Requirements.back().Evidence = "app/pom.xml";
    const MavenCoordinateIndex index(projects);
    return qualifyMavenRelationship(index, Rel(mapdoc::EdgeType::kDependsOnLocal, "app/pom.xml", "lib/pom.xml",
                                               "maven-sibling-dependency", "complete", "declared"));
  };
  // 1.0 asked for and 1.0 declared: nothing to qualify, the relationship stays definite.
  EXPECT_FALSE(check("1.0").qualified);
  // A literal version that differs still names the sibling as its target but qualifies the
  // relationship. A property gets a reason of its own, because there the version is unknown and
  // not wrong.
  const MavenQualification mismatch = check("1.1");
  EXPECT_TRUE(mismatch.qualified);
  EXPECT_EQ(mismatch.reason, "maven_dependency_version_mismatch");
  EXPECT_EQ(mismatch.resolution, "qualified_target");
  EXPECT_EQ(check("${v}").reason, "maven_dependency_version_unresolved");
  // The versions agree here. The condition alone qualifies the reference and replaces its state
  // and resolution.
  const MavenQualification cond = check("1.0", "conditional");
  EXPECT_EQ(cond.state, "conditional");
  EXPECT_EQ(cond.resolution, "conditional");
  EXPECT_EQ(cond.reason, "qualified_maven_dependency_reference");
}

TEST(AssemblyNameTest, IndexAndMatches) {
  // A project's assembly name is the one it declares, or its file name without the extension when
  // it declares none. The list holds both, a name made of a property, a name declared twice, and
  // two .NET files that produce no assembly.
  const std::vector<declarations::Project> projects = {
      P("src/App/App.CSPROJ", "dotnet"),
      P("src/Named/Named.csproj", "dotnet", {Req("assembly-name", "Company.App")}),
      P("src/Prop/Prop.fsproj", "dotnet", {Req("assembly-name", "$(Name)")}),
      P("src/Two/Two.vbproj", "dotnet", {Req("assembly-name", "x"), Req("assembly-name", "x")}),
      P("App.sln", "dotnet"),
      P("src/Shared/Shared.shproj", "dotnet")};
  const AssemblyNameIndex index(projects);
  // Surrounding spaces are trimmed and the extension is recognised in upper case. App.sln has the
  // same stem, but a solution is no candidate, so a single match remains.
  EXPECT_EQ(index.Matches("other.csproj", "  App "), std::vector<std::string>{"src/App/App.CSPROJ"});
  // A project is not matched to itself, which is why the referring file is passed in.
  EXPECT_TRUE(index.Matches("src/App/App.CSPROJ", "App").empty());
  // Matching ignores letter case.
  EXPECT_EQ(index.Matches("x", "company.app"), std::vector<std::string>{"src/Named/Named.csproj"});
  // A declared assembly name replaces the file name; it is not an addition to it.
  EXPECT_TRUE(index.Matches("x", "Named").empty());
  // A name that is a property is unknown, and the index does not fall back to the file name, which
  // could be wrong.
  EXPECT_TRUE(index.Matches("x", "Prop").empty());
  // Two declarations of the name leave the project out of the index, even though both say x.
  // Neither the file name nor x finds it.
  EXPECT_TRUE(index.Matches("x", "Two").empty());
  EXPECT_TRUE(index.Matches("x", "x").empty());
  // A full assembly identity with version and culture is not reduced to its simple name.
  EXPECT_TRUE(index.Matches("x", "App, Version=1.0.0.0, Culture=neutral").empty());
  EXPECT_TRUE(index.Matches("x", "Shared").empty());
}

TEST(StructureDependenciesTest, EdgesAndTallies) {
  // The three projects are the vertices. A relationship to a manifest outside this list cannot
  // become an edge.
  const std::vector<declarations::Project> counted = {P("a/package.json", "npm"), P("b/package.json", "npm"),
                                                      P("c/package.json", "npm")};
  componentmap::ComponentGraph g;
  // Two complete relationships from a to b under different kinds, one to an uncounted target, one
  // to itself and one partial. They come down to a single edge and a single tally.
  g.Relationships = {Rel(mapdoc::EdgeType::kDependsOnLocal, "a/package.json", "b/package.json",
                         "npm-workspace-dependency"),
                     Rel(mapdoc::EdgeType::kDependsOnLocal, "a/package.json", "b/package.json", "npm-local-dependency"),
                     Rel(mapdoc::EdgeType::kDependsOnLocal, "a/package.json", "gone/package.json",
                         "npm-local-dependency"),
                     // A complete relationship of a project to itself is never an edge.
                     Rel(mapdoc::EdgeType::kDependsOnLocal, "c/package.json", "c/package.json", "npm-local-dependency"),
                     Rel(mapdoc::EdgeType::kDependsOnLocal, "b/package.json", "c/package.json", "npm-local-dependency",
                         "partial", "", "dev")};
  const StructureDependencies d = Deps(counted, g);
  ASSERT_EQ(d.edges.size(), 1u);
  // The pair a, b yields one edge. It carries the kind npm-local-dependency, which sorts before
  // npm-workspace-dependency though it was listed second.
  EXPECT_EQ(d.edges[0],
            (StructureEdge{"a/package.json", "b/package.json", "npm", "npm-local-dependency", "a/package.json"}));
  // The partial relationship from b to c has an empty state and the condition "dev", which the
  // tally shows as "conditional". Neither the uncounted target nor the self reference is tallied.
  EXPECT_EQ(Tallies(d), std::vector<std::string>{"npm|npm-local-dependency|conditional|qualified_target|1"});
  // The definite edge gives the groups {a, b} and {c}. The qualified reference from b to c then
  // joins them into one.
  EXPECT_EQ(d.connected_groups.count, 2);
  EXPECT_EQ(d.connected_groups_with_qualified.count, 1);
  ASSERT_EQ(d.components.size(), 2u);
  // A component's ID is one of its own projects, here the first in order. A project without edges
  // still forms a component of its own.
  EXPECT_EQ(d.components[0].id, "a/package.json");
  EXPECT_EQ(d.components[0].edge_count, 1);
  EXPECT_EQ(d.components[1].projects, std::vector<std::string>{"c/package.json"});
}

TEST(StructureDependenciesTest, MavenPasses) {
  // Reactor pom.xml lists lib, app and far is outside any reactor.
  componentmap::ComponentGraph g;
  // The graph holds memberships and no dependency, so whatever links app to lib below is found by
  // matching its requirement with the coordinates. The listing of old matters in one run only, the
  // one with two projects of the same coordinate.
  g.Relationships = {Rel(mapdoc::EdgeType::kMemberOf, "lib/pom.xml", "pom.xml", "module"),
                     Rel(mapdoc::EdgeType::kMemberOf, "app/pom.xml", "pom.xml", "module"),
                     Rel(mapdoc::EdgeType::kMemberOf, "old/pom.xml", "pom.xml", "module")};
  // The project that varies between the runs: it sits in the reactor and has the given text as its
  // one dependency.
  auto app = [](std::string dep) {
    declarations::Project p = Pom("app/pom.xml", "g", "app", "1", {Req("maven-dependency", std::move(dep))});
    p.Requirements.back().Evidence = "app/pom.xml";
    return p;
  };
  auto run = [&g](std::vector<declarations::Project> counted) { return Deps(counted, g); };
  const declarations::Project reactor = Pom("pom.xml", "g", "root", "1");
  const declarations::Project lib = Pom("lib/pom.xml", "g", "lib", "1.0");

  // The literal version equal to the sibling's declared one gives an edge.
  StructureDependencies d = run({reactor, lib, app("g:lib:1.0")});
  ASSERT_EQ(d.edges.size(), 1u);
  EXPECT_EQ(d.edges[0],
            (StructureEdge{"app/pom.xml", "lib/pom.xml", "maven", "maven-sibling-dependency", "app/pom.xml"}));
  // Another version gives nothing at all.
  d = run({reactor, lib, app("g:lib:2.0")});
  EXPECT_TRUE(d.edges.empty());
  EXPECT_TRUE(d.qualified_references.empty());
  // Three projects and three groups: being modules of one reactor does not join projects, only
  // dependencies do.
  EXPECT_EQ(d.connected_groups_with_qualified.count, 3);
  // Without a version it is a qualified reference that joins.
  d = run({reactor, lib, app("g:lib")});
  // The target is found by its coordinate, but without a version nothing shows that the reactor's
  // copy is meant, so no edge is made.
  EXPECT_EQ(Tallies(d), std::vector<std::string>{"maven|maven-sibling-dependency|declared|qualified_target|1"});
  EXPECT_EQ(d.connected_groups.count, 3);
  // The link counts among the qualified groups: {pom.xml} and {lib, app}.
  EXPECT_EQ(d.connected_groups_with_qualified.count, 2);
  // Outside a common reactor.
  d = run({reactor, Pom("far/pom.xml", "g", "lib", "1.0"), app("g:lib:1.0")});
  EXPECT_EQ(Tallies(d), std::vector<std::string>{
                            "maven|maven-sibling-dependency|declared|coordinate_match_without_declared_reactor|1"});
  // The match is tallied with a weaker resolution but still joins far and app, leaving the
  // reactor's root alone.
  EXPECT_EQ(d.connected_groups_with_qualified.count, 2);
  // Two projects with the coordinate, and one in other letter case.
  d = run({reactor, lib, Pom("old/pom.xml", "g", "lib", "1.0"), app("g:lib:1.0")});
  // Both lib and old have the coordinate and share the reactor with app, so none of them can be
  // chosen. The two candidates make one tally, not two.
  EXPECT_EQ(Tallies(d),
            std::vector<std::string>{"maven|maven-sibling-dependency|declared|ambiguous_coordinate_match|1"});
  d = run({reactor, lib, app("G:LIB:1.0")});
  EXPECT_EQ(Tallies(d), std::vector<std::string>{"maven|maven-sibling-dependency|declared|coordinate_case_mismatch|1"});
  // A mismatch in letter case is reported, but as Maven coordinates are case sensitive it joins
  // nothing, and the three groups remain.
  EXPECT_EQ(d.connected_groups_with_qualified.count, 3);

  // The same reasons reach the dependency coverage; a project naming its own coordinate outside any reactor too.
  const ReasonsByEcosystem q = structuralDependencyQualifications({reactor, lib, app("g:lib")}, g);
  EXPECT_EQ(q.at("maven"), Reasons{"maven_dependency_version_unresolved"});
  const declarations::Project self = Pom("x/pom.xml", "g", "x", "1", {Req("maven-dependency", "g:x:1")});
  EXPECT_EQ(structuralDependencyQualifications({self}, {}).at("maven"),
            Reasons{"coordinate_match_without_declared_reactor"});
  // The reason is reported for coverage, but a reference of a project to its own coordinate makes
  // no tally, as there is no second project to link to.
  EXPECT_TRUE(Deps({self}, {}).qualified_references.empty());
}

TEST(StructureDependenciesTest, SiblingVersionMismatchJoins) {
  componentmap::ComponentGraph g;
  // Unlike the test above, the graph itself states the dependency of app on lib. A wrong version
  // then qualifies that relationship instead of leaving nothing behind.
  g.Relationships = {Rel(mapdoc::EdgeType::kMemberOf, "lib/pom.xml", "pom.xml", "module"),
                     Rel(mapdoc::EdgeType::kMemberOf, "app/pom.xml", "pom.xml", "module"),
                     Rel(mapdoc::EdgeType::kDependsOnLocal, "app/pom.xml", "lib/pom.xml", "maven-sibling-dependency")};
  declarations::Project app = Pom("app/pom.xml", "g", "app", "1", {Req("maven-dependency", "g:lib:2.0")});
  app.Requirements.back().Evidence = "app/pom.xml";
  const StructureDependencies d =
      Deps({Pom("pom.xml", "g", "root", "1"), Pom("lib/pom.xml", "g", "lib", "1.0"), app}, g);
  // 2.0 is asked for and 1.0 declared: the tally names the target, no edge appears, and the link
  // joins app and lib, so three groups become two.
  EXPECT_EQ(Tallies(d), std::vector<std::string>{"maven|maven-sibling-dependency|declared|qualified_target|1"});
  EXPECT_TRUE(d.edges.empty());
  EXPECT_EQ(d.connected_groups.count, 3);
  EXPECT_EQ(d.connected_groups_with_qualified.count, 2);
}

TEST(StructureDependenciesTest, ParentSelfReferenceAssemblyAndGoReplacement) {
  // Asks for version 2 of a parent that declares 1, although the graph contains a complete parent
  // relationship to it.
  declarations::Project child = Pom("c/pom.xml", "g", "c", "1", {Req("maven-parent", "g:root:2")});
  const declarations::Project root = Pom("pom.xml", "g", "root", "1");
  declarations::Project npm = P("n/package.json", "npm");
  declarations::Reference self;
  self.Kind = "npm-local-dependency";
  self.Target = "n/package.json";
  self.State = "declared";
  self.TargetStatus = "present";
  npm.References = {self};
  declarations::Project missing_self = P("m/package.json", "npm");
  // The same object is changed and used again; the reference stored in npm above is a copy and
  // keeps its target and its status "present".
  self.Target = "m/package.json";
  self.TargetStatus = "missing";
  missing_self.References = {self};
  // Lib matches one project by file name. Dup matches both Dup.csproj and Dup.fsproj, so it stays
  // ambiguous.
  const declarations::Project app =
      P("src/App/App.csproj", "dotnet", {Req("assembly-reference", "Lib"), Req("assembly-reference", "Dup")});
  const std::vector<declarations::Project> counted = {child,
                                                      root,
                                                      npm,
                                                      missing_self,
                                                      app,
                                                      P("src/Lib/Lib.csproj", "dotnet"),
                                                      P("src/Dup/Dup.csproj", "dotnet"),
                                                      P("src/Dup2/Dup.fsproj", "dotnet"),
                                                      P("go.mod", "go"),
                                                      P("lib/go.mod", "go")};
  componentmap::ComponentGraph g;
  // Complete in the graph, yet it must not become an edge because the versions of child and parent
  // disagree.
  g.Relationships = {Rel(mapdoc::EdgeType::kDependsOnLocal, "c/pom.xml", "pom.xml", "parent")};
  componentmap::QualifiedReference q;
  // A reference that the graph already delivers as qualified. Its target is present and counted,
  // so it resolves to present_qualified and can join the two Go modules.
  q.From = "go.mod";
  q.DeclarationKind = "go-local-replacement";
  q.Target = "lib/go.mod";
  q.TargetStatus = "present";
  q.State = "declared";
  q.Reason = "go_replacement_activation_unresolved";
  g.QualifiedReferences = {q};
  const StructureDependencies d = Deps(counted, g);
  // The rows are sorted by ecosystem, then kind, state and resolution. npm counts one self
  // reference and not two: the one whose target is missing is not tallied.
  EXPECT_EQ(Tallies(d), (std::vector<std::string>{
                            "go|go-local-replacement|declared|present_qualified|1",
                            "maven|parent|declared|parent_version_mismatch|1",
                            "npm|npm-local-dependency|declared|self_reference|1",
                            "nuget|assembly-reference|declared|ambiguous_assembly_name_match|1",
                            "nuget|assembly-reference|declared|assembly_name_match|1",
                        }));
  EXPECT_TRUE(d.edges.empty());
  // Without a single edge, each of the ten projects is its own group.
  EXPECT_EQ(d.connected_groups.count, 10);
  EXPECT_EQ(d.connected_groups_with_qualified.count, 8);  // go.mod + lib/go.mod, App + Lib

  // The reasons are kept by ecosystem and merged: the two different assembly tallies appear as one
  // nuget reason.
  const ReasonsByEcosystem reasons = structuralDependencyQualifications(counted, g);
  EXPECT_EQ(reasons.at("go"), Reasons{"go_replacement_activation_unresolved"});
  EXPECT_EQ(reasons.at("npm"), Reasons{"self_reference_qualified"});
  EXPECT_EQ(reasons.at("nuget"), Reasons{"assembly_name_references_to_local_projects"});
}

// Exceeds each list limit by a known amount and checks that the totals still cover everything and
// that the omitted numbers make up the difference.
TEST(StructureDependenciesTest, BoundsAndCompleteness) {
  std::vector<declarations::Project> counted;
  componentmap::ComponentGraph g;
  // The numbers start at 1000 so that they all have four digits and the IDs sort as text in the
  // order of i.
  for (int i = 0; i < 601; ++i) counted.push_back(P("p" + std::to_string(1000 + i) + "/package.json", "npm"));
  // A chain p1000 > p1001 and so on: 601 projects, 600 edges, one component.
  for (int i = 0; i < 600; ++i) {
    g.Relationships.push_back(
        Rel(mapdoc::EdgeType::kDependsOnLocal, counted[i].ID, counted[i + 1].ID, "npm-local-dependency"));
  }
  // 513 distinct tally keys: one partial relationship per state.
  for (int i = 0; i < 513; ++i) {
    // These run against the chain and are partial, so they add tallies but no edges. The state is
    // part of the tally key, and s1000 to s1512 makes 513 different keys.
    g.Relationships.push_back(Rel(mapdoc::EdgeType::kDependsOnLocal, counted[i + 1].ID, counted[i].ID,
                                  "npm-local-dependency", "partial", "s" + std::to_string(1000 + i)));
  }
  StructureDependencies d = Deps(counted, g);
  EXPECT_EQ(d.definite_edges.count, 600);
  EXPECT_EQ(d.edges.size(), 512u);
  // 600 edges less the 512 retained.
  EXPECT_EQ(d.omitted_edges, 88);
  EXPECT_EQ(d.qualified_reference_group_count, 513);
  EXPECT_EQ(d.qualified_references.size(), 512u);
  EXPECT_EQ(d.omitted_qualified_reference_groups, 1);
  // The group left out holds a single reference, so both omitted numbers are 1, while the total
  // count below still includes it.
  EXPECT_EQ(d.omitted_qualified_reference_count, 1);
  EXPECT_EQ(d.qualified_reference_count, 513);
  ASSERT_EQ(d.components.size(), 1u);
  EXPECT_EQ(d.components[0].project_count, 601);
  EXPECT_EQ(d.components[0].projects.size(), 64u);
  // 601 projects less the 64 listed.
  EXPECT_EQ(d.components[0].omitted_projects, 537);
  EXPECT_EQ(d.components[0].edge_count, 600);  // over the whole edge list, not only the listed edges

  // With a reason against the graph alone, edges may be missing. The edges found are then a lower
  // bound, and the groups an upper bound, because a further edge can only merge groups. With
  // qualified references included, no such direction holds.
  d = Deps({P("a/package.json", "npm")}, {}, {}, {"g"});
  EXPECT_EQ(d.definite_edges.completeness, kLowerBound);
  EXPECT_EQ(d.connected_groups.completeness, kUpperBound);
  EXPECT_EQ(d.connected_groups_with_qualified.completeness, kObservedOnly);
  // Once projects may be missing too, the number of groups can move either way: a new project adds
  // one, a new edge removes one. Neither bound holds, and the reasons of both sources are merged
  // in sorted order.
  d = Deps({P("a/package.json", "npm")}, {}, {"p"}, {"g"});
  EXPECT_EQ(d.connected_groups.completeness, kObservedOnly);
  EXPECT_EQ(d.connected_groups.reasons, (Reasons{"g", "p"}));
  // The project metric carries the project reasons alone; the graph's do not concern it.
  EXPECT_EQ(d.projects.reasons, Reasons{"p"});
}

TEST(StructureGroupsTest, WeakComponentsListsTheFirst256) {
  std::vector<std::string> ids;
  // Four-digit numbers again, so that the order of the text is the order of the numbers.
  for (int i = 0; i < 300; ++i) ids.push_back("p" + std::to_string(1000 + i));
  // Without edges each ID is a component. The total counts all 300, while the list stops after the
  // first 256 in order, p1000 to p1255.
  Components c = weakComponents(ids, {}, {});
  EXPECT_EQ(c.total, 300);
  ASSERT_EQ(c.listed.size(), 256u);
  EXPECT_EQ(c.listed[0].id, "p1000");
  EXPECT_EQ(c.listed[255].id, "p1255");

  std::vector<std::pair<size_t, size_t>> chain;
  // The pairs are positions in ids, not names. The loop makes 99 of them, each from a project to
  // its predecessor; the direction does not matter to weak components.
  for (size_t i = 0; i + 1 < 100; ++i) chain.emplace_back(i + 1, i);
  // The chain covers the first 100 IDs. The other 200 would be components of their own.
  ids.resize(100);
  c = weakComponents(ids, chain, {});
  ASSERT_EQ(c.listed.size(), 1u);
  EXPECT_EQ(c.listed[0].project_count, 100);
  EXPECT_EQ(c.listed[0].projects.size(), 64u);
  // The sample is the first 64 in order, p1000 to p1063, which leaves 36 of the 100 out.
  EXPECT_EQ(c.listed[0].projects.back(), "p1063");
  EXPECT_EQ(c.listed[0].omitted_projects, 36);
}

TEST(StructureGroupsTest, DeclaredGroupKind) {
  EXPECT_EQ(declaredGroupKind(P("a.sln", "solution")), "solution");
  EXPECT_EQ(declaredGroupKind(P("go.work", "go-workspace")), "workspace");
  // The settings file is recognised by its name in any letter case, and in the Kotlin form as
  // well. An ordinary build.gradle declares no group.
  EXPECT_EQ(declaredGroupKind(P("x/Settings.Gradle.kts", "gradle")), "workspace");
  EXPECT_EQ(declaredGroupKind(P("package.json", "npm", {Req("npm-workspace-root", "packages/*")})), "workspace");
  // The requirement is there, but its state says that the value is missing, so no workspace is
  // declared.
  EXPECT_EQ(declaredGroupKind(P("package.json", "npm", {Req("npm-workspace-root", "", "missing")})), "");
  EXPECT_EQ(declaredGroupKind(P("build.gradle", "gradle")), "");
}

// A reference whose target is present. The target must be the ID of a project in the same input to
// lead to a member or an edge.
declarations::Reference Ref(std::string kind, std::string target, std::string state = "declared") {
  declarations::Reference r;
  r.Kind = std::move(kind);
  // Assigns from right to left: Value takes the moved text, and Target is then copied from it.
  r.Target = r.Value = std::move(target);
  r.State = std::move(state);
  r.TargetStatus = "present";
  return r;
}

// An empty path makes a diagnostic that belongs to no project.
declarations::Diagnostic Diag(std::string path, std::string code) {
  declarations::Diagnostic d;
  d.Path = std::move(path);
  d.Code = std::move(code);
  return d;
}

// An npm workspace root with two members, one depending on the other, and a lone Go module.
struct Fixture {
  declarations::Report decl;
  std::vector<declarations::ProjectRecord> records;
  std::vector<declarations::Project> counted;
  // Numbers of candidate files under a key of population, ecosystem and role, separated by NUL
  // characters.
  std::map<std::string, int64_t> populations;
  StructureInputs in;

  // The records and the counted list are copies taken here. A project that a test adds to
  // decl.Projects later is seen as a declaration but is neither a record nor counted, unless the
  // test rebuilds both, as Large does.
  Fixture() {
    declarations::Project root = P("package.json", "npm", {Req("npm-workspace-root", "packages/*")});
    root.References = {Ref("npm-workspace-member", "packages/a/package.json"),
                       Ref("npm-workspace-member", "packages/b/package.json")};
    declarations::Project a = P("packages/a/package.json", "npm");
    a.References = {Ref("npm-workspace-dependency", "packages/b/package.json")};
    decl.Source = "directory";
    decl.Projects = {root, a, P("packages/b/package.json", "npm"), P("tools/go.mod", "go")};
    for (const declarations::Project& p : decl.Projects) {
      declarations::ProjectRecord r;
      r.Project = p;
      r.Parsed = r.Complete = true;
      records.push_back(r);
    }
    counted = decl.Projects;
    for (const char* key : {"npm", "go"}) {
      // The NUL characters are added one at a time to a std::string, since within a plain literal
      // they would end the text. The values are 3 for npm and 1 for go, matching the four
      // projects.
      populations[std::string("filename_candidates") + '\0' + key + '\0' + "primary"] = key[0] == 'n' ? 3 : 1;
    }
  }

  // Sets the pointers on each call, so changes that a test made to the members before it are
  // included. Other fields of the inputs, such as unparsed_workspaces, are left as the test set
  // them.
  std::shared_ptr<StructureReport> Build() {
    in.records = &records;
    in.counted = &counted;
    in.declarations = &decl;
    in.populations = &populations;
    return buildStructure(in);
  }
};

// Writes a coverage row as "scope/ecosystem:status reason reason". The order is the summary's own,
// so comparing the rows also checks their sorting.
std::vector<std::string> Rows(const StructureReport& s) {
  std::vector<std::string> out;
  for (const StructureCoverage& c : s.coverage) {
    std::string row = c.scope + "/" + c.ecosystem + ":" + c.status;
    for (const std::string& r : c.reasons) row += " " + r;
    out.push_back(row);
  }
  return out;
}

// No project means no ecosystem, and so no membership or dependency rows. The entry-point row is
// there even so, because the summary has to admit that no observer ran.
TEST(StructureSummaryTest, EmptyScan) {
  const std::vector<declarations::ProjectRecord> records;
  const std::vector<declarations::Project> counted;
  declarations::Report decl;
  StructureInputs in;
  in.records = &records;
  in.counted = &counted;
  in.declarations = &decl;
  const std::shared_ptr<StructureReport> s = buildStructure(in);
  EXPECT_TRUE(s->populations.empty());
  EXPECT_TRUE(s->workspace_groups.empty());
  EXPECT_TRUE(s->entry_points.empty());
  EXPECT_EQ(Rows(*s), std::vector<std::string>{"entry_points/all:partial entry_point_observer_not_run"});
  EXPECT_EQ(s->dependencies.connected_groups.count, 0);
  EXPECT_FALSE(validateStructure(s.get(), 0, 0));
}

TEST(StructureSummaryTest, PopulationsGroupsAndGraph) {
  Fixture f;
  const std::shared_ptr<StructureReport> s = f.Build();
  std::vector<std::string> pops;
  for (const StructurePopulation& p : s->populations) {
    pops.push_back(p.population + "/" + p.ecosystem + "/" + p.role + "=" + std::to_string(p.metric.count));
  }
  // The go project lies under tools and gets the role "tooling" in the rows derived from projects.
  // Its filename row stays "primary", as that role comes from the key in populations. The three
  // npm roots are ".", "packages/a" and "packages/b".
  EXPECT_EQ(pops, (std::vector<std::string>{"distinct_roots/go/tooling=1", "distinct_roots/npm/primary=3",
                                            "filename_candidates/go/primary=1", "filename_candidates/npm/primary=3",
                                            "parsed_projects/go/tooling=1", "parsed_projects/npm/primary=3",
                                            "workspace_groups/npm/primary=1"}));
  ASSERT_EQ(s->workspace_groups.size(), 1u);
  const StructureGroup& g = s->workspace_groups[0];
  EXPECT_EQ(g.id, "package.json");
  EXPECT_EQ(g.members, (std::vector<std::string>{"packages/a/package.json", "packages/b/package.json"}));
  EXPECT_EQ(g.membership_coverage.status, "complete");
  const StructureDependencies& d = s->dependencies;
  ASSERT_EQ(d.edges.size(), 1u);
  EXPECT_EQ(d.edges[0].kind, "npm-workspace-dependency");
  // The groups are {a, b}, the workspace root and the Go module. Listing a and b as members does
  // not join them to the root.
  EXPECT_EQ(d.connected_groups.count, 3);
  EXPECT_EQ(d.connected_groups.completeness, kComplete);
  // Four scopes for each of npm and go, plus the one entry-point row.
  EXPECT_EQ(Rows(*s).size(), 9u);
  // Four counted projects and four filename candidates, the sums that the population rows have to
  // reach.
  EXPECT_FALSE(validateStructure(s.get(), 4, 4)) << validateStructure(s.get(), 4, 4).message();
}

TEST(StructureSummaryTest, ReasonsReachTheirRows) {
  // Each case changes the fixture in one way and states the full list of partial rows, so a reason
  // that spreads too far fails just like one that gets lost.
  struct Case {
    std::string name;
    std::function<void(Fixture&)> change;
    std::vector<std::string> rows;  // the rows that are not complete, in order
    bool parsed_reasons = false;    // whether the parsed-project populations carry a reason
  };
  // A diagnostic with a path affects the rows of that project's ecosystem, while one without a
  // path affects both ecosystems. The entry-point row is partial in each case because no observer
  // runs in these tests.
  const Case cases[] = {
      {"an unattributed diagnostic reaches every row",
       [](Fixture& f) { f.decl.Diagnostics = {Diag("", "invalid-json")}; },
       {"dependency_connectivity/go:partial unattributed_declaration_diagnostic",
        "dependency_connectivity/npm:partial unattributed_declaration_diagnostic",
        "entry_points/all:partial entry_point_observer_not_run",
        "project_dependencies/go:partial unattributed_declaration_diagnostic",
        "project_dependencies/npm:partial unattributed_declaration_diagnostic",
        "solution_membership/go:partial unattributed_declaration_diagnostic",
        "solution_membership/npm:partial unattributed_declaration_diagnostic",
        "workspace_membership/go:partial unattributed_declaration_diagnostic",
        "workspace_membership/npm:partial unattributed_declaration_diagnostic"},
       true},
      {"a code outside the table affects both questions",
       [](Fixture& f) { f.decl.Diagnostics = {Diag("packages/a/package.json", "brand-new-code")}; },
       {"dependency_connectivity/npm:partial declaration_diagnostics_present",
        "entry_points/all:partial entry_point_observer_not_run",
        "project_dependencies/npm:partial declaration_diagnostics_present",
        "solution_membership/npm:partial declaration_diagnostics_present",
        "workspace_membership/npm:partial declaration_diagnostics_present"}},
      {"a code of no impact changes nothing",
       [](Fixture& f) { f.decl.Diagnostics = {Diag("package.json", "invalid-npm-script")}; },
       {"entry_points/all:partial entry_point_observer_not_run"}},
      {"pnpm workspace file marks npm membership only",
       [](Fixture& f) { f.in.unparsed_workspaces = {"pnpm_workspace_unparsed"}; },
       {"entry_points/all:partial entry_point_observer_not_run",
        "solution_membership/npm:partial pnpm_workspace_unparsed",
        "workspace_membership/npm:partial pnpm_workspace_unparsed"}},
      {"shared MSBuild references add nuget dependency rows",
       [](Fixture& f) {
         // Added to the declarations only, so the number of counted projects stays at four. It
         // belongs to no project in particular, yet its references could apply to any, and that
         // opens nuget dependency rows without a single nuget project.
         declarations::Project props = P("Directory.Build.props", "msbuild-configuration");
         props.References = {Ref("project-reference", "src/x.csproj")};
         f.decl.Projects.push_back(props);
       },
       {"dependency_connectivity/nuget:partial shared_msbuild_project_references_not_applied",
        "entry_points/all:partial entry_point_observer_not_run",
        "project_dependencies/nuget:partial shared_msbuild_project_references_not_applied"}},
      {"an incomplete record",
       [](Fixture& f) { f.records[0].Complete = false; },
       {"dependency_connectivity/npm:partial parsed_project_observations_incomplete",
        "entry_points/all:partial entry_point_observer_not_run",
        "project_dependencies/npm:partial parsed_project_observations_incomplete",
        "solution_membership/npm:partial parsed_project_observations_incomplete",
        "workspace_membership/npm:partial parsed_project_observations_incomplete"},
       true},
  };
  for (const Case& c : cases) {
    // A new fixture for each case, so that one change cannot leak into the next.
    Fixture f;
    c.change(f);
    const std::shared_ptr<StructureReport> s = f.Build();
    std::vector<std::string> partial;
    for (const std::string& row : Rows(*s)) {
      if (row.find(":partial") != std::string::npos) partial.push_back(row);
    }
    EXPECT_EQ(partial, c.rows) << c.name;
    bool parsed_reasons = false;
    for (const StructurePopulation& p : s->populations) {
      if (p.population == "parsed_projects" && !p.metric.reasons.empty()) parsed_reasons = true;
      // Reasons about declarations do not touch the filename rows, since these counts come from
      // file names and not from parsed content.
      if (p.population == "filename_candidates") {
        EXPECT_TRUE(p.metric.reasons.empty()) << c.name;
      }
    }
    EXPECT_EQ(parsed_reasons, c.parsed_reasons) << c.name;
    EXPECT_FALSE(validateStructure(s.get(), 4, 4)) << c.name << ": " << validateStructure(s.get(), 4, 4).message();
  }
}

TEST(StructureSummaryTest, GroupsBeyondTheirLimit) {
  Fixture f;
  // Each go.work declares a workspace group even without members. They are added to the
  // declarations alone and are not counted as projects.
  for (int i = 0; i < 300; ++i) {
    declarations::Project w = P("w" + std::to_string(1000 + i) + "/go.work", "go-workspace");
    f.decl.Projects.push_back(w);
  }
  const std::shared_ptr<StructureReport> s = f.Build();
  // The 300 added here and the npm workspace of the fixture. 256 are kept and 45 left out.
  EXPECT_EQ(s->workspace_group_count, 301);
  EXPECT_EQ(s->workspace_groups.size(), 256u);
  EXPECT_EQ(s->omitted_workspace_groups, 45);
  // The population rows must add up to all 301 groups, not to the 256 that are listed.
  int64_t total = 0;
  for (const StructurePopulation& p : s->populations) {
    if (p.population == "workspace_groups") total += p.metric.count;
  }
  EXPECT_EQ(total, 301);
}

// A summary with a group of 70 members, a chain of dependencies and its components, for bound and validation.
std::shared_ptr<StructureReport> Large(int64_t& projects) {
  Fixture f;
  std::vector<declarations::Project> members;
  for (int i = 0; i < 70; ++i) {
    const std::string id = "packages/m" + std::to_string(1000 + i) + "/package.json";
    f.decl.Projects[0].References.push_back(Ref("npm-workspace-member", id));
    declarations::Project m = P(id, "npm");
    if (i > 0) {
      // 999 + i is the number of the previous package: for i = 1 this is m1000.
      m.References = {Ref("npm-workspace-dependency", "packages/m" + std::to_string(999 + i) + "/package.json")};
    }
    members.push_back(std::move(m));
  }
  f.decl.Projects.insert(f.decl.Projects.end(), members.begin(), members.end());
  // The constructor made its copies before the packages existed, so records and counted are
  // rebuilt from the longer list.
  f.records.clear();
  for (const declarations::Project& p : f.decl.Projects) {
    declarations::ProjectRecord r;
    r.Project = p;
    r.Parsed = r.Complete = true;
    f.records.push_back(r);
  }
  f.counted = f.decl.Projects;
  // The filename counts no longer fit the larger project list. Without them the validator is
  // called with 0 candidates.
  f.populations.clear();
  projects = static_cast<int64_t>(f.counted.size());
  return f.Build();
}

TEST(StructureBoundTest, BudgetEdgesKeepAValidSummary) {
  int64_t projects = 0;
  const std::shared_ptr<StructureReport> full = Large(projects);
  // The 70 packages plus a and b are 72 members, of which 64 are listed and 8 left out.
  ASSERT_EQ(full->workspace_groups[0].member_count, 72);
  ASSERT_EQ(full->workspace_groups[0].omitted_members, 8);
  ASSERT_FALSE(validateStructure(full.get(), projects, 0)) << validateStructure(full.get(), projects, 0).message();

  // What the whole summary costs, item by item.
  int64_t cost = 0;
  {
    // boundStructureEvidence lowers the budget it is given by what it keeps. With the largest
    // possible budget nothing is dropped, so the amount used is the cost of the whole summary.
    StructureReport copy = *full;
    int64_t budget = std::numeric_limits<int64_t>::max();
    boundStructureEvidence(&copy, budget);
    cost = std::numeric_limits<int64_t>::max() - budget;
  }
  // Nothing, half, one too little, the exact cost and one too much: the places where an error of
  // one unit in the accounting would show.
  for (const int64_t budget : {int64_t{0}, cost / 2, cost - 1, cost, cost + 1}) {
    // The function trims in place, so each budget gets a fresh copy.
    StructureReport s = *full;
    int64_t remaining = budget;
    boundStructureEvidence(&s, remaining);
    EXPECT_GE(remaining, 0);
    EXPECT_FALSE(validateStructure(&s, projects, 0)) << budget << ": " << validateStructure(&s, projects, 0).message();
    // Trimming shortens the lists but must leave the totals alone, since they describe what was
    // observed and not what is shown.
    EXPECT_EQ(s.workspace_group_count, full->workspace_group_count);
    EXPECT_EQ(s.dependencies.definite_edges.count, full->dependencies.definite_edges.count);
    EXPECT_EQ(s.dependencies.connected_groups.count, full->dependencies.connected_groups.count);
    if (budget == 0) {
      EXPECT_TRUE(s.workspace_groups.empty());
      EXPECT_TRUE(s.dependencies.edges.empty());
      EXPECT_TRUE(s.dependencies.components.empty());
      // With all components dropped, the omitted number has to rise to the full count for the
      // summary to stay valid.
      EXPECT_EQ(s.dependencies.omitted_components, full->dependencies.connected_groups.count);
    }
    if (budget >= cost) {
      // Once everything fits, the surplus is handed back untouched: 0 for the exact cost, 1 for
      // one more.
      EXPECT_EQ(remaining, budget - cost);
      EXPECT_EQ(s.dependencies.edges.size(), full->dependencies.edges.size());
    } else {
      // A budget even one unit short must cost at least one whole edge, component or group.
      EXPECT_LT(s.dependencies.edges.size() + s.dependencies.components.size() + s.workspace_groups.size(),
                full->dependencies.edges.size() + full->dependencies.components.size() + full->workspace_groups.size() +
                    (budget > 0 ? 0 : 1));
    }
  }

  // A budget that covers a component's record but not its id project drops the component whole.
  StructureReport s;
  s.dependencies = full->dependencies;
  // Without edges, nothing in the list of edges can draw on the budget before the components do.
  s.dependencies.edges.clear();
  const StructureConnectedComponent first = s.dependencies.components[0];
  // Exactly the price of the component's record, with nothing left for the project that gives it
  // its ID. The validator requires that project in the list, so the record cannot be kept without
  // it.
  int64_t remaining = StructureCost(first);
  boundStructureEvidence(&s, remaining);
  // The price of the dropped record is not charged, and no later component is kept in its place.
  EXPECT_EQ(remaining, StructureCost(first));
  EXPECT_EQ(s.dependencies.components.size(), 0u);
}

// Breaks a valid summary in one place per case and expects the exact message. The validator
// reports the first rule that fails, so a mutation must pass the checks that come before the one
// it aims at; several of them adjust counts for that reason.
TEST(StructureValidateTest, RefusesMutatedSummaries) {
  int64_t projects = 0;
  const std::shared_ptr<StructureReport> base = Large(projects);
  struct Case {
    std::string message;
    std::function<void(StructureReport&)> mutate;
  };
  // Many cases change a list and leave its totals, or the reverse. In the case of the unsorted
  // coverage row, the second to last row, workspace_membership/go, is copied behind
  // workspace_membership/npm; the message shows the NUL between scope and ecosystem as the text
  // \x00.
  const Case cases[] = {
      {"structural summary exceeds a retained item limit",
       [](StructureReport& s) { s.dependencies.edges.resize(513, s.dependencies.edges[0]); }},
      {"invalid structural population row", [](StructureReport& s) { s.populations[0].role = "main"; }},
      {"structural population rows are not sorted and unique",
       [](StructureReport& s) { std::swap(s.populations[0], s.populations[1]); }},
      {"parsed project population rows do not reconcile",
       [](StructureReport& s) {
         // Raises the rows but not the number of projects passed to the validator, so their sum
         // comes out too high.
         for (StructurePopulation& p : s.populations) {
           if (p.population == "parsed_projects") ++p.metric.count;
         }
       }},
      {"declared group population rows do not reconcile", [](StructureReport& s) { ++s.workspace_group_count; }},
      {"negative omitted group count", [](StructureReport& s) { s.omitted_solution_groups = -1; }},
      {"invalid structure group", [](StructureReport& s) { s.workspace_groups[0].omitted_members = 0; }},
      {"invalid group membership coverage",
       [](StructureReport& s) { s.workspace_groups[0].membership_coverage.status = "partial"; }},
      {"invalid group member", [](StructureReport& s) { s.workspace_groups[0].members[0] = "/abs"; }},
      {"connected groups with qualified references must not exceed connected groups",
       [](StructureReport& s) { s.dependencies.connected_groups_with_qualified.count = 0; }},
      {"dependency vertices do not match project population",
       [](StructureReport& s) { ++s.dependencies.projects.count; }},
      {"dependency samples do not reconcile", [](StructureReport& s) { ++s.dependencies.omitted_edges; }},
      {"invalid or unsorted dependency edge",
       [](StructureReport& s) { s.dependencies.edges[0].to = s.dependencies.edges[0].from; }},
      {"connected component ID is not in its retained project sample",
       [](StructureReport& s) {
         // The first project is the one that names the component. Raising the omitted number keeps
         // the counts in balance, so the check of the ID is the one that fails.
         StructureConnectedComponent& c = s.dependencies.components[0];
         c.projects.erase(c.projects.begin());
         ++c.omitted_projects;
       }},
      {"connected-component project appears in multiple groups",
       [](StructureReport& s) {
         // Puts zz/package.json into the first and the last component. The name sorts behind the
         // projects already there, and both project counts grow with it, so order and counts hold
         // and the duplicate is what gets reported.
         StructureConnectedComponent& c = s.dependencies.components.back();
         c.projects.push_back(s.dependencies.components.front().projects.back() + "x");
         c.projects.back() = "zz/package.json";
         s.dependencies.components.front().projects.push_back("zz/package.json");
         ++s.dependencies.components.front().project_count;
         ++c.project_count;
       }},
      {"fully retained connected components do not account for graph vertices or edges",
       [](StructureReport& s) {
         // The sums fall below the number of definite edges. As no component is omitted, the
         // difference has no explanation. The next case raises a sum instead, which is an error
         // whether or not components are omitted.
         for (StructureConnectedComponent& c : s.dependencies.components) {
           if (c.edge_count > 0) --c.edge_count;
         }
       }},
      {"connected components exceed observed graph vertices or edges",
       [](StructureReport& s) { ++s.dependencies.components[0].edge_count; }},
      {"invalid qualified-reference tally",
       [](StructureReport& s) {
         // A tally of zero references is invalid in itself. The number of groups is raised with it
         // so that the samples still reconcile.
         s.dependencies.qualified_references.push_back({"npm", "k", "declared", "r", 0});
         ++s.dependencies.qualified_reference_group_count;
       }},
      {"qualified-reference samples do not reconcile",
       [](StructureReport& s) { ++s.dependencies.qualified_reference_count; }},
      {"entry-point row samples do not reconcile", [](StructureReport& s) { s.entry_point_row_count = 1; }},
      {"invalid or unsorted structural coverage row \"workspace_membership\"/\"go\" "
       "(\"workspace_membership\\x00go\" after \"workspace_membership\\x00npm\")",
       [](StructureReport& s) { s.coverage.push_back(s.coverage[s.coverage.size() - 2]); }},
      {"entry-point coverage must disclose uninspected source entry declarations",
       [](StructureReport& s) {
         // The reasons stay non-empty, so they still agree with the status "partial", and the
         // missing disclosure is what is found.
         for (StructureCoverage& c : s.coverage) {
           if (c.scope == "entry_points") c.reasons = {"other"};
         }
       }},
      {"entry-point source-inspection coverage is required",
       [](StructureReport& s) {
         // Removing the row altogether is refused too, with a message of its own.
         std::erase_if(s.coverage, [](const StructureCoverage& c) { return c.scope == "entry_points"; });
       }},
      {"structural coverage status disagrees with reasons",
       [](StructureReport& s) { s.coverage[0].status = "partial"; }},
      {"group \"package.json\" uses ecosystem \"pypi\" outside the manifest vocabulary",
       [](StructureReport& s) {
         // The group and its coverage name the same ecosystem, so both change together; otherwise
         // the disagreement between them could be reported first.
         s.workspace_groups[0].ecosystem = s.workspace_groups[0].membership_coverage.ecosystem = "pypi";
       }},
      {"coverage row \"dependency_connectivity\" uses ecosystem \"zz\" outside the manifest vocabulary",
       [](StructureReport& s) { s.coverage[1].ecosystem = "zz"; }},
  };
  for (const Case& c : cases) {
    // A copy for each case, which leaves the base valid for the next.
    StructureReport s = *base;
    c.mutate(s);
    const base::Error err = validateStructure(&s, projects, 0);
    EXPECT_EQ(err.message(), c.message);
  }
  // A null summary is reported as an error and not dereferenced.
  EXPECT_EQ(validateStructure(nullptr, 0, 0).message(), "missing structural summary");
}

TEST(StructureValidateTest, TextTests) {
  // A key is two non-empty lower-case parts around exactly one colon. An underscore is allowed in
  // the second part but not in the first, as make_file:x shows.
  EXPECT_TRUE(validExcludedKindKey("kubernetes:service"));
  EXPECT_TRUE(validExcludedKindKey("makefile:build_invocation"));
  for (const char* bad : {"Kubernetes:service", ":service", "kubernetes:", "make_file:x", "a:b:c", "plain"}) {
    EXPECT_FALSE(validExcludedKindKey(bad)) << bad;
  }
  EXPECT_TRUE(safeStructureText("", 3072));
  // Letters outside ASCII are accepted, so the check works on decoded characters and not on a list
  // of ASCII bytes.
  EXPECT_TRUE(safeStructureText("Größe", 3072));
  EXPECT_FALSE(safeStructureText("a\tb", 3072));
  EXPECT_FALSE(safeStructureText("a\nb", 3072));
  // U+0085 is a control character above the ASCII range, two bytes in UTF-8. A test for bytes
  // below 0x20 would let it through.
  EXPECT_FALSE(safeStructureText("a\u0085b", 3072));
  // The byte 0xFF does not occur in valid UTF-8.
  EXPECT_FALSE(safeStructureText("\xff", 3072));
  // The limit is inclusive: 3072 passes and 3073 does not.
  EXPECT_FALSE(safeStructureText(std::string(3073, 'a'), 3072));
  EXPECT_TRUE(safeStructureText(std::string(3072, 'a'), 3072));
}

// Checks that ValidateReport for the whole section also applies the summary's rules. It builds a
// real report with the collector, attaches a matching summary, which must pass, and then breaks
// the summary.
TEST(StructureValidateTest, TheSectionCheckRunsTheSummaryRules) {
  scanner::testing::InitLanguages();
  Fixture f;
  Collector c("directory", "");
  // Gives the collector one file per declared project, so that the report's candidates and the
  // fixture's projects describe the same tree.
  for (const declarations::Project& p : f.decl.Projects) {
    discovery::File file;
    file.Path = p.ID;
    file.Size = 10;
    c.Add(file);
  }
  FinishInputs in;
  in.declarations = &f.decl;
  in.records = f.records;
  auto finished = c.Finish(in);
  ASSERT_TRUE(finished.ok()) << finished.error().message();
  // Copies the report out of the result, so that the test can change it.
  Report r = **finished;
  // The structured form: check statuses on every lockfile row (no project is covered here) and the summary.
  r.version = std::string(kVersionStructured);
  r.lockfiles_overall.checks = LockfileChecks();
  for (LockfileEcosystem& e : r.lockfiles) e.checks = LockfileChecks();
  // The filename counts are taken from the report instead of the fixture's fixed numbers, because
  // the summary's rows have to agree with the report they are attached to. Several candidate rows
  // of one ecosystem are added up under one key.
  f.populations.clear();
  for (const CandidateCount& g : r.manifest_candidates) {
    f.populations[std::string("filename_candidates") + '\0' + g.ecosystem + '\0' + "primary"] += g.files;
  }
  r.structure = f.Build();
  ASSERT_FALSE(ValidateReport(&r)) << ValidateReport(&r).message();
  // The fixture has one definite edge. With the list empty and no omitted edge recorded, the
  // counts disagree, and the section's check passes the message on behind the prefix "structure:
  // ".
  r.structure->dependencies.edges.clear();
  EXPECT_EQ(ValidateReport(&r).message(), "structure: dependency samples do not reconcile");
}

}  // namespace
}  // namespace tovrik::assessment::internal
