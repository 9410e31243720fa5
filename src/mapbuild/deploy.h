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

#include "deployables/report.h"
#include "mapbuild/observers.h"
#include "mapdoc/mapdoc.h"

namespace tovrik::intentmap {
struct Report;
}

namespace tovrik::mapbuild {

// The rule producers of deployment statements.
inline constexpr std::string_view kDeployRulePrefix = "tovrik/deployables/";
inline constexpr std::string_view kDeployRuleVersion = "1.3.0";
inline const mapdoc::Producer kProjectDeclaration{"tovrik/project-declaration", "1.0.0"};

// The evidence items an aggregated definition keeps; its node counts the rest in an "evidence_omitted" property.
inline constexpr size_t kAggregateEvidence = 20;

// ---- definition aggregation and path owners ----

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
// The component-root index of the document's component nodes (a node without a root is filed under "").
RootIndex componentRootIndex(const mapdoc::Document& doc);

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
  bool addEdge(std::string_view type, const std::string& from, const std::string& to, const std::string& discriminator,
               std::string_view reason, std::vector<mapdoc::Evidence> evidence);
};

// Deployable nodes, their reference facts and the builds, runs, depends_on and depends_on_local edges the
// declarations support; sets the deployables question. Repository text the map cannot hold is withheld, with its
// reason among the deployables question's reasons.
void addDeployables(mapdoc::Document& doc, const deployables::Report& report, const intentmap::Report* intent,
                    std::set<std::string>* withheld = nullptr);
// The builds edges of one Dockerfile container build whose node is `nodeID`: a copied Maven archive, a built
// Cargo component, or else the components the Dockerfile lies with.
void addDockerfileComponentEdges(DeployPass& pass, const deployables::Definition& def, const std::string& nodeID);

}  // namespace tovrik::mapbuild
