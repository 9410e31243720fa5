// Reads arbitrary bytes as the root Dockerfile of a repository with Maven components (both producing app.war) and
// a Cargo workspace whose server crate runs by default, and builds the map. Checks: the map is built (repository
// text never makes it fail); the Dockerfile's node exists when the reader made a definition; every builds edge
// from it goes to a component with one of the Dockerfile reasons; and the context walk of every stage copy
// answers within its budget.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "componentmap/test_reports.h"
#include "declarations/records.h"
#include "deployables/readers.h"
#include "deployables/report.h"
#include "discovery/census.h"
#include "intentmap/observation.h"
#include "mapbuild/deploy.h"
#include "mapbuild/mapbuild.h"
#include "profile/report.h"

using namespace tovrik;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

deployables::Definition archive(const std::string& pom) {
  deployables::Definition d;
  d.Provider = "maven";
  d.Kind = "archive";
  d.Name = "app.war";
  d.Path = pom;
  d.Coverage = "complete";
  d.Evidence.push_back({"packaging", "war", 6, "maven-pom-field"});
  return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view content(reinterpret_cast<const char*>(data), size);
  deployables::internal::ReadResult read = deployables::internal::ReadDockerfile("Dockerfile", content);

  profile::Report report = profile::newReport(".");
  auto disc = std::make_shared<discovery::Report>();
  disc->status = "complete";
  disc->source = {"git", "4b825dc642cb6eb9a060e54bf8d69288fbee4904", "", "selected_git_tree"};
  report.discovery = disc;
  using componentmap::testing::Pom;
  using componentmap::testing::Proj;
  report.declarations = std::make_shared<declarations::Report>(componentmap::testing::Rep(
      {Pom(".", "org.x", "shop", "1.0"), Pom("services/api", "org.x", "api", "1.0"),
       Proj("crates/server/Cargo.toml", "crates/server", "cargo", "server"), Proj("Cargo.toml", ".", "cargo", "ws")}));
  deployables::Report deployed;
  deployed.Definitions = {archive("pom.xml"), archive("services/api/pom.xml")};
  for (deployables::Definition& d : read.definitions) {
    d.Path = "Dockerfile";
    deployed.Definitions.push_back(d);
  }
  intentmap::Report intent;
  intentmap::Observation o;
  o.Kind = "interface";
  o.Name = "server";
  o.ProjectID = "crates/server/Cargo.toml";
  o.Properties = {{"interface_kind", "cargo-default-run"}};
  intent.Observations.push_back(o);
  mapbuild::Inputs in;
  in.Deployables = &deployed;
  in.Intent = &intent;
  auto built = mapbuild::Build(&report, in);
  Check(built.ok());
  if (read.definitions.empty()) return 0;

  const deployables::Definition& d = read.definitions.front();
  const std::string id =
      mapdoc::NewNode(mapdoc::NodeKind::kDeployable, {"Dockerfile"}, "dockerfile:container_build:(root)").id;
  std::set<std::string> components;
  bool node = false;
  for (const mapdoc::Node& n : built.value().nodes) {
    if (n.kind == mapdoc::NodeKind::kComponent) components.insert(n.id);
    node = node || n.id == id;
  }
  Check(node == !d.Evidence.empty());
  static const std::set<std::string_view> kReasons = {"dockerfile_copy_source_matches_maven_archive",
                                                      "dockerfile_copy_and_build_evidence_matches_cargo_component",
                                                      "dockerfile_co_located_with_component",
                                                      "dockerfile_co_located_with_multiple_components"};
  for (const mapdoc::Edge& e : built.value().edges) {
    if (e.from != id) continue;
    Check(e.type == mapdoc::EdgeType::kBuilds && components.count(e.to) == 1);
    Check(e.coverage.reasons.size() == 1 && kReasons.count(e.coverage.reasons.front()) == 1);
  }
  std::vector<deployables::Reference> steps = d.DockerPathCopies;
  steps.insert(steps.end(), d.DockerPathWrites.begin(), d.DockerPathWrites.end());
  for (const deployables::Reference& r : d.References) {
    if (r.Kind != "copy_source_stage") continue;
    mapbuild::DockerWalkLimits tight;
    tight.pops = 64;
    tight.steps = 1 << 16;
    const bool shown = mapbuild::dockerContextIncludesModule(d.References, steps, ".", r.Evidence.Line, r.SourceStage,
                                                             r.SourcePath, tight);
    // What a tight budget shows, the default budget shows too.
    if (shown) {
      Check(mapbuild::dockerContextIncludesModule(d.References, steps, ".", r.Evidence.Line, r.SourceStage,
                                                  r.SourcePath));
    }
  }
  return 0;
}
