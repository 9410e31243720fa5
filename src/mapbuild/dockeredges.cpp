// The builds edges of a Dockerfile container build.
#include <string>

#include "deployables/report.h"
#include "mapbuild/deploy.h"

namespace tovrik::mapbuild {

void addDockerfileComponentEdges(DeployPass&, const deployables::Definition&, const std::string&) {}

}  // namespace tovrik::mapbuild
