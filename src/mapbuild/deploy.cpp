// The deployable pass: every definition of the deployment declarations becomes one deployable node with a fact per
// reference, and the edges the declarations support are drawn: what a build or function is built from (builds),
// what a Compose service or cluster workload runs (runs), which Compose service waits for which (depends_on) and
// which Terraform directory uses which local module (depends_on_local).
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/context.h"
#include "base/path.h"
#include "base/strings.h"
#include "deployables/kinds.h"
#include "deployables/report.h"
#include "mapbuild/deploy.h"
#include "mapbuild/observers.h"
#include "pathrole/pathrole.h"

namespace tovrik::mapbuild {

namespace {

using deployables::Definition;
using deployables::Reference;

// Shared by the builds edges drawn from context references, Compose Dockerfiles and makefile
// contexts. It ends up as the one reason of their partial coverage.
constexpr std::string_view kContextReason = "declared_context_matches_component_root";

// One declaration that pairs an image name with a local build context that resolved to a
// component. Entries are filed under the normalized repository, and clusterImages() uses one only
// when it is alone under its key.
struct ImageOwner {
  std::string component;
  mapdoc::Evidence evidence;       // the build reference that resolved the component
  mapdoc::Evidence imageEvidence;  // the image reference
};

// Held back until all definitions are read, because the service waited for may be declared after
// the one that waits.
struct ComposeDep {
  std::string fromID;
  std::string file;  // the Compose file that declares it
  std::string toName;
  mapdoc::Evidence evidence;
};

// The file is the service's context path joined with its dockerfile value, and it is matched
// exactly against the path keys of dockerfiles_.
struct ContextDockerfile {
  std::string file;
  std::string component;
  mapdoc::Evidence evidence;
};

// The source is kept as written; terraformModules() joins it to fromDir once every Terraform
// directory has its node.
struct TerraformModuleRef {
  std::string fromID;
  std::string fromDir;
  std::string source;
  mapdoc::Evidence evidence;
};

// The image keeps its tag or digest here, because the Compose edge's discriminator uses it as
// written; only the lookup key is normalized.
struct ClusterImageUse {
  std::string nodeID;
  std::string image;
  mapdoc::Evidence evidence;
};

mapdoc::Coverage partialOf(std::string_view reason) {
  return {mapdoc::CoverageStatus::kPartial, {std::string(reason)}};
}

// Replaces the whole coverage of the first match, so a caller must pass the full list of reasons,
// not just a new one.
void setQuestion(mapdoc::Document& doc, mapdoc::Coverage c) {
  for (mapdoc::QuestionCoverage& q : doc.coverage) {
    if (q.question == mapdoc::questions::kDeployables && q.scope == ".") {
      q.coverage = std::move(c);
      return;
    }
  }
  doc.coverage.push_back({mapdoc::questions::kDeployables, ".", std::move(c)});
}

// The path a context reference names, relative to the repository root.
std::string contextPath(const Definition& d, const Reference& r) {
  // A working directory is read from the repository root, not from the directory of the file that
  // declares it.
  if (r.Kind == "working_directory") return base::path::Clean(r.Value);
  // In a GitHub Actions file a build context also starts at the root, but behind a checkout
  // directory the prefix has to go. With Checkout "src", the value "src/api" gives "api" and "src"
  // gives ".". The slash in the prefix test keeps "srcx" from matching.
  if (d.Provider == deployables::providers::kGitHubActions && r.Kind == "build_context") {
    std::string p = base::path::Clean(r.Value);
    if (!r.Checkout.empty()) {
      if (p == r.Checkout) return ".";
      if (base::HasPrefix(p, r.Checkout + "/")) return p.substr(r.Checkout.size() + 1);
    }
    return p;
  }
  // Every other reference is relative to the declaring file: "api" in a file under "deploy" names
  // "deploy/api".
  return base::path::Join({base::path::Dir(d.Path), r.Value});
}

}  // namespace

// One decision for the name: what is withheld from the node's name is withheld from its identity too.
mapdoc::Node deployableNode(const Definition& d, const std::string& nodePath) {
  // Two definitions with the same path, provider, kind and identity text get the same node
  // identity. Pass::definition() counts on this to detect duplicates, so a change to the
  // discriminator changes what counts as one deployable.
  return mapdoc::NewNode(mapdoc::NodeKind::kDeployable, {nodePath},
                         d.Provider + ":" + d.Kind + ":" + identityText(d.Name));
}

namespace {

// The fact of one reference: what it names, as the reader qualified it.
mapdoc::Fact referenceFact(const Definition& d, const Reference& r) {
  mapdoc::Fact f;
  f.kind = "deployable_reference";
  f.name = r.Kind;
  setFactValue(f, r.Value);
  f.state = r.Qualification;
  // Any qualification other than these two becomes part of the reason, so "unresolved" yields
  // "reference_unresolved". contextReference() may still lower a complete fact to partial or
  // unknown before it is stored.
  if (r.Qualification == "local" || r.Qualification == "declared") {
    f.coverage = {mapdoc::CoverageStatus::kComplete, {}};
  } else {
    f.coverage = {mapdoc::CoverageStatus::kUnknown, {"reference_" + r.Qualification}};
  }
  f.evidence.push_back(declarationEvidence(d.Path, r.Evidence));
  if (base::HasPrefix(r.Kind, "docker_entrypoint") || base::HasPrefix(r.Kind, "docker_cmd")) {
    f.properties["arguments"] = "withheld";
    setProperty(f.properties, "instruction_form", base::TrimPrefix(r.Evidence.Basis, "dockerfile-instruction-"));
    // The property is absent when the reference has no stage, so a missing stage_is_final does not
    // mean "false".
    if (!r.Stage.empty()) {
      setProperty(f.properties, "stage", r.Stage);
      f.properties["stage_is_final"] = r.Stage == d.DockerFinalStage ? "true" : "false";
    }
  }
  return f;
}

// Why a definition cannot become a node: its path (or directory) cannot name a node or carry evidence.
std::string_view definitionRefusal(const Definition& d, const std::string& nodePath) {
  // Both paths are checked because they differ for Terraform: the node is named by the directory,
  // while the evidence carries the file's path. An empty result means the definition is accepted.
  if (!mapdoc::ValidPath(nodePath) || !evidencePath(d.Path)) return "deployable_withheld_invalid_path";
  return "";
}

// Works in two phases. definition() turns each definition into a node, draws the edges that need
// nothing from other definitions and queues the rest; the later steps resolve those queues against
// the finished lookup tables. The tables are not cleared between runs, so an object serves one
// run. The document, report and roots are held by reference and must outlive it.
class Pass {
 public:
  // The braces fill DeployPass by position, so they must follow the order of its fields; the three
  // empty ones are the edge ids, the Maven components and the Maven archives.
  Pass(mapdoc::Document& doc, const deployables::Report& report, const RootIndex& roots,
       const intentmap::Report* intent, std::set<std::string>* withheld)
      : report_(report), shared_{doc, roots, intent, {}, {}, {}}, withheld_(withheld) {}

