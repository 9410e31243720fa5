/*
 * Checks the collector, and the project graph made from its report, on small inventories written
 * out in each test. Collect parses the manifests, adds the files in the order given and finishes;
 * Graph passes the result on to AnalyzeGraph. The collector tests cover the JSON form, merging,
 * attribution, configuration candidates, references and package.json validity, and the graph tests
 * cover edges, cycles and components. ReferenceResolution drives a Collector by hand, so that it
 * can state its references directly.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "json/writer.h"
#include "projects/graph.h"
#include "projects/projects.h"

namespace tovrik::projects {
namespace {

// A writer failure becomes the text "error", so a comparison fails with a visible value instead of
// reading an absent result.
std::string JSON(const profile::Section& s) {
  json::Writer w;
  s.WriteJson(w);
  auto text = w.Text();
  return text.ok() ? *text : "error";
}

// A file's size is not stated, since Collect takes the length of its content.
struct File {
  std::string path;
  std::string content;
  std::string role = "source";
};

// The list order is the arrival order, which lets a test place a manifest after the files it
// claims. A path that is no manifest is added with an empty document.
std::shared_ptr<Report> Collect(const std::vector<File>& files, int omitted = 0) {
  Collector c("directory", "");
  for (const File& f : files) {
    c.Add(f.path, static_cast<int64_t>(f.content.size()), f.role,
          IsManifest(f.path) ? Parse(f.path, f.content) : Document());
  }
  for (int i = 0; i < omitted; ++i) c.Omit();
  return c.Finish();
}

// The whole text is compared, so a renamed, added or moved member shows up here. One omitted file
// is enough to turn an otherwise empty report partial.
TEST(ProjectsCollector, EmptyAndOmitted) {
  EXPECT_EQ(
      JSON(*Collect({})),
      R"({"status":"complete","source":"directory","attribution":"nearest-unique-project-directory",)"
      R"("max_manifest_bytes":1048576,"projects":[],"configurations":[],"composition":[],)"
      R"("unassigned":{"files":0,"bytes":0},"ambiguous":{"files":0,"bytes":0},"omitted_files":0,"diagnostics":[]})");
  EXPECT_EQ(Collect({}, 1)->Status, "partial");
}

// Six manifests give five projects: the two in tools share a kind and a root and merge, while the
// two in web stay apart and make that directory ambiguous.
TEST(ProjectsCollector, AttributionAndMerging) {
  const auto r = Collect({
      {"App.sln", "Microsoft Visual Studio Solution File, Format Version 12.00\n", "configuration"},
      {"README.md", "x", "documentation"},
      {"src/App/App.csproj", "<Project/>", "configuration"},
      {"src/App/a/b.cs", "xx"},
      {"web/Api.csproj", "<Project/>", "configuration"},
      {"web/package.json", "{}", "configuration"},
      {"web/x.js", "1"},
      {"tools/setup.py", "", "configuration"},
      {"tools/pyproject.toml", "", "configuration"},
  });
  ASSERT_EQ(r->Projects.size(), 5u);
  EXPECT_EQ(r->Projects[0].ID, "App.sln");
  EXPECT_EQ(r->Projects[0].Files, 0);
  EXPECT_EQ(r->Projects[1].ID, "src/App/App.csproj");
  // App.csproj itself and a/b.cs, which finds the project one directory up.
  EXPECT_EQ(r->Projects[1].Files, 2);
  EXPECT_EQ(r->Projects[2].ID, "tools/pyproject.toml");
  EXPECT_EQ(r->Projects[2].Evidence, (std::vector<std::string>{"tools/pyproject.toml", "tools/setup.py"}));
  ASSERT_EQ(r->Projects[2].Requirements.size(), 2u);
  // setup.py arrived first, but sorting by evidence puts pyproject.toml ahead.
  EXPECT_EQ(r->Projects[2].Requirements[0].Evidence, "tools/pyproject.toml");
  EXPECT_EQ(r->Projects[2].Files, 2);
  EXPECT_EQ(r->Ambiguous.Files, 3);   // web/Api.csproj, web/package.json, web/x.js
  EXPECT_EQ(r->Unassigned.Files, 2);  // App.sln and README.md: a solution is no attribution target
  EXPECT_EQ(r->Status, "complete");
  // One entry per role used: configuration, documentation and source.
  ASSERT_EQ(r->Composition.size(), 3u);
  EXPECT_EQ(r->Composition[0].Name, "configuration");
  EXPECT_EQ(r->Composition[0].Basis, "manifest-name");
}

// Files are attributed in arrival order, and the files of one directory need not come together; a path that is not
// clean is attributed by its cleaned directory.
TEST(ProjectsCollector, AttributionWhateverTheOrderAndSpelling) {
  struct Case {
    std::string path;
    std::string owner;  // the project's ID, or "unassigned" / "ambiguous"
  };
  // pkg/b ends up with more than one project, so its files are ambiguous, while pkg and the top
  // directory have none, which leaves pkg/c/d.js and top.js unassigned. Several files come before
  // the manifest that decides their owner.
  const Case cases[] = {
      {"pkg/a/x.js", "pkg/a/package.json"},
      {"pkg/b/y.js", "ambiguous"},
      {"pkg/a/sub/z.js", "pkg/a/package.json"},
      {"top.js", "unassigned"},
      {"pkg/a/w.js", "pkg/a/package.json"},
      {"pkg/a/package.json", "pkg/a/package.json"},
      {"./pkg/a/q.js", "pkg/a/package.json"},
      {"pkg//a/k.js", "pkg/a/package.json"},
      {"pkg/a/../b/m.js", "ambiguous"},
      {"pkg/a/./n.js", "pkg/a/package.json"},
      {"pkg/c/d.js", "unassigned"},
      {"pkg/b/package.json", "ambiguous"},
      {"pkg/b/setup.py", "ambiguous"},
      {"pkg/a/sub/v.js", "pkg/a/package.json"},
      {"other.js", "unassigned"},
      {"pkg/b/pom.xml", "ambiguous"},
  };
  std::vector<File> files;
  std::map<std::string, int64_t> want;
  for (const Case& c : cases) {
    // pom.xml gets an XML body; "{}" will do for the rest, of which only package.json has its
    // content checked, for being one object.
    files.push_back({c.path, c.path == "pkg/b/pom.xml" ? "<project/>" : "{}"});
    // The wanted counts are summed from the table, so a new row adjusts them by itself.
    ++want[c.owner];
  }
  const auto r = Collect(files);
  // These two keys are present even at zero, so the table needs at least one row of each. Projects
  // without files are left out below, as `want` names only owners that have some.
  std::map<std::string, int64_t> got{{"unassigned", r->Unassigned.Files}, {"ambiguous", r->Ambiguous.Files}};
  for (const Project& p : r->Projects) {
    if (p.Files > 0) got[p.ID] = p.Files;
  }
  EXPECT_EQ(got, want);
}

// The first checks fix where a wrapper file counts and which names ignore case; the inventory
// after them shows how those places become candidates.
TEST(ProjectsCollector, ConfigurationsAndCandidates) {
  EXPECT_EQ(configurationLocation("x/gradle/wrapper/gradle-wrapper.properties").location, "x");
  EXPECT_EQ(configurationLocation("gradle/wrapper/gradle-wrapper.properties").location, ".");
  EXPECT_EQ(configurationLocation("build/wrapper/gradle-wrapper.properties").location, "build/wrapper");
  EXPECT_EQ(configurationLocation("Global.JSON").kind, "dotnet");
  EXPECT_EQ(configurationLocation("Toolchains.xml").kind, "");
  const auto r = Collect({
      {"gradle/wrapper/gradle-wrapper.properties", "distributionUrl=https\\://x/gradle-8.7-bin.zip\n"},
      {"build/wrapper/gradle-wrapper.properties", ""},
      {"app/build.gradle", ""},
      {"Directory.Build.props", "<Project/>"},
      {"src/A/A.csproj", "<Project/>"},
      {"s.sln", "Microsoft Visual Studio Solution File, Format Version 12.00\n"},
  });
  ASSERT_EQ(r->Projects.size(), 3u);
  EXPECT_EQ(r->Projects[0].ID, "app/build.gradle");
  // The project looks in app and then in ".", where the gradle/wrapper file counts; build/wrapper
  // lies on neither step.
  EXPECT_EQ(r->Projects[0].ConfigurationCandidates,
            (std::vector<std::string>{"gradle/wrapper/gradle-wrapper.properties"}));
  // "s.sln" sorts before "src/A/A.csproj", so this is the solution, which is given the .NET
  // configuration.
  EXPECT_EQ(r->Projects[1].ConfigurationCandidates, (std::vector<std::string>{"Directory.Build.props"}));
  EXPECT_EQ(r->Projects[2].ConfigurationCandidates, (std::vector<std::string>{"Directory.Build.props"}));
  // Both wrapper files and Directory.Build.props; the empty wrapper file is listed for its path
  // alone.
  EXPECT_EQ(r->Configurations.size(), 3u);
}

TEST(ProjectsCollector, ReferenceResolution) {
  Collector c("git", "0123456789012345678901234567890123456789");
  Document d;
  Project p;
  p.ID = "a/A.csproj";
  p.Root = "a";
  p.Kind = "dotnet";
  p.Evidence = {"a/A.csproj"};
  // Value keeps the text as given after the target is cleaned or emptied. It sorts before Target,
  // so it fixes the order of the project-reference rows expected below.
  auto ref = [](std::string kind, std::string target, std::string state = "declared") {
    Reference r;
    r.Kind = std::move(kind);
    r.Value = target;
    r.Target = std::move(target);
    r.State = std::move(state);
    r.Evidence = "a/A.csproj";
    return r;
  };
  p.References = {ref("project-reference", "../shared/x.csproj"),
                  ref("project-reference", "C:/x"),
                  ref("project-reference", "a\\b"),
                  ref("gradle-module", "mods/x"),
                  ref("project-reference", "mods/x"),
                  ref("project-reference", "", "conditional"),
                  ref("project-reference", "a/./A.csproj")};
  d.Projects.push_back(p);
  c.Add("a/A.csproj", 10, "configuration", d);
  // Makes mods/x a known directory but not a known file, which is what separates the two
  // references to it.
  c.Add("mods/x/y.txt", 1, "data", Document());
  const auto r = c.Finish();
  std::string got;
  for (const Reference& x : r->Projects[0].References)
    got += x.Kind + "|" + x.Target + "|" + x.State + "|" + x.TargetStatus + "\n";
  EXPECT_EQ(got,
            "gradle-module|mods/x|resolved|present\n"
            "project-reference||conditional|unresolved\n"      // no target
            "project-reference||unresolved|unresolved\n"       // ../shared/x.csproj
            "project-reference||unresolved|unresolved\n"       // C:/x
            "project-reference|a/A.csproj|resolved|present\n"  // a/./A.csproj, cleaned
            "project-reference||unresolved|unresolved\n"       // a\\b
            "project-reference|mods/x|missing|missing\n");     // a directory is no file
  // One for each refused target; the empty target and the missing one add none.
  EXPECT_EQ(r->Diagnostics.size(), 3u);
  EXPECT_EQ(r->Diagnostics[0].Code, "invalid-reference-target");
  EXPECT_EQ(r->Status, "partial");
  EXPECT_EQ(r->Tree, "0123456789012345678901234567890123456789");
  const std::string once = JSON(*r);
  // Skipping after Finish still reaches the report, as both work on one object. The later Finish
  // calls return it without sorting again, so the new diagnostic stays last.
  c.SkipWith("tree_size_limit", "inventory omitted");
  EXPECT_EQ(c.Finish()->Status, "skipped");
  EXPECT_EQ(c.Finish()->Diagnostics.back().Path, ".");
  EXPECT_NE(JSON(*c.Finish()), once);
}

TEST(ProjectsCollector, PackageJSON) {
  struct Case {
    std::string content;
    bool valid;
  };
  // The object and 63 arrays reach the depth limit of 64 and pass, while 200000 arrays go past it.
  // Repeated keys are accepted; a leading byte order mark or a second value is not.
  const Case cases[] = {{"{}", true},
                        {"[]", false},
                        {"null", false},
                        {"\xEF\xBB\xBF{}", false},
                        {"{} {}", false},
                        {"{\"a\":1,\"a\":2}", true},
                        {"{\"a\":" + std::string(63, '[') + std::string(63, ']') + "}", true},
                        {"{\"a\":" + std::string(200000, '[') + std::string(200000, ']') + "}", false}};
  for (const Case& c : cases) {
    const Document d = Parse("package.json", c.content);
    // The project is there in each case; only the diagnostic tells a valid file from an invalid
    // one.
    EXPECT_EQ(d.Projects.size(), 1u);
    EXPECT_EQ(d.Diagnostics.empty(), c.valid) << c.content.substr(0, 20);
  }
}

// The collected report is released when this statement ends, so the graph must not point back into
// it.
std::shared_ptr<GraphReport> Graph(const std::vector<File>& files) { return AnalyzeGraph(Collect(files).get()); }

TEST(ProjectsGraph, StatusesAndEdges) {
  EXPECT_EQ(AnalyzeGraph(nullptr)->Reason, "project_inventory_unavailable");
  EXPECT_EQ(AnalyzeGraph(nullptr)->Source, "unavailable");
  // Maven and npm projects take no part in the graph and are counted by kind instead.
  auto none = Graph({{"pom.xml", "<project/>"}, {"package.json", "{}"}});
  EXPECT_EQ(none->Status, "not_applicable");
  EXPECT_EQ(none->Coverage.excluded_project_kinds, (std::map<std::string, int64_t>{{"maven", 1}, {"npm", 1}}));
  // Builds a project file with one reference; a condition goes on the ItemGroup around it, not on
  // the reference.
  auto pr = [](const std::string& inc, const std::string& cond = "") {
    return "<Project><ItemGroup" + (cond.empty() ? "" : " Condition=\"" + cond + "\"") +
           "><ProjectReference Include=\"" + inc + "\"/></ItemGroup></Project>";
  };
  auto two = Graph({{"a/A.csproj", pr("../b/B.csproj")}, {"b/B.csproj", "<Project/>"}});
  EXPECT_EQ(two->Status, "complete");
  EXPECT_EQ(two->Coverage.unique_edges, 1);
  EXPECT_EQ(two->Nodes[0].fan_out, 1);
  EXPECT_EQ(two->Nodes[1].fan_in, 1);
  ASSERT_EQ(two->Components.size(), 1u);
  EXPECT_EQ(two->Components[0].edges, 1);
  EXPECT_TRUE(two->Cycles.empty());
  // A and B refer to each other, C to itself and D to nothing. A self-reference counts as a cycle,
  // which gives two cycles, and the components are A with B, C, and D.
  auto cyc = Graph({{"a/A.csproj", pr("../b/B.csproj")},
                    {"b/B.csproj", pr("../a/A.csproj")},
                    {"c/C.csproj", pr("C.csproj")},
                    {"d/D.csproj", "<Project/>"}});
  ASSERT_EQ(cyc->Cycles.size(), 2u);
  EXPECT_EQ(cyc->Cycles[0].nodes, (std::vector<std::string>{"a/A.csproj", "b/B.csproj"}));
  EXPECT_EQ(cyc->Cycles[1].nodes, (std::vector<std::string>{"c/C.csproj"}));
  EXPECT_EQ(cyc->Components.size(), 3u);
  EXPECT_EQ(cyc->Components[2].edges, 0);
  EXPECT_FALSE(cyc->Nodes[3].cyclic);
  auto dup = Graph({{"a/A.csproj",
                     "<Project><ItemGroup><ProjectReference Include=\"../b/B.csproj\"/>"
                     "<ProjectReference Include=\"../b/B.csproj\"/></ItemGroup></Project>"},
                    {"b/B.csproj", "<Project/>"}});
  // The second of two equal references is counted as a repeat.
  EXPECT_EQ(dup->Coverage.duplicate_observations, 1);
  struct Case {
    std::string include;
    std::string cond;
    std::string certainty, resolution;
  };
  // Each row has its own cause: a condition, an unexpanded variable, a path that climbs out of the
  // root from a/, a drive path, a present file that is no project, and an absent one.
  const Case cases[] = {
      {"../b/B.csproj", "X", "conditional", "in_scope"},
      {"$(R)/b/B.csproj", "", "unresolved", "unresolved"},
      {"..\\..\\x.csproj", "", "unresolved", "external"},
      {"C:\\x.csproj", "", "unresolved", "external"},
      {"../b/notes.txt", "", "unconditional", "unrecognized_target"},
      {"../b/Gone.csproj", "", "unconditional", "missing"},
  };
  for (const Case& c : cases) {
    auto g = Graph({{"a/A.csproj", pr(c.include, c.cond)}, {"b/B.csproj", "<Project/>"}, {"b/notes.txt", ""}});
    ASSERT_EQ(g->Edges.size(), 1u) << c.include;
    EXPECT_EQ(g->Edges[0].certainty, c.certainty) << c.include;
    EXPECT_EQ(g->Edges[0].resolution, c.resolution) << c.include;
    // Whatever the cause, the edge is listed but not included, and the graph is partial.
    EXPECT_FALSE(g->Edges[0].included);
    EXPECT_EQ(g->Status, "partial") << c.include;
  }
  // This reference belongs to a configuration and to no project, so it is counted as excluded
  // under a "configuration:" key.
  auto props = Graph({{"Directory.Build.props", pr("x/X.csproj")}, {"a/A.csproj", "<Project/>"}});
  EXPECT_EQ(props->Reason, "unattributed_configuration_references");
  EXPECT_EQ(props->Coverage.excluded_reference_kinds.at("configuration:project-reference"), 1);
}

TEST(ProjectsGraph, LongChainUsesNoRecursion) {
  std::vector<File> files;
  // The modulo leads the last project back to p0, so all 20000 form one ring: one cycle and one
  // component. A recursive walk would need a stack frame for each project along it.
  const int n = 20000;
  for (int i = 0; i < n; ++i) {
    const std::string next = "../p" + std::to_string((i + 1) % n) + "/P.csproj";
    files.push_back({"p" + std::to_string(i) + "/P.csproj",
                     "<Project><ItemGroup><ProjectReference Include=\"" + next + "\"/></ItemGroup></Project>"});
  }
  auto g = Graph(files);
  ASSERT_EQ(g->Cycles.size(), 1u);
  EXPECT_EQ(g->Cycles[0].nodes.size(), static_cast<size_t>(n));
  EXPECT_EQ(g->Components.size(), 1u);
}

}  // namespace
}  // namespace tovrik::projects
