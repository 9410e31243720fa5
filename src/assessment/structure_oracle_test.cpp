// The build tools as oracles of the structural summary: a Maven reactor, an npm workspace, a Cargo workspace with
// binaries and Go workspaces are written at test time, scanned with the declarations section, and their summary's
// groups, edges and connected groups are compared with what `mvn -o -B validate`, `npm query`,
// `cargo metadata --offline --no-deps` and `go list -m` report. A .NET solution, for which no tool is installed,
// is checked in its real file formats. A missing tool skips its test, or fails it under CI=true.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "assessment/structure.h"
#include "assessment/tables.h"
#include "assessment/validate.h"
#include "base/path.h"
#include "base/strings.h"
#include "componentmap/test_scan.h"
#include "json/value.h"
#include "testsupport/test_support.h"
#include "testsupport/test_tools.h"

namespace tovrik::assessment::internal {
namespace {

using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::TempDir;

// The summary of a scanned directory. Every parsed project counts as a complete record; a Maven POM that lists
// modules declares a workspace.
struct Summary {
  // A copy of the scan's section. The scan result it comes from is local to summarize, so a
  // pointer into that result would not outlive the call.
  declarations::Report decl;
  std::vector<declarations::Project> counted;
  // Set last by summarize and null after one of its early returns. Members and Edges read through
  // it, so they need a scan that succeeded.
  std::shared_ptr<StructureReport> s;