  // Stops between definitions and between the passes once `ctx` is done, leaving the document unfinished.
  void run(const base::Context& ctx) {
    mapdoc::Document& doc = shared_.doc;
    // The question starts out partial and is stored before the first cancellation check, so a run
    // that stops early still leaves its reasons in the document.
    mapdoc::Coverage question{mapdoc::CoverageStatus::kPartial, {"bounded_deployable_catalog"}};
    // These codes are listed by name without a count. omissionReasons() skips everything that
    // starts with "aspire_", so they do not show up twice.
    for (std::string_view key :
         {"aspire_alias_context_incomplete", "aspire_alias_context_limit", "aspire_global_alias"}) {
      if (auto it = report_.Omissions.find(std::string(key)); it != report_.Omissions.end() && it->second > 0) {
        question.reasons.emplace_back(key);
      }
    }
    for (std::string& reason : omissionReasons()) question.reasons.push_back(std::move(reason));
    setQuestion(doc, question);

    // Must come before the archive loop below, which keeps only the components collected here.
    for (const mapdoc::Node& n : doc.nodes) {
      if (n.kind != mapdoc::NodeKind::kComponent) continue;
      if (n.Property("ecosystem") == "maven" || n.discriminator == "maven") shared_.mavenComponents.insert(n.id);
    }
    // An entry that was not aggregated points into report_.Definitions, and def() returns a
    // reference either there or into this vector. Neither may change while the loops below hold
    // such references.
    std::vector<Aggregated> defs =
        aggregateKubernetesDefs(aggregateTerraformDefs(aggregationInput(report_.Definitions)), shared_.roots);
    // Archives are indexed ahead of the main loop because a Dockerfile may come before the POM
    // whose archive it copies.
    for (const Aggregated& a : defs) {
      const Definition& d = a.def();
      if (d.Provider != deployables::providers::kMaven || d.Kind != deployables::kinds::kArchive || d.Name.empty())
        continue;
      const std::string dir = base::path::Dir(d.Path);
      auto it = shared_.roots.find(dir);
      if (it == shared_.roots.end()) continue;
      for (const std::string& id : it->second) {
        if (shared_.mavenComponents.contains(id)) {
          // The key is the bare file name, so "target/app.war" is filed under "app.war". Modules
          // that produce the same file name all stay listed as owners.
          shared_.mavenArchives[std::string(base::path::Base(d.Name))].push_back({id, dir});
        }
      }
    }
    shared_.edgeIDs.reserve(doc.edges.size() + 2 * defs.size());
    // Seeding the set with the edges already in the document makes addEdge() drop a repeat of one
    // of those as well.
    for (const mapdoc::Edge& e : doc.edges) shared_.edgeIDs.insert(e.id);

    for (const Aggregated& a : defs) {
      if (ctx.Done()) return;
      definition(a);
    }

    // These steps look up nodes by path, directory, service or image, so they can run only after
    // definition() has seen every definition. Their order settles the order of the edges in the
    // document.
    for (void (Pass::*step)() : {&Pass::terraformModules, &Pass::composeDockerfiles, &Pass::makefileContexts,
                                 &Pass::composeDependencies, &Pass::clusterImages}) {
      if (ctx.Done()) return;
      (this->*step)();
    }
    // Reached only by a run that was not stopped. The reasons are added to whatever the caller's
    // set already holds.
    if (withheld_) withheld_->insert(refused_.begin(), refused_.end());
  }

