// The deployment declarations in the map: definition aggregation, path owners, the deployable pass and the
// observers that join deployables to components after it (Procfile processes, GitHub Actions working
// directories, .NET Aspire app hosts), with the Dockerfile reasoning the deployable pass relies on. Internal to
// the builder; declared here for its tests and benchmark.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/context.h"
#include "deployables/report.h"
#include "mapbuild/observers.h"
#include "mapdoc/mapdoc.h"

namespace tovrik::intentmap {
struct Report;
}
namespace tovrik::declarations {
class Report;
}

namespace tovrik::mapbuild {

// The rule producers of deployment statements.
inline constexpr std::string_view kDeployRulePrefix = "tovrik/deployables/";
inline constexpr std::string_view kDeployRuleVersion = "1.3.0";
inline const mapdoc::Producer kProjectDeclaration{"tovrik/project-declaration", "1.0.0"};

// The evidence items an aggregated definition keeps; its node counts the rest in an "evidence_omitted" property.
inline constexpr size_t kAggregateEvidence = 20;

// ---- definition aggregation and path owners ----

// The node of a definition read from `nodePath` (a Terraform file stands for its directory): kind "deployable",
// the discriminator provider ":" kind ":" name, the name as identityText lets it stand.
mapdoc::Node deployableNode(const deployables::Definition& d, const std::string& nodePath);
// The map evidence of one deployment evidence item read from the file at `path`.
mapdoc::Evidence declarationEvidence(std::string_view path, const deployables::Evidence& e);

// One definition on its way through aggregation: a definition of the report, unchanged, or an aggregate made
// here, with the number of evidence items it left out.
struct Aggregated {
  const deployables::Definition* source = nullptr;  // a definition of the report, passed through
  deployables::Definition merged;                   // an aggregate, when source is null
  int64_t evidenceOmitted = 0;
  const deployables::Definition& def() const { return source ? *source : merged; }
};
// Wraps each definition of the report for aggregation.
std::vector<Aggregated> aggregationInput(const std::vector<deployables::Definition>& defs);
// The Terraform files of each directory folded into one definition per directory, after every other definition,
// in the order the directories first appear: named after the directory ("(root)" at the top), the first file's
// path, every reference and the first kAggregateEvidence evidence items.
std::vector<Aggregated> aggregateTerraformDefs(std::vector<Aggregated> defs);
// The Kubernetes and Tekton resources of one kind, name, namespace and component scope folded into one
// definition per group, after every other definition: the first member's fields, the first kAggregateEvidence
// evidence items, the references without repeats of kind and value, Count the number of members.
std::vector<Aggregated> aggregateKubernetesDefs(std::vector<Aggregated> defs, const RootIndex& index);
// The component a cluster resource in `dir` belongs to: the single component of the nearest directory at or
// above it that has any; that directory itself when it has several; "" when none.
std::string k8sComponentScope(const RootIndex& index, std::string_view dir);
// (owner, reason) of a CI working directory: behind a checkout of another repository, missing from a snapshot
// whose content is complete, or else as localPathOwner with ancestors.
std::pair<std::string, std::string> workingDirectoryOwner(const mapdoc::Document& doc,
                                                          const deployables::Report& report, const RootIndex& index,
                                                          std::string_view path, const deployables::Reference& ref);
// The repository an image reference names: no digest, no tag, lower case; "" for an empty image.
std::string normalizedImageRepository(std::string_view image);

// ---- the deployable pass ----

// A Maven component that produces an archive of some file name, and the directory of its POM.
struct MavenArchiveOwner {
  std::string component;
  std::string root;
};

// The working state of one addDeployables call that the Dockerfile component edges share.
struct DeployPass {
  mapdoc::Document& doc;
  const RootIndex& roots;
  const intentmap::Report* intent;
  std::unordered_set<std::string> edgeIDs;
  std::unordered_set<std::string> mavenComponents;
  std::map<std::string, std::vector<MavenArchiveOwner>> mavenArchives;  // archive file name -> owners