  // Looks the group up by the ID of the file that declares it, such as "pom.xml". A kind other
  // than "solution" searches the workspace groups. An unknown ID gives an empty set, the same
  // answer as a group without members, so the callers compare with a set they expect to be filled.
  std::set<std::string> Members(const std::string& kind, const std::string& id) const {
    for (const StructureGroup& g : kind == "solution" ? s->solution_groups : s->workspace_groups) {
      if (g.id == id) return {g.members.begin(), g.members.end()};
    }
    return {};
  }
  // Writes each definite edge as "from>to", for comparison with pairs built from a tool's output.
  // An empty kind takes the edges of all kinds. Qualified references are not edges and do not show
  // up here.
  std::set<std::string> Edges(const std::string& kind = "") const {
    std::set<std::string> out;
    for (const StructureEdge& e : s->dependencies.edges) {
      if (kind.empty() || e.kind == kind) out.insert(e.from + ">" + e.to);
    }
    return out;
  }
};

// Runs the path under test: scan the directory, turn the declared projects into records, build the
// summary and validate it. Since it returns a value it cannot use ASSERT macros, so each failed
// expectation is followed by an explicit return of the summary as it stands.
Summary summarize(const TempDir& dir) {
  Summary out;
  base::Result<profile::Report> r = componentmap::testing::ScanDeclarations(dir.path());
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message());
  if (!r.ok()) return out;
  const auto* decl = profile::SectionAs<declarations::Report>(r->declarations);
  EXPECT_NE(decl, nullptr);
  if (decl == nullptr) return out;
  out.decl = *decl;
  std::vector<declarations::ProjectRecord> records;
  for (const declarations::Project& p : decl->Projects) {
    declarations::ProjectRecord rec;
    rec.Project = p;
    rec.Parsed = rec.Complete = true;
    rec.WorkspaceDeclared = std::any_of(p.References.begin(), p.References.end(),
                                        [](const declarations::Reference& f) { return f.Kind == "module"; });
    records.push_back(rec);
    // Records hold every project, while counted holds those whose kind classifies as counted. The
    // latter are the vertices of the dependency graph, and their number is what validateStructure
    // gets below.
    if (classifyDeclarationKind(p.Kind) == KindClass::kCounted) out.counted.push_back(p);
  }
  // The inputs point at locals and at out, so buildStructure has to run while these are alive. No
  // filename populations are supplied, and the last argument of validateStructure is 0 to match.
  StructureInputs in;
  in.records = &records;
  in.counted = &out.counted;
  in.declarations = &out.decl;
  out.s = buildStructure(in);
  // A set error means that a rule is broken. Validating here makes each oracle test check the
  // summary's own consistency as well as its agreement with the tool.
  const base::Error err = validateStructure(out.s.get(), static_cast<int64_t>(out.counted.size()), 0);
  EXPECT_FALSE(err) << err.message();
  return out;
}

// Text that does not decode fails the test and is printed whole, which shows what the tool wrote
// instead of JSON. A default value is returned so that the caller can go on.
json::Value parse(const std::string& text) {
  base::Result<json::Value> v = json::Decode(text, json::Options{});
  EXPECT_TRUE(v.ok()) << text;
  return v.ok() ? v.value() : json::Value();
}

// A missing member and one that is not a string both give "", so a changed output format shows up
// as a failed comparison.
std::string text(const json::Value& v, std::string_view name) {
  const json::Value* m = v.Find(name);
  return m != nullptr && m->is_string() ? m->string_value() : "";
}

// Takes a pointer so that the result of Find can be passed in directly, null included. The
// reference returned points into v, so the parsed document has to outlive the loop over it.
const std::vector<json::Value>& list(const json::Value* v) {
  // Static because the function returns a reference, which must stay valid after the call.
  static const std::vector<json::Value> kEmpty;
  return v != nullptr && v->is_array() ? v->items() : kEmpty;
}

// ---- Maven ----

std::string project(const std::string& body) {
  // The body goes in verbatim. Maven does not care about the order of the elements under project,
  // which is why callers may append a version or properties after the dependencies.
  return "<?xml version=\"1.0\"?>\n<project xmlns=\"http://maven.apache.org/POM/4.0.0\">"
         "<modelVersion>4.0.0</modelVersion>" +
         body + "</project>\n";
}

// The parent is named without a relativePath, so Maven looks for it at ../pom.xml. A module built
// with this must therefore lie directly below the reactor's root; libs/util, one level deeper,
// writes its own parent element.
std::string inherits(const std::string& artifact, const std::string& deps) {
  return "<parent><groupId>org.acme</groupId><artifactId>reactor</artifactId><version>2.0</version></parent>"
         "<artifactId>" +
         artifact + "</artifactId>" + (deps.empty() ? "" : "<dependencies>" + deps + "</dependencies>");
}

// An empty version leaves the element out. Maven accepts that where dependency management supplies
// the version.
std::string needs(const std::string& artifact, const std::string& version) {
  return "<dependency><groupId>org.acme</groupId><artifactId>" + artifact + "</artifactId>" +
         (version.empty() ? "" : "<version>" + version + "</version>") + "</dependency>";
}

// Takes the build order from Maven's log and the graph from the summary, then checks that each
// edge points from a later project to an earlier one. The order must put model before store, libs
// before util, and both store and util before web.
TEST(StructureOracleTest, MavenReactorGroupsAndEdgesFollowTheReactorOrder) {
  TOVRIK_REQUIRE_TOOL("mvn", "command -v mvn");
  TempDir dir("assessment-mvn");
  dir.Write("pom.xml", project("<groupId>org.acme</groupId><artifactId>reactor</artifactId><version>2.0</version>"
                               "<packaging>pom</packaging><modules><module>web</module><module>model</module>"
                               "<module>store</module><module>libs</module></modules>"));
  // A version inherited from the parent is not a declared one: the two targets of sibling edges state theirs.
  dir.Write("model/pom.xml", project(inherits("model", "") + "<version>2.0</version>"));
  // The version asked for, 2.0, is literally the one model declares, so this dependency becomes a
  // definite edge.
  dir.Write("store/pom.xml", project(inherits("store", needs("model", "2.0")) + "<version>2.0</version>"));
  // web is listed first but built after what it needs; its dependency whose version is a property stays qualified.
  dir.Write("web/pom.xml", project(inherits("web", needs("store", "2.0") + needs("util", "${util.version}")) +
                                   "<properties><util.version>2.0</util.version></properties>"));
  // A nested aggregator of its own coordinate, with one module.
  dir.Write("libs/pom.xml", project(inherits("libs", "") + "<packaging>pom</packaging><modules><module>util"
                                                           "</module></modules>"));
  // The parent here is libs, which makes the chain reactor > libs > util. No version of its own is
  // stated, so util could not be the target of a definite sibling edge.
  dir.Write("libs/util/pom.xml",
            project("<parent><groupId>org.acme</groupId><artifactId>libs</artifactId><version>2.0</version>"
                    "<relativePath>../pom.xml</relativePath></parent><artifactId>util</artifactId>"));
  // The validate phase has no plugin bound to it by default, which lets it run offline. Batch mode
  // keeps colour codes out of the log, and the "[INFO] ---" prefix test below depends on that.
  const testsupport::CommandResult mvn = RunCommand("cd " + ShellQuote(dir.path()) + " && mvn -o -B validate 2>&1");
  ASSERT_EQ(mvn.status, 0) << mvn.out;
  // "[INFO] ---------------------< org.acme:model >---------------------" in build order.
  std::map<std::string, size_t> built;
  // The rules that carry no project, and the one with the packaging in square brackets, lack the
  // "< " and " >" marks and are passed over.
  for (std::string_view line : base::SplitLines(mvn.out)) {
    const size_t open = line.find("< ");
    const size_t close = line.find(" >");
    if (line.starts_with("[INFO] ---") && open != std::string_view::npos && close != std::string_view::npos) {
      // The size is read before the insertion, so it is the zero-based position in the build: the
      // first header gets 0, the second 1. A coordinate seen again keeps its first position.
      built.emplace(std::string(line.substr(open + 2, close - open - 2)), built.size());
    }
  }
  // The six are reactor, web, model, store, libs and util. It is an ASSERT because the lookups
  // with at() below need the coordinates to be there.
  ASSERT_EQ(built.size(), 6u) << mvn.out;

  const Summary sum = summarize(dir);
  // Translates project IDs, which are manifest paths, to the group:artifact form that Maven
  // prints. The modules declare no groupId, so theirs comes from the parent element.
  std::map<std::string, std::string> coordinate;
  for (const declarations::Project& p : sum.counted) coordinate[p.ID] = mavenProjectCoordinate(p);
  // The reactor's groups: the root lists four modules, libs one; together with the root they are Maven's reactor.
  std::set<std::string> reactor = {"org.acme:reactor"};
  // An aggregator is not a member of its own group, hence the root put in by hand above. The
  // nested libs enters as a member of the root and adds util through its own group.
  for (const char* id : {"pom.xml", "libs/pom.xml"}) {
    for (const std::string& m : sum.Members("workspace", id)) reactor.insert(coordinate.at(m));
  }
  std::set<std::string> maven;
  for (const auto& [ga, at] : built) maven.insert(ga);
  EXPECT_EQ(reactor, maven);
  // Four and not five: util belongs to the group of libs and is not passed up to the root's.
  EXPECT_EQ(sum.Members("workspace", "pom.xml").size(), 4u);
  // Every definite edge leads to a project Maven builds first.
  for (const StructureEdge& e : sum.s->dependencies.edges) {
    // Covers the parent edges too, since Maven builds a parent before its children.
    EXPECT_LT(built.at(coordinate.at(e.to)), built.at(coordinate.at(e.from))) << e.from << " > " << e.to;
  }
  // The dependency of web on util is absent, as its version is a property. The five parent edges
  // are those of model, store, web and libs to the root and of util to libs.
  EXPECT_EQ(sum.Edges("maven-sibling-dependency"),
            (std::set<std::string>{"store/pom.xml>model/pom.xml", "web/pom.xml>store/pom.xml"}));
  EXPECT_EQ(sum.Edges("parent").size(), 5u);
  // The edges are sorted by from, then to; the whole reactor is one connected group.
  EXPECT_TRUE(std::is_sorted(sum.s->dependencies.edges.begin(), sum.s->dependencies.edges.end(),
                             [](const StructureEdge& a, const StructureEdge& b) {
                               return std::tie(a.from, a.to) < std::tie(b.from, b.to);
                             }));
  // The five parent edges alone already connect the six projects.
  EXPECT_EQ(sum.s->dependencies.connected_groups.count, 1);
  // Looks for the tally that the dependency of web on util must leave in place of an edge.
  bool qualified = false;
  for (const StructureQualifiedCount& q : sum.s->dependencies.qualified_references) {
    if (q.kind == "maven-sibling-dependency" && q.resolution == "qualified_target") qualified = true;
  }
  EXPECT_TRUE(qualified);
}

// ---- npm ----

TEST(StructureOracleTest, NpmWorkspaceMembersAndDependencies) {
  TOVRIK_REQUIRE_TOOL("npm", "command -v npm");
  TempDir dir("assessment-npm");
  dir.Write("package.json", R"({"name": "mono", "private": true, "workspaces": ["packages/*", "apps/web"]})");
  dir.Write("packages/core/package.json", R"({"name": "@m/core", "version": "1.0.0"})");
  // The file: specifiers let npm install link the sibling packages without a registry, which it
  // could not reach offline.
  dir.Write("packages/ui/package.json",
            R"({"name": "@m/ui", "version": "1.0.0", "dependencies": {"@m/core": "file:../core"}})");
  dir.Write("apps/web/package.json",
            R"({"name": "web", "version": "1.0.0", "dependencies": {"@m/ui": "file:../../packages/ui",
                     "@m/core": "file:../../packages/core"}})");
  dir.Write("apps/admin/package.json", R"({"name": "admin", "version": "1.0.0"})");
  const std::string cd = "cd " + ShellQuote(dir.path()) + " && ";
  // npm query reads the installed tree, so the install has to come first.
  ASSERT_EQ(RunCommand(cd + "npm install --offline --ignore-scripts --no-audit --no-fund 2>&1").status, 0);
  // Standard error is dropped because standard output is decoded as JSON.
  const testsupport::CommandResult ws = RunCommand(cd + "npm query .workspace 2>/dev/null");
  ASSERT_EQ(ws.status, 0) << ws.out;
  std::set<std::string> members;
  std::set<std::string> edges;
  const json::Value workspaces = parse(ws.out);
  for (const json::Value& w : workspaces.items()) {
    // The location is relative to the root, such as "packages/core", so adding the file name gives
    // the project ID that the scan uses.
    const std::string manifest = text(w, "location") + "/package.json";
    members.insert(manifest);
    // The child combinator selects the workspaces that the named one depends on directly. The
    // selector holds quotes, spaces and a ">", which the shell would otherwise interpret.
    const testsupport::CommandResult deps =
        RunCommand(cd + "npm query " + ShellQuote("[name=\"" + text(w, "name") + "\"].workspace > .workspace"));
    const json::Value targets = parse(deps.out);
    for (const json::Value& d : targets.items()) edges.insert(manifest + ">" + text(d, "location") + "/package.json");
  }
  const Summary sum = summarize(dir);
  EXPECT_EQ(sum.Members("workspace", "package.json"), members);
  EXPECT_EQ(members.size(), 3u);
  EXPECT_EQ(sum.Edges(), edges);
  // The three are ui > core, web > ui and web > core. Fixing the number keeps two empty sets from
  // passing as agreement.
  EXPECT_EQ(edges.size(), 3u);
  // The root, the three members in one group and the project outside the workspace alone.
  EXPECT_EQ(sum.s->dependencies.connected_groups.count, 3);
}

// ---- Cargo ----

TEST(StructureOracleTest, CargoWorkspaceWithBinaries) {
  TOVRIK_REQUIRE_TOOL("cargo", "command -v cargo");
  TempDir dir("assessment-cargo");
  // A virtual manifest without [package]. It declares the group, but the single component of three
  // projects expected at the end leaves it out of the graph.
  dir.Write("Cargo.toml", "[workspace]\nmembers = [\"crates/*\", \"cli\"]\nresolver = \"2\"\n");
  // A TOML key belongs to the table header above it. So extra, which may open [[bin]] tables,
  // comes after the package keys, and deps must be last, directly under [dependencies].
  auto crate = [&dir](const std::string& at, const std::string& name, const std::string& extra,
                      const std::string& deps) {
    dir.Write(at + "/Cargo.toml", "[package]\nname = \"" + name + "\"\nversion = \"0.1.0\"\nedition = \"2021\"\n" +
                                      extra + "\n[dependencies]\n" + deps);
  };
  crate("crates/engine", "engine", "", "");
  // Cargo refuses a package without a target, so each library crate needs this file even though it
  // is empty.
  dir.Write("crates/engine/src/lib.rs", "\n");
  // The package name io-kit differs from its directory io, so the edge cannot be found by taking
  // one for the other.
  crate("crates/io", "io-kit", "", "engine = { path = \"../engine\" }\n");
  dir.Write("crates/io/src/lib.rs", "\n");
  crate("cli", "cli",
        "\n[[bin]]\nname = \"run\"\npath = \"src/run.rs\"\n\n[[bin]]\nname = \"check\"\npath = \"src/check.rs\"\n",
        "io-kit = { path = \"../crates/io\" }\nengine = { path = \"../crates/engine\" }\n");
  dir.Write("cli/src/run.rs", "fn main() {}\n");
  dir.Write("cli/src/check.rs", "fn main() {}\n");
  // With --no-deps the packages are the workspace's own, so no registry data is needed offline.
  const testsupport::CommandResult meta = RunCommand(
      "cargo metadata --offline --no-deps --format-version 1 "
      "--manifest-path " +
      ShellQuote(dir / "Cargo.toml") + " 2>/dev/null");
  ASSERT_EQ(meta.status, 0) << meta.out;
  const json::Value doc = parse(meta.out);
  const std::string prefix = dir.path() + "/";
  std::map<std::string, std::string> by_id, by_name;
  int bins = 0;
  for (const json::Value& p : list(doc.Find("packages"))) {
    // Cargo reports absolute paths. Cutting the directory and its slash leaves
    // "crates/io/Cargo.toml", the form of a project ID.
    const std::string manifest = text(p, "manifest_path").substr(prefix.size());
    // Both maps are needed: workspace_members lists packages by ID, while a dependency gives the
    // name of its package.
    by_id[text(p, "id")] = manifest;
    by_name[text(p, "name")] = manifest;
    for (const json::Value& t : list(p.Find("targets"))) {
      // A target's kind is an array, so each entry equal to "bin" adds one.
      for (const json::Value& k : list(t.Find("kind"))) bins += k.is_string() && k.string_value() == "bin";
    }
  }
  std::set<std::string> members, edges;
  // An ID without a package would give an empty string here, and the comparison with the summary
  // would fail on it.
  for (const json::Value& id : list(doc.Find("workspace_members"))) members.insert(by_id[id.string_value()]);
  for (const json::Value& p : list(doc.Find("packages"))) {
    for (const json::Value& d : list(p.Find("dependencies"))) {
      // Cargo states a path for path dependencies alone, which separates local edges from registry
      // ones. The three are io-kit > engine, cli > io-kit and cli > engine.
      if (d.Find("path") != nullptr) edges.insert(by_id[text(p, "id")] + ">" + by_name[text(d, "name")]);
    }
  }
  EXPECT_EQ(bins, 2);
  const Summary sum = summarize(dir);
  EXPECT_EQ(sum.Members("workspace", "Cargo.toml"), members);
  EXPECT_EQ(sum.Edges(), edges);
  EXPECT_EQ(edges.size(), 3u);
  ASSERT_EQ(sum.s->dependencies.components.size(), 1u);
  EXPECT_EQ(sum.s->dependencies.components[0].edge_count, 3);
  EXPECT_EQ(sum.s->dependencies.components[0].project_count, 3);
}

// ---- Go ----

TEST(StructureOracleTest, GoWorkspaces) {
  TOVRIK_REQUIRE_TOOL("go", "command -v go");
  TempDir dir("assessment-go");
  // Two separate workspaces under one scanned root, so each go.work must collect its own modules
  // and none of the other's.
  dir.Write("svc/go.work", "go 1.19\n\nuse (\n\t./api\n\t./store\n)\n");
  dir.Write("svc/api/go.mod",
            "module example.com/api\n\ngo 1.19\n\nrequire example.com/store v0.0.0\n\n"
            "replace example.com/store => ../store\n");
  dir.Write("svc/store/go.mod", "module example.com/store\n\ngo 1.19\n");
  dir.Write("jobs/go.work", "go 1.19\n\nuse ./batch\n");
  dir.Write("jobs/batch/go.mod", "module example.com/batch\n\ngo 1.19\n");
  // Lies beside batch but is not named by a use directive, so it must not become a member of
  // jobs/go.work.
  dir.Write("jobs/extra/go.mod", "module example.com/extra\n\ngo 1.19\n");
  // Workspace mode refuses -mod=mod, so only the proxy is turned off.
  const std::string env = "GOPROXY=off GOTOOLCHAIN=local ";
  const Summary sum = summarize(dir);
  for (const std::string work : {"svc", "jobs"}) {
    // The go command finds go.work from the current directory, hence the cd. In workspace mode go
    // list -m prints the main modules, and the format reduces each to its absolute directory.
    const testsupport::CommandResult listed =
        RunCommand("cd " + ShellQuote(dir / work) + " && " + env + "go list -m -f '{{.Dir}}' 2>&1");
    ASSERT_EQ(listed.status, 0) << listed.out;
    std::set<std::string> want;
    for (std::string_view line : base::SplitLines(listed.out)) {
      // Drops the scanned directory and the slash after it, so the directory of api becomes
      // "svc/api/go.mod".
      want.insert(std::string(line.substr(dir.path().size() + 1)) + "/go.mod");
    }
    EXPECT_EQ(sum.Members("workspace", work + "/go.work"), want) << work;
  }
  EXPECT_EQ(sum.Edges(), std::set<std::string>{"svc/api/go.mod>svc/store/go.mod"});
}

// ---- .NET ----

TEST(StructureOracleTest, DotnetSolutionProjectAndAssemblyReferences) {
  // No tool reports here, so the expected values are written out. Web names Core by path, which
  // gives an edge; Legacy names Core by assembly name, which gives a qualified reference.
  TempDir dir("assessment-dotnet");
  const std::string guid = "{FAE04EC0-301F-11D3-BF4B-00C04F79EFBC}";
  // The first GUID is the same in each entry, while the last one identifies the project. The paths
  // use backslashes, as in real solutions, and must come out as IDs with forward slashes.
  auto entry = [&guid](const std::string& name, const std::string& path, const std::string& id) {
    return "Project(\"" + guid + "\") = \"" + name + "\", \"" + path + "\", \"" + id + "\"\r\nEndProject\r\n";
  };
  // Starts with a UTF-8 byte order mark and an empty line and uses CRLF line ends, so the scan has
  // to find the entries in spite of them.
  dir.Write("Shop.sln",
            "\xEF\xBB\xBF\r\nMicrosoft Visual Studio Solution File, Format Version 12.00\r\n"
            "# Visual Studio Version 17\r\n" +
                entry("Web", "src\\Web\\Web.csproj", "{11111111-1111-1111-1111-111111111111}") +
                entry("Core", "src\\Core\\Core.csproj", "{22222222-2222-2222-2222-222222222222}") +
                entry("Legacy", "src\\Legacy\\Legacy.csproj", "{33333333-3333-3333-3333-333333333333}") +
                "Global\r\nEndGlobal\r\n");
  dir.Write(
      "src/Web/Web.csproj",
      "<Project Sdk=\"Microsoft.NET.Sdk.Web\">\n  <PropertyGroup>\n    <TargetFramework>net8.0</TargetFramework>\n"
      "  </PropertyGroup>\n  <ItemGroup>\n    <ProjectReference Include=\"..\\Core\\Core.csproj\" />\n"
      "  </ItemGroup>\n</Project>\n");
  // The assembly name Shop.Core differs from the file name Core, so the reference in Legacy can
  // match through the declared name only.
  dir.Write("src/Core/Core.csproj",
            "<Project Sdk=\"Microsoft.NET.Sdk\">\n  <PropertyGroup>\n"
            "    <TargetFramework>net8.0</TargetFramework>\n"
            "    <AssemblyName>Shop.Core</AssemblyName>\n  </PropertyGroup>\n</Project>\n");
  dir.Write("src/Legacy/Legacy.csproj",
            "<Project Sdk=\"Microsoft.NET.Sdk\">\n  <PropertyGroup>\n    <TargetFramework>net48</TargetFramework>\n"
            "  </PropertyGroup>\n  <ItemGroup>\n    <Reference Include=\"Shop.Core\">\n"
            "      <HintPath>..\\..\\lib\\Shop.Core.dll</HintPath>\n    </Reference>\n  </ItemGroup>\n</Project>\n");
  const Summary sum = summarize(dir);
  EXPECT_EQ(sum.Members("solution", "Shop.sln"),
            (std::set<std::string>{"src/Core/Core.csproj", "src/Legacy/Legacy.csproj", "src/Web/Web.csproj"}));
  EXPECT_EQ(sum.Edges("project-reference"), std::set<std::string>{"src/Web/Web.csproj>src/Core/Core.csproj"});
  std::vector<std::string> tallies;
  for (const StructureQualifiedCount& q : sum.s->dependencies.qualified_references) {
    tallies.push_back(q.ecosystem + " " + q.kind + " " + q.resolution);
  }
  // A single row: the project reference of Web is a definite edge and is not tallied a second
  // time.
  EXPECT_EQ(tallies, std::vector<std::string>{"nuget assembly-reference assembly_name_match"});
  // The assembly reference joins Legacy to Core only among the groups with qualified links.
  EXPECT_EQ(sum.s->dependencies.connected_groups.count, 2);
  EXPECT_EQ(sum.s->dependencies.connected_groups_with_qualified.count, 1);
  // A match by assembly name must also be admitted in the nuget coverage row, as a reason why the
  // dependencies are not fully known.
  bool disclosed = false;
  for (const StructureCoverage& c : sum.s->coverage) {
    if (c.ecosystem == "nuget" && c.scope == "project_dependencies") {
      disclosed = std::find(c.reasons.begin(), c.reasons.end(), "assembly_name_references_to_local_projects") !=
                  c.reasons.end();
    }
  }
  EXPECT_TRUE(disclosed);
}

}  // namespace
}  // namespace tovrik::assessment::internal
