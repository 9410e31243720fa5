// The text form of the project inventory's sections: the projects section and the project-reference graph.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "base/error.h"
#include "projects/graph.h"
#include "projects/records.h"

namespace tovrik::projects {

// The requirement and reference lines of one owner (a project id or a configuration path).
base::Error writeDeclarations(std::ostream& out, const std::string& owner,
                              const std::vector<projects::Requirement>& requirements,
                              const std::vector<projects::Reference>& references);
// Each writes nothing for an absent section and returns the first failed write.
base::Error writeProjects(std::ostream& out, const projects::Report* report);
base::Error writeGraph(std::ostream& out, const projects::GraphReport* report);

}  // namespace tovrik::projects
