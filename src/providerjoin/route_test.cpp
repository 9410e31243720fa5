/*
 * Exercises the descriptor table, the routing of analyzers to components and the filling of
 * argument templates. Most routing cases build a small map with gitMap, pass it through InputOf to
 * Route and compare the plans as "tool@scope" strings. Those strings are compared in order, so the
 * sorting of merged plans is tested along with their choice, and the fixed indices into plans rely
 * on it. The last case goes through the join fixture instead.
 */
#include "providerjoin/route.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "json/writer.h"
#include "providerjoin/join_fixture.h"

namespace tovrik::providerjoin {
namespace {

using testing::component;
using ::testing::ElementsAre;
using testing::gitMap;

// The language property is set only when a language is given, as for "language_population" nodes.
mapdoc::Node content(const std::string& path, const std::string& role, const std::string& language = "") {
  mapdoc::Node n = mapdoc::NewNode(mapdoc::NodeKind::kContent, {path}, role + language);
  n.properties["role"] = role;
  if (!language.empty()) n.properties["language"] = language;
  n.coverage = {mapdoc::CoverageStatus::kComplete, {}};
  n.evidence.push_back(testing::declared(path));
  return n;
}

std::vector<std::string> tools(const std::vector<Plan>& plans) {
  std::vector<std::string> out;
  for (const Plan& p : plans) out.push_back(p.tool + "@" + p.scope);
  return out;
}

std::string json(const std::vector<Plan>& plans) {
  json::Writer w;
  w.Write(plans);
  return *w.Text();
}

TEST(Descriptors, TenRowsInOrder) {
  std::vector<Descriptor> table = Descriptors();
  ASSERT_EQ(table.size(), 10u);
  std::vector<std::string> names;
  for (const Descriptor& d : table) names.push_back(d.tool);
  EXPECT_THAT(names, ElementsAre("qelt", "bifrost", "codeql", "noir", "opengrep", "opentaint", "sarif", "ucx",
                                 "semgrep", "syft"));
  json::Writer w;
  // Row 3 has no language list and needs a framework, so it shows a written null and the flag; row
  // 6 shows that a false flag is left out.
  w.Write(table[3]);
  EXPECT_EQ(*w.Text(),
            R"({"tool":"noir","version":"1","languages":null,"requires_framework":true,"report_kind":"noir-json"})");
  json::Writer s;
  s.Write(table[6]);
  EXPECT_EQ(*s.Text(), R"({"tool":"sarif","version":"2.1.0","languages":["unknown"],"report_kind":"sarif"})");
}

TEST(Route, NothingWithoutComponentsOrSource) {
  mapdoc::Document d = gitMap({content("docs", "documentation")});
  EXPECT_EQ(json(Route(InputOf(d, false))), "[]");
}

TEST(Route, RepositoryPlansFromSourceContent) {
  mapdoc::Document d =
      gitMap({content("src", "source"), content("go", "language_population", "golang"),
              content("go2", "language_population", " Go "), content("j", "language_population", "Java")});
  std::vector<Plan> plans = Route(InputOf(d, false));
  EXPECT_THAT(tools(plans), ElementsAre("bifrost@.", "opentaint@.", "qelt@.", "ucx@."));
  for (const Plan& p : plans) EXPECT_TRUE(p.component_id.empty());
  d.nodes.push_back(content("a.zip", "archive"));
  EXPECT_THAT(tools(Route(InputOf(d, false))), ElementsAre("bifrost@.", "opentaint@.", "qelt@.", "syft@.", "ucx@."));
}

TEST(Route, JvmComponentGetsEveryApplicablePlan) {
  mapdoc::Node c = component("services/api", "pom.xml");
  c.properties["language"] = "Java";
  // The padding and capitals check that the ecosystem is trimmed and lowered; the framework is
  // lowered too, as the noir reason below shows.
  c.properties["ecosystem"] = "  Maven ";
  c.properties["framework"] = "Spring Boot";
  mapdoc::Fact jdk;
  jdk.kind = "declared_requirement";
  // "JDK" between hyphens counts as a word of its own, which marks the jdk_version prerequisite as
  // observed.
  jdk.name = "maven-JDK-release";
  c.facts.push_back(jdk);
  mapdoc::Document d = gitMap({c});
  std::vector<Plan> plans = Route(InputOf(d, false));
  EXPECT_THAT(tools(plans), ElementsAre("bifrost@services/api", "noir@services/api", "opentaint@services/api",
                                        "qelt@services/api", "syft@services/api", "ucx@services/api"));
  EXPECT_EQ(plans[1].reason, "observed_framework:spring boot");
  const Plan& opentaint = plans[2];
  ASSERT_TRUE(opentaint.prerequisites.has_value());
  ASSERT_EQ(opentaint.prerequisites->size(), 3u);
  // An unmerged plan keeps its prerequisites in the order Route lists them; jdk_version is the
  // third.
  EXPECT_EQ((*opentaint.prerequisites)[2],
            (Prerequisite{"jdk_version", true, "requires_declared_or_caller_supplied_jdk"}));
  EXPECT_EQ(plans[4].argv, (std::vector<std::string>{"syft", "dir:{scope}", "-o", "syft-json={report}"}));
  EXPECT_FALSE(plans[4].prerequisites.has_value());
  EXPECT_EQ(plans[4].component_id, d.nodes[0].id);
}

// "javascript-engine" splits into "javascript" and "engine", neither of them "java" or "jdk", so
// the JDK stays unobserved although opentaint is planned for the Gradle ecosystem.
TEST(Route, JdkFactNamesAreWholeWords) {
  mapdoc::Node c = component("web", "package.json");
  c.properties["ecosystem"] = "gradle";
  mapdoc::Fact js;
  js.kind = "declared_requirement";
  js.name = "javascript-engine";
  c.facts.push_back(js);
  mapdoc::Document d = gitMap({c});
  std::vector<Plan> plans = Route(InputOf(d, false));
  // Gradle without languages: opentaint and syft only.
  EXPECT_THAT(tools(plans), ElementsAre("opentaint@web", "syft@web"));
  EXPECT_FALSE((*plans[0].prerequisites)[2].observed);
}

// Two components with root "." give plans with equal keys. Each merged plan loses its component
// id, and Syft's absent prerequisites turn into an empty list.
TEST(Route, SharedRootsMergeIntoOnePlan) {
  mapdoc::Node a = component(".", "package.json");
  a.properties["language"] = "Java";
  a.properties["framework"] = "express";
  mapdoc::Fact jdk;
  jdk.kind = "jdk";
  a.facts.push_back(jdk);
  mapdoc::Node b = component(".", "pom.xml");
  b.properties["language"] = "java";
  b.properties["framework"] = "spring";
  mapdoc::Document d = gitMap({a, b});
  std::vector<Plan> plans = Route(InputOf(d, false));
  EXPECT_THAT(tools(plans), ElementsAre("bifrost@.", "noir@.", "opentaint@.", "qelt@.", "syft@.", "ucx@."));
  for (const Plan& p : plans) EXPECT_TRUE(p.component_id.empty()) << p.tool;
  const Plan& syft = plans[4];
  ASSERT_TRUE(syft.prerequisites.has_value());
  EXPECT_TRUE(syft.prerequisites->empty());
  const Plan& opentaint = plans[2];
  std::vector<std::string> names;
  for (const Prerequisite& p : *opentaint.prerequisites) names.push_back(p.name);
  EXPECT_THAT(names, ElementsAre("compiled_bytecode", "exact_invocation", "jdk_version"));
  // Only the first component has a JDK fact; one unobserved mention is enough to make the merged
  // prerequisite unobserved.
  EXPECT_FALSE((*opentaint.prerequisites)[2].observed);
  // Components are routed in order of id, so the plan of the smaller id comes first and its reason
  // is kept.
  const std::string smaller = std::min(d.nodes[0].id, d.nodes[1].id);
  EXPECT_EQ(plans[1].reason, smaller == d.nodes[0].id ? "observed_framework:express" : "observed_framework:spring");
}

TEST(Route, AuxiliaryComponents) {
  struct Case {
    // The rows vary one thing at a time: the basis of the role, which known segment comes first, a
    // project file name in place of a directory, and a role with padding and capitals.
    std::string path, role, basis;
    bool auxiliary;
  } cases[] = {
      {"pkg/tests/unit", "test", "path_name", true},       {"pkg/tests/unit", "test", "declared_name", false},
      {"vendor/tests", "vendored", "path_name", true},     {"tests/vendor", "vendored", "path_name", false},
      {"src/Api.Tests.csproj", "test", "path_name", true}, {"src/Api.csproj", "test", "path_name", false},
      {"examples/x", " Example ", "path_name", true},      {"src", "", "path_name", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + "|" + c.role + "|" + c.basis);
    mapdoc::Node n = mapdoc::NewNode(mapdoc::NodeKind::kComponent, {c.path}, "");
    n.properties["role"] = c.role;
    n.properties["role_basis"] = c.basis;
    EXPECT_EQ(internal::routeAuxiliaryComponent(n), c.auxiliary);
  }
  // Every component auxiliary: the repository is planned for instead.
  mapdoc::Node t = component("tests", "go.mod");
  t.properties["role"] = "test";
  t.properties["role_basis"] = "path_name";
  mapdoc::Document d = gitMap({t, content("src", "source")});
  EXPECT_THAT(tools(Route(InputOf(d, false))), ElementsAre("ucx@."));
}

TEST(Route, ScopesAreCleanAndNeverOptions) {
  struct Case {
    std::string root, firstPath, scope;
  } cases[] = {
      {"-weird", "x", "./-weird"},
      {"../x", "lib", "lib"},
      {"C:/x", "lib", "lib"},
      {"a{b}", "lib", "lib"},
      {"", "-lib/pom.xml", "./-lib/pom.xml"},
      {"/abs", "/abs/too", "."},
      {"svc\\api", "x", "svc/api"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.root);
    mapdoc::Node n = mapdoc::NewNode(mapdoc::NodeKind::kComponent, {c.firstPath}, "");
    // With an id but no language, ecosystem or framework the node gets the Syft plan alone, hence
    // the single plan expected below.
    n.id = "component:x";
    n.properties["root"] = c.root;
    const mapdoc::Node nodes[] = {n};
    JoinInput in;
    in.nodes = nodes;
    std::vector<Plan> plans = Route(in);
    ASSERT_EQ(plans.size(), 1u);
    EXPECT_EQ(plans[0].scope, c.scope);
  }
}

// The first call fails on the brace in the scope, the second on the braces in the report path. The
// third shows that spaces, ";" and "$(x)" are kept as plain text inside one argument.
TEST(ExpandArgv, OnePassWholeArguments) {
  auto argv =
      ExpandArgv({"syft", "dir:{scope}", "-o", "syft-json={report}", "{scope}{report}{other}"}, "svc/{x", "out.json");
  EXPECT_FALSE(argv.ok());
  auto ok = ExpandArgv({"syft", "dir:{scope}", "-o", "syft-json={report}", "{scope}{report}{other}"}, "svc/a b;rm -rf",
                       "out/{scope}.json");
  EXPECT_FALSE(ok.ok());
  auto good = ExpandArgv({"syft", "dir:{scope}", "-o", "syft-json={report}", "{scope}{report}{other}"}, "svc/a b;$(x)",
                         "out.json");
  ASSERT_TRUE(good.ok()) << good.error().message();
  EXPECT_THAT(*good,
              ElementsAre("syft", "dir:svc/a b;$(x)", "-o", "syft-json=out.json", "svc/a b;$(x)out.json{other}"));
  // A newline is a control character, below 0x20, and is refused.
  EXPECT_FALSE(ExpandArgv({"{scope}"}, "a\nb", "r").ok());
}

class RouteJoin : public testing::JoinFixture {};

// Plans depend on the map and not on reports: joining no attachments still returns the Syft plan
// of the one component.
TEST_F(RouteJoin, JoinCarriesThePlans) {
  map = gitMap({component("svc", "go.mod")});
  auto r = join({});
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->plans.size(), 1u);
  EXPECT_EQ(r->plans[0].tool, "syft");
}

}  // namespace
}  // namespace tovrik::providerjoin
