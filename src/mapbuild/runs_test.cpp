/*
 * Checks the edges that lead from deployables to components: Procfile processes, GitHub Actions
 * working directories, Aspire hosts and Dockerfiles. Small builders make definitions and
 * references by hand, except that Dockerfiles go through the real reader; the build helper turns
 * them and a list of projects into a whole map. Assertions then find a deployable by its
 * recomputed node id and compare the edges that leave it, or the coverage on its facts. Expected
 * discriminators contain component ids, so these are looked up in the map just built instead of
 * being written out.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "componentmap/test_reports.h"
#include "declarations/records.h"
#include "deployables/readers.h"
#include "deployables/report.h"
#include "discovery/census.h"
#include "mapbuild/deploy.h"
#include "mapbuild/deploy_testing.h"
#include "mapbuild/mapbuild.h"
#include "profile/report.h"

namespace tovrik::mapbuild {
namespace {

using componentmap::testing::Proj;
using componentmap::testing::Req;
using deployables::Definition;
using deployables::Reference;

// Coverage is "complete" and the evidence is one fixed record, so the differences between
// definitions lie in their identity and references.
Definition definition(std::string provider, std::string kind, std::string name, std::string path,
                      std::vector<Reference> refs) {
  Definition d;
  d.Provider = std::move(provider);
  d.Kind = std::move(kind);
  d.Name = std::move(name);
  d.Path = std::move(path);
  d.Coverage = "complete";
  d.Evidence.push_back({"process", "", 2, "procfile-process"});
  d.References = std::move(refs);
  return d;
}

// The source serves as both the reference's value and its SourcePath, and it is moved only after
// the first use. An empty source with "unresolved" stands for a command whose file could not be
// determined.
Reference target(std::string source, std::string qualification = "local", int64_t line = 2) {
  Reference r = deployables::NewReference("process_target", source, std::move(qualification),
                                          {"command target", "", line, "procfile-target"});
  r.SourcePath = std::move(source);
  return r;
}

// The empty fallback keeps front() from being called on an empty vector, since EXPECT_EQ records a
// failure but lets execution go on. The path is set again because nodeID depends on it.
Definition dockerfile(const std::string& path, const std::string& content) {
  deployables::internal::ReadResult r = deployables::internal::ReadDockerfile(path, content);
  EXPECT_EQ(r.definitions.size(), 1u);
  Definition d = r.definitions.empty() ? Definition{} : std::move(r.definitions.front());
  d.Path = path;
  return d;
}

// Has to agree with the id the map builder assigns, made from the path and provider:kind:name. If
// the two diverged, from() would return nothing for every deployable.
std::string nodeID(const Definition& d) {
  return mapdoc::NewNode(mapdoc::NodeKind::kDeployable, {d.Path}, d.Provider + ":" + d.Kind + ":" + d.Name).id;
}

// Owns the document; from() and fact() return pointers into it, which are good only while this
// object lives and its document is not replaced.
struct Map {
  mapdoc::Document doc;
  // Returns the first match, so pass an ecosystem when several components share a root. A
  // component without a "root" property would make at() throw.
  std::string component(const std::string& root, const std::string& eco = "") const {
    for (const auto& n : doc.nodes) {
      if (n.kind == mapdoc::NodeKind::kComponent && n.properties.at("root") == root &&
          (eco.empty() || n.properties.at("ecosystem") == eco)) {
        return n.id;
      }
    }
    return "";
  }
  std::vector<const mapdoc::Edge*> from(const std::string& id) const {
    std::vector<const mapdoc::Edge*> out;
    for (const auto& e : doc.edges) {
      if (e.from == id) out.push_back(&e);
    }
    return out;
  }
  // Null covers both an unknown node and a node without such a fact, so callers have to check
  // before dereferencing.
  const mapdoc::Fact* fact(const std::string& id, const std::string& name) const {
    for (const auto& n : doc.nodes) {
      if (n.id != id) continue;
      for (const auto& f : n.facts) {
        if (f.name == name) return &f;
      }
    }
    return nullptr;
  }
};

Map build(std::vector<declarations::Project> projects, const deployables::Report& deployed) {
  return {testing::BuildDeployMap(std::move(projects), deployed)};
}

deployables::Report reportOf(std::vector<Definition> defs) { return testing::ReportOf(std::move(defs)); }

// Checks both outcomes for a process target: an edge with the fact left complete, or no edge and a
// reason on the fact.
TEST(Procfile, Edges) {
  struct Case {
    std::vector<declarations::Project> projects;
    Reference target;
    std::string ownerRoot;  // "" when no edge is expected
    std::string reason;     // the fact's reason without an edge
  };
  // The mismatch row has a python project at the top, but "app/main.py" meets the npm component in
  // "app" first and the search stops there. In the missing-owner row "server.js" lies in ".", and
  // a component in "web" is below it, not above. The last row stops at the ".sh" extension, before
  // any owner is sought, although a component exists at the top.
  const Case cases[] = {
      {{Proj("package.json", ".", "npm", "web")}, target("server.js"), ".", ""},
      {{Proj("pyproject.toml", ".", "python", "app"), Proj("app/package.json", "app", "npm", "ui")},
       target("app/main.py"),
       "",
       "procfile_component_owner_mismatch"},
      {{Proj("pyproject.toml", ".", "python-uv", "app")}, target("app/main.py"), ".", ""},
      {{Proj("app/package.json", "app", "npm", "a"), Proj("app/pyproject.toml", "app", "python", "b")},
       target("app/main.py"),
       "",
       "ambiguous_procfile_component_owner"},
      {{Proj("web/package.json", "web", "npm", "web")}, target("server.js"), "", "procfile_component_owner_missing"},
      {{Proj("package.json", ".", "npm", "web")}, target("", "unresolved"), "", "procfile_target_unresolved"},
      {{Proj("package.json", ".", "npm", "web")}, target("bin/start.sh"), "", "procfile_target_unsupported"},
  };
  for (const Case& c : cases) {
    const Definition web = definition("procfile", "process", "web", "Procfile", {c.target});
    const Map m = build(c.projects, reportOf({web}));
    const auto edges = m.from(nodeID(web));
    const mapdoc::Fact* f = m.fact(nodeID(web), "process_target");
    // Fatal on purpose, since the pointer is dereferenced below. It also proves that the node
    // exists, so an empty edge list means that no edge was made.
    ASSERT_NE(f, nullptr);
    if (c.ownerRoot.empty()) {
      EXPECT_TRUE(edges.empty()) << c.target.SourcePath;
      EXPECT_EQ(f->coverage, (mapdoc::Coverage{mapdoc::CoverageStatus::kPartial, {c.reason}})) << c.target.SourcePath;
      continue;
    }
    ASSERT_EQ(edges.size(), 1u) << c.target.SourcePath;
    const mapdoc::Edge& e = *edges.front();
    EXPECT_EQ(e.type, mapdoc::EdgeType::kRuns);
    EXPECT_EQ(e.to, m.component(c.ownerRoot));
    EXPECT_EQ(e.discriminator, "procfile-process:web:" + c.target.SourcePath);
    EXPECT_EQ(e.coverage, (mapdoc::Coverage{mapdoc::CoverageStatus::kPartial, {"procfile_process_target_static"}}));
    EXPECT_EQ(e.properties.at("reason"), "procfile_literal_target_matches_component");
    EXPECT_EQ(e.properties.at("relationship_basis"), "selected-source-and-component-root");
    // One entry for the Procfile declaration, one for the started file, and at least one copied
    // from the component.
    ASSERT_GE(e.evidence.size(), 3u);
    // An edge leaves the target fact as it was; only the refusals downgrade it to partial.
    EXPECT_EQ(f->coverage, (mapdoc::Coverage{mapdoc::CoverageStatus::kComplete, {}}));
  }

  // Two processes starting one file: two edges.
  const Definition web = definition("procfile", "process", "web", "Procfile", {target("server.js")});
  // Same file and same Procfile as "web", but the process name is part of the node id, so each
  // process has its own node and its edge is not taken for a repeat.
  const Definition worker = definition("procfile", "process", "worker", "Procfile", {target("server.js", "local", 3)});
  const Map m = build({Proj("package.json", ".", "npm", "web")}, reportOf({web, worker}));
  EXPECT_EQ(m.from(nodeID(web)).size(), 1u);
  EXPECT_EQ(m.from(nodeID(worker)).size(), 1u);
}

TEST(Workflow, Edges) {
  // Checkout and CheckoutNamed are set directly, as they steer the owner lookup: a named checkout
  // is refused, while an unnamed one only has its prefix stripped from the path.
  auto wd = [](std::string value, std::string qualification = "local", std::string checkout = "", bool named = false) {
    Reference r = deployables::NewReference("working_directory", value, std::move(qualification),
                                            {"working-directory", value, 4, "github-step-field"});
    r.Checkout = std::move(checkout);
    r.CheckoutNamed = named;
    return r;
  };
  // Five directories lead to one edge. The first two clean to the same path and collapse, the
  // matrix expression is not local, the third-from-last rule of a named checkout refuses
  // "other/services/api", and "tools" is not among the report's directories.
  const Definition ci = definition("github-actions", "workflow", "ci", ".github/workflows/ci.yml",
                                   {wd("services/api"), wd("./services/api"), wd("${{ matrix.dir }}", "unresolved"),
                                    wd("other/services/api", "local", "other", true), wd("tools")});
  const std::vector<declarations::Project> projects = {Proj("services/api/go.mod", "services/api", "go", "api")};
  deployables::Report report = reportOf({ci});
  // An empty directory set switches the existence check off, so it has to be filled for "tools" to
  // be reported as path_not_in_repository. The top directory needs no entry, because "." is exempt
  // from that check.
  report.Directories = {"services", "services/api", ".github", ".github/workflows"};
  const Map m = build(projects, report);
  const auto edges = m.from(nodeID(ci));
  std::vector<std::string> got;
  for (const mapdoc::Edge* e : edges) {
    if (e->type == mapdoc::EdgeType::kBuilds) got.push_back(e->discriminator + " " + e->coverage.reasons.front());
  }
  // Comparing the whole list also proves that "./services/api" did not add a second edge.
  EXPECT_EQ(got, (std::vector<std::string>{"workflow-workdir:services/api:" + m.component("services/api") +
                                           " workflow_working_directory_association"}));
  // The missing directory of a complete snapshot says so on its fact; the named checkout likewise.
  for (const auto& n : m.doc.nodes) {
    if (n.id != nodeID(ci)) continue;
    std::vector<std::string> reasons;
    // The comparison below is exact, so the unresolved matrix expression must not appear among the
    // partial facts.
    for (const auto& f : n.facts) {
      if (f.coverage.status == mapdoc::CoverageStatus::kPartial) reasons.push_back(f.coverage.reasons.front());
    }
    std::sort(reasons.begin(), reasons.end());
    EXPECT_EQ(reasons, (std::vector<std::string>{"named_repository_checkout", "path_not_in_repository"}));
  }
}

// An Aspire host's AddProject calls name generated types, and an edge is expected only where such
// a type leads through the host's project references to one component.
TEST(Aspire, DeclaredRuns) {
  // The defaults describe the plain situation, a reference that is an ordinary resource under its
  // default type name; the other arguments let a row depart from it.
  auto projectRef = [](std::string target, std::string resource = "default", bool custom = false) {
    projects::Reference r = componentmap::testing::Ref("project-reference", target, "src/AppHost/AppHost.csproj");
    r.AspireResource = std::move(resource);
    r.AspireCustomName = custom;
    return r;
  };
  // The SDK requirement is recorded against the host project's own file, and a non-empty condition
  // makes it conditional. Both arguments exist so that rows can take away the proof that this
  // project is an Aspire host.
  auto host = [](std::vector<projects::Reference> refs, std::string sdk = "Aspire.AppHost.Sdk/9.1.0",
                 std::string condition = "") {
    declarations::Project p = Proj("src/AppHost/AppHost.csproj", "src/AppHost", "dotnet", "AppHost");
    p.Requirements.push_back(Req("dotnet-sdk", sdk, p.ID, "declared", condition));
    p.References = std::move(refs);
    return p;
  };
  auto call = [](std::string type, int64_t line) {
    return deployables::NewReference("aspire_project", type, "declared",
                                     {"AddProject", "", line, "aspire-csharp-top-level-static"});
  };
  // "Api" is called twice and must still give one edge. "AppHost" names the host itself, which is
  // not among its own project references, so it must give none.
  Definition app = definition("aspire-apphost", "service", "AppHost", "src/AppHost/Program.cs",
                              {call("Api", 5), call("My_Web", 6), call("Api", 7), call("AppHost", 8)});
  const declarations::Project api = Proj("src/Api/Api.csproj", "src/Api", "dotnet", "Api");
  const declarations::Project web = Proj("src/My.Web/My.Web.csproj", "src/My.Web", "dotnet", "Web");

  Map m = build({host({projectRef("src/Api/Api.csproj"), projectRef("src/My.Web/My.Web.csproj")}), api, web},
                reportOf({app}));
  std::vector<std::string> got;
  for (const mapdoc::Edge* e : m.from(nodeID(app))) got.push_back(e->discriminator);
  std::sort(got.begin(), got.end());
  // "My_Web" matches through the project file name, My.Web.csproj with the dot turned into an
  // underscore. The component's declared name is "Web" and plays no part.
  EXPECT_EQ(got, (std::vector<std::string>{"aspire-project:Api:" + m.component("src/Api"),
                                           "aspire-project:My_Web:" + m.component("src/My.Web")}));
  for (const mapdoc::Edge* e : m.from(nodeID(app))) {
    EXPECT_EQ(e->type, mapdoc::EdgeType::kRuns);
    EXPECT_EQ(e->coverage,
              (mapdoc::Coverage{mapdoc::CoverageStatus::kPartial, {"aspire_static_declaration_not_executed"}}));
    EXPECT_EQ(e->properties.at("reason"), "aspire_addproject_declares_run");
    // An edge has to show every link of the chain: the SDK that makes the project a host, the
    // AddProject call, the project reference, and the declaration of the target project.
    ASSERT_EQ(e->evidence.size(), 4u);
    std::vector<std::string> rules;
    for (const auto& ev : e->evidence) rules.push_back(ev.rule->id + " " + ev.path);
    std::sort(rules.begin(), rules.end());
    // Only the last link differs between the two edges, so the expected path is picked by the type
    // name in the discriminator.
    const std::string target =
        e->discriminator.find(":Api:") != std::string::npos ? "src/Api/Api.csproj" : "src/My.Web/My.Web.csproj";
    EXPECT_EQ(rules,
              (std::vector<std::string>{"tovrik/aspire-apphost-sdk src/AppHost/AppHost.csproj",
                                        "tovrik/deployables/aspire-csharp-top-level-static src/AppHost/Program.cs",
                                        "tovrik/dotnet-project-reference src/AppHost/AppHost.csproj",
                                        "tovrik/project-declaration " + target}));
  }

  struct Case {
    std::string what;
    std::vector<declarations::Project> projects;
    size_t edges;
  };
  // A custom name, an empty target or a non-ASCII file name on one reference costs the host all
  // its edges, including the otherwise good "Api". A collision is narrower: a/Api.csproj and
  // b/Api.csproj both become "Api", so that name is dropped while "My_Web" still gets its edge,
  // hence the 1. The last row has a component at the right path, but in the npm ecosystem.
  const Case cases[] = {
      {"sdk under a condition", {host({projectRef("src/Api/Api.csproj")}, "Aspire.AppHost.Sdk/9.1.0", "x"), api}, 0},
      {"no sdk", {host({projectRef("src/Api/Api.csproj")}, "Microsoft.NET.Sdk"), api}, 0},
      {"two projects at the host",
       {host({projectRef("src/Api/Api.csproj")}), api, Proj("src/AppHost/Other.csproj", "src/AppHost", "dotnet")},
       0},
      {"a custom name anywhere",
       {host({projectRef("src/Api/Api.csproj"), projectRef("src/My.Web/My.Web.csproj", "default", true)}), api, web},
       0},
      {"an empty target", {host({projectRef("src/Api/Api.csproj"), projectRef("")}), api}, 0},
      {"a non-ASCII name",
       {host({projectRef("src/Api/Api.csproj"), projectRef("src/Caf\xc3\xa9/Caf\xc3\xa9.csproj")}), api},
       0},
      {"colliding type names",
       {host({projectRef("a/Api.csproj"), projectRef("b/Api.csproj"), projectRef("src/My.Web/My.Web.csproj")}),
        Proj("a/Api.csproj", "a", "dotnet"), Proj("b/Api.csproj", "b", "dotnet"), web},
       1},
      {"not a resource", {host({projectRef("src/Api/Api.csproj", "false")}), api}, 0},
      {"resource unresolved", {host({projectRef("src/Api/Api.csproj", "unresolved")}), api}, 0},
      {"target of another kind",
       {host({projectRef("src/Api/Api.csproj")}), Proj("src/Api/Api.csproj", "src/Api", "npm")},
       0},
  };
  for (const Case& c : cases) {
    // The same four calls are used for every row, so a call whose type has no matching reference
    // simply adds nothing to the count.
    m = build(c.projects, reportOf({app}));
    EXPECT_EQ(m.from(nodeID(app)).size(), c.edges) << c.what;
  }

  // The type name is the file name without its extension, with dots and dashes turned into
  // underscores; directories do not count. A non-ASCII or empty stem yields "", meaning no name
  // can be derived.
  EXPECT_EQ(defaultAspireTypeName("src/My.Api/My.Api.csproj"), "My_Api");
  EXPECT_EQ(defaultAspireTypeName("workers/order-worker.csproj"), "order_worker");
  EXPECT_EQ(defaultAspireTypeName("a/Caf\xc3\xa9.csproj"), "");
  EXPECT_EQ(defaultAspireTypeName(".csproj"), "");
}

// Checks which evidence wins when a Dockerfile is tied to components: an archive or Cargo build
// traced through its instructions is preferred to merely sharing a directory.
TEST(DockerfileEdges, Tiers) {
  // One module in services/api and one at the top, so a result of "api" or "shop" tells an archive
  // match from the fallback for a Dockerfile at the top.
  const std::vector<declarations::Project> maven = {componentmap::testing::Pom("services/api", "org.x", "api", "1.0"),
                                                    componentmap::testing::Pom(".", "org.x", "shop", "1.0")};
  const Definition war = definition("maven", "archive", "api-1.0.war", "services/api/pom.xml", {});
  const Definition rootWar = definition("maven", "archive", "shop.war", "pom.xml", {});
  struct Case {
    std::string what;
    std::string path, content;
    // Component ids are replaced by the short names "api" and "shop" before comparing; an empty
    // list means that no edge may exist.
    std::vector<std::string> want;  // discriminator prefixes + reason
  };
  // The copied path is the module's directory, then "target", then the archive name, which is what
  // ties the image to the api component.
  const std::string copy = "FROM tomcat:10\nCOPY services/api/target/api-1.0.war /usr/local/tomcat/webapps/\n";
  // The same archive by a longer route: services/api is copied to /app, so /app/target/api-1.0.war
  // in the build stage leads back to services/api/target/api-1.0.war.
  const std::string staged =
      "FROM maven:3 AS build\nCOPY services/api /app\nRUN mvn -B package\nFROM tomcat:10\n"
      "COPY --from=build /app/target/api-1.0.war /usr/local/tomcat/webapps/\n";
  // An archive counts only if it survives into the final stage: removing webapps afterwards, or
  // ending with a bare alpine stage, falls back to the component beside the Dockerfile. A copy
  // from "build/" instead of "target/" falls back too, as does any archive copy in a Dockerfile
  // below the top. In "deploy" there is no component to fall back to, and the zigbuild row expects
  // no edge even though the Dockerfile sits in a component root.
  const Case cases[] = {
      {"context copy",
       "Dockerfile",
       copy,
       {"dockerfile-artifact:Dockerfile:api dockerfile_copy_source_matches_maven_archive"}},
      {"stage copy",
       "Dockerfile",
       staged,
       {"dockerfile-artifact:Dockerfile:api dockerfile_copy_source_matches_maven_archive"}},
      {"overwritten later",
       "Dockerfile",
       copy + "RUN rm -rf /usr/local/tomcat/webapps\n",
       {"dockerfile:Dockerfile:shop dockerfile_co_located_with_component"}},
      {"in an earlier stage",
       "Dockerfile",
       copy + "FROM alpine\n",
       {"dockerfile:Dockerfile:shop dockerfile_co_located_with_component"}},
      {"from another directory",
       "Dockerfile",
       "FROM tomcat\nCOPY build/api-1.0.war /srv/\n",
       {"dockerfile:Dockerfile:shop dockerfile_co_located_with_component"}},
      {"root module",
       "Dockerfile",
       "FROM tomcat\nCOPY target/shop.war /srv/\n",
       {"dockerfile-artifact:Dockerfile:shop dockerfile_copy_source_matches_maven_archive"}},
      {"not at the root",
       "services/api/Dockerfile",
       "FROM tomcat\nCOPY target/api-1.0.war /srv/\n",
       {"dockerfile:services/api/Dockerfile:api dockerfile_co_located_with_component"}},
      {"in no component root", "deploy/Dockerfile", "FROM alpine\n", {}},
      {"zigbuild", "services/api/Dockerfile", "FROM rust\nRUN cargo zigbuild --bin x\n", {}},
  };
  for (const Case& c : cases) {
    const Definition d = dockerfile(c.path, c.content);
    const Map m = build(maven, reportOf({war, rootWar, d}));
    const std::string api = m.component("services/api"), shop = m.component(".");
    std::vector<std::string> got;
    for (const mapdoc::Edge* e : m.from(nodeID(d))) {
      std::string disc = e->discriminator;
      // Every discriminator must contain the id of its target: if find() failed, replace() would
      // throw out_of_range.
      disc.replace(disc.find(e->to), e->to.size(), e->to == api ? "api" : e->to == shop ? "shop" : e->to);
      got.push_back(disc + " " + e->coverage.reasons.front());
    }
    // Compared without sorting, which is enough because no row expects more than one edge.
    EXPECT_EQ(got, c.want) << c.what;
  }

  // Two Maven components that produce the archive the image carries: no archive edge.
  const std::vector<declarations::Project> twins = {Proj("a/pom.xml", "a", "maven", "api"),
                                                    Proj("a/build.gradle.kts", "a", "maven", "api2")};
  // /app is the whole build context here, so /app/a/target/api-1.0.war leads back to
  // a/target/api-1.0.war. Both twins are rooted at "a", so the path cannot tell them apart, and
  // nothing is rooted beside the Dockerfile to fall back on.
  const Definition d = dockerfile("Dockerfile",
                                  "FROM maven AS build\nCOPY . /app\nFROM tomcat\n"
                                  "COPY --from=build /app/a/target/api-1.0.war /srv/\n");
  Map m = build(twins, reportOf({definition("maven", "archive", "api-1.0.war", "a/pom.xml", {}), d}));
  EXPECT_TRUE(m.from(nodeID(d)).empty());
  // With one of them, the walk from the final stage to the build context shows it.
  m = build({twins.front()}, reportOf({definition("maven", "archive", "api-1.0.war", "a/pom.xml", {}), d}));
  // Fatal, because front() on an empty vector in the next check would be undefined behavior.
  ASSERT_EQ(m.from(nodeID(d)).size(), 1u);
  EXPECT_EQ(m.from(nodeID(d)).front()->to, m.component("a"));

  // Two components rooted with the Dockerfile: one edge to each.
  const Definition multi = dockerfile("svc/Dockerfile", "FROM alpine\n");
  // Sharing a root blocks a Procfile target, but here it is not an obstacle: both components get
  // an edge, under a discriminator and reason of their own.
  m = build({Proj("svc/package.json", "svc", "npm", "a"), Proj("svc/pyproject.toml", "svc", "python", "b")},
            reportOf({multi}));
  std::vector<std::string> got;
  for (const mapdoc::Edge* e : m.from(nodeID(multi))) got.push_back(e->discriminator + " " + e->coverage.reasons[0]);
  std::sort(got.begin(), got.end());
  std::vector<std::string> want = {"dockerfile-multi:" + m.component("svc", "npm"),
                                   "dockerfile-multi:" + m.component("svc", "python")};
  // Component ids have no known order, so both lists are sorted. Adding the suffix afterwards
  // keeps the order as long as neither id is a prefix of the other, since the suffix is the same.
  std::sort(want.begin(), want.end());
  for (std::string& w : want) w += " dockerfile_co_located_with_multiple_components";
  EXPECT_EQ(got, want);

  // A root Dockerfile that builds the Cargo workspace.
  const Definition cargo =
      dockerfile("Dockerfile", "FROM rust AS build\nCOPY crates crates\nRUN cargo build --release\n");
  m = build({Proj("Cargo.toml", ".", "cargo-workspace", "ws")}, reportOf({cargo}));
  const auto edges = m.from(nodeID(cargo));
  ASSERT_EQ(edges.size(), 1u);
  // The Dockerfile also shares its directory with this component, yet the single edge carries the
  // stronger reason, so co-location must not add a second one.
  EXPECT_EQ(edges.front()->coverage.reasons.front(), "dockerfile_copy_and_build_evidence_matches_cargo_component");
  EXPECT_EQ(edges.front()->evidence.size(), 2u);
}

}  // namespace
}  // namespace tovrik::mapbuild