  // Appends the edge unless its id is already in the document; false when it was dropped.
  bool addEdge(mapdoc::Edge e);
  // A partial edge with one reason and its evidence, through addEdge.
  bool addEdge(mapdoc::EdgeType type, const std::string& from, const std::string& to, const std::string& discriminator,
               std::string_view reason, std::vector<mapdoc::Evidence> evidence);
};

// Deployable nodes, their reference facts and the builds, runs, depends_on and depends_on_local edges the
// declarations support; sets the deployables question. Repository text the map cannot hold is withheld, with its
// reason among the deployables question's reasons. Once `ctx` is done it stops at the next definition or pass and
// leaves the document unfinished (the caller returns the context's error).
void addDeployables(const base::Context& ctx, mapdoc::Document& doc, const deployables::Report& report,
                    const RootIndex& roots, const intentmap::Report* intent, std::set<std::string>* withheld = nullptr);
// The builds edges of one Dockerfile container build whose node is `nodeID`: a copied Maven archive, a built
// Cargo component, or else the components the Dockerfile lies with.
void addDockerfileComponentEdges(DeployPass& pass, const deployables::Definition& def, const std::string& nodeID);

// ---- Procfile, workflow and .NET Aspire edges ----

// A runs edge from each Procfile process to the component that owns the one file its command starts, when that
// component is the nearest one and of the file's ecosystem; otherwise the reason on the process's target fact.
void addProcfileEdges(mapdoc::Document& doc, const deployables::Report& report);
// "npm" for .js, .cjs and .mjs, "python" for .py, "" otherwise.
std::string procfileTargetEcosystem(std::string_view target);
// A builds edge from each GitHub Actions workflow to the component that owns each local working directory.
void addWorkflowComponentEdges(mapdoc::Document& doc, const deployables::Report& report, const RootIndex& roots);
// A runs edge from each .NET Aspire app host to the component of each project an AddProject call names, where the
// app host's project file alone settles which project the generated type name stands for.
void addAspireDeclaredRuns(mapdoc::Document& doc, const deployables::Report& report,
                           const declarations::Report* declarations);
// The type name Aspire generates for a project file: its base name without extension, " ", "-" and "." as "_";
// "" when any other character than ASCII letters, digits and "_" remains.
std::string defaultAspireTypeName(std::string_view projectPath);

// ---- Dockerfile reasoning: RUN classification and copy analysis ----
//
// Lexical throughout: slash paths compared byte for byte after cleaning; RUN text judged by fixed word lists and
// never evaluated; anything that cannot be judged counts as a step that may have written anything. Every answer
// is true or false, and false means "the Dockerfile does not show it".

// Lexical path relations: p lies within d (both cleaned; every absolute path lies within "/"); either lies
// within the other.
bool dockerPathWithin(std::string_view p, std::string_view d);
bool dockerPathsOverlap(std::string_view a, std::string_view b);
// Whether the arguments of a Maven launcher only choose options, variables and lifecycle phases.
bool dockerMavenBuildOnly(const std::vector<std::string>& words);
// Whether every command of a RUN record is a known form that leaves the artifact path alone. Assignments
// before a command are substituted into it once; a command that grows past kTextBound bytes that way is not a
// known form.
bool dockerRunIsKnownBuildOrCopy(const std::vector<deployables::Reference>& records, std::string_view artifact,
                                 const deployables::Reference& run);
// The verdict on the RUN instruction of that stage on that line: false for an opaque record or no record.
bool dockerRunAtLineIsSafe(const std::vector<deployables::Reference>& records, std::string_view stage,
                           std::string_view artifact, int64_t line);

// What a copy puts into the image (one or two paths) and what it writes.
std::vector<std::string> dockerCopiedArtifactPaths(const deployables::Reference& copy);
std::string dockerCopyWrittenPath(const deployables::Reference& copy);
bool dockerWriteAffects(std::string_view written, std::string_view artifact);
bool dockerCopyPathCarries(std::string_view target, std::string_view artifact);
std::string dockerCopyMappedSource(std::string_view source, std::string_view target, std::string_view artifact);
bool dockerArtifactPathIdentifiesModule(std::string_view mapped, std::string_view root);
// Whether no record of the stage strictly between the two lines may have written the artifact path.
bool dockerNoInterveningWrites(const std::vector<deployables::Reference>& records, std::string_view stage,
                               std::string_view artifact, int64_t after, int64_t before);
// Whether every path the copy puts into the image is unaltered up to the end line.
bool dockerFinalCopySurvives(const std::vector<deployables::Reference>& references,
                             const std::vector<deployables::Reference>& steps, int64_t endLine,
                             const deployables::Reference& copy);
// The walk's budget: entries taken from its queue, records examined, and the longest artifact path followed.
struct DockerWalkLimits {
  int64_t pops = 4096;
  int64_t steps = int64_t{1} << 22;
  size_t pathBytes = kTextBound;
};
// Whether the source path of the source stage, just before the copy line, derives from the module's target/
// output in the build context. A walk that runs out of its budget answers false.
bool dockerContextIncludesModule(const std::vector<deployables::Reference>& references,
                                 const std::vector<deployables::Reference>& steps, std::string_view moduleRoot,
                                 int64_t copyLine, std::string_view sourceStage, std::string_view sourcePath,
                                 const DockerWalkLimits& limits = {});

// ---- Docker-built Cargo components ----

struct CargoMatch {
  std::string component;
  std::vector<mapdoc::Evidence> evidence;
  bool found = false;
};
// The Cargo component a root Dockerfile demonstrably builds: its final stage copies the crates tree from the
// build context and then runs cargo build (the single Cargo component rooted with the Dockerfile) or cargo
// zigbuild of one literal bin target that a copied crate declares as its default run.
CargoMatch dockerCargoComponent(const std::vector<std::string>& here, const mapdoc::Document& doc,
                                const std::vector<const intentmap::Report*>& intents,
                                const deployables::Definition& def);
// Whether any path write of the Dockerfile runs cargo zigbuild.
bool dockerHasCargoZigbuild(const deployables::Definition& def);
// Whether an npm or Python component lies with the Dockerfile and its final stage runs a Python or Node tool.
bool dockerHasCoLocatedPythonOrNodeCommand(const std::vector<std::string>& here, const mapdoc::Document& doc,
                                           const deployables::Definition& def);
bool isPythonOrNodeTool(std::string_view word);
// The bin target of the single literal "--bin NAME" of a cargo command ("" when there is none).
std::string literalCargoBin(const std::vector<std::string>& words);
bool cargoTargetOverridden(const std::vector<std::string>& words);

}  // namespace tovrik::mapbuild