 private:
  // Every file, declaration or reference the report left out, other than the Aspire aliases named on their own
  // above: its code and count ("parse_error:2", "selection_budget:40"), so that no refused file leaves the
  // question without a word of it.
  std::vector<std::string> omissionReasons() const {
    std::vector<std::string> reasons;
    for (const auto& [code, n] : report_.Omissions) {
      if (n <= 0 || base::HasPrefix(code, "aspire_")) continue;
      reasons.push_back(code + ":" + std::to_string(n));
    }
    return reasons;
  }

  // Adds the node last, after its facts and its own edges, so an edge may enter the document
  // before the node it starts from.
  void definition(const Aggregated& a) {
    const Definition& d = a.def();
    mapdoc::Document& doc = shared_.doc;
    const bool terraform = d.Provider == deployables::providers::kTerraform;
    // After aggregation there is one Terraform definition per directory, and its node stands for
    // that directory.
    const std::string nodePath = terraform ? base::path::Dir(d.Path) : d.Path;
    // Nothing is recorded for a definition without evidence. The Maven branch below takes the
    // first evidence item unchecked and relies on this return.
    if (d.Evidence.empty()) return;
    if (const std::string_view why = definitionRefusal(d, nodePath); !why.empty()) {
      refused_.insert(std::string(why));
      return;
    }
    mapdoc::Node n = deployableNode(d, nodePath);
    // A refused name leaves the node without one and records the reason as a property, so the
    // deployable itself is not lost.
    if (const std::string_view why = textRefusal(d.Name); why.empty()) {
      n.name = d.Name;
    } else {
      n.properties["name_withheld"] = std::string(why);
    }
    setProperty(n.properties, "kind", d.Kind);
    setProperty(n.properties, "provider", d.Provider);
    setProperty(n.properties, "source_sha256", d.SourceSHA256);
    if (!d.Format.empty()) setProperty(n.properties, "format", d.Format);
    if (d.Count > 1) n.properties["declaration_count"] = std::to_string(d.Count);
    if (a.evidenceOmitted > 0) n.properties["evidence_omitted"] = std::to_string(a.evidenceOmitted);
    if (const std::string_view role = pathrole::Classify(std::vector<std::string>{d.Path}); !role.empty()) {
      n.properties["role"] = std::string(role);
      n.properties["role_basis"] = "path_name";
    }
    if (d.Coverage == deployables::kCoverageComplete) {
      n.coverage = {mapdoc::CoverageStatus::kComplete, {}};
    } else {
      n.coverage = partialOf(d.Provider == deployables::providers::kHelm ? "helm_templates_not_rendered"
                                                                         : "static_declaration_not_evaluated");
    }
    n.evidence.reserve(d.Evidence.size());
    for (const deployables::Evidence& e : d.Evidence) n.evidence.push_back(declarationEvidence(d.Path, e));

    // The first definition with an identity keeps its node, which drops to partial coverage. The
    // later one adds no node, facts, edges or queue entries, since the function returns before
    // reaching them.
    if (auto it = deployables_.find(n.id); it != deployables_.end()) {
      doc.nodes[it->second].coverage = partialOf("duplicate_deployable_identity");
      mapdoc::Coverage question{mapdoc::CoverageStatus::kPartial,
                                {"bounded_deployable_catalog", "duplicate_deployable_identity"}};
      for (std::string& reason : omissionReasons()) question.reasons.push_back(std::move(reason));
      setQuestion(doc, question);
      return;
    }
    // Records the position the node will get when it is pushed at the end. Nothing in between may
    // append a node, or the index would point at the wrong one.
    deployables_.emplace(n.id, doc.nodes.size());
    // Only services that became nodes are entered, so a dependency on a refused service draws no
    // edge.
    if (d.Provider == deployables::providers::kCompose && d.Kind == deployables::kinds::kService)
      composeServices_[mapdoc::JoinKey({d.Path, d.Name})] = n.id;

    // Without this reset the component of the previous definition would be taken as the builder of
    // this one's image. The evidence needs no reset, as it is read only when the owner is set.
    buildOwner_.clear();
    // Images wait until all references are read, because an image may be listed before the build
    // context that gives it an owner.
    std::vector<std::pair<const Reference*, mapdoc::Evidence>> images;
    n.facts.reserve(d.References.size());
    for (const Reference& r : d.References) {
      mapdoc::Fact f = referenceFact(d, r);
      if (r.Kind == "service_dependency" && r.Qualification == "local") {
        composeDeps_.push_back({n.id, d.Path, r.Value, declarationEvidence(d.Path, r.Evidence)});
      }
      if ((r.Kind == "build_context" || r.Kind == "code_uri" || r.Kind == "working_directory") &&
          r.Qualification == "local") {
        contextReference(d, r, n.id, f);
      }
      // An unresolved image is still kept as a fact but takes no part in matching.
      if (r.Kind == "image" && r.Qualification != "unresolved") {
        images.emplace_back(&r, declarationEvidence(d.Path, r.Evidence));
      }
      n.facts.push_back(std::move(f));
    }

    if (d.Provider == deployables::providers::kMaven && d.Kind == deployables::kinds::kArchive) {
      auto it = shared_.roots.find(base::path::Dir(d.Path));
      // With several components in the POM's directory nothing tells which one the archive belongs
      // to, so no edge is drawn.
      if (it != shared_.roots.end() && it->second.size() == 1) {
        const std::string& component = it->second.front();
        shared_.addEdge(mapdoc::EdgeType::kBuilds, n.id, component, "maven-war:" + d.Path + ":" + component,
                        "maven_pom_declares_war_packaging", {declarationEvidence(d.Path, d.Evidence.front())});
      }
    }
    if (d.Provider == deployables::providers::kDockerfile && d.Kind == deployables::kinds::kContainerBuild)
      addDockerfileComponentEdges(shared_, d, n.id);

    // Compose and Skaffold definitions with a resolved context declare who builds an image;
    // Kubernetes and Helm definitions use one. A Compose image without a local build context falls
    // through both branches and is left out of the matching.
    for (auto& [r, evidence] : images) {
      if ((d.Provider == deployables::providers::kCompose || d.Provider == deployables::providers::kSkaffold) &&
          !buildOwner_.empty()) {
        const std::string repo = normalizedImageRepository(r->Value);
        if (repo.empty()) continue;
        auto& owners = d.Provider == deployables::providers::kCompose ? composeImages_ : skaffoldImages_;
        owners[repo].push_back({buildOwner_, buildOwnerEvidence_, evidence});
      } else if (d.Provider == deployables::providers::kKubernetes || d.Provider == deployables::providers::kHelm) {
        clusterImages_.push_back({n.id, r->Value, evidence});
      }
    }
    // Module references are queued with the node's directory, since the module's own directory may
    // not have been visited yet.
    if (terraform) {
      terraformDirs_[nodePath] = n.id;
      for (const Reference& r : d.References) {
        if (r.Kind == "module_source" && r.Qualification == "local") {
          terraformModules_.push_back({n.id, nodePath, r.Value, declarationEvidence(d.Path, r.Evidence)});
        }
      }
    }
    // The id is copied first because the node is moved from on the next line.
    const std::string id = n.id;
    doc.nodes.push_back(std::move(n));
    if (d.Provider == deployables::providers::kDockerfile) dockerfiles_[d.Path] = id;
  }

