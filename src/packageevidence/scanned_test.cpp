#include "packageevidence/scanned.h"

#include <gtest/gtest.h>

#include <string>

#include "packageevidence/internal.h"
#include "projects/records.h"

namespace tovrik::packageevidence {
namespace {

// An imported report with one package at /src/a.py.
Report ImportedAtSource() {
  Report r;
  r.report_sha256 = std::string(64, 'a');
  r.source.type = "directory";
  Package p;
  p.id = "p1";
  p.locations.push_back(internal::NewLocation("/src/a.py", "", {}));
  r.packages.push_back(p);
  return r;
}

// A projects section with one project rooted at "src", read from `source` at `tree`.
projects::Report ScannedProjects(std::string source, std::string tree, std::string status = "complete") {
  projects::Report r;
  r.Status = std::move(status);
  r.Source = std::move(source);
  r.Tree = std::move(tree);
  projects::Project p;
  p.ID = "src/pyproject.toml";
  p.Root = "src";
  r.Projects.push_back(p);
  return r;
}

// The scan's projects become the association's projects, its status the inventory's status, and the Git tree it
// read the selected source a binding is checked against.
TEST(AssociateScanned, ProjectsStatusAndSelectedTree) {
  const Report in = ImportedAtSource();
  const Mapping root{"/", "."};
  const std::string tree(40, 'b');
  EXPECT_EQ(GitTree(tree), (Identity{"git-tree", "git-sha1", tree}));

  const projects::Report git = ScannedProjects("git", tree);
  const Binding matching{in.report_sha256, GitTree(tree)};
  auto matched = AssociateScanned(in, &git, &root, &matching);
  ASSERT_TRUE(matched.ok()) << matched.error().message();
  EXPECT_EQ(matched->source.match, "matched");
  EXPECT_EQ(*matched->source.identity, GitTree(tree));
  EXPECT_EQ(matched->packages[0].locations[0].project_ids, (std::vector<std::string>{"src/pyproject.toml"}));
  EXPECT_EQ(*matched, *Associate(&in, "complete", {{"src/pyproject.toml", "src"}}, GitTree(tree), &root, &matching));

  const projects::Report partial = ScannedProjects("directory", "", "partial");
  auto unbound = AssociateScanned(in, &partial, &root, nullptr);
  ASSERT_TRUE(unbound.ok()) << unbound.error().message();
  EXPECT_EQ(unbound->source.match, "unknown");
  EXPECT_EQ(unbound->packages[0].locations[0].association, "project-inventory-incomplete");

  // No projects section: no projects, no source identity.
  auto none = AssociateScanned(in, nullptr, &root, nullptr);
  ASSERT_TRUE(none.ok()) << none.error().message();
  EXPECT_EQ(*none, *Associate(&in, "", {}, {}, &root, nullptr));

  // A binding needs a selected Git tree: none without projects, none for a directory or a tree-less Git read.
  const projects::Report directory = ScannedProjects("directory", "");
  const projects::Report treeless = ScannedProjects("git", "");
  for (const projects::Report* p : {static_cast<const projects::Report*>(nullptr), &directory, &treeless}) {
    auto refused = AssociateScanned(in, p, &root, &matching);
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(base::Is(refused.error(), ErrNoSelectedTree)) << refused.error().message();
  }
}

}  // namespace
}  // namespace tovrik::packageevidence
