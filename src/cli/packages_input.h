// Package evidence in the analyze road: the --syft-report loader and the binding of the imported inventory to
// the scanned projects.
#pragma once

#include <memory>

#include "base/error.h"
#include "cli/options.h"
#include "profile/report.h"

namespace tovrik::command {
class Command;
}
namespace tovrik::packageevidence {
class Report;
}
namespace tovrik::projects {
class Report;
}

namespace tovrik::cli {

// Checks the package flags and imports the report named by --syft-report (which must not be empty). The report is
// read whole and closed before this returns; nothing is executed.
base::Result<std::shared_ptr<const packageevidence::Report>> LoadSyftReport(const command::Command& cmd,
                                                                            const Options& o);

// AssociatePackages: the package evidence section of the scanned report, with the projects section's projects
// (absent: no projects, no source identity), the --syft-root mapping and the --syft-source-tree binding.
base::Result<profile::SectionPtr> AssociatePackages(const packageevidence::Report& inventory,
                                                    const projects::Report* projects, const Options& o);

}  // namespace tovrik::cli
