// Package evidence in a scan: an imported inventory associated with the projects the same scan found.
//
//   TOVRIK_ASSIGN_OR_RETURN(packageevidence::Report section,
//                           packageevidence::AssociateScanned(imported, projects, &mapping, nullptr));
#pragma once

#include <string>

#include "base/error.h"
#include "packageevidence/packageevidence.h"

namespace tovrik::projects {
class Report;
}

namespace tovrik::packageevidence {

// A binding was given but the scan selected no Git tree to bind to.
inline const base::Error ErrNoSelectedTree = base::NewSentinel("no available selected Git tree");

// The identity of a Git tree: "git-tree", "git-sha1" and the tree id.
Identity GitTree(const std::string& tree);

// `inventory` associated with the projects section of the scan (null: no projects and no source identity): its
// projects' ids and roots, its status and, when it read a Git tree, that tree as the selected source. `mapping`
// and `binding` as Associate takes them (null: none). ErrNoSelectedTree for a binding without a selected tree;
// else Associate's errors.
base::Result<Report> AssociateScanned(const Report& inventory, const projects::Report* projects, const Mapping* mapping,
                                      const Binding* binding);

}  // namespace tovrik::packageevidence