  // Resolves one local path to a component, lowers the coverage of the fact when there is a reason
  // to, and draws the edges that follow. It also leaves the component in buildOwner_ for the image
  // step of definition().
  void contextReference(const Definition& d, const Reference& r, const std::string& nodeID, mapdoc::Fact& f) {
    // A value with a scheme (s3://bucket/key, https://host/repo.git) names nothing in the repository: cleaning
    // would turn it into a path whose ancestors end at the root component.
    if (base::path::IsExternal(r.Value)) {
      f.coverage = {mapdoc::CoverageStatus::kUnknown, {"reference_external"}};
      return;
    }
    const std::string path = contextPath(d, r);
    std::pair<std::string, std::string> owner;
    if (base::path::IsAbs(path)) {
      owner = {"", "path_outside_repository"};
    } else if (r.Kind == "working_directory") {
      owner = workingDirectoryOwner(shared_.doc, report_, shared_.roots, path, r);
    } else {
      // The last argument is true only for code_uri here, as working directories took the branch
      // above. Build contexts pass false, just as makefileContexts() does.
      owner = localPathOwner(shared_.roots, path, r.Kind != "build_context");
    }
    // A reason lowers the fact but does not by itself prevent an edge; only an empty component
    // does. Working directories stop here in any case, because addWorkflowComponentEdges() draws
    // their edges.
    if (!owner.second.empty()) f.coverage = partialOf(owner.second);
    if (owner.first.empty() || r.Kind == "working_directory") return;
    const std::string& component = owner.first;
    mapdoc::Evidence evidence = declarationEvidence(d.Path, r.Evidence);
    // A Skaffold definition gets no builds edge of its own. Its component is only remembered, so
    // that clusterImages() can link a workload to it.
    if (d.Provider != deployables::providers::kSkaffold) {
      shared_.addEdge(mapdoc::EdgeType::kBuilds, nodeID, component, r.Kind + ":" + path + ":" + component,
                      kContextReason, {evidence});
    }
    // A Compose service both builds and runs its component, so it gets a second edge besides the
    // one above.
    if (d.Provider == deployables::providers::kCompose && d.Kind == deployables::kinds::kService) {
      shared_.addEdge(mapdoc::EdgeType::kRuns, nodeID, component, "compose-service:" + path + ":" + component,
                      "service_declares_build_context", {evidence});
      // Only the first local dockerfile reference counts, and it is relative to the context, not
      // to the Compose file: context "api" with "docker/Dockerfile" gives "api/docker/Dockerfile".
      // Without such a reference nothing is queued.
      for (const Reference& df : d.References) {
        if (df.Kind == "dockerfile" && df.Qualification == "local") {
          contextDockerfiles_.push_back({base::path::Join({path, df.Value}), component, evidence});
          break;
        }
      }
    }
    // Owner and evidence are set together, and a later context reference of the same definition
    // replaces both. The evidence is moved only now because the edges above needed copies.
    buildOwner_ = component;
    buildOwnerEvidence_ = std::move(evidence);
  }

