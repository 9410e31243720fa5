/*
 * Turns a scan's projects section into the plain arguments of Associate: a status, a list of ids
 * and roots, and the selected source identity.
 */
#include "packageevidence/scanned.h"

#include <vector>

#include "projects/records.h"

namespace tovrik::packageevidence {

Identity GitTree(const std::string& tree) { return {"git-tree", "git-sha1", tree}; }

base::Result<Report> AssociateScanned(const Report& inventory, const projects::Report* projects, const Mapping* mapping,
                                      const Binding* binding) {
  std::string status;
  std::vector<Project> list;
  Identity selected;
  if (projects != nullptr) {
    status = projects->Status;
    list.reserve(projects->Projects.size());
    for (const projects::Project& p : projects->Projects) list.push_back({p.ID, p.Root});
    // Without a Git source and a tree id the digest stays empty, which the binding check below
    // reads as no selected tree.
    if (projects->Source == "git" && !projects->Tree.empty()) selected = GitTree(projects->Tree);
  }
  if (binding != nullptr && selected.digest.empty()) return ErrNoSelectedTree;
  return Associate(&inventory, status, list, selected, mapping, binding);
}

}  // namespace tovrik::packageevidence
