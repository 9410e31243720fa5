/*
 * Checks the terminal summary of a map by building small documents in memory, rendering them and
 * comparing the text with literal lines. Small builders supply nodes, edges and a nearly empty
 * document; a test adds just what it is about, renders it, and usually cuts one headed block out
 * of the text to compare. One test compares the whole text and so pins the order of the blocks and
 * their wording. Others call the label, coverage sentence and auxiliary-node functions directly,
 * mostly through tables of cases. The tests share no state, so they can run in any order.
 */
#include "cli/map_summary.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace tovrik::cli {
namespace {

// Nodes start with complete coverage; a test that needs an incomplete one must set that itself, as
// UncertainQuestions does for its chart.
mapdoc::Node N(mapdoc::NodeKind kind, std::string id, std::string name, mapdoc::Properties props = {},
               std::vector<std::string> paths = {}) {
  mapdoc::Node n;
  n.kind = kind;
  n.id = std::move(id);
  n.name = std::move(name);
  n.properties = std::move(props);
  n.paths = std::move(paths);
  n.coverage.status = mapdoc::CoverageStatus::kComplete;
  return n;
}

mapdoc::Edge E(mapdoc::EdgeType type, std::string from, std::string to) {
  mapdoc::Edge e;
  e.type = type;
  e.from = std::move(from);
  e.to = std::move(to);
  // The id is put together from the fields of e, because from and to have already been moved from
  // here. Two edges with the same type and ends get the same id.
  e.id = std::string(mapdoc::Spell(e.type)) + ":" + e.from + ">" + e.to;
  return e;
}

// Has no nodes, edges or coverage entries, so a line about uncertainty or analyzers in the output
// comes from what the test added.
mapdoc::Document Doc() {
  mapdoc::Document d;
  d.status = mapdoc::CoverageStatus::kComplete;
  d.source.mode = mapdoc::SourceMode::kGit;
  return d;
}

// The root is stored twice, as a property and as the node's only path. The path matters too: a
// root such as "tests/t" makes the component auxiliary whatever its role. An empty role is stored
// as an empty property, not left out.
mapdoc::Node Component(std::string id, std::string name, std::string root, std::string eco,
                       std::string role = "primary") {
  return N(mapdoc::NodeKind::kComponent, std::move(id), std::move(name),
           {{"root", root}, {"ecosystem", eco}, {"role", role}}, {root});
}

mapdoc::Node Deployable(std::string id, std::string name, std::string provider, std::string kind,
                        std::string role = "") {
  mapdoc::Properties p{{"provider", provider}, {"kind", kind}};
  // Unlike in Component, an empty role leaves the property out altogether.
  if (!role.empty()) p["role"] = role;
  return N(mapdoc::NodeKind::kDeployable, std::move(id), std::move(name), p, {"deploy/" + provider});
}

// The lines of the summary between the first line that begins with `from` and the next line that does not
// begin with two spaces.
std::vector<std::string> Section(const std::string& text, std::string_view from) {
  // Stays empty when no line begins with `from`, so a caller that takes element 0 depends on that
  // heading being printed.
  std::vector<std::string> out;
  std::istringstream in(text);
  bool on = false;
  for (std::string line; std::getline(in, line);) {
    // rfind with position 0 can match only at the start of the line, which makes it a prefix test.
    if (!on && line.rfind(from, 0) == 0) {
      on = true;
      out.push_back(line);
    } else if (on && line.rfind("  ", 0) == 0) {
      out.push_back(line);
    } else if (on) {
      // Stopping here keeps the indented lines of later blocks out of the result.
      break;
    }
  }
  return out;
}

// Rounding is to one decimal: 70.04 becomes 70.0 and 29.96 becomes 30.0. Of the three content
// nodes only "all" counts as a population. The tooling component is left out of the main count,
// and its interface "gen-cli" is missing from the interface line.
TEST(MapSummary, WholeTextOfASmallMap) {
  mapdoc::Document d = Doc();
  d.status = mapdoc::CoverageStatus::kPartial;
  d.nodes = {
      N(mapdoc::NodeKind::kContent, "c:go", "Go", {{"role", "language_population"}, {"percentage", "70.04"}}),
      N(mapdoc::NodeKind::kContent, "c:py", "Python", {{"role", "language_population"}, {"percentage", "29.96"}}),
      N(mapdoc::NodeKind::kContent, "c:all", "all", {{"scope", "inventory_population"}}),
      Component("comp:api", "api", "services/api", "go"),
      Component("comp:tool", "tool", "tools/gen", "go", "tooling"),
      Deployable("dep:api", "api", "compose", "service"),
      N(mapdoc::NodeKind::kInterface, "if:port", "port:8080", {{"owning_component", "comp:api"}}),
      N(mapdoc::NodeKind::kInterface, "if:gen", "gen-cli", {{"owning_component", "comp:tool"}}),
      N(mapdoc::NodeKind::kPackage, "pkg:1", "lib/pq"),
  };
  // The contains edge is counted among the 3 relationships but gets no place in the line of
  // declarations, which names just runs and builds.
  d.edges = {E(mapdoc::EdgeType::kBuilds, "dep:api", "comp:api"), E(mapdoc::EdgeType::kRuns, "dep:api", "comp:api"),
             E(mapdoc::EdgeType::kContains, "c:all", "comp:api")};
  mapdoc::AnalyzerCoverageEntry a;
  a.tool = "semgrep";
  a.expected_applicable = true;
  a.not_covered = mapdoc::NotCovered::kNotRun;
  // The same entry is attached twice, yet "semgrep" must be printed once.
  d.analyzer_coverage = {a, a};
  // The complete question must not appear under the uncertain ones, and the unrecognized one falls
  // back to its own name with the underscore turned into a space.
  d.coverage = {{"analyzer_coverage", ".", {mapdoc::CoverageStatus::kUnknown, {"no_analyzer_report_attached"}}},
                {"content", ".", {mapdoc::CoverageStatus::kComplete, {}}},
                {"weird_question", "x", {mapdoc::CoverageStatus::kPartial, {"r"}}}};
  EXPECT_EQ(MapSummaryText(d),
            "Directory map: partial (git source)\n"
            "Languages: Go 70.0%, Python 30.0%\n"
            "Content populations: 1   Relationships: 3   Packages: 1\n"
            "Relationship declarations: 1 runs, 1 builds\n"
            "Components: 1 (go 1) (+1 tooling)\n"
            "  api [go]\n"
            "Deployables: 1\n"
            "  api [service] → builds api, runs api\n"
            "Interfaces: port:8080\n"
            "Capabilities: none observed\n"
            "Possible next analyzers: semgrep\n"
            "Attached provider runs: 0\n"
            "Still uncertain:\n"
            "  Analyzer coverage: no analyzer report attached\n"
            "  weird question: needs review\n"
            "Use --json for evidence and full coverage details.\n");
}

TEST(MapSummary, LanguagesAreCappedAtSix) {
  for (int rows : {0, 6, 7}) {
    mapdoc::Document d = Doc();
    for (int i = 0; i < rows; ++i) {
      // Row 3 has a percentage that is not a number; it counts as 0.0 and sorts last. With six
      // rows it is still shown, and with seven it is the one behind "(+1 more)".
      d.nodes.push_back(N(mapdoc::NodeKind::kContent, "c" + std::to_string(i), "L" + std::to_string(i),
                          {{"role", "language_population"}, {"percentage", i == 3 ? "bad" : std::to_string(10 + i)}}));
    }
    const std::vector<std::string> line = Section(MapSummaryText(d), "Languages:");
    // An assertion rather than an expectation, since line[0] is read below.
    ASSERT_EQ(line.size(), 1u);
    const std::string want = rows == 0 ? "Languages: none observed"
                             : rows == 6
                                 ? "Languages: L5 15.0%, L4 14.0%, L2 12.0%, L1 11.0%, L0 10.0%, L3 0.0%"
                                 : "Languages: L6 16.0%, L5 15.0%, L4 14.0%, L2 12.0%, L1 11.0%, L0 10.0% (+1 more)";
    EXPECT_EQ(line[0], want);
  }
}

TEST(MapSummary, ComponentListDropsNestedTwinsAndLabelsSiblings) {
  struct Case {
    std::vector<mapdoc::Node> nodes;
    std::vector<std::string> want;
  };
  // In order: a component nested under one of the same name and ecosystem is counted but not
  // listed; siblings with one name are told apart by root; root "." contains "x/y", while the npm
  // twin stays because its ecosystem differs; a nameless node is labelled from its root, and an
  // empty ecosystem counts as "other"; a path under "Examples" sets a component aside despite its
  // primary role; the list stops at four, and components set aside are counted by role, an empty
  // role as "other".
  const Case cases[] = {
      {{Component("1", "api", "services/api", "go"), Component("2", "api", "services/api/next", "go")},
       {"Components: 2 (go 2)", "  api [go]"}},
      {{Component("1", "api", "a/api", "go"), Component("2", "api", "b/api", "go")},
       {"Components: 2 (go 2)", "  api (a/api) [go]", "  api (b/api) [go]"}},
      {{Component("1", "api", ".", "go"), Component("2", "api", "x/y", "go"), Component("3", "api", "z", "npm")},
       {"Components: 3 (go 2, npm 1)", "  api [go]", "  api [npm]"}},
      {{Component("1", "?", "services/api/", "go"), Component("2", "?", ".", "")},
       {"Components: 2 (go 1, other 1)", "  (root) []", "  api [go]"}},
      {{N(mapdoc::NodeKind::kComponent, "1", "app", {{"role", "primary"}, {"root", "Examples/app"}}, {"Examples/app"})},
       {"Components: 0 (+1 primary)"}},
      {{Component("1", "a", "a", "go"), Component("2", "b", "b", "go"), Component("3", "c", "c", "go"),
        Component("4", "d", "d", "go"), Component("5", "e", "e", "go"), Component("6", "docs", "docs", "", "docs"),
        Component("7", "t", "tests/t", "", "")},
       {"Components: 5 (go 5) (+1 docs, 1 other)", "  a [go]", "  b [go]", "  c [go]", "  d [go]",
        "  (+1 more components)"}},
  };
  for (const Case& c : cases) {
    mapdoc::Document d = Doc();
    d.nodes = c.nodes;
    // want[0] is the heading line and names the failing case, so a case needs at least that line.
    EXPECT_EQ(Section(MapSummaryText(d), "Components:"), c.want) << c.want[0];
  }
}

TEST(MapSummary, DeployableClasses) {
  struct Case {
    std::string provider, kind, role, want;
  };
  // Provider and kind decide together: a "service" is a cluster resource for kubernetes but not
  // for compose, and "infrastructure" is a supporting declaration for cloudformation but not for
  // helm or terraform. A tooling role sets aside even a compose service. The leading 1 still
  // includes the node that the parenthesis sets aside.
  const Case cases[] = {
      {"kubernetes", "service", "", "Deployables: 1 (+1 cluster resources)"},
      {"kubernetes", "resource", "", "Deployables: 1 (+1 cluster resources)"},
      {"compose", "service", "", "Deployables: 1"},
      {"kubernetes", "workload", "", "Deployables: 1"},
      {"terraform", "infrastructure", "", "Deployables: 1"},
      {"helm", "infrastructure", "", "Deployables: 1"},
      {"cloudformation", "infrastructure", "", "Deployables: 1 (+1 supporting declarations)"},
      {"helm", "library", "", "Deployables: 1 (+1 supporting declarations)"},
      {"makefile", "build_invocation", "", "Deployables: 1 (+1 supporting declarations)"},
      {"tekton", "workflow", "", "Deployables: 1"},
      {"compose", "service", "tooling", "Deployables: 1 (+1 tooling, test or example)"},
  };
  for (const Case& c : cases) {
    mapdoc::Document d = Doc();
    d.nodes = {Deployable("d", "x", c.provider, c.kind, c.role)};
    EXPECT_EQ(Section(MapSummaryText(d), "Deployables:")[0], c.want) << c.provider << " " << c.kind;
  }
}

TEST(MapSummary, WorkflowsAreListedOnlyWithoutRunnables) {
  mapdoc::Document d = Doc();
  d.nodes = {Deployable("w1", "ci", "github-actions", "workflow"), Deployable("w2", "release", "tekton", "workflow")};
  EXPECT_EQ(Section(MapSummaryText(d), "Deployables:"),
            (std::vector<std::string>{"Deployables: 2", "  ci [workflow]", "  release [workflow]"}));
  // One runnable process is enough to turn the two listed workflows into a count in parentheses;
  // the total of 3 still includes them.
  d.nodes.push_back(Deployable("p1", "web", "procfile", "process"));
  EXPECT_EQ(Section(MapSummaryText(d), "Deployables:"),
            (std::vector<std::string>{"Deployables: 3 (+2 CI workflows)", "  web [process]"}));
}

TEST(MapSummary, RunnablesAreOrderedByDeclaredLinks) {
  mapdoc::Document d = Doc();
  for (std::string id : {"a", "b", "c", "d", "e"}) d.nodes.push_back(Deployable("d" + id, id, "compose", "service"));
  d.nodes.push_back(Component("k1", "one", "one", "go"));
  d.nodes.push_back(Component("k2", "two", "two", "go"));
  d.nodes.push_back(Component("k3", "three", "three", "go"));
  // Deployable "e" has three links and "c" one, so they lead; "a" and "b" have none and follow.
  // Only two links of "e" are shown, with builds ahead of runs although a runs edge comes first
  // here. Four rows fit, which leaves "d" for the "+1 more" line.
  d.edges = {E(mapdoc::EdgeType::kRuns, "de", "k1"), E(mapdoc::EdgeType::kBuilds, "de", "k2"),
             E(mapdoc::EdgeType::kRuns, "de", "k3"), E(mapdoc::EdgeType::kBuilds, "dc", "k1")};
  EXPECT_EQ(Section(MapSummaryText(d), "Deployables:"),
            (std::vector<std::string>{"Deployables: 5", "  e [service] → builds two, runs one",
                                      "  c [service] → builds one", "  a [service]", "  b [service]",
                                      "  (+1 more runnable deployables)"}));
}

TEST(MapSummary, UncertainQuestions) {
  mapdoc::Document d = Doc();
  EXPECT_EQ(MapSummaryText(d).find("Still uncertain:"), std::string::npos);
  // The two "interfaces" entries differ in scope and status but give the same sentence, and it is
  // expected twice: repeats are not merged.
  d.coverage = {{"deployables", ".", {mapdoc::CoverageStatus::kPartial, {"x"}}},
                {"interfaces", "a", {mapdoc::CoverageStatus::kPartial, {"x"}}},
                {"interfaces", "b", {mapdoc::CoverageStatus::kUnknown, {"x"}}}};
  mapdoc::Node chart = Deployable("h1", "chart", "helm", "infrastructure");
  // This reason on a helm node replaces the general deployables sentence with one that counts
  // charts.
  chart.coverage = {mapdoc::CoverageStatus::kPartial, {"helm_templates_not_rendered"}};
  d.nodes = {chart};
  EXPECT_EQ(Section(MapSummaryText(d), "Still uncertain:"),
            (std::vector<std::string>{
                "Still uncertain:",
                "  Deployables: 1 Helm chart not rendered (templates require evaluation for complete coverage)",
                "  Interfaces: some entry points or contracts may be unrecognized",
                "  Interfaces: some entry points or contracts may be unrecognized"}));
  // The document holds its own copy of the chart, so changing the id here yields a second node.
  // Two charts also switch the wording to the plural.
  chart.id = "h2";
  d.nodes.push_back(chart);
  EXPECT_NE(MapSummaryText(d).find("  Deployables: 2 Helm charts not rendered"), std::string::npos);
}

TEST(MapSummary, CoverageSentences) {
  struct Case {
    std::string question, mode;
    std::vector<std::string> reasons;
    std::string want;
  };
  // The source mode matters for "source_binding" and the reasons for "analyzer_coverage". The last
  // two cases reach the fallback, which escapes control characters; "Content" lands there because
  // question names are matched with letter case.
  const Case cases[] = {
      {"source_binding", "directory", {}, "Source identity: live directory has no full-content digest"},
      {"source_binding", "git", {}, "Source identity: snapshot could not be fully verified"},
      {"analyzer_coverage", "git", {"other"}, "Analyzer coverage: supplied reports do not prove exhaustive coverage"},
      {"routing", "git", {}, "Routing: follow-up plans have not been evaluated"},
      {"content", "git", {}, "Content: some selected files were omitted or unreadable"},
      {"deployables", "git", {}, "Deployables: some build or deployment declarations may be unrecognized"},
      {"analyzer_coverage", "git", {"no_analyzer_report_attached"}, "Analyzer coverage: no analyzer report attached"},
      {"packages", "git", {}, "Packages: no complete package inventory is established"},
      {"components", "git", {}, "Components: some project declarations or references may be unresolved"},
      {"interfaces", "git", {}, "Interfaces: some entry points or contracts may be unrecognized"},
      {"capabilities", "git", {}, "Capabilities: some service dependencies may be unrecognized"},
      {"a_b\x01", "git", {}, "a b\\x01: needs review"},
      {"Content", "git", {}, "Content: needs review"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MapCoverageSummary(c.question, ".", mapdoc::CoverageStatus::kPartial, c.reasons, c.mode, 0), c.want)
        << c.question;
  // Every question the map records has a sentence of its own.
  for (std::string_view q : mapdoc::questions::kRecorded) {
    // Looks for the wording of the fallback, so a question added to kRecorded without a sentence
    // fails here.
    EXPECT_EQ(MapCoverageSummary(q, ".", mapdoc::CoverageStatus::kPartial, {}, "git", 0).find("needs review"),
              std::string::npos)
        << q;
  }
}

TEST(MapSummary, LabelsAreSafeAndCutOnCharacters) {
  const std::string hundred(100, 'x');
  // The spaces are trimmed before the cut, so they use up none of the 96 characters.
  EXPECT_EQ(SafeMapLabel("  " + hundred + " "), std::string(96, 'x') + "…");
  std::string wide;
  // "é" takes two bytes in UTF-8, so a cut that counted bytes would keep only 48 of them.
  for (int i = 0; i < 100; ++i) wide += "é";
  std::string want;
  for (int i = 0; i < 96; ++i) want += "é";
  EXPECT_EQ(SafeMapLabel(wide), want + "…");
  // The escape character is spelled out, while the newline at the end is trimmed away instead of
  // being escaped.
  EXPECT_EQ(SafeMapLabel("a\x1b[31mb\n"), "a\\x1b[31mb");
  // A blank name counts as nameless, just like "?". A root of slashes alone gives "/", and a
  // missing root gives "(root)".
  EXPECT_EQ(MapNodeLabel(N(mapdoc::NodeKind::kComponent, "1", " ", {{"root", "///"}})), "/");
  EXPECT_EQ(MapNodeLabel(N(mapdoc::NodeKind::kComponent, "1", "?", {})), "(root)");
}

TEST(MapSummary, AuxiliaryNodes) {
  struct Case {
    std::string role, path;
    bool want;
  };
  // "a/testdata/b" matches inside the path, but "vendor" counts only at the start, so
  // "src/vendor/x" does not match. "examples" alone does not match either, as the directory must
  // be followed by a slash. The docs and tooling roles are not auxiliary.
  const Case cases[] = {{"test", "src", true},          {"vendored", "x", true},        {"docs", "docs", false},
                        {"tooling", "tools", false},    {"", "Tests/unit", true},       {"", "a/testdata/b", true},
                        {"", "a/Fixtures/b", true},     {"", "vendor/x", true},         {"", "src/vendor/x", false},
                        {"primary", "examples", false}, {"primary", "EXAMPLES/a", true}};
  for (const Case& c : cases) {
    mapdoc::Node n = N(mapdoc::NodeKind::kComponent, "1", "n", {{"role", c.role}}, {c.path});
    EXPECT_EQ(AuxiliaryMapNode(n), c.want) << c.role << " " << c.path;
  }
}

TEST(MapSummary, FailedWriteIsTheError) {
  std::ostringstream out;
  // The stream is already bad before the write, so the write fails without any real device; a
  // returned error converts to true.
  out.setstate(std::ios::badbit);
  EXPECT_TRUE(WriteMapSummary(out, Doc()));
}

}  // namespace
}  // namespace tovrik::cli