  // Links directories through the module path: "modules/db" used in "infra" looks for a node of
  // "infra/modules/db". A source that is external, absolute, climbs out of the repository or names
  // a directory without a Terraform node draws nothing.
  void terraformModules() {
    for (const TerraformModuleRef& m : terraformModules_) {
      if (base::path::IsExternal(m.source)) continue;
      const std::string target = base::path::Join({m.fromDir, m.source});
      if (base::path::ClimbsOut(target) || base::path::IsAbs(target)) continue;
      auto it = terraformDirs_.find(target);
      if (it == terraformDirs_.end()) continue;
      shared_.addEdge(mapdoc::EdgeType::kDependsOnLocal, m.fromID, it->second,
                      "terraform-module:" + target + ":" + it->second, "terraform_declares_local_module_source",
                      {m.evidence});
    }
  }

  // The edge starts at the Dockerfile's node, while the service already has its own builds edge.
  // Services that share a Dockerfile and component produce the same edge, and addEdge() keeps the
  // first with its evidence.
  void composeDockerfiles() {
    for (const ContextDockerfile& c : contextDockerfiles_) {
      auto it = dockerfiles_.find(c.file);
      if (it == dockerfiles_.end()) continue;
      shared_.addEdge(mapdoc::EdgeType::kBuilds, it->second, c.component,
                      "declared-build-context:" + c.file + ":" + c.component, kContextReason, {c.evidence});
    }
  }

