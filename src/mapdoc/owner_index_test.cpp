#include "mapdoc/owner_index.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovrik::mapdoc {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::Pair;

// A component as the map builder makes it: its root directory and its manifest as paths, the root as a property.
Node component(const std::string& root, const std::string& manifest) {
  std::vector<std::string> paths;
  if (root != ".") paths.push_back(root);
  paths.push_back(root == "." ? manifest : root + "/" + manifest);
  Node n = NewNode(NodeKind::kComponent, paths, "");
  n.properties["root"] = root;
  return n;
}

Node deployable(const std::string& path) { return NewNode(NodeKind::kDeployable, {path}, ""); }

// A root component (listing only its manifest), nested components, two components sharing a root and a
// deployable: every question over the map reads each node's paths and root the same way.
class OwnerIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    nodes = {component(".", "package.json"), component("svc", "go.mod"),  component("svc/inner", "go.mod"),
             component("lib", "lib.csproj"), component("lib", "lib.sln"), deployable("svc/api/Dockerfile")};
    for (const Node& n : nodes) ids.push_back(n.id);
  }
  std::vector<Node> nodes;
  std::vector<std::string> ids;  // in map order: root, svc, inner, lib.csproj, lib.sln, deployable
};

TEST_F(OwnerIndexTest, AllOwnersAndTheNearest) {
  const OwnerIndex index(nodes);
  const struct {
    std::string path;
    std::vector<size_t> all;  // positions of every owner, map order
    int nearest;              // position of the nearest component, -1 for none
  } cases[] = {
      {"README.md", {0}, 0},               // the root component owns through its root
      {"package.json", {0}, 0},            // and through its manifest
      {"svc/main.go", {0, 1}, 1},          // nested: every owner, the deepest nearest
      {"svc/inner/x/y.go", {0, 1, 2}, 2},  // several levels below the nearest root
      {"svc/innerx/a.go", {0, 1}, 1},      // a sibling with a common prefix is not below svc/inner
      {"svc/api/Dockerfile", {0, 1, 5}, 1},
      {"lib/src/a.cs", {0, 3, 4}, 3},  // two components at one root: the first in map order is nearest
      {"lib/lib.sln", {0, 3, 4}, 4},   // unless the path is one component's own manifest
      {"svc", {0, 1}, 1},
      {".", {0}, -1},  // "." is no package path
  };
  std::vector<size_t> found;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    index.owning(c.path, found);
    EXPECT_THAT(found, ElementsAreArray(c.all));
    std::vector<std::string> want;
    for (size_t i : c.all) want.push_back(ids[i]);
    EXPECT_THAT(index.ownersForPaths({c.path}), ElementsAreArray(want));
    EXPECT_EQ(index.nearestOwner({c.path}), c.nearest < 0 ? "" : ids[static_cast<size_t>(c.nearest)]);
  }
  // Several files: each owner once, in order of discovery; the longest owning path over all of them is nearest.
  EXPECT_THAT(index.ownersForPaths({"svc/inner/a.go", "lib/b.cs", "svc/c.go"}),
              ElementsAre(ids[0], ids[1], ids[2], ids[3], ids[4]));
  EXPECT_EQ(index.nearestOwner({"lib/b.cs", "svc/inner/a.go", "svc/c.go"}), ids[2]);
  EXPECT_EQ(index.nearestOwner({"lib/b.cs", "svc/c.go"}), ids[3]);  // equal lengths: the first found stays
  EXPECT_EQ(index.find(ids[2]), &nodes[2]);
  EXPECT_EQ(index.find("component:none"), nullptr);
}

TEST_F(OwnerIndexTest, WithoutCaseFilesAndAsksLowerCase) {
  nodes[1].paths = {"Svc", "Svc/go.mod"};
  nodes[1].properties["root"] = "Svc\\";
  const OwnerIndex folded(nodes, false);
  std::vector<size_t> found;
  folded.owning(folded.fold("SVC/Main.go"), found);
  EXPECT_THAT(found, ElementsAre(0, 1));
  const OwnerIndex exact(nodes);
  exact.owning("svc/main.go", found);
  EXPECT_THAT(found, ElementsAre(0));
  exact.owning("Svc/main.go", found);  // the root is cleaned and its backslash read as a slash
  EXPECT_THAT(found, ElementsAre(0, 1));
}

// The map builder's view: components only, by their root as written (neither cleaned nor folded), in map order;
// a component without a root under "", a deployable nowhere.
TEST_F(OwnerIndexTest, ComponentRootsAsTheBuilderAsks) {
  Node rootless = NewNode(NodeKind::kComponent, {"tools/go.mod"}, "");
  nodes.push_back(rootless);
  nodes[2].properties["root"] = "Svc/Inner";
  nodes.push_back(component("lib", "lib.fsproj"));
  const OwnerIndex index(nodes, false);
  EXPECT_THAT(index.componentRoots(),
              ElementsAre(Pair("", ElementsAre(rootless.id)), Pair(".", ElementsAre(ids[0])),
                          Pair("Svc/Inner", ElementsAre(ids[2])), Pair("lib", ElementsAre(ids[3], ids[4], nodes[7].id)),
                          Pair("svc", ElementsAre(ids[1]))));
  EXPECT_TRUE(OwnerIndex({}).componentRoots().empty());
}

}  // namespace
}  // namespace tovrik::mapdoc
