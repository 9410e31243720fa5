/*
 * Checks the general rules of Build: which projects become components, how directories nest, which
 * references turn into relationships and which are kept with a reason. Each test fills a small
 * report, often by adding references or requirements to projects already placed in it, then builds
 * the graph and compares it as short strings or field by field. The expected lists rely on the
 * graph's sorted order, not on the order of the report. The last test makes that independence
 * explicit by shuffling a large generated report.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "componentmap/componentmap.h"
#include "componentmap/test_reports.h"

namespace tovrik::componentmap {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace testing;

// "type from>to kind coverage" per relationship.
std::vector<std::string> Rels(const ComponentGraph& g) {
  std::vector<std::string> out;
  for (const Relationship& r : g.Relationships) {
    out.push_back(std::string(mapdoc::Spell(r.Type)) + " " + r.From + ">" + r.To + " " + r.DeclarationKind + " " +
                  r.Coverage);
  }
  return out;
}

// "from kind target reason" per qualified reference.
std::vector<std::string> Quals(const ComponentGraph& g) {
  std::vector<std::string> out;
  for (const QualifiedReference& q : g.QualifiedReferences) {
    out.push_back(q.From + " " + q.DeclarationKind + " " + q.Target + " " + q.Reason);
  }
  return out;
}

// Keeps the graph's order, so comparing with ElementsAre checks the sorting as well as the set of
// keys.
std::vector<std::string> Keys(const ComponentGraph& g) {
  std::vector<std::string> out;
  for (const Component& c : g.Components) out.push_back(c.Key);
  return out;
}

// A null report is valid input and gives empty lists with zero counts. The status "unknown" sets
// it apart from a report that was read but holds no components.
TEST(BuildTest, NoReportIsTheUnknownGraph) {
  const ComponentGraph g = Build(nullptr);
  EXPECT_EQ(g.Status, "unknown");
  EXPECT_EQ(g.DeclarationsStatus, "unavailable");
  EXPECT_THAT(g.Components, IsEmpty());
  EXPECT_THAT(g.Relationships, IsEmpty());
  EXPECT_THAT(g.QualifiedReferences, IsEmpty());
  EXPECT_EQ(g.ComponentCount + g.RelationshipCount + g.QualifiedReferenceCount, 0);
}

// The report's partial status reaches the graph and each component even though no reference is in
// doubt. Containment stays complete, because it follows from the two directories alone.
TEST(BuildTest, PartialReportMakesEveryComponentPartial) {
  const declarations::Report r = Rep({Proj("package.json", ".", "npm"), Proj("a/package.json", "a", "npm")}, "partial");
  const ComponentGraph g = Build(&r);
  EXPECT_EQ(g.Status, "partial");
  EXPECT_EQ(g.DeclarationsStatus, "partial");
  // Zero here shows that the partial status comes from the report and not from an unsettled
  // reference.
  EXPECT_EQ(g.QualifiedReferenceCount, 0);
  for (const Component& c : g.Components) EXPECT_EQ(c.Coverage, "partial");
  EXPECT_THAT(Rels(g), ElementsAre("contains package.json>a/package.json root-containment complete"));
}

TEST(BuildTest, ComponentsAreTheProjectsOfComponentKinds) {
  // The same id twice: one component, whichever order the report lists them in; other kinds are no components.
  declarations::Project first = Proj("Cargo.toml", ".", "cargo", "one");
  // Differs from the first only in its name, so the name tells which of the two was kept.
  declarations::Project second = Proj("Cargo.toml", ".", "cargo", "two");
  // Both orders must keep "one"; keeping whichever came first in the report would give "two" after
  // the swap.
  for (bool swap : {false, true}) {
    declarations::Report r =
        Rep({first, second, Proj("x/.editorconfig", "x", "editor-configuration"), Proj("", ".", "npm")});
    if (swap) std::swap(r.Projects[0], r.Projects[1]);
    const ComponentGraph g = Build(&r);
    // Stops the test here on a mismatch, since the next lines read element 0. The project with an
    // empty id is dropped along with the editor configuration.
    ASSERT_THAT(Keys(g), ElementsAre("Cargo.toml"));
    EXPECT_EQ(g.Components[0].Name, "one");
    EXPECT_EQ(g.Components[0].Ecosystem, "cargo");
    // Dropping a duplicate or a project of another kind does not make the graph partial.
    EXPECT_EQ(g.Status, "complete");
  }
}

TEST(BuildTest, ContainmentSkipsAmbiguousRootsAndStopsAtTheTop) {
  // "." holds one component; "a" holds two (neither contains the other); "a/b" attaches to "." past "a".
  declarations::Report r = Rep({Proj("package.json", ".", "npm"), Proj("a/package.json", "a", "npm"),
                                Proj("a/Cargo.toml", "a", "cargo"), Proj("a/b/go.mod", "a/b", "go")});
  // Root "a" holds both an npm and a cargo component, so a reference to that directory has no
  // single target and must be qualified.
  r.Projects[0].References.push_back(Ref("npm-local-dependency", "a", "package.json"));
  const ComponentGraph g = Build(&r);
  EXPECT_THAT(Rels(g), ElementsAre("contains package.json>a/Cargo.toml root-containment complete",
                                   "contains package.json>a/b/go.mod root-containment complete",
                                   "contains package.json>a/package.json root-containment complete"));
  EXPECT_THAT(Quals(g), ElementsAre("package.json npm-local-dependency a target_not_a_retained_component"));
  // The one unsettled reference is enough to lower the graph's status, although the containment
  // relationships are all complete.
  EXPECT_EQ(g.Status, "partial");
}

TEST(BuildTest, ContainmentEndsAtAnAbsoluteRoot) {
  // A root such as "/a" walks up to "/", whose parent is itself: the walk ends there.
  const declarations::Report r = Rep({Proj("/a/package.json", "/a", "npm"), Proj("/a/b/package.json", "/a/b", "npm"),
                                      Proj("c/package.json", "c", "npm")});
  const ComponentGraph g = Build(&r);
  // c/package.json appears in no relationship: it has no component above it, and a relative root
  // is not placed under an absolute one.
  EXPECT_THAT(Rels(g), ElementsAre("contains /a/package.json>/a/b/package.json root-containment complete"));
}

TEST(BuildTest, CleanRoot) {
  // A lone slash becomes ".", yet "/x/" keeps its leading slash and loses only the trailing one.
  // Dot segments are resolved on the text, so "a/../b" gives "b".
  for (auto [in, want] : std::vector<std::pair<std::string, std::string>>{
           {"", "."}, {"/", "."}, {".", "."}, {"a//b/", "a/b"}, {"./a/./b", "a/b"}, {"a/../b", "b"}, {"/x/", "/x"}}) {
    EXPECT_EQ(internal::cleanRoot(in), want) << in;
  }
}

// Adds one reference per case to the root package.json and checks both outcomes, so a reference
// that wrongly produced a relationship and a reason together would fail. A reference to the
// component itself, or of a kind that yields no relationship, leaves no trace in either list.
TEST(BuildTest, ReferencesBecomeRelationshipsOrQualifiedReferences) {
  struct Case {
    const char* name;
    projects::Reference ref;  // declared by the root package.json, with components at "." "a" and "b"
    const char* rel;          // the relationship made, or ""
    const char* reason;       // the qualified reference's reason, or ""
  };
  // Membership runs from the member to the declaring manifest, so the root's reference to "a"
  // reads a/package.json>package.json; dependencies run the other way. A target may be a directory
  // or a manifest path. Conditional state, an optional or target-specific cargo path and a uv
  // marker each lower coverage to partial, while a uv group alone does not.
  const Case cases[] = {
      {"workspace member", Ref("npm-workspace-member", "a", "package.json"),
       "member_of a/package.json>package.json npm-workspace-member complete", ""},
      {"by manifest", Ref("npm-local-dependency", "b/Cargo.toml", "package.json"),
       "depends_on_local package.json>b/Cargo.toml npm-local-dependency complete", ""},
      {"self", Ref("npm-local-dependency", ".", "package.json"), "", ""},
      {"conditional project reference", Ref("project-reference", "a", "package.json", "present", "conditional"),
       "depends_on_local package.json>a/package.json project-reference partial", ""},
      {"optional cargo path", Ref("cargo-path-dependency", "b", "package.json", "present", "declared", "optional=true"),
       "depends_on_local package.json>b/Cargo.toml cargo-path-dependency partial", ""},
      {"cargo target path", Ref("cargo-path-dependency", "b", "package.json", "present", "declared", "target=unix"),
       "depends_on_local package.json>b/Cargo.toml cargo-path-dependency partial", ""},
      {"uv marker", Ref("uv-local-dependency", "b", "package.json", "present", "declared", "group:x; marker:os"),
       "depends_on_local package.json>b/Cargo.toml uv-local-dependency partial", ""},
      {"uv plain", Ref("uv-local-dependency", "b", "package.json", "present", "declared", "group:x"),
       "depends_on_local package.json>b/Cargo.toml uv-local-dependency complete", ""},
      {"missing though present", Ref("npm-local-dependency", "a", "package.json", "missing"), "", "target_missing"},
      {"external", Ref("npm-local-dependency", "a", "package.json", "external"), "", "target_external"},
      {"unresolved", Ref("npm-local-dependency", "", "package.json", "unresolved", "unresolved"), "",
       "reference_unresolved"},
      {"no target", Ref("npm-local-dependency", "", "package.json", ""), "", "target_unknown"},
      {"no component there", Ref("npm-local-dependency", "c", "package.json"), "", "target_not_a_retained_component"},
      {"other kind", Ref("npm-dependency-alias", "a", "package.json"), "", ""},
  };
  for (const Case& c : cases) {
    // Rebuilt for each case so that a reference from one does not carry over to the next.
    declarations::Report r =
        Rep({Proj("package.json", ".", "npm"), Proj("a/package.json", "a", "npm"), Proj("b/Cargo.toml", "b", "cargo")});
    r.Projects[0].References.push_back(c.ref);
    const ComponentGraph g = Build(&r);
    std::vector<std::string> rels;
    for (const std::string& s : Rels(g)) {
      // The root contains "a" and "b" in each case, so those lines are removed before comparing.
      // Finding the word at position 0 makes this a prefix test.
      if (s.rfind("contains", 0) != 0) rels.push_back(s);
    }
    // An empty expected string stands for an empty list, not for a list holding one empty string.
    EXPECT_EQ(rels, std::string(c.rel).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.rel})
        << c.name;
    std::vector<std::string> reasons;
    for (const QualifiedReference& q : g.QualifiedReferences) reasons.push_back(q.Reason);
    EXPECT_EQ(reasons, std::string(c.reason).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.reason})
        << c.name;
  }
}

TEST(BuildTest, GoReplacementsAreActivatedByRequirements) {
  struct Case {
    const char* condition;
    const char* want;  // the relationship's coverage, or the qualified reason
  };
  const Case cases[] = {
      {"example.com/lib", "complete"},
      {"example.com/lib@v1.2.0", "complete"},
      {"example.com/lib@v9.9.9", "go_replacement_activation_unresolved"},
      {"example.com/other", "go_replacement_activation_unresolved"},
      {"", "go_replacement_activation_unresolved"},
  };
  for (const Case& c : cases) {
    declarations::Project app = Proj("go.mod", ".", "go", "example.com/app");
    // The requirement is itself an external reference, but it must not leave a qualified reference
    // of its own; its reason would show up in the text compared below.
    projects::Reference req = Ref("go-require", "", "go.mod", "external", "declared", "", "example.com/lib@v1.2.0");
    app.References.push_back(req);
    app.References.push_back(Ref("go-local-replacement", "lib", "go.mod", "present", "declared", c.condition));
    const declarations::Report r = Rep({app, Proj("lib/go.mod", "lib", "go", "example.com/lib")});
    const ComponentGraph g = Build(&r);
    std::string got;
    for (const Relationship& l : g.Relationships) {
      if (l.Type == mapdoc::EdgeType::kDependsOnLocal) got = l.Coverage;
    }
    // Reasons are appended to any coverage found, so a relationship and a qualified reference made
    // together would match neither expected value.
    for (const QualifiedReference& q : g.QualifiedReferences) got += q.Reason;
    EXPECT_EQ(got, c.want) << c.condition;
  }
}

// An unnamed project whose root directory is called src takes the file name without its extension,
// whatever the extension's letter case: lib/src/Lib.CSPROJ becomes Lib. A project in another
// directory stays unnamed, and a declared name is kept.
TEST(BuildTest, DotnetProjectsInSrcAreNamedByTheirStem) {
  declarations::Report one =
      Rep({Proj("src/App.csproj", "src", "dotnet"), Proj("lib/src/Lib.CSPROJ", "lib/src", "dotnet"),
           Proj("other/Tool.csproj", "other", "dotnet"), Proj("src2/x/Named.csproj", "src2/x", "dotnet", "Given")});
  ComponentGraph g = Build(&one);
  std::vector<std::string> names;
  for (const Component& c : g.Components) names.push_back(c.Key + "=" + c.Name);
  EXPECT_THAT(names, ElementsAre("lib/src/Lib.CSPROJ=Lib", "other/Tool.csproj=", "src/App.csproj=App",
                                 "src2/x/Named.csproj=Given"));
  // Two projects share one src directory here, and neither receives a name.
  declarations::Report two = Rep({Proj("src/App.csproj", "src", "dotnet"), Proj("src/app.csproj", "src", "dotnet")});
  g = Build(&two);
  for (const Component& c : g.Components) EXPECT_EQ(c.Name, "") << c.Key;
}

TEST(BuildTest, DeclaredRequirementsAreSortedAndCiteTheManifest) {
  declarations::Project p = Proj("sub/package.json", "sub", "npm");
  // Has no evidence, so the result must cite sub/package.json instead.
  p.Requirements.push_back(Req("npm-dependency", "zod@^3", ""));
  // A requirement with an empty value is left out.
  p.Requirements.push_back(Req("npm-dependency", "", "sub/package.json"));
  // A declaration format is not a package requirement and must not be listed.
  p.Requirements.push_back(Req("declaration-format", "npm", "sub/package.json"));
  // Package requirements are also gathered from references. This one is added last, yet it sorts
  // first because axios precedes zod.
  p.References.push_back(Ref("npm-dependency", "", "", "external", "declared", "", "axios@^1"));
  const declarations::Report r = Rep({p});
  const ComponentGraph g = Build(&r);
  ASSERT_EQ(g.Components.size(), 1u);
  // Two of the four declarations remain; the assertion also guards the indexing that follows.
  ASSERT_EQ(g.Components[0].Requirements.size(), 2u);
  EXPECT_EQ(g.Components[0].Requirements[0].Value, "axios@^1");
  EXPECT_EQ(g.Components[0].Requirements[0].Evidence, "sub/package.json");
  EXPECT_EQ(g.Components[0].Requirements[1].Value, "zod@^3");
  EXPECT_EQ(g.Components[0].Requirements[1].Evidence, "sub/package.json");
}

TEST(BuildTest, ReferencesWithoutEvidenceCiteTheirManifest) {
  declarations::Report r = Rep({Proj("package.json", ".", "npm"), Proj("a/package.json", "a", "npm")});
  // Empty evidence is given on both paths: this reference becomes a relationship, and the missing
  // one below becomes a qualified reference.
  r.Projects[0].References.push_back(Ref("npm-workspace-member", "a", ""));
  r.Projects[0].References.push_back(Ref("npm-local-dependency", "gone", "", "missing"));
  const ComponentGraph g = Build(&r);
  // The loop covers the containment relationship too, which comes from no reference and still has
  // to cite a file.
  for (const Relationship& l : g.Relationships) EXPECT_FALSE(l.Evidence.empty()) << mapdoc::Spell(l.Type);
  ASSERT_EQ(g.QualifiedReferences.size(), 1u);
  EXPECT_EQ(g.QualifiedReferences[0].Evidence, "package.json");
}

// Covers the two steps that share one record of relationship keys, references and Maven siblings.
// Two identical member references and three identical dependencies must each collapse to a single
// relationship.
TEST(BuildTest, RepeatedDeclarationsMakeOneRelationship) {
  // The same reference twice, and a Maven dependency declared three times (as in a profile and the main list).
  declarations::Report r = Rep({Proj("package.json", ".", "npm"), Proj("a/package.json", "a", "npm"),
                                Pom("m", "g", "m", "1"), Pom("n", "g", "n", "1")});
  for (int i = 0; i < 2; ++i) r.Projects[0].References.push_back(Ref("npm-workspace-member", "a", "package.json"));
  // Index 2 is the POM in m, whose dependency names the coordinates of the POM in n.
  for (int i = 0; i < 3; ++i) r.Projects[2].Requirements.push_back(Req("maven-dependency", "g:n:1", "m/pom.xml"));
  const ComponentGraph g = Build(&r);
  EXPECT_THAT(Rels(g), ElementsAre("contains package.json>a/package.json root-containment complete",
                                   "contains package.json>m/pom.xml root-containment complete",
                                   "contains package.json>n/pom.xml root-containment complete",
                                   "depends_on_local m/pom.xml>n/pom.xml maven-sibling-dependency complete",
                                   "member_of a/package.json>package.json npm-workspace-member complete"));
}

// The report's order never shows: any permutation of the projects gives the same graph.
TEST(BuildTest, ProjectOrderDoesNotMatter) {
  declarations::Report r = Generated(300);
  // The extra projects go in before the reference graph is built, so that graph and the shuffled
  // ones come from the same set.
  r.Projects.push_back(Proj("js/packages/p1/package.json", "js/packages/p1", "npm", "dup"));
  r.Projects.push_back(Proj("settings.gradle", ".", "jvm-configuration", "g"));
  // Relies on the settings project being the last one added; inserting another before this line
  // would attach the module to the wrong project.
  r.Projects.back().References.push_back(Ref("gradle-module", "java", "settings.gradle"));
  const ComponentGraph want = Build(&r);
  // Guards against an empty comparison: if Build produced next to nothing, the equality checks
  // below would pass without proving anything.
  EXPECT_GT(want.RelationshipCount, 600);
  // The fixed seed repeats the same shuffles on each run, so a failure can be reproduced with a
  // given standard library.
  std::mt19937 rng(7);
  for (int i = 0; i < 5; ++i) {
    // Each round shuffles the order left by the round before, and the message gives the round that
    // failed.
    std::shuffle(r.Projects.begin(), r.Projects.end(), rng);
    // Compares whole graphs, including the list order, the counts and the flags that are not
    // serialised.
    EXPECT_EQ(Build(&r), want) << i;
  }
}

}  // namespace
}  // namespace tovrik::componentmap