  // Joins a Dockerfile to the component its makefile passes as context. An edge needs both a
  // component for the context and a node for the Dockerfile.
  void makefileContexts() {
    for (const deployables::BuildContext& b : report_.BuildContexts) {
      if (!evidencePath(b.SourcePath) || base::path::IsExternal(b.Context)) continue;
      const std::string dir = base::path::Dir(b.SourcePath);
      const std::string context = base::path::Join({dir, b.Context});
      if (base::path::IsAbs(context)) continue;
      // Only the owner is used; there is no reference fact here that could carry the reason.
      const std::string owner = localPathOwner(shared_.roots, context, false).first;
      if (owner.empty()) continue;
      // The Dockerfile path is relative to the makefile's directory, not to the context as in
      // Compose. In "svc", context "app" and Dockerfile "app/Dockerfile" give "svc/app" and
      // "svc/app/Dockerfile".
      const std::string file = base::path::Join({dir, b.Dockerfile});
      auto it = dockerfiles_.find(file);
      if (it == dockerfiles_.end()) continue;
      shared_.addEdge(mapdoc::EdgeType::kBuilds, it->second, owner, "makefile-context:" + file + ":" + owner,
                      kContextReason,
                      {declarationEvidence(b.SourcePath, b.ContextEvidence),
                       declarationEvidence(b.SourcePath, b.FileEvidence), inventoryEvidence(file)});
    }
  }

  // A service is looked up among the services of the Compose file that names it: two Compose projects of one
  // repository may both have a "db", and neither waits for the other's. The edge names the service as the
  // service's own identity does, so a name withheld from the node is withheld from the edge too.
  void composeDependencies() {
    for (ComposeDep& c : composeDeps_) {
      auto it = composeServices_.find(mapdoc::JoinKey({c.file, c.toName}));
      if (it == composeServices_.end()) continue;
      mapdoc::Edge e = mapdoc::NewEdge(mapdoc::EdgeType::kDependsOn, c.fromID, it->second,
                                       "compose-depends_on:" + identityText(c.toName));
      // This dependency is stated outright, so the edge is complete. It is built by hand because
      // the longer addEdge() overload sets partial coverage.
      e.coverage = {mapdoc::CoverageStatus::kComplete, {}};
      e.evidence.push_back(std::move(c.evidence));
      shared_.addEdge(std::move(e));
    }
  }

