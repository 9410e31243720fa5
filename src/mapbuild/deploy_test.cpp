/*
 * Checks how declared projects and a deployables report become the nodes, edges, facts and
 * coverage of a map document, and how the helpers behind that pass group definitions, choose
 * owners and normalize image names. Inputs are either built by hand with def and ref or read from
 * file text by a collector whose Finish yields the report. build runs the pass and wraps the
 * document in Mapped, which tests query by node id, component root or edge type. nodeID computes a
 * definition's identity independently of the pass, so a lookup also checks that the identity is
 * the expected one. Pointers and references obtained from Mapped lead into its document and stop
 * being valid once that variable is assigned a new build.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/context.h"
#include "base/path.h"
#include "base/strings.h"
#include "componentmap/test_reports.h"
#include "declarations/records.h"
#include "deployables/collector.h"
#include "deployables/report.h"
#include "discovery/census.h"
#include "mapbuild/deploy.h"
#include "mapbuild/deploy_testing.h"
#include "mapbuild/mapbuild.h"
#include "profile/report.h"

namespace tovrik::mapbuild {
namespace {

using componentmap::testing::Proj;
using deployables::Definition;
using deployables::Reference;

// The kind and value go in twice, once as the reference itself and once as the field and value of
// its evidence, so they are copied while the other strings can be moved.
Reference ref(std::string kind, std::string value, std::string qualification = "local", int64_t line = 3,
              std::string basis = "compose-build-field") {
  return deployables::NewReference(kind, value, std::move(qualification), {kind, value, line, std::move(basis)});
}

Definition def(std::string provider, std::string kind, std::string name, std::string path,
               std::vector<Reference> refs = {}, std::string coverage = "complete") {
  Definition d;
  d.Provider = std::move(provider);
  d.Kind = std::move(kind);
  d.Name = std::move(name);
  d.Path = std::move(path);
  d.Coverage = std::move(coverage);
  // A filler of the length of a hex SHA-256 digest; it is compared as it stands with the node's
  // source_sha256 property.
  d.SourceSHA256 = std::string(64, 'a');
  d.Evidence.push_back({"field", "", 1, "test-basis"});
  d.References = std::move(refs);
  return d;
}

// The id of a definition's node; a Terraform file stands for its directory.
std::string nodeID(const Definition& d) {
  // All files of one directory share an id: "infra/net/main.tf" and "infra/net/vars.tf" both give
  // the path "infra/net" and the name "net". A file at the top has the directory "." and takes the
  // name "(root)".
  if (d.Provider == "terraform") {
    const std::string dir = base::path::Dir(d.Path);
    const std::string name = dir == "." ? "(root)" : std::string(base::path::Base(dir));
    return mapdoc::NewNode(mapdoc::NodeKind::kDeployable, {dir}, "terraform:infrastructure:" + name).id;
  }
  // The name passes through identityText, so a name that the map withholds still leads to the id
  // of its node.
  return mapdoc::NewNode(mapdoc::NodeKind::kDeployable, {d.Path},
                         d.Provider + ":" + d.Kind + ":" + identityText(d.Name))
      .id;
}

struct Mapped {
  mapdoc::Document doc;

  // Returns null when no node has the id, which tests use to show that a definition was left out.
  // The pointer leads into doc.nodes.
  const mapdoc::Node* node(const std::string& id) const {
    for (const auto& n : doc.nodes) {
      if (n.id == id) return &n;
    }
    return nullptr;
  }
  // EXPECT_NE records a failure without leaving the test, so a missing node is replaced by an
  // empty static one and the caller still gets a valid reference.
  const mapdoc::Node& deployable(const Definition& d) const {
    const mapdoc::Node* n = node(nodeID(d));
    EXPECT_NE(n, nullptr) << d.Path << " " << d.Name;
    static const mapdoc::Node kNone;
    return n ? *n : kNone;
  }
  std::string component(const std::string& root) const {
    for (const auto& n : doc.nodes) {
      // The kind is tested first because at() throws on a node that has no "root" property.
      if (n.kind == mapdoc::NodeKind::kComponent && n.properties.at("root") == root) return n.id;
    }
    ADD_FAILURE() << "no component at " << root;
    return "";
  }
  // "type from to discriminator reasons" of every edge the pass may draw (no component relationships).
  std::vector<const mapdoc::Edge*> edges(mapdoc::EdgeType type) const {
    // The pointers keep the document's edge order, which the tests don't rely on: they sort the
    // texts they derive or compare edge by edge.
    std::vector<const mapdoc::Edge*> out;
    for (const auto& e : doc.edges) {
      if (e.type == type) out.push_back(&e);
    }
    return out;
  }
  const mapdoc::Coverage& question() const {
    // The document holds coverage for several questions, such as "content"; only the entry for
    // "deployables" is wanted. Without one, a default coverage is returned and the caller's
    // comparison decides.
    for (const auto& q : doc.coverage) {
      if (q.question == "deployables") return q.coverage;
    }
    static const mapdoc::Coverage kNone;
    return kNone;
  }
};

Mapped build(const std::vector<declarations::Project>& projects, const deployables::Report& deployed) {
  return {testing::BuildDeployMap(projects, deployed)};
}

deployables::Report reportOf(std::vector<Definition> defs) { return testing::ReportOf(std::move(defs)); }

TEST(Aggregate, TerraformDirectories) {
  // Three files share infra/net, one lies at the top and one definition isn't Terraform. They are
  // interleaved so that grouping can't depend on neighbours in the input.
  std::vector<Definition> defs = {
      def("terraform", "infrastructure", "main.tf", "infra/net/main.tf", {ref("module_source", "../mod")}),
      def("compose", "service", "api", "compose.yaml"),
      def("terraform", "infrastructure", "top.tf", "top.tf"),
      def("terraform", "infrastructure", "vars.tf", "infra/net/vars.tf", {ref("module_source", "x")}, "qualified"),
      def("terraform", "infrastructure", "out.tf", "infra/net/out.tf"),
  };
  std::vector<Aggregated> out = aggregateTerraformDefs(aggregationInput(defs));
  // Five definitions become three: the Compose service passes through first, then one aggregate
  // for each of the two directories.
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].def().Name, "api");
  // An untouched definition is identified by address, not by content, so aggregationInput has to
  // refer to the elements of defs, and defs must outlive the result.
  EXPECT_EQ(out[0].source, &defs[1]);
  const Definition& net = out[1].def();
  EXPECT_EQ(net.Name, "net");
  EXPECT_EQ(net.Path, "infra/net/main.tf");
  // One qualified file, vars.tf, is enough to make the whole directory qualified, although the
  // other two are complete.
  EXPECT_EQ(net.Coverage, "qualified");
  // Each of the three files adds its single evidence item, while only main.tf and vars.tf bring a
  // reference, hence three and two.
  EXPECT_EQ(net.Evidence.size(), 3u);
  EXPECT_EQ(net.References.size(), 2u);
  EXPECT_EQ(net.ID, "infrastructure:terraform:infra/net#net");
  // The aggregate covers several files, so it carries no hash of a single one.
  EXPECT_TRUE(net.SourceSHA256.empty());
  EXPECT_EQ(out[2].def().Name, "(root)");
  EXPECT_EQ(out[2].def().Coverage, "complete");

  // A directory of many files keeps 20 evidence items and counts the others.
  std::vector<Definition> many;
  // 25 files with one evidence item each: 20 are kept and 25 - 20 = 5 are counted as omitted.
  for (int i = 0; i < 25; ++i)
    many.push_back(def("terraform", "infrastructure", "f.tf", "big/f" + std::to_string(i) + ".tf"));
  out = aggregateTerraformDefs(aggregationInput(many));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].def().Evidence.size(), kAggregateEvidence);
  EXPECT_EQ(out[0].evidenceOmitted, 5);
}

TEST(Aggregate, ClusterResources) {
  // Each root has exactly one component, so a manifest's scope is the component of its nearest
  // root: svc/a/k8s/one.yaml belongs to component:a.
  RootIndex index = {{"svc/a", {"component:a"}}, {"svc/b", {"component:b"}}};
  // Name, namespace and provider are the same for every workload made here, so only the path's
  // component scope and the resource kind can keep two of them apart.
  auto k8s = [](std::string path, std::string image, std::string k8sKind = "Deployment") {
    Definition d = def("kubernetes", "workload", "api", std::move(path), {ref("image", std::move(image))});
    d.K8sKind = std::move(k8sKind);
    d.Namespace = "shop";
    return d;
  };
  std::vector<Definition> defs = {k8s("svc/a/k8s/one.yaml", "api:1"), k8s("svc/a/k8s/two.yaml", "api:1"),
                                  k8s("svc/b/deploy.yaml", "api:2"), k8s("svc/a/x.yaml", "api:1", ""),
                                  def("helm", "infrastructure", "api", "chart/Chart.yaml")};
  // Set on the second manifest of the pair, so the group can only become qualified by merging, not
  // by copying its first member.
  defs[1].Coverage = "qualified";
  std::vector<Aggregated> out = aggregateKubernetesDefs(aggregationInput(defs), index);
  // The two svc/a manifests merge and the other three stay apart, which makes four. Definitions
  // that are never grouped come first, in input order, followed by the groups.
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0].source, &defs[3]);  // no resource kind: never grouped
  EXPECT_EQ(out[1].source, &defs[4]);  // Helm: never grouped
  EXPECT_EQ(out[2].def().Path, "svc/a/k8s/one.yaml");
  EXPECT_EQ(out[2].def().Count, 2);
  EXPECT_EQ(out[2].def().Coverage, "qualified");
  EXPECT_EQ(out[2].def().References.size(), 1u);  // the same image twice is one reference
  // Same name, namespace and kind as the svc/a group, but owned by component:b, so it forms a
  // group of its own with a count of one.
  EXPECT_EQ(out[3].def().Path, "svc/b/deploy.yaml");
  EXPECT_EQ(out[3].def().Count, 1);

  std::vector<Definition> many;
  for (int i = 0; i < 25; ++i) many.push_back(k8s("svc/a/m" + std::to_string(i) + ".yaml", "api:1"));
  out = aggregateKubernetesDefs(aggregationInput(many), index);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].def().Evidence.size(), kAggregateEvidence);
  EXPECT_EQ(out[0].evidenceOmitted, 5);
  // The cap applies to the evidence only. Count still tells the true number of manifests, 25, of
  // which 20 have evidence kept.
  EXPECT_EQ(out[0].def().Count, 25);
}

TEST(Owners, ScopesWorkingDirectoriesAndImages) {
  // Covers the three situations an owner search can meet: a root with one component, a root shared
  // by two, and the top directory as the last ancestor.
  RootIndex one = {{".", {"component:root"}}, {"svc", {"component:svc"}}, {"two", {"component:x", "component:y"}}};
  RootIndex topTwo = {{".", {"component:p", "component:q"}}};
  struct ScopeCase {
    const RootIndex* index;
    std::string dir, want;
  };
  // The search climbs to the nearest root. One component there gives its id; two give the root's
  // path instead, so "two/k8s" yields "two". "other/k8s" finds no root of its own and reaches ".".
  // When the top is shared by two components, a directory below it gets no scope, and only "."
  // itself yields ".".
  for (const ScopeCase& c : {ScopeCase{&one, "svc/k8s", "component:svc"}, ScopeCase{&one, "two/k8s", "two"},
                             ScopeCase{&one, "other/k8s", "component:root"}, ScopeCase{&one, ".", "component:root"},
                             ScopeCase{&topTwo, "k8s", ""}, ScopeCase{&topTwo, ".", "."}}) {
    EXPECT_EQ(k8sComponentScope(*c.index, c.dir), c.want) << c.dir;
  }

  struct ImageCase {
    std::string image, want;
  };
  // Spaces are trimmed, letters lowered, and digest and tag dropped:
  // "Registry.io:5000/Shop/API:1.2@sha256:abc" loses "@sha256:abc", then ":1.2". A colon before
  // the last slash belongs to a port, so "host:5000/api" keeps it.
  for (const ImageCase& c : {ImageCase{" Registry.io:5000/Shop/API:1.2@sha256:abc ", "registry.io:5000/shop/api"},
                             ImageCase{"api:latest", "api"}, ImageCase{"Shop/Api", "shop/api"},
                             ImageCase{"host:5000/api", "host:5000/api"}, ImageCase{"", ""}}) {
    EXPECT_EQ(normalizedImageRepository(c.image), c.want) << c.image;
  }

  mapdoc::Document doc = mapdoc::New();
  deployables::Report report;
  // The directories known to exist. "gone" is left out on purpose, and ".github" is listed
  // although no component has its root there.
  report.Directories = {"svc", "svc/cmd", ".github"};
  Reference wd = ref("working_directory", "");
  using Owner = std::pair<std::string, std::string>;
  // The result pairs an owner with a reason, and in each case here exactly one of the two is
  // filled. "svc/cmd" is no root, so the search climbs to "svc".
  EXPECT_EQ(workingDirectoryOwner(doc, report, one, "svc/cmd", wd), (Owner{"component:svc", ""}));
  EXPECT_EQ(workingDirectoryOwner(doc, report, one, "../x", wd), (Owner{"", "path_outside_repository"}));
  // A missing directory is missing only when the content is known in full.
  EXPECT_EQ(workingDirectoryOwner(doc, report, one, "gone", wd), (Owner{"component:root", ""}));
  // Must come after the first check of "gone": it is this entry that turns the same call from an
  // owner into a missing path. A partial status with only format_observations_incomplete still
  // counts as knowing which directories exist.
  doc.coverage.push_back({"content", ".", {mapdoc::CoverageStatus::kPartial, {"format_observations_incomplete"}}});
  EXPECT_EQ(workingDirectoryOwner(doc, report, one, "gone", wd), (Owner{"", "path_not_in_repository"}));
  // The directory exists, so the missing-path rule doesn't apply and the search climbs to the
  // component at the top.
  EXPECT_EQ(workingDirectoryOwner(doc, report, one, ".github", wd), (Owner{"component:root", ""}));
  Reference named = wd;
  named.Checkout = "svc";
  named.CheckoutNamed = true;
  // "svc" has an owner when it is looked up in this repository, but a checkout of a named
  // repository may hold other content, so no owner is given.
  EXPECT_EQ(workingDirectoryOwner(doc, report, one, "svc", named), (Owner{"", "named_repository_checkout"}));
  Reference checkout = wd;
  checkout.Checkout = "repo";
  // The checkout directory stands for the top of the repository: "repo/svc" becomes "svc", and
  // "repo" alone becomes ".".
  EXPECT_EQ(workingDirectoryOwner(doc, report, one, "repo/svc", checkout), (Owner{"component:svc", ""}));
  EXPECT_EQ(workingDirectoryOwner(doc, report, one, "repo", checkout), (Owner{"component:root", ""}));
}

TEST(Deployables, QuestionNodesAndFacts) {
  deployables::Report empty;
  // The entry with a count of zero must leave no trace in the reasons, and the alias entry appears
  // by its name without its count.
  empty.Omissions = {{"aspire_global_alias", 2}, {"aspire_alias_context_limit", 0}};
  Mapped m = build({}, empty);
  EXPECT_EQ(m.question(), (mapdoc::Coverage{mapdoc::CoverageStatus::kPartial,
                                            {"aspire_global_alias", "bounded_deployable_catalog"}}));

  Definition docker = def("dockerfile", "container_build", "(root)", "Dockerfile");
  Reference cmd = ref("docker_cmd", "python", "declared", 4, "dockerfile-instruction-exec");
  cmd.Stage = "app";
  Reference args = ref("docker_cmd_arguments", "", "withheld_arguments", 4, "dockerfile-instruction-exec");
  args.Stage = "app";
  Reference early = ref("docker_entrypoint", "", "withheld_arguments", 2, "dockerfile-instruction-shell");
  early.Stage = "build";
  Reference before = ref("docker_cmd", "", "unresolved", 1, "dockerfile-instruction-shell");
  docker.References = {before, early, cmd, args};
  docker.DockerFinalStage = "app";
  Definition helm = def("helm", "infrastructure", "chart", "deploy/chart/Chart.yaml", {}, "qualified");
  Definition compose = def("compose", "service", "api", "examples/compose.yaml", {}, "qualified");
  compose.Format = "compose";
  Definition silent = def("compose", "service", "quiet", "compose.yaml");
  silent.Evidence.clear();
  m = build({}, reportOf({docker, helm, compose, silent}));

  const mapdoc::Node& h = m.deployable(helm);
  // Both definitions are qualified, yet the reason depends on the provider: Helm has its own,
  // while the Compose service gets the general one for a declaration that wasn't evaluated.
  EXPECT_EQ(h.coverage, (mapdoc::Coverage{mapdoc::CoverageStatus::kPartial, {"helm_templates_not_rendered"}}));
  const mapdoc::Node& c = m.deployable(compose);
  EXPECT_EQ(c.coverage, (mapdoc::Coverage{mapdoc::CoverageStatus::kPartial, {"static_declaration_not_evaluated"}}));
  EXPECT_EQ(c.properties.at("format"), "compose");
  // Nothing in the definition says so except its path, which lies under "examples/".
  EXPECT_EQ(c.properties.at("role"), "example");
  EXPECT_EQ(m.node(nodeID(silent)), nullptr);  // no evidence, no node

  const mapdoc::Node& d = m.deployable(docker);
  EXPECT_EQ(d.name, "(root)");
  EXPECT_EQ(d.properties.at("kind"), "container_build");
  EXPECT_EQ(d.properties.at("provider"), "dockerfile");
  EXPECT_EQ(d.properties.at("source_sha256"), std::string(64, 'a'));
  EXPECT_EQ(d.evidence.front().rule->id, "tovrik/deployables/test-basis");
  EXPECT_EQ(d.evidence.front().rule->version, "1.3.0");
  ASSERT_EQ(d.facts.size(), 4u);
  for (const mapdoc::Fact& f : d.facts) {
    EXPECT_EQ(f.kind, "deployable_reference");
    // Holds for all four facts, including the plain "python" command: the map says that arguments
    // are withheld even where no separate arguments reference exists.
    EXPECT_EQ(f.properties.at("arguments"), "withheld");
    ASSERT_EQ(f.evidence.size(), 1u);
    const int64_t line = f.evidence.front().span->start_line;
    if (line == 4) {
      // The form comes from the end of the evidence basis: "dockerfile-instruction-exec" gives
      // "exec", "dockerfile-instruction-shell" gives "shell".
      EXPECT_EQ(f.properties.at("instruction_form"), "exec");
      EXPECT_EQ(f.properties.at("stage"), "app");
      EXPECT_EQ(f.properties.at("stage_is_final"), "true");
      if (f.name == "docker_cmd_arguments") {
        EXPECT_EQ(f.coverage, (mapdoc::Coverage{mapdoc::CoverageStatus::kUnknown, {"reference_withheld_arguments"}}));
      } else {
        EXPECT_EQ(f.coverage, (mapdoc::Coverage{mapdoc::CoverageStatus::kComplete, {}}));
        EXPECT_EQ(f.value, "python");
      }
    } else if (line == 2) {
      EXPECT_EQ(f.properties.at("stage_is_final"), "false");
      EXPECT_EQ(f.properties.at("instruction_form"), "shell");
    } else {
      // Without a stage nothing can be said about it being final, so both properties are absent
      // rather than empty or "false".
      EXPECT_FALSE(f.properties.contains("stage"));
      EXPECT_FALSE(f.properties.contains("stage_is_final"));
    }
  }

  // Two definitions of one identity: one node, marked, and the question says so.
  Definition again = docker;
  // The extra item gives the second definition two evidence items against one, which shows below
  // which of the two the node was made from.
  again.Evidence.push_back({"FROM", "x", 9, "dockerfile-instruction"});
  m = build({}, reportOf({docker, again}));
  EXPECT_EQ(m.deployable(docker).coverage,
            (mapdoc::Coverage{mapdoc::CoverageStatus::kPartial, {"duplicate_deployable_identity"}}));
  // One item means that the first definition made the node and that the second one's evidence
  // wasn't merged into it.
  EXPECT_EQ(m.deployable(docker).evidence.size(), 1u);
  EXPECT_EQ(m.question(), (mapdoc::Coverage{mapdoc::CoverageStatus::kPartial,
                                            {"bounded_deployable_catalog", "duplicate_deployable_identity"}}));
}

// Every file, declaration or reference the report left out is a reason of the question, with its count; the
// Aspire aliases keep their own words, and a duplicate identity keeps the rest.
TEST(Deployables, OmissionsAreQuestionReasons) {
  deployables::Report omitted;
  omitted.Omissions = {{"parse_error", 2},     {"selection_budget", 40},         {"yaml_document_limit", 1},
                       {"incomplete_read", 3}, {"procfile_malformed_line", 5},   {"aspire_global_alias", 1},
                       {"reference_limit", 0}, {"procfile_target_unresolved", 1}};
  // Each counted omission is spelled "name:count", as in "parse_error:2", and the list is in text
  // order. reference_limit has a count of zero and is missing, and the alias reason has no number.
  const std::vector<std::string> reasons = {"aspire_global_alias",       "bounded_deployable_catalog",
                                            "incomplete_read:3",         "parse_error:2",
                                            "procfile_malformed_line:5", "procfile_target_unresolved:1",
                                            "selection_budget:40",       "yaml_document_limit:1"};
  EXPECT_EQ(build({}, omitted).question(), (mapdoc::Coverage{mapdoc::CoverageStatus::kPartial, reasons}));

  Definition docker = def("dockerfile", "container_build", "(root)", "Dockerfile");
  // The same definition twice is the smallest input that yields a duplicate identity.
  omitted.Definitions = {docker, docker};
  std::vector<std::string> duplicate = {"bounded_deployable_catalog", "duplicate_deployable_identity"};
  // The colon marks the counted reasons. Only these carry over, so the alias reason, which has no
  // colon, is expected to drop out once an identity is duplicated.
  for (const std::string& r : reasons) {
    if (r.find(':') != std::string::npos) duplicate.push_back(r);
  }
  std::sort(duplicate.begin(), duplicate.end());
  EXPECT_EQ(build({}, omitted).question(), (mapdoc::Coverage{mapdoc::CoverageStatus::kPartial, duplicate}));

  // A file the YAML reader refuses is a parse error of the report, and so a reason of the question.
  auto c = deployables::NewCollector();
  std::vector<profile::Finding> findings;
  // The flow list opened by "[" is never closed, which makes the text invalid YAML.
  const std::string refused = "services:\n  api: [\n";
  // Detect has to return a false value even for this text: a refused file doesn't stop the
  // collection but appears as an omission in the report that Finish returns.
  ASSERT_FALSE(
      c->Detect(base::Context::Background(), {"compose.yaml", int64_t(refused.size()), refused, "", true}, findings));
  EXPECT_EQ(build({}, c->Finish()).question(),
            (mapdoc::Coverage{mapdoc::CoverageStatus::kPartial, {"bounded_deployable_catalog", "parse_error:1"}}));
}

// Images as the readers keep them: a Compose image with a tag and a short digest still names its repository, so
// the cluster workload that runs it is linked to the component the Compose service builds; "@" text that is no
// credential ("nginx@latest", a Skaffold "app@dev") stays as written.
TEST(Deployables, ImagesAsWrittenLinkClusterWorkloads) {
  const std::vector<std::pair<std::string, std::string>> files = {
      {"compose.yaml",
       "services:\n  api:\n    build: ./api\n    image: acme/api:2@sha256:abc\n  proxy:\n    image: nginx@latest\n"},
      {"k8s/api.yaml",
       "apiVersion: apps/v1\nkind: Deployment\nmetadata: {name: api}\nspec:\n  template:\n    spec:\n"
       "      containers:\n        - image: acme/api:3\n"},
      {"skaffold.yaml", "build:\n  artifacts:\n    - image: app@dev\n      context: web\n"},
  };
  auto c = deployables::NewCollector();
  std::vector<profile::Finding> findings;
  // All files go through one collector before Finish, so that the report holds the Compose image
  // and the workload that runs it together.
  for (const auto& [path, text] : files) {
    ASSERT_FALSE(c->Detect(base::Context::Background(), {path, int64_t(text.size()), text, "", true}, findings));
  }
  const deployables::Report report = c->Finish();
  Mapped m = build({Proj("api/go.mod", "api", "go", "api"), Proj("web/package.json", "web", "npm", "web")}, report);
  const std::string api = m.component("api");
  std::vector<std::string> runs;
  for (const mapdoc::Edge* e : m.edges(mapdoc::EdgeType::kRuns))
    runs.push_back(e->discriminator + " " + e->coverage.reasons.front());
  std::sort(runs.begin(), runs.end());
  // "acme/api:2@sha256:abc" and "acme/api:3" both reduce to the repository "acme/api", which links
  // the workload to the component in "api". The discriminator keeps the image as written, tag
  // included. The proxy has no build and no workload runs "app@dev", so neither adds an edge.
  EXPECT_EQ(runs, (std::vector<std::string>{"compose-service:api:" + api + " service_declares_build_context",
                                            "image:acme/api:3:" + api + " image_matches_compose_build_declaration"}));
  std::vector<std::string> images, names;
  for (const mapdoc::Node& n : m.doc.nodes) {
    if (n.kind != mapdoc::NodeKind::kDeployable) continue;
    names.push_back(n.name);
    for (const mapdoc::Fact& f : n.facts) {
      if (f.name == "image") images.push_back(f.value);
    }
  }
  std::sort(images.begin(), images.end());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(images, (std::vector<std::string>{"acme/api:2@sha256:abc", "acme/api:3", "app@dev", "nginx@latest"}));
  // "api" occurs twice, as a Compose service and as a Deployment, which remain separate nodes. The
  // Skaffold artifact takes its image as its name.
  EXPECT_EQ(names, (std::vector<std::string>{"api", "api", "app@dev", "proxy"}));
}

TEST(Deployables, ContextReferences) {
  // Two projects share the root "fn", so a path that climbs to it can't be given to a single
  // component.
  const std::vector<declarations::Project> projects = {Proj("go.mod", ".", "go", "root"),
                                                       Proj("services/api/go.mod", "services/api", "go", "api"),
                                                       Proj("fn/a/package.json", "fn", "npm", "a"),
                                                       Proj("fn/b/pyproject.toml", "fn", "python", "b")};
  // The Dockerfile is relative to the build context and not to compose.yaml: "./services/api" with
  // "Dockerfile.prod" names services/api/Dockerfile.prod, the file of the last definition below.
  Definition atRoot = def("compose", "service", "api", "compose.yaml",
                          {ref("build_context", "./services/api"), ref("dockerfile", "Dockerfile.prod")});
  // A build context must be a component root itself. This one lies one level below, so it yields
  // no edge, whereas the code_uri of the next definition may climb from "services/api/handler" to
  // its root.
  Definition below = def("compose", "service", "deep", "compose.yaml", {ref("build_context", "services/api/cmd")});
  Definition code =
      def("serverless-framework", "service", "fn", "serverless.yml", {ref("code_uri", "services/api/handler")});
  Definition ambiguous = def("serverless-framework", "service", "two", "serverless.yml", {ref("code_uri", "fn/x")});
  // From "deploy", the path "../.." ends one level above the repository.
  Definition outside =
      def("serverless-framework", "service", "out", "deploy/serverless.yml", {ref("code_uri", "../..")});
  Definition external =
      def("cloudformation", "function", "s3", "template.yaml",
          {ref("code_uri", "s3://bucket/key.zip"), ref("build_context", "https://example.com/r.git")});
  // With the checkout in "work", the path "work/services/api" means "services/api" and "work"
  // means ".". "workshop" merely begins with the same letters and must not be taken for a path
  // inside the checkout.
  Reference checkout = ref("build_context", "work/services/api", "local", 7, "github-step-field");
  checkout.Checkout = "work";
  Reference same = ref("build_context", "work", "local", 8, "github-step-field");
  same.Checkout = "work";
  Reference prefix = ref("build_context", "workshop", "local", 9, "github-step-field");
  prefix.Checkout = "work";
  Definition workflow = def("github-actions", "workflow", "ci", ".github/workflows/ci.yml",
                            {checkout, same, prefix, ref("working_directory", "services/api", "local", 5)});
  Definition skaffold =
      def("skaffold", "container_build", "sk", "skaffold.yaml", {ref("build_context", "services/api")});
  Definition image = def("dockerfile", "container_build", "api", "services/api/Dockerfile.prod");
  Mapped m = build(projects, reportOf({atRoot, below, code, ambiguous, outside, external, workflow, skaffold, image}));
  const std::string root = m.component("."), api = m.component("services/api");

  struct Want {
    std::string type, from, to, discriminator, reason;
  };
  const std::string compose = nodeID(atRoot), wf = nodeID(workflow);
  // The complete set of builds and runs edges: the comparison below also fails on an edge that
  // isn't listed. The Skaffold artifact, which has a context but no image, is expected to draw
  // none.
  std::vector<Want> want = {
      {"builds", compose, api, "build_context:services/api:" + api, "declared_context_matches_component_root"},
      {"runs", compose, api, "compose-service:services/api:" + api, "service_declares_build_context"},
      {"builds", nodeID(code), api, "code_uri:services/api/handler:" + api, "declared_context_matches_component_root"},
      {"builds", wf, api, "build_context:services/api:" + api, "declared_context_matches_component_root"},
      {"builds", wf, root, "build_context:.:" + root, "declared_context_matches_component_root"},
      {"builds", nodeID(image), api, "declared-build-context:services/api/Dockerfile.prod:" + api,
       "declared_context_matches_component_root"},
      // The Dockerfile lies in the component's root, and the workflow works in it.
      {"builds", nodeID(image), api, "dockerfile:services/api/Dockerfile.prod:" + api,
       "dockerfile_co_located_with_component"},
      {"builds", wf, api, "workflow-workdir:services/api:" + api, "workflow_working_directory_association"},
  };
  std::vector<Want> got;
  for (const auto& e : m.doc.edges) {
    if (e.type != mapdoc::EdgeType::kBuilds && e.type != mapdoc::EdgeType::kRuns) continue;
    got.push_back({std::string(mapdoc::Spell(e.type)), e.from, e.to, e.discriminator, e.coverage.reasons.front()});
    EXPECT_EQ(e.coverage.status, mapdoc::CoverageStatus::kPartial);
    EXPECT_EQ(e.coverage.reasons.size(), 1u);
    // An edge's id follows from its type, ends and discriminator. This is why the two builds edges
    // from the Dockerfile to the same component can coexist: their discriminators start
    // differently.
    EXPECT_EQ(mapdoc::NewEdge(e.type, e.from, e.to, e.discriminator).id, e.id);
  }
  // Edges are compared as sorted texts, so the order in which the pass draws them is free, while
  // every field still counts.
  auto key = [](const Want& w) { return w.type + " " + w.from + " " + w.to + " " + w.discriminator + " " + w.reason; };
  std::vector<std::string> wantKeys, gotKeys;
  for (const Want& w : want) wantKeys.push_back(key(w));
  for (const Want& w : got) gotKeys.push_back(key(w));
  std::sort(wantKeys.begin(), wantKeys.end());
  std::sort(gotKeys.begin(), gotKeys.end());
  EXPECT_EQ(gotKeys, wantKeys);

  auto fact = [&m](const Definition& d, const std::string& kind) {
    for (const auto& f : m.deployable(d).facts) {
      // The kind of a reference is stored as the fact's name; the fact's own kind is
      // "deployable_reference" for all of them.
      if (f.name == kind) return f.coverage;
    }
    return mapdoc::Coverage{};
  };
  // No edge comes from this context, yet its fact is complete: the path was resolved, and only the
  // component match is absent.
  EXPECT_EQ(fact(below, "build_context"), (mapdoc::Coverage{mapdoc::CoverageStatus::kComplete, {}}));
  EXPECT_EQ(fact(ambiguous, "code_uri"),
            (mapdoc::Coverage{mapdoc::CoverageStatus::kPartial, {"ambiguous_component_root"}}));
  EXPECT_EQ(fact(outside, "code_uri"),
            (mapdoc::Coverage{mapdoc::CoverageStatus::kPartial, {"path_outside_repository"}}));
  // An address is no path of the repository: no owner, and never the root component by the ancestor search.
  EXPECT_EQ(fact(external, "code_uri"), (mapdoc::Coverage{mapdoc::CoverageStatus::kUnknown, {"reference_external"}}));
  EXPECT_EQ(fact(external, "build_context"),
            (mapdoc::Coverage{mapdoc::CoverageStatus::kUnknown, {"reference_external"}}));
}

TEST(Deployables, PendingRelations) {
  const std::vector<declarations::Project> projects = {Proj("web/package.json", "web", "npm", "web"),
                                                       Proj("api/go.mod", "api", "go", "api"),
                                                       Proj("pom.xml", ".", "maven", "shop")};
  // Two Compose projects, each with its own db: a dependency stays within its file.
  Definition a = def("compose", "service", "api", "a/compose.yaml", {ref("service_dependency", "db")});
  Definition aDB = def("compose", "service", "db", "a/compose.yaml");
  // No service is called "nowhere", so this dependency must vanish without an edge, which is why
  // only two are expected later.
  Definition b = def("compose", "service", "web", "b/compose.yaml",
                     {ref("service_dependency", "db"), ref("service_dependency", "nowhere")});
  Definition bDB = def("compose", "service", "db", "b/compose.yaml");
  // Images: web is built by one Compose service, api by two, skaffold builds api once.
  Definition webBuild = def("compose", "service", "webb", "compose.yaml",
                            {ref("build_context", "web"), ref("image", "shop/web", "external")});
  // Both services build the same component, but two Compose declarations of "shop/api" make the
  // image ambiguous all the same, and the workload gets no edge for "shop/api:1".
  Definition api1 = def("compose", "service", "api1", "compose.yaml",
                        {ref("build_context", "api"), ref("image", "shop/api", "external")});
  Definition api2 = def("compose", "service", "api2", "compose.yaml",
                        {ref("build_context", "api"), ref("image", "shop/api:2", "external")});
  Definition sk = def("skaffold", "container_build", "sk", "skaffold.yaml",
                      {ref("image", "shop/api", "declared"), ref("build_context", "api")});
  Definition skWeb = def("skaffold", "container_build", "skw", "skaffold.yaml",
                         {ref("image", "example.com:5000/web", "declared"), ref("build_context", "web")});
  // Three images, three outcomes: the first reduces to "shop/web", which one Compose service
  // builds; the second is ambiguous; the third reduces to "example.com:5000/web", with the port
  // kept, which one Skaffold artifact builds.
  Definition deploy = def("kubernetes", "workload", "web", "k8s/web.yaml",
                          {ref("image", "Shop/Web:1.0@sha256:00", "external"), ref("image", "shop/api:1", "external"),
                           ref("image", "example.com:5000/web:3", "external")});
  deploy.K8sKind = "Deployment";
  // Terraform: a nested module reaches its sibling; the same source from the root climbs out.
  Definition tfRoot = def("terraform", "infrastructure", "main.tf", "main.tf", {ref("module_source", "../mods/x")});
  // From envs/prod, "../../mods/x" leads to mods/x and "../stage" to envs/stage.
  Definition tfEnv = def("terraform", "infrastructure", "main.tf", "envs/prod/main.tf",
                         {ref("module_source", "../../mods/x"), ref("module_source", "../stage")});
  Definition tfMod = def("terraform", "infrastructure", "main.tf", "mods/x/main.tf");
  Definition tfStage = def("terraform", "infrastructure", "main.tf", "envs/stage/main.tf");
  Definition war = def("maven", "archive", "shop-1.0.war", "pom.xml");
  Definition webDocker = def("dockerfile", "container_build", "web", "web/Dockerfile");
  // Context "web" and file "Dockerfile" together name web/Dockerfile, which gives that Dockerfile
  // a declared-build-context edge besides the one for lying in the component's root.
  Definition buildCtx =
      def("compose", "service", "wb", "compose.yaml", {ref("build_context", "web"), ref("dockerfile", "Dockerfile")});
  deployables::Report report = reportOf({a, aDB, b, bDB, webBuild, api1, api2, sk, skWeb, deploy, tfRoot, tfEnv, tfMod,
                                         tfStage, war, webDocker, buildCtx});
  // The context "web" is a component root and yields an edge. The one added next, "web/src", names
  // the same Dockerfile but is no root, so only one makefile-context edge is expected.
  report.BuildContexts.push_back({"Makefile",
                                  "web",
                                  "web/Dockerfile",
                                  {"docker build", "web", 4, "makefile-docker"},
                                  {"-f", "web/Dockerfile", 4, "makefile-docker"}});
  report.BuildContexts.push_back(
      {"Makefile", "web/src", "web/Dockerfile", {"docker build", "web/src", 5, "m"}, {"-f", "web/Dockerfile", 5, "m"}});
  Mapped m = build(projects, report);
  const std::string web = m.component("web"), api = m.component("api"), shop = m.component(".");

  auto depends = m.edges(mapdoc::EdgeType::kDependsOn);
  ASSERT_EQ(depends.size(), 2u);
  for (const mapdoc::Edge* e : depends) {
    EXPECT_EQ(e->coverage, (mapdoc::Coverage{mapdoc::CoverageStatus::kComplete, {}}));
    EXPECT_EQ(e->discriminator, "compose-depends_on:db");
    // Both files have a service "db", so the discriminator is the same and only the target shows
    // that each dependency stayed in its own file.
    EXPECT_EQ(e->to, e->from == nodeID(a) ? nodeID(aDB) : nodeID(bDB));
  }

  std::vector<std::string> runs;
  for (const mapdoc::Edge* e : m.edges(mapdoc::EdgeType::kRuns)) {
    // The Compose services that build a component have runs edges too, so only those of the
    // workload are kept.
    if (e->from == nodeID(deploy)) runs.push_back(e->discriminator + " " + e->coverage.reasons.front());
  }
  std::sort(runs.begin(), runs.end());
  EXPECT_EQ(runs, (std::vector<std::string>{"image:Shop/Web:1.0@sha256:00:" + web +
                                                " image_matches_compose_build_declaration",
                                            "skaffold-image:example.com:5000/web:" + web +
                                                " kubernetes_image_matches_skaffold_artifact_and_context"}));
  for (const mapdoc::Edge* e : m.edges(mapdoc::EdgeType::kRuns)) {
    if (base::HasPrefix(e->discriminator, "skaffold-image:")) {
      // This link joins three declarations, the workload's image, the artifact's image and the
      // artifact's context, and has an evidence item for each.
      EXPECT_EQ(e->evidence.size(), 3u);
    }
  }

  auto modules = m.edges(mapdoc::EdgeType::kDependsOnLocal);
  ASSERT_EQ(modules.size(), 2u);
  std::vector<std::string> targets;
  for (const mapdoc::Edge* e : modules) {
    // The root module's "../mods/x" climbs out of the repository, so both edges have to start at
    // envs/prod.
    EXPECT_EQ(e->from, nodeID(tfEnv));
    EXPECT_EQ(e->coverage.reasons, (std::vector<std::string>{"terraform_declares_local_module_source"}));
    targets.push_back(e->discriminator);
  }
  std::sort(targets.begin(), targets.end());
  EXPECT_EQ(targets, (std::vector<std::string>{"terraform-module:envs/stage:" + nodeID(tfStage),
                                               "terraform-module:mods/x:" + nodeID(tfMod)}));
  // The node stands for the directory and not for main.tf, so its path is the directory and its
  // name the last segment.
  EXPECT_EQ(m.deployable(tfEnv).paths, (std::vector<std::string>{"envs/prod"}));
  EXPECT_EQ(m.deployable(tfEnv).name, "prod");
  EXPECT_EQ(m.deployable(tfRoot).name, "(root)");

  std::vector<std::string> builds;
  for (const mapdoc::Edge* e : m.edges(mapdoc::EdgeType::kBuilds)) {
    if (e->from == nodeID(war) || e->from == nodeID(webDocker)) builds.push_back(e->discriminator);
  }
  std::sort(builds.begin(), builds.end());
  // The Dockerfile gets three edges to the same component, one for each way the link was found,
  // and the Maven archive is tied to the component whose root holds pom.xml.
  EXPECT_EQ(builds, (std::vector<std::string>{"declared-build-context:web/Dockerfile:" + web,
                                              "dockerfile:web/Dockerfile:" + web,
                                              "makefile-context:web/Dockerfile:" + web, "maven-war:pom.xml:" + shop}));
  for (const mapdoc::Edge* e : m.edges(mapdoc::EdgeType::kBuilds)) {
    if (base::HasPrefix(e->discriminator, "makefile-context:")) {
      ASSERT_EQ(e->evidence.size(), 3u);
      EXPECT_EQ(e->evidence[0].path, "Makefile");
      EXPECT_EQ(e->evidence[2].basis, "resolved_reference");
    }
  }
}

TEST(Deployables, WithheldText) {
  // Withholding works at different levels here: a name that is too long is removed from a node
  // that stays, while a path outside the repository removes the whole definition and leaves a
  // reason on the question.
  Definition longName = def("compose", "service", std::string(9000, 'n'), "compose.yaml");
  Definition badPath = def("dockerfile", "container_build", "x", "../Dockerfile");
  Definition docPath = def("dockerfile", "container_build", "y", "docs/README.md");
  Reference stage = ref("docker_cmd", "", "withheld_arguments", 2, "dockerfile-instruction-exec");
  stage.Stage = "/abs";
  Definition docker = def("dockerfile", "container_build", "z", "Dockerfile", {stage});
  Mapped m = build({}, reportOf({longName, badPath, docPath, docker}));
  EXPECT_EQ(m.deployable(longName).properties.at("name_withheld"), "text_too_long");
  EXPECT_TRUE(m.deployable(longName).name.empty());
  // The stage "/abs" looks like an absolute path, so the property is replaced by one that gives
  // the reason, and the fact itself remains.
  EXPECT_EQ(m.deployable(docker).facts.front().properties.at("stage_withheld"), "absolute_path");
  EXPECT_EQ(m.question(), (mapdoc::Coverage{mapdoc::CoverageStatus::kPartial,
                                            {"bounded_deployable_catalog", "deployable_withheld_invalid_path"}}));

  // One decision per record: a name withheld from the node is withheld from its discriminator too, two such
  // names stay two nodes, and a value the map cannot hold is withheld from its fact alike.
  Definition odd = def("compose", "service", "a\tb\a", "compose.yaml", {ref("image", "img\t\a:1", "external")});
  Definition other = def("compose", "service", "a\tc\a", "compose.yaml");
  // Refers to the withheld name in its raw form, so the edge is found only if the dependency and
  // the service are put through the same replacement.
  Definition app = def("compose", "service", "app", "compose.yaml", {ref("service_dependency", "a\tb\a")});
  m = build({}, reportOf({odd, other, app}));
  std::set<std::string> ids;
  for (const Definition* d : {&odd, &other}) {
    const mapdoc::Node& n = m.deployable(*d);
    ids.insert(n.id);
    EXPECT_TRUE(n.name.empty());
    EXPECT_EQ(n.properties.at("name_withheld"), "control_characters");
    EXPECT_EQ(n.discriminator.find_first_of("\t\a"), std::string::npos) << n.discriminator;
    EXPECT_TRUE(base::HasPrefix(n.discriminator, "compose:service:withheld:")) << n.discriminator;
  }
  // A set drops equal ids, so a size of two proves that the withheld names didn't collapse into
  // one identity.
  EXPECT_EQ(ids.size(), 2u);
  // The edge to a service names it as the service's own identity does.
  auto depends = m.edges(mapdoc::EdgeType::kDependsOn);
  ASSERT_EQ(depends.size(), 1u);
  EXPECT_EQ(depends[0]->to, nodeID(odd));
  // Cutting "compose:service:" from the node's discriminator leaves the "withheld:" text, which
  // must follow "compose-depends_on:" unchanged.
  EXPECT_EQ(depends[0]->discriminator,
            "compose-depends_on:" + std::string(base::TrimPrefix(m.deployable(odd).discriminator, "compose:service:")));
  const mapdoc::Fact& image = m.deployable(odd).facts.front();
  EXPECT_TRUE(image.value.empty());
  EXPECT_EQ(image.properties.at("value_withheld"), "control_characters");
}

}  // namespace
}  // namespace tovrik::mapbuild
