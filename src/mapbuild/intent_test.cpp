/*
 * Checks how intent observations (interfaces, capabilities, prerequisites, configuration entries)
 * turn into nodes, edges and coverage of a map document. Each test lists observations with obs,
 * and build wraps them in a small report with three declared projects and runs the whole of Build
 * over it. The Built that comes back is then searched by node kind, name, edge type or coverage
 * question. The cancellation test also calls addIntent directly, because that shows the document
 * as the observer left it. Nothing is shared between tests, so each one may use whatever
 * observations it likes.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "componentmap/test_reports.h"
#include "declarations/records.h"
#include "discovery/census.h"
#include "intentmap/observation.h"
#include "mapbuild/mapbuild.h"
#include "mapbuild/observers.h"
#include "profile/report.h"

namespace tovrik::mapbuild {
namespace {

using componentmap::testing::Proj;
using intentmap::Observation;

// The arguments follow the order kind, name, project, state, basis, path, and most are plain
// strings, so a swapped pair still compiles. The project must equal the first argument of a Proj
// in build, such as "svc/go.mod", to be tied to a component; an empty one means no project.
Observation obs(std::string kind, std::string name, std::string project, std::string state, std::string basis,
                std::string path, std::map<std::string, std::string> props = {}, int64_t line = 0) {
  Observation o;
  o.Kind = std::move(kind);
  o.Name = std::move(name);
  o.ProjectID = std::move(project);
  o.State = std::move(state);
  o.Basis = std::move(basis);
  o.Path = std::move(path);
  o.Properties = std::move(props);
  // An observation covers a single line here, so start and end are equal; 0 stands for a test that
  // gives no line.
  o.StartLine = o.EndLine = line;
  return o;
}

// Owns a finished document and answers lookups by linear scan. The pointers and references handed
// out point into doc, so they hold only while this object lives and doc is not changed or
// reassigned.
struct Built {
  mapdoc::Document doc;
  std::vector<const mapdoc::Node*> of(mapdoc::NodeKind kind) const {
    std::vector<const mapdoc::Node*> out;
    for (const auto& n : doc.nodes) {
      if (n.kind == kind) out.push_back(&n);
    }
    return out;
  }
  // Gives the first match in document order, or null. Where several nodes share a kind and name,
  // as the two "db:postgres" capabilities do, the test has to walk of() itself to see them all.
  const mapdoc::Node* named(mapdoc::NodeKind kind, const std::string& name) const {
    for (const auto* n : of(kind)) {
      if (n->name == name) return n;
    }
    return nullptr;
  }
  std::vector<const mapdoc::Edge*> edges(mapdoc::EdgeType type) const {
    std::vector<const mapdoc::Edge*> out;
    for (const auto& e : doc.edges) {
      if (e.type == type) out.push_back(&e);
    }
    return out;
  }
  const mapdoc::Coverage& question(const std::string& q) const {
    for (const auto& c : doc.coverage) {
      if (c.question == q) return c.coverage;
    }
    // Static, because the function returns a reference that must outlive the call. A question the
    // document lacks thus compares as a default coverage instead of crashing the test.
    static const mapdoc::Coverage kNone;
    return kNone;
  }
};

// Runs the full builder rather than addIntent alone, so normalisation and the withheld reasons
// added to the questions are tested too. The status and omissions describe how complete the intent
// scan claims to be.
Built build(std::vector<Observation> observations, std::string status = "complete",
            std::map<std::string, int64_t> omissions = {}) {
  profile::Report report = profile::newReport(".");
  auto disc = std::make_shared<discovery::Report>();
  disc->source = {"git", "4b825dc642cb6eb9a060e54bf8d69288fbee4904", "", "selected_git_tree"};
  // Build refuses a report without a discovery section with kErrNoDiscovery, so even a test about
  // intent alone has to supply one.
  report.discovery = disc;
  auto decl = std::make_shared<declarations::Report>();
  // The first argument of each is the id that observations name as their project. A test that
  // wants an unknown project must use an id outside these three, as "nowhere/pom.xml" is.
  decl->Projects = {Proj("svc/go.mod", "svc", "go", "svc"), Proj("web/package.json", "web", "npm", "web"),
                    Proj("Cargo.toml", ".", "cargo", "crate")};
  report.declarations = decl;
  intentmap::Report intent;
  intent.Coverage.Status = status;
  intent.Coverage.Omissions = std::move(omissions);
  intent.Observations = std::move(observations);
  intent.HasObservations = !intent.Observations.empty();
  Inputs in;
  // Inputs keeps a bare pointer, so intent has to stay alive until Build returns.
  in.Intent = &intent;
  auto r = Build(&report, in);
  // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
  // value. After a failure the caller gets an empty document, in which lookups find nothing.
  EXPECT_TRUE(r.ok()) << r.error().message();
  return {r.ok() ? r.value() : mapdoc::Document{}};
}

// A missing key and an empty value both read as "", so tests that need a key to be absent ask
// properties.contains instead.
std::string prop(const mapdoc::Node& n, const std::string& key) {
  auto it = n.properties.find(key);
  return it == n.properties.end() ? "" : it->second;
}

TEST(Intent, ACancelledContextStopsBeforeTheFirstObservation) {
  intentmap::Report intent;
  intent.Observations = {obs("interface", "http", "svc/go.mod", "declared", "declared_config", "svc/main.go")};
  intent.HasObservations = true;
  // The control case: with a live context this same observation makes one interface node, so the
  // empty result below can only come from the cancellation.
  EXPECT_EQ(build(intent.Observations).of(mapdoc::NodeKind::kInterface).size(), 1u);
  base::Context cancelled = base::Context::WithCancel(base::Context::Background());
  cancelled.Cancel();
  // Build would return the context's error with an empty document, which hides what addIntent did.
  // Starting from a fresh document and calling the observer directly shows that it added no
  // interface.
  Built stopped{mapdoc::New()};
  addIntent(cancelled, stopped.doc, intent);
  EXPECT_TRUE(stopped.of(mapdoc::NodeKind::kInterface).empty());
}

TEST(Intent, Questions) {
  // Even a complete scan with no observations leaves the question partial, because the catalog of
  // known interfaces and capabilities is itself bounded.
  Built b = build({});
  EXPECT_EQ(b.question("interfaces"),
            (mapdoc::Coverage{mapdoc::CoverageStatus::kPartial, {"bounded_interface_and_capability_catalog"}}));
  // The omission key becomes the reason "import_token_limit_reached", and it lands on the
  // capabilities question only; the incomplete status marks both questions.
  b = build({}, "partial", {{"import_token_limit", 2}});
  EXPECT_EQ(b.question("interfaces"), (mapdoc::Coverage{mapdoc::CoverageStatus::kPartial,
                                                        {"bounded_interface_and_capability_catalog",
                                                         "interface_or_capability_observations_incomplete"}}));
  EXPECT_EQ(b.question("capabilities"),
            (mapdoc::Coverage{mapdoc::CoverageStatus::kPartial,
                              {"bounded_interface_and_capability_catalog", "import_token_limit_reached",
                               "interface_or_capability_observations_incomplete"}}));
}

TEST(Intent, CapabilityGroups) {
  std::vector<Observation> list;
  for (int i = 0; i < 25; ++i) {
    list.push_back(obs("capability", "db:postgres", "svc/go.mod", "observed", "imported",
                       "svc/f" + std::to_string(i % 3) + ".go", {{"evidence_scope", "non_test_path_convention"}},
                       i + 1));
  }
  list.push_back(obs("capability", "db:postgres", "web/package.json", "observed", "imported", "web/a.ts",
                     {{"import_qualifier", "type_only"}}));
  list.push_back(obs("capability", "queue:kafka", "", "observed", "imported", "tests/k_test.go",
                     {{"evidence_scope", "test_path_convention"}, {"package", "kafka"}}));
  // The next pairs show how states merge within one group: conditional with observed gives
  // observed, and conditional with declared gives declared. A group with nothing but a conditional
  // entry stays partial, and an unresolved entry keeps its group partial even beside an observed
  // one.
  list.push_back(obs("capability", "cache:redis", "svc/go.mod", "conditional", "declared_dependency", "svc/go.mod"));
  list.push_back(obs("capability", "cache:redis", "svc/go.mod", "observed", "imported", "svc/r.go"));
  list.push_back(
      obs("capability", "cache:memcached", "svc/go.mod", "conditional", "declared_dependency", "svc/go.mod"));
  list.push_back(obs("capability", "cache:memcached", "svc/go.mod", "declared", "declared_dependency", "svc/go.mod"));
  list.push_back(obs("capability", "auth:oidc", "svc/go.mod", "conditional", "declared_dependency", "svc/go.mod"));
  list.push_back(obs("capability", "mq:nats", "svc/go.mod", "unresolved", "imported", "svc/n.go"));
  list.push_back(obs("capability", "mq:nats", "svc/go.mod", "observed", "imported", "svc/n.go"));
  Observation contained = obs("capability", "obj:s3", "svc/go.mod", "observed", "imported", "svc/s.go");
  // The project was inferred from the directory the file lies in, which should weaken the edge to
  // the component but not the capability itself.
  contained.ProjectAttribution = "directory_containment";
  list.push_back(contained);
  list.push_back(obs("import", "fmt", "svc/go.mod", "observed", "imported", "svc/s.go"));
  Built b = build(list);

  std::vector<const mapdoc::Node*> pg;
  for (const auto* n : b.of(mapdoc::NodeKind::kCapability)) {
    if (n->name == "db:postgres") pg.push_back(n);
  }
  // The same capability name in two projects stays two nodes, since grouping is by project as well
  // as by name.
  ASSERT_EQ(pg.size(), 2u);
  const mapdoc::Node* svc = prop(*pg[0], "owning_component").empty() ? pg[1] : pg[0];
  // Tells the two nodes apart by their paths, whatever their order: the svc group has three paths
  // and the web group one, so this loop settles the choice.
  for (const auto* n : pg) {
    if (n->paths.size() > 1) svc = n;
  }
  // Evidence is cut to 20 of the 25 items, while the path count still reports all 3 distinct
  // files.
  EXPECT_EQ(svc->evidence.size(), 20u);
  EXPECT_EQ(prop(*svc, "evidence_path_count"), "3");
  EXPECT_EQ(prop(*svc, "non_test_path_evidence"), "true");
  EXPECT_EQ(prop(*svc, "non_type_only_import_evidence"), "true");
  // The scope of a single observation is not copied onto the group; it is folded into flags such
  // as non_test_path_evidence, which can speak for several observations.
  EXPECT_FALSE(svc->properties.contains("evidence_scope"));
  const mapdoc::Node* web = svc == pg[0] ? pg[1] : pg[0];
  EXPECT_EQ(prop(*web, "state"), "observed");
  EXPECT_EQ(prop(*web, "type_only_import_evidence"), "true");
  EXPECT_FALSE(web->properties.contains("non_type_only_import_evidence"));

  const mapdoc::Node* kafka = b.named(mapdoc::NodeKind::kCapability, "queue:kafka");
  ASSERT_NE(kafka, nullptr);
  // Its sole evidence sits on a test path, so the node takes the role "test"; with an empty
  // project it gets no owning component and no edge.
  EXPECT_EQ(prop(*kafka, "test_only_evidence"), "true");
  EXPECT_EQ(prop(*kafka, "test_evidence_scope_basis"), "path_name_convention");
  EXPECT_EQ(prop(*kafka, "package"), "kafka");
  EXPECT_EQ(prop(*kafka, "role"), "test");
  EXPECT_FALSE(kafka->properties.contains("owning_component"));

  EXPECT_EQ(prop(*b.named(mapdoc::NodeKind::kCapability, "cache:redis"), "state"), "observed");
  EXPECT_EQ(b.named(mapdoc::NodeKind::kCapability, "cache:redis")->coverage.status, mapdoc::CoverageStatus::kComplete);
  EXPECT_EQ(prop(*b.named(mapdoc::NodeKind::kCapability, "cache:memcached"), "state"), "declared");
  EXPECT_EQ(b.named(mapdoc::NodeKind::kCapability, "auth:oidc")->coverage,
            (mapdoc::Coverage{mapdoc::CoverageStatus::kPartial, {"optional_dependency"}}));
  EXPECT_EQ(b.named(mapdoc::NodeKind::kCapability, "mq:nats")->coverage,
            (mapdoc::Coverage{mapdoc::CoverageStatus::kPartial, {"observation_partial"}}));
  EXPECT_EQ(b.named(mapdoc::NodeKind::kCapability, "obj:s3")->coverage.status, mapdoc::CoverageStatus::kComplete);
  EXPECT_EQ(b.of(mapdoc::NodeKind::kCapability).size(), 8u);  // imports make no node

  size_t contained_edges = 0;
  for (const auto* e : b.edges(mapdoc::EdgeType::kUsesCapability)) {
    if (e->to == b.named(mapdoc::NodeKind::kCapability, "obj:s3")->id) {
      ++contained_edges;
      EXPECT_EQ(e->coverage,
                (mapdoc::Coverage{mapdoc::CoverageStatus::kPartial, {"attributed_by_directory_containment"}}));
    }
  }
  EXPECT_EQ(contained_edges, 1u);
  // One edge for each of the eight capability nodes except queue:kafka, which has no project to
  // start from.
  EXPECT_EQ(b.edges(mapdoc::EdgeType::kUsesCapability).size(), 7u);
}

TEST(Intent, InterfacesMetadataAndProtocols) {
  // The observations include pairs that must merge, pairs that must stay apart, prerequisites that
  // become component properties, and values the map must withhold.
  Built b = build({
      obs("interface", "http", "svc/go.mod", "declared", "declared_config", "svc/main.go", {{"port", "8080"}}, 3),
      obs("interface", "http", "svc/go.mod", "declared", "declared_config", "svc/main.go", {{"port", "8080"}}, 9),
      obs("interface", "app", "web/package.json", "conditional", "declared_manifest", "web/package.json",
          {{"interface_kind", "dotnet-application"}, {"target", "a"}, {"condition", "x"}}),
      obs("interface", "app", "web/package.json", "conditional", "declared_manifest", "web/package.json",
          {{"interface_kind", "dotnet-application"}, {"target", "b"}}),
      obs("interface", "python", "svc/go.mod", "declared", "declared_manifest", "svc/go.mod",
          {{"interface_kind", "prerequisite"}, {"target", ">=3.9"}}),
      obs("interface", "node", "svc/go.mod", "declared", "declared_manifest", "svc/go.mod",
          {{"interface_kind", "prerequisite"}}),
      obs("interface", "build.rs", "Cargo.toml", "declared", "declared_manifest", "Cargo.toml",
          {{"interface_kind", "cargo-build-script"}}),
      obs("interface", "bench_a", "Cargo.toml", "declared", "declared_manifest", "Cargo.toml",
          {{"interface_kind", "cargo-bench"}}),
      obs("interface", "Greeter", "", "declared", "declared_contract", "api/greet.proto", {}, 4),
      obs("interface", "Farewell", "", "declared", "declared_contract", "api/greet.proto", {}, 9),
      obs("interface", "Lost", "nowhere/pom.xml", "declared", "declared_contract", "lost/x.proto"),
      obs("config_entry_point", "DATABASE_URL", "svc/go.mod", "partial", "declared_config", "svc/.env",
          {{"route", "/ok"}, {"path", "/etc/secret"}, {"bad\nkey", "v"}, {"long", std::string(9000, 'x')}}),
      obs("interface", "readme", "svc/go.mod", "declared", "declared_config", "svc/README.md"),
      obs("interface", std::string(9000, 'T'), "svc/go.mod", "declared", "declared_contract", "svc/api.yaml"),
      obs("interface", "rustc", "Cargo.toml", "declared", "declared_manifest", "Cargo.toml",
          {{"interface_kind", "prerequisite"}, {"target", std::string(9000, '1')}}),
      obs("capability", "db:x", "svc/go.mod", "observed", "imported", ""),
  });
  // One node for the two lines of one interface, with the first line's evidence.
  const mapdoc::Node* http = b.named(mapdoc::NodeKind::kInterface, "http");
  ASSERT_NE(http, nullptr);
  EXPECT_EQ(http->evidence[0].span->start_line, 3);
  EXPECT_EQ(prop(*http, "port"), "8080");
  EXPECT_EQ(prop(*http, "observation_kind"), "interface");
  size_t apps = 0;
  for (const auto* n : b.of(mapdoc::NodeKind::kInterface)) {
    if (n->name != "app") continue;
    ++apps;
    EXPECT_EQ(n->coverage, (mapdoc::Coverage{mapdoc::CoverageStatus::kPartial, {"observation_conditional"}}));
  }
  // Unlike the http pair, these two share a name and path but differ in their properties, so they
  // must not collapse into one node.
  EXPECT_EQ(apps, 2u);
  // A prerequisite describes what a component needs, so it makes no interface node and is folded
  // into the component's properties instead.
  EXPECT_EQ(b.named(mapdoc::NodeKind::kInterface, "python"), nullptr);
  EXPECT_EQ(prop(*b.named(mapdoc::NodeKind::kInterface, "bench_a"), "role"), "tooling");
  EXPECT_EQ(prop(*b.named(mapdoc::NodeKind::kInterface, "bench_a"), "role_basis"), "interface_kind");
  for (const auto* n : b.of(mapdoc::NodeKind::kComponent)) {
    if (n->name == "svc") {
      // Requirements are joined in sorted order, not in the order observed: python came first in
      // the list. One without a target, like node, appears as its bare name.
      EXPECT_EQ(prop(*n, "runtime_requirements"), "node; python >=3.9");
    }
    if (n->name == "crate") {
      EXPECT_EQ(prop(*n, "build_script"), "build.rs");
      // The target of rustc is 9,000 characters, over the 8,192-byte bound, so the reason is
      // recorded in place of the text.
      EXPECT_EQ(prop(*n, "runtime_requirements_withheld"), "text_too_long");
    }
  }
  // The protocol file: one content node that declares both services; none for the file of an unknown project.
  size_t protoNodes = 0;
  for (const auto* n : b.of(mapdoc::NodeKind::kContent)) {
    if (n->paths[0] == "api/greet.proto") {
      ++protoNodes;
      EXPECT_EQ(prop(*n, "role"), "declared_contract");
      EXPECT_EQ(prop(*n, "bytes"), "0");
      EXPECT_EQ(n->coverage.status, mapdoc::CoverageStatus::kComplete);
      EXPECT_EQ(n->evidence[0].basis, "rule_inferred");
    }
    EXPECT_NE(n->paths[0], "lost/x.proto");
  }
  EXPECT_EQ(protoNodes, 1u);
  size_t fromContent = 0;
  // rfind with position 0 matches only at the start of the id, and the resulting bool adds 0 or 1.
  // Greeter and Farewell give the two edges.
  for (const auto* e : b.edges(mapdoc::EdgeType::kDeclares)) fromContent += e->from.rfind("content:", 0) == 0;
  EXPECT_EQ(fromContent, 2u);
  // Repository text the map cannot hold is withheld with its reason; the README observation is left out.
  const mapdoc::Node* env = b.named(mapdoc::NodeKind::kInterface, "DATABASE_URL");
  ASSERT_NE(env, nullptr);
  // A route is allowed to begin with a slash, whereas the same shape under the key "path" is
  // withheld as an absolute path.
  EXPECT_EQ(prop(*env, "route"), "/ok");
  EXPECT_EQ(prop(*env, "path_withheld"), "absolute_path");
  EXPECT_EQ(prop(*env, "long_withheld"), "text_too_long");
  // The key "bad\nkey" holds a control character, so it cannot carry a "_withheld" property of its
  // own and is merely counted.
  EXPECT_EQ(prop(*env, "properties_withheld"), "1");
  EXPECT_EQ(env->coverage, (mapdoc::Coverage{mapdoc::CoverageStatus::kPartial, {"observation_partial"}}));
  EXPECT_EQ(b.named(mapdoc::NodeKind::kInterface, "readme"), nullptr);
  // An overlong name does not drop the statement: the interface node stays and records why its
  // name is missing.
  size_t withheldNames = 0;
  for (const auto* n : b.of(mapdoc::NodeKind::kInterface))
    withheldNames += prop(*n, "name_withheld") == "text_too_long";
  EXPECT_EQ(withheldNames, 1u);
  EXPECT_EQ(b.named(mapdoc::NodeKind::kCapability, "db:x"), nullptr);  // an empty evidence path
  // Statements dropped for their evidence path leave no node to carry a reason, so the reason goes
  // to the question: the documentation one comes from svc/README.md, the invalid one from the
  // empty path of db:x.
  EXPECT_EQ(b.question("interfaces").reasons,
            (std::vector<std::string>{"bounded_interface_and_capability_catalog",
                                      "observation_withheld_documentation_path", "observation_withheld_invalid_path"}));
}

}  // namespace
}  // namespace tovrik::mapbuild