  // Compares repositories without tag or digest and draws an edge only when a single declaration
  // builds the image.
  void clusterImages() {
    for (const ClusterImageUse& u : clusterImages_) {
      const std::string repo = normalizedImageRepository(u.image);
      if (repo.empty()) continue;
      if (auto it = composeImages_.find(repo); it != composeImages_.end() && !it->second.empty()) {
        // A Compose match settles the case even when it is ambiguous: with two declarations the
        // image gets no edge and Skaffold is not consulted. Declarations are counted, not distinct
        // components.
        if (it->second.size() != 1) continue;
        const ImageOwner& o = it->second.front();
        // The discriminator holds the image as written, so one workload using "api:1" and "api:2"
        // gets two edges to the component. The Skaffold edge below uses the repository, so there
        // the same two images share one edge.
        shared_.addEdge(mapdoc::EdgeType::kRuns, u.nodeID, o.component, "image:" + u.image + ":" + o.component,
                        "image_matches_compose_build_declaration", {u.evidence, o.evidence});
        continue;
      }
      if (auto it = skaffoldImages_.find(repo); it != skaffoldImages_.end() && it->second.size() == 1) {
        const ImageOwner& o = it->second.front();
        shared_.addEdge(mapdoc::EdgeType::kRuns, u.nodeID, o.component, "skaffold-image:" + repo + ":" + o.component,
                        "kubernetes_image_matches_skaffold_artifact_and_context",
                        {u.evidence, o.imageEvidence, o.evidence});
      }
    }
  }

  const deployables::Report& report_;
  // The part of the state that addDockerfileComponentEdges() also works on, so its edges go
  // through the same duplicate check.
  DeployPass shared_;
  std::set<std::string>* withheld_;
  std::set<std::string> refused_;
  // Positions are stored rather than pointers because doc.nodes may reallocate as it grows.
  std::unordered_map<std::string, size_t> deployables_;           // node id -> position
  std::unordered_map<std::string, std::string> composeServices_;  // Compose file NUL service name -> node id
  std::unordered_map<std::string, std::string> dockerfiles_;      // Dockerfile path -> node id
  std::unordered_map<std::string, std::string> terraformDirs_;    // Terraform directory -> node id
  // Both image tables are keyed by normalized repository and kept apart, so that Compose
  // declarations can take precedence.
  std::unordered_map<std::string, std::vector<ImageOwner>> composeImages_;
  std::unordered_map<std::string, std::vector<ImageOwner>> skaffoldImages_;
  std::vector<ComposeDep> composeDeps_;
  std::vector<ContextDockerfile> contextDockerfiles_;
  std::vector<TerraformModuleRef> terraformModules_;
  std::vector<ClusterImageUse> clusterImages_;
  // Meaningful only within one definition() call; empty means no context has resolved to a
  // component.
  std::string buildOwner_;
  mapdoc::Evidence buildOwnerEvidence_;
};

}  // namespace

mapdoc::Evidence declarationEvidence(std::string_view path, const deployables::Evidence& e) {
  mapdoc::Evidence out;
  out.basis = "declared_config";
  out.path = std::string(path);
  out.source_kind = "configuration";
  // A line of zero or less means the position is unknown, and the evidence then names just the
  // file. Otherwise the span starts and ends on the same line.
  if (e.Line > 0) out.span = mapdoc::Span{e.Line, 0, e.Line, 0};
  out.rule = mapdoc::Producer{std::string(kDeployRulePrefix) + e.Basis, std::string(kDeployRuleVersion)};
  return out;
}

bool DeployPass::addEdge(mapdoc::Edge e) {
  // The id is recorded before the move, while it is still readable. An edge pushed into doc.edges
  // directly would escape this check.
  if (!edgeIDs.insert(e.id).second) return false;
  doc.edges.push_back(std::move(e));
  return true;
}

bool DeployPass::addEdge(mapdoc::EdgeType type, const std::string& from, const std::string& to,
                         const std::string& discriminator, std::string_view reason,
                         std::vector<mapdoc::Evidence> evidence) {
  mapdoc::Edge e = mapdoc::NewEdge(type, from, to, discriminator);
  // Edges made here are partial, with the reason saying what supports them; a complete edge has to
  // be built by the caller and passed to the other overload.
  e.coverage = partialOf(reason);
  e.evidence = std::move(evidence);
  return addEdge(std::move(e));
}

void addDeployables(const base::Context& ctx, mapdoc::Document& doc, const deployables::Report& report,
                    const RootIndex& roots, const intentmap::Report* intent, std::set<std::string>* withheld) {
  // A new Pass for each call keeps queues and tables of one document from reaching the next.
  Pass(doc, report, roots, intent, withheld).run(ctx);
}

}  // namespace tovrik::mapbuild
