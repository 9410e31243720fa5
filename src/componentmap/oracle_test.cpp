// The build tools themselves as oracles: Maven reactors, Cargo, npm and Go workspaces written at test time are
// scanned with the declarations section and built into a graph, and the graph's membership and local dependency
// edges are compared with what `mvn -o -B validate`, `cargo metadata --offline --no-deps`,
// `npm pkg get name --workspaces` and `go work edit -json` / `go mod edit -json` report. A missing tool skips the test,
// or fails it under CI=true.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/path.h"
#include "base/strings.h"
#include "componentmap/componentmap.h"
#include "componentmap/test_scan.h"
#include "json/value.h"
#include "mapdoc/mapdoc.h"
#include "testsupport/test_support.h"
#include "testsupport/test_tools.h"

namespace tovrik::componentmap {
namespace {

using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::TempDir;

// What one scan yields. The report stays beside the graph because the Maven test reads group and
// artifact ids from the projects' requirements.
struct Scanned {
  declarations::Report report;
  ComponentGraph graph;
};

// Returns a value, so it can't use ASSERT macros, which need a void function. A failed scan is
// recorded with EXPECT and yields an empty Scanned, and the caller's comparisons then run against
// an empty graph.
Scanned scan(const TempDir& dir) {
  base::Result<profile::Report> r = testing::ScanDeclarations(dir.path());
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message());
  Scanned out;
  if (!r.ok()) return out;
  const auto* decl = profile::SectionAs<declarations::Report>(r->declarations);
  EXPECT_NE(decl, nullptr);
  if (decl == nullptr) return out;
  // decl points into r, which ends with this function, so the report is copied out.
  out.report = *decl;
  out.graph = Build(decl);
  // Every graph's map form passes the map's validation.
  const MapResult m = MapFacts(out.graph);
  mapdoc::Document doc = mapdoc::New();
  doc.coverage.push_back({"source_binding", ".", {mapdoc::CoverageStatus::kUnknown, {"unbound test source"}}});
  doc.nodes = m.Nodes;
  doc.edges = m.Edges;
  base::Error err = mapdoc::Validate(doc);
  EXPECT_FALSE(err) << err.message();
  return out;
}

// "from>to" of the relationships of that type (and declaration kind, when given).
std::set<std::string> edges(const ComponentGraph& g, mapdoc::EdgeType type, const std::string& kind = "") {
  // A set folds relationships with the same two ends into one entry even if they differ in state
  // or evidence. Sizes taken from it count distinct pairs, not relationships.
  std::set<std::string> out;
  for (const Relationship& r : g.Relationships) {
    if (r.Type == type && (kind.empty() || r.DeclarationKind == kind)) out.insert(r.From + ">" + r.To);
  }
  return out;
}

// Text that doesn't parse is recorded as a failure and printed; the default value returned instead
// lets the readers below go on without a crash.
json::Value decode(const std::string& text) {
  base::Result<json::Value> v = json::Decode(text, json::Options{});
  EXPECT_TRUE(v.ok()) << text;
  return v.ok() ? v.value() : json::Value();
}

// Lenient access to a decoded document: a missing member or an item of another type reads as null, "" or [].
const json::Value& member(const json::Value& v, std::string_view name) {
  // Static because the function returns a reference. A member that is found lives inside v, so the
  // decoded document must be held in a named variable while the result is in use, above all in a
  // range-for, where a temporary inside the expression could be gone before the first pass.
  static const json::Value kNull;
  const json::Value* m = v.Find(name);
  return m == nullptr ? kNull : *m;
}
std::string str(const json::Value& v) { return v.is_string() ? v.string_value() : ""; }
const std::vector<json::Value>& arr(const json::Value& v) {
  static const std::vector<json::Value> kNone;
  return v.is_array() ? v.items() : kNone;
}

// ---- Maven ----

std::string pom(const std::string& body) {
  // The body goes in as it is, without escaping, so callers pass finished XML.
  return "<project xmlns=\"http://maven.apache.org/POM/4.0.0\"><modelVersion>4.0.0</modelVersion>" + body +
         "</project>\n";
}
// With no rel the relativePath element is left out, and Maven then looks for the parent at its
// default, ../pom.xml.
std::string parent(const std::string& g, const std::string& a, const std::string& v, const std::string& rel = "") {
  return "<parent><groupId>" + g + "</groupId><artifactId>" + a + "</artifactId><version>" + v + "</version>" +
         (rel.empty() ? "" : "<relativePath>" + rel + "</relativePath>") + "</parent>";
}
std::string dep(const std::string& g, const std::string& a, const std::string& v) {
  return "<dependency><groupId>" + g + "</groupId><artifactId>" + a + "</artifactId>" +
         (v.empty() ? "" : "<version>" + v + "</version>") + "</dependency>";
}

// The reactor order of `mvn -o -B validate` as "groupId:artifactId", or the failure's output.
struct Reactor {
  bool ok = false;
  // Filled from the module banners in the order Maven prints them, which is the build order.
  std::vector<std::string> order;
  std::string output;
};
Reactor mvnValidate(const TempDir& dir) {
  Reactor r;
  // -o keeps Maven off the network and -B turns off interactive output. Standard error is merged
  // so that a failed run can be explained from output alone.
  const testsupport::CommandResult c = RunCommand("cd " + ShellQuote(dir.path()) + " && mvn -o -B validate 2>&1");
  r.ok = c.status == 0;
  r.output = c.out;
  for (std::string_view line : base::SplitLines(c.out)) {
    // [INFO] ---------------------< com.acme:api >---------------------
    const size_t open = line.find("< "), close = line.find(" >");
    // For "[INFO] ---< com.acme:api >---" open is 10 and close is 24; the text starts at 12 and is
    // 24 - 10 - 2 = 12 characters long. Rulers made of dashes alone lack the "< " and are skipped.
    if (base::HasPrefix(line, "[INFO] ---") && open != std::string_view::npos && close != std::string_view::npos) {
      r.order.emplace_back(line.substr(open + 2, close - open - 2));
    }
  }
  return r;
}

// Component key -> "groupId:artifactId" as the POMs declare them (the group inherited from the parent).
std::map<std::string, std::string> coordinates(const declarations::Report& r) {
  // The map is keyed by project ID, and the callers look up relationship ends in it with at(),
  // which throws for an end that is no Maven project.
  std::map<std::string, std::string> out;
  for (const declarations::Project& p : r.Projects) {
    if (p.Kind != "maven") continue;
    std::string g, a;
    for (const projects::Requirement& q : p.Requirements) {
      if (q.Kind == "maven-groupId" && g.empty()) g = q.Value;
      if (q.Kind == "maven-artifactId" && a.empty()) a = q.Value;
      // The parent's group is the part before the first colon: a value beginning "com.acme:root"
      // gives "com.acme". It is used only while no group has been found, so of a groupId and a
      // parent the one listed first decides.
      if (q.Kind == "maven-parent" && g.empty()) g = q.Value.substr(0, q.Value.find(':'));
    }
    out[p.ID] = g + ":" + a;
  }
  return out;
}

TEST(MavenOracleTest, ReactorOrderFollowsTheGraph) {
  TOVRIK_REQUIRE_TOOL("mvn", "command -v mvn");
  TempDir dir("componentmap-mvn");
  // No relativePath: api, core and app sit one level below the root, where Maven's default finds
  // it.
  const std::string root = parent("com.acme", "root", "1.0");
  // The modules are listed with app first, although it depends on core, and core on api. A reactor
  // that merely followed the list would fail the order checks below.
  dir.Write("pom.xml", pom("<groupId>com.acme</groupId><artifactId>root</artifactId><version>1.0</version>"
                           "<packaging>pom</packaging><modules><module>app</module><module>core</module>"
                           "<module>api</module><module>tools</module></modules>"));
  dir.Write("api/pom.xml", pom(root + "<artifactId>api</artifactId>"));
  dir.Write("core/pom.xml", pom(root + "<artifactId>core</artifactId><dependencies>" + dep("com.acme", "api", "1.0") +
                                "</dependencies>"));
  // A dependency written in another letter case is not the sibling to Maven.
  dir.Write("app/pom.xml", pom(root + "<artifactId>app</artifactId><dependencies>" + dep("com.acme", "core", "1.0") +
                               dep("COM.ACME", "api", "1.0") + "</dependencies>"));
  // An aggregator without a parent, whose module names the root as its parent two levels up.
  dir.Write("tools/pom.xml", pom("<groupId>com.acme.tools</groupId><artifactId>tools</artifactId><version>2.0"
                                 "</version><packaging>pom</packaging><modules><module>cli</module></modules>"));
  dir.Write("tools/cli/pom.xml",
            pom(parent("com.acme", "root", "1.0", "../../pom.xml") + "<artifactId>cli</artifactId><dependencies>" +
                dep("com.acme", "app", "1.0") + "</dependencies>"));
  const Reactor mvn = mvnValidate(dir);
  // The COM.ACME dependency of app exists nowhere, yet the run succeeds: the default lifecycle
  // binds no plugin to validate, so nothing asks for that artifact to be resolved.
  ASSERT_TRUE(mvn.ok) << mvn.output;
  const Scanned s = scan(dir);
  const std::map<std::string, std::string> ga = coordinates(s.report);
  // The reactor is the root and everything reachable from it through membership.
  std::set<std::string> reactor = {"com.acme:root"};
  // Repeats until a pass adds nothing, because a membership may be visited before its aggregator
  // is known to belong. If cli > tools comes before tools > root, the first pass adds tools and
  // the second adds cli. The insert runs only when the aggregator is already in the set.
  for (bool grew = true; grew;) {
    grew = false;
    for (const Relationship& r : s.graph.Relationships) {
      if (r.Type == mapdoc::EdgeType::kMemberOf && reactor.contains(ga.at(r.To)) &&
          reactor.insert(ga.at(r.From)).second)
        grew = true;
    }
  }
  // Compared as sets, so this checks who takes part; the order is checked separately below.
  EXPECT_EQ(reactor, std::set<std::string>(mvn.order.begin(), mvn.order.end()));
  // Four modules of the root, plus cli in tools.
  EXPECT_EQ(edges(s.graph, mapdoc::EdgeType::kMemberOf).size(), 5u);
  // Every local dependency (parent or sibling) is built before its dependent, and the ones Maven orders by are
  // all there.
  std::map<std::string, size_t> at;
  for (size_t i = 0; i < mvn.order.size(); ++i) at[mvn.order[i]] = i;
  std::set<std::string> deps;
  for (const Relationship& r : s.graph.Relationships) {
    if (r.Type != mapdoc::EdgeType::kDependsOnLocal) continue;
    // at() throws for a coordinate missing from Maven's output, so a local dependency that leaves
    // the reactor also fails the test.
    EXPECT_LT(at.at(ga.at(r.To)), at.at(ga.at(r.From))) << r.From << " > " << r.To;
    if (r.DeclarationKind == "maven-sibling-dependency") deps.insert(ga.at(r.From) + ">" + ga.at(r.To));
  }
  // app > api is absent because of the letter case, while cli > app shows that a dependency is
  // matched across aggregators. Parent relationships are left out here and only had their order
  // checked.
  EXPECT_EQ(deps, (std::set<std::string>{"com.acme:app>com.acme:core", "com.acme:cli>com.acme:app",
                                         "com.acme:core>com.acme:api"}));
  // Maven puts app after core although app is listed first: the dependency decides.
  EXPECT_LT(at.at("com.acme:core"), at.at("com.acme:app"));
  // The streamed message is evaluated only on failure, when the list has a first element to index.
  EXPECT_TRUE(s.graph.QualifiedReferences.empty()) << s.graph.QualifiedReferences[0].Reason;
}

TEST(MavenOracleTest, RejectedParentVersion) {
  TOVRIK_REQUIRE_TOOL("mvn", "command -v mvn");
  TempDir dir("componentmap-mvn");
  dir.Write("pom.xml", pom("<groupId>com.acme</groupId><artifactId>root</artifactId><version>1.0</version>"
                           "<packaging>pom</packaging><modules><module>a</module></modules>"));
  // The parent is found at ../pom.xml but has version 1.0, not 0.9. Offline, Maven has nowhere
  // else to look, so the build fails.
  dir.Write("a/pom.xml", pom(parent("com.acme", "root", "0.9") + "<artifactId>a</artifactId>"));
  const Reactor mvn = mvnValidate(dir);
  EXPECT_FALSE(mvn.ok);
  // The module declares no version of its own; the 0.9 in the message is inherited from the parent
  // it names.
  EXPECT_THAT(mvn.output, ::testing::HasSubstr("Non-resolvable parent POM for com.acme:a:0.9"));
  const Scanned s = scan(dir);
  std::vector<std::string> reasons;
  for (const QualifiedReference& q : s.graph.QualifiedReferences) reasons.push_back(q.From + " " + q.Reason);
  EXPECT_THAT(reasons, ::testing::ElementsAre("a/pom.xml parent_version_mismatch"));
  // A parent with the wrong version must leave a qualified reference and no dependency edge of
  // whatever declaration kind.
  EXPECT_TRUE(edges(s.graph, mapdoc::EdgeType::kDependsOnLocal).empty());
}

// ---- Cargo ----

TEST(CargoOracleTest, WorkspaceMembersAndPathDependencies) {
  TOVRIK_REQUIRE_TOOL("cargo", "command -v cargo");
  TempDir dir("componentmap-cargo");
  // A workspace root without a package of its own. The glob covers core and api, and tool is named
  // literally. Such a root has no edition to derive a resolver from, so it is set here.
  dir.Write("Cargo.toml", "[workspace]\nmembers = [\"crates/*\", \"tool\"]\nresolver = \"2\"\n");
  auto crate = [&](const std::string& d, const std::string& name, const std::string& deps) {
    dir.Write(d + "/Cargo.toml", "[package]\nname = \"" + name +
                                     "\"\nversion = \"0.1.0\"\nedition = \"2021\"\n\n"
                                     "[dependencies]\n" +
                                     deps);
    // Cargo rejects a package without a target, so each crate needs a source file even if it is
    // empty.
    dir.Write(d + "/src/lib.rs", "\n");
  };
  crate("crates/core", "core-lib", "");
  crate("crates/api", "api", "core-lib = { path = \"../core\" }\n");
  crate("tool", "tool",
        "api = { path = \"../crates/api\" }\ncore-lib = { path = \"../crates/core\", optional = true }\n");
  // --no-deps limits the packages to the workspace's own, and standard error is dropped so that
  // only the JSON reaches the decoder.
  const testsupport::CommandResult c =
      RunCommand("cargo metadata --offline --no-deps --format-version 1 --manifest-path " +
                 ShellQuote(dir / "Cargo.toml") + " 2>/dev/null");
  ASSERT_EQ(c.status, 0) << c.out;
  const json::Value meta = decode(c.out);
  // Cargo's view: package id -> manifest relative to the workspace; members; path dependencies.
  const std::string prefix = dir.path() + "/";
  std::map<std::string, std::string> manifest;
  std::set<std::string> wantDeps;
  std::map<std::string, std::string> byName;
  for (const json::Value& p : arr(member(meta, "packages"))) {
    std::string path = str(member(p, "manifest_path"));
    // Cargo reports absolute manifest paths. Cutting by length relies on them starting with the
    // directory exactly as TempDir spells it, and leaves a key such as "tool/Cargo.toml".
    path = path.substr(prefix.size());
    manifest[str(member(p, "id"))] = path;
    byName[str(member(p, "name"))] = path;
  }
  // A second pass, since a dependency may name a package that is listed later; byName has to be
  // complete first.
  for (const json::Value& p : arr(member(meta, "packages"))) {
    for (const json::Value& d : arr(member(p, "dependencies"))) {
      // Only path dependencies carry this member; those from a registry have none.
      if (d.Find("path") != nullptr)
        wantDeps.insert(manifest[str(member(p, "id"))] + ">" + byName[str(member(d, "name"))]);
    }
  }
  std::set<std::string> wantMembers;
  for (const json::Value& id : arr(member(meta, "workspace_members")))
    wantMembers.insert(manifest[str(id)] + ">Cargo.toml");
  const Scanned s = scan(dir);
  EXPECT_EQ(edges(s.graph, mapdoc::EdgeType::kMemberOf), wantMembers);
  EXPECT_EQ(edges(s.graph, mapdoc::EdgeType::kDependsOnLocal), wantDeps);
  // Keeps the comparison above from passing on two empty sets. The three are api > core, tool >
  // api and tool > core.
  EXPECT_EQ(wantDeps.size(), 3u);
  // The optional dependency is the one partial relationship.
  for (const Relationship& r : s.graph.Relationships) {
    EXPECT_EQ(r.Coverage, r.Condition.find("optional=true") != std::string::npos ? "partial" : "complete") << r.From;
  }
}

// ---- npm ----

TEST(NpmOracleTest, WorkspaceMembers) {
  TOVRIK_REQUIRE_TOOL("npm", "command -v npm");
  TempDir dir("componentmap-npm");
  dir.Write("package.json", R"({"name": "mono", "private": true, "workspaces": ["packages/*", "apps/web"]})");
  dir.Write("packages/a/package.json", R"({"name": "@m/a", "version": "1.0.0"})");
  dir.Write("packages/b/package.json", R"({"name": "@m/b", "version": "1.0.0", "dependencies": {"@m/a": "*"}})");
  dir.Write("apps/web/package.json", R"({"name": "web", "version": "1.0.0", "dependencies": {"@m/b": "^1.0.0"}})");
  // Matches neither workspace pattern, so npm and the graph must both leave it out.
  dir.Write("apps/other/package.json", R"({"name": "other", "version": "1.0.0"})");
  const testsupport::CommandResult c =
      RunCommand("cd " + ShellQuote(dir.path()) + " && npm pkg get name --workspaces 2>/dev/null");
  ASSERT_EQ(c.status, 0) << c.out;
  const json::Value names = decode(c.out);
  std::set<std::string> want;
  for (const json::Value::Member& ws : names.members()) {
    // Accepts two shapes of output: an object that holds the name, or a plain value, in which case
    // the key is taken as the workspace's name.
    want.insert(member(ws.value, "name").is_string() ? str(member(ws.value, "name")) : ws.name);
  }
  const Scanned s = scan(dir);
  std::map<std::string, std::string> nameOf;
  // The graph identifies members by manifest path and npm by package name, so keys are translated
  // before the comparison.
  for (const Component& comp : s.graph.Components) nameOf[comp.Key] = comp.Name;
  std::set<std::string> got;
  for (const Relationship& r : s.graph.Relationships) {
    if (r.Type == mapdoc::EdgeType::kMemberOf) {
      EXPECT_EQ(r.To, "package.json");
      got.insert(nameOf[r.From]);
    }
  }
  EXPECT_EQ(got, want);
  // @m/a, @m/b and web; the size also rules out agreement on nothing.
  EXPECT_EQ(want.size(), 3u);
}

// ---- Go ----

TEST(GoOracleTest, WorkspaceUsesAndLocalReplacements) {
  TOVRIK_REQUIRE_TOOL("go", "command -v go");
  TempDir dir("componentmap-go");
  dir.Write("go.work", "go 1.21\n\nuse (\n\t./app\n\t./lib\n)\n");
  dir.Write("app/go.mod",
            "module example.com/app\n\ngo 1.21\n\nrequire example.com/lib v0.0.0\n\n"
            "replace example.com/lib => ../lib\n\nreplace example.com/gone => ../gone\n");
  dir.Write("lib/go.mod", "module example.com/lib\n\ngo 1.21\n");
  // A module the workspace does not use. It must not show up as a member.
  dir.Write("tool/go.mod", "module example.com/tool\n\ngo 1.21\n");
  // GOTOOLCHAIN=local stops the go command from fetching another toolchain to satisfy a go line.
  const std::string env = "cd " + ShellQuote(dir.path()) + " && GOFLAGS=-mod=mod GOTOOLCHAIN=local ";
  const testsupport::CommandResult work = RunCommand(env + "go work edit -json 2>&1");
  ASSERT_EQ(work.status, 0) << work.out;
  std::set<std::string> wantMembers;
  const json::Value workJSON = decode(work.out);
  for (const json::Value& u : arr(member(workJSON, "Use"))) {
    // Go reports directories as written in the file: "./app" is cleaned to "app" and becomes
    // "app/go.mod>go.work", the form edges() returns.
    wantMembers.insert(base::path::Join({base::path::Clean(str(member(u, "DiskPath"))), "go.mod"}) + ">go.work");
  }
  const testsupport::CommandResult mod = RunCommand(env + "go mod edit -json app/go.mod 2>&1");
  ASSERT_EQ(mod.status, 0) << mod.out;
  std::set<std::string> required;
  // Named so that the references handed out by member and arr stay valid through the loops below.
  const json::Value modJSON = decode(mod.out);
  for (const json::Value& r : arr(member(modJSON, "Require"))) required.insert(str(member(r, "Path")));
  std::set<std::string> wantDeps;
  for (const json::Value& r : arr(member(modJSON, "Replace"))) {
    // A replacement path is relative to the module that declares it, so "../lib" is joined onto
    // "app" and comes out as "lib/go.mod".
    const std::string target = base::path::Join({"app", str(member(member(r, "New"), "Path")), "go.mod"});
    // A replacement counts where the module is required and the replacement's directory is a module.
    if (required.contains(str(member(member(r, "Old"), "Path"))) &&
        RunCommand("test -f " + ShellQuote(dir / target)).status == 0) {
      wantDeps.insert("app/go.mod>" + target);
    }
  }
  const Scanned s = scan(dir);
  EXPECT_EQ(edges(s.graph, mapdoc::EdgeType::kMemberOf), wantMembers);
  EXPECT_EQ(edges(s.graph, mapdoc::EdgeType::kDependsOnLocal), wantDeps);
  // Pins the oracle's own answer: lib is required and exists, while gone is neither, so exactly
  // one replacement is left.
  EXPECT_EQ(wantDeps, std::set<std::string>{"app/go.mod>lib/go.mod"});
}

}  // namespace
}  // namespace tovrik::componentmap
