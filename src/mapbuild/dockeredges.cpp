// The builds edges of a Dockerfile container build, in three tiers tried in order: the image carries a Maven
// archive that exactly one Maven component produces; else the Dockerfile builds a Cargo component; else it
// merely lies in a component root.
#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/path.h"
#include "base/strings.h"
#include "deployables/report.h"
#include "mapbuild/deploy.h"

namespace tovrik::mapbuild {

namespace {

using deployables::Definition;
using deployables::Reference;

// The stage of the last FROM (the first of equal lines); "" without one.
std::string finalStage(const Definition& def) {
  std::string stage;
  int64_t best = 0;
  for (const Reference& r : def.References) {
    if (r.Kind == "base_image_or_stage" && r.Evidence.Line > 0 && r.Evidence.Line > best) {
      best = r.Evidence.Line;
      stage = r.Stage;
    }
  }
  return stage;
}

int64_t lastLine(const Definition& def) {
  int64_t last = 0;
  for (const Reference& r : def.References) last = std::max(last, r.Evidence.Line);
  for (const Reference& r : def.DockerPathWrites) last = std::max(last, r.Evidence.Line);
  return last;
}

}  // namespace

void addDockerfileComponentEdges(DeployPass& pass, const Definition& def, const std::string& nodeID) {
  std::vector<std::string> here;
  if (auto it = pass.roots.find(base::path::Dir(def.Path)); it != pass.roots.end()) here = it->second;
  std::vector<Reference> steps = def.DockerPathCopies;
  steps.insert(steps.end(), def.DockerPathWrites.begin(), def.DockerPathWrites.end());
  const std::string final = finalStage(def);
  const int64_t end = lastLine(def) + 1;

  // Tier 1: a copy of an archive that one Maven component builds, still in the final image at the end.
  std::vector<std::string> matched;
  std::set<std::string> matchedSet;
  mapdoc::Evidence matchedEvidence;
  for (const Reference& copy : def.References) {
    if ((copy.Kind != "copy_source" && copy.Kind != "copy_source_stage") || copy.Qualification != "local") continue;
    auto candidates = pass.mavenArchives.find(std::string(base::path::Base(copy.Value)));
    if (candidates == pass.mavenArchives.end()) continue;
    const MavenArchiveOwner* match = nullptr;
    int matches = 0;
    for (const MavenArchiveOwner& c : candidates->second) {
      if (def.DockerContextUnknown || copy.Stage.empty() || copy.Stage != final || copy.TargetPath.empty()) break;
      bool ok = false;
      if (copy.Kind == "copy_source") {
        const std::string value(base::TrimPrefix(base::path::Clean(copy.Value), "/"));
        ok = value == base::path::Join({base::path::Clean(c.root), "target", base::path::Base(copy.Value)}) &&
             dockerFinalCopySurvives(def.References, steps, end, copy);
      } else if (copy.Evidence.Field == "COPY --from source") {
        ok = dockerFinalCopySurvives(def.References, steps, end, copy) &&
             dockerContextIncludesModule(def.References, steps, c.root, copy.Evidence.Line, copy.SourceStage,
                                         copy.SourcePath);
      }
      if (!ok) continue;
      match = &c;
      if (++matches == 2) break;
    }
    if (matches != 1) continue;
    if (matchedSet.insert(match->component).second) {
      matched.push_back(match->component);
      matchedEvidence = declarationEvidence(def.Path, copy.Evidence);
    }
  }
  if (matched.size() == 1) {
    pass.addEdge(mapdoc::EdgeType::kBuilds, nodeID, matched.front(),
                 "dockerfile-artifact:" + def.Path + ":" + matched.front(),
                 "dockerfile_copy_source_matches_maven_archive", {matchedEvidence});
    return;
  }

  // Tier 2: a Cargo component whose crates the final stage copies and builds.
  CargoMatch cargo = dockerCargoComponent(here, pass.doc, {pass.intent}, def);
  if (cargo.found) {
    const std::string discriminator =
        here.size() < 2 ? "dockerfile:" + def.Path + ":" + cargo.component : "dockerfile-multi:" + cargo.component;
    pass.addEdge(mapdoc::EdgeType::kBuilds, nodeID, cargo.component, discriminator,
                 "dockerfile_copy_and_build_evidence_matches_cargo_component", std::move(cargo.evidence));
    return;
  }

  // Tier 3: the components rooted where the Dockerfile lies; a zigbuild cross-compiles something else.
  if (dockerHasCargoZigbuild(def)) return;
  const mapdoc::Evidence first = declarationEvidence(def.Path, def.Evidence.front());
  if (here.size() == 1) {
    pass.addEdge(mapdoc::EdgeType::kBuilds, nodeID, here.front(), "dockerfile:" + def.Path + ":" + here.front(),
                 "dockerfile_co_located_with_component", {first});
    return;
  }
  for (const std::string& component : here) {
    pass.addEdge(mapdoc::EdgeType::kBuilds, nodeID, component, "dockerfile-multi:" + component,
                 "dockerfile_co_located_with_multiple_components", {first});
  }
}

}  // namespace tovrik::mapbuild
