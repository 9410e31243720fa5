#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "json/value.h"
#include "providerjoin/annotate.h"
#include "providerjoin/internal.h"
#include "providerjoin/join_fixture.h"

namespace tovrik::providerjoin {
namespace {

using testing::component;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::gitMap;

mapdoc::Node deployable(const std::string& path) {
  mapdoc::Node n = mapdoc::NewNode("deployable", {path}, "");
  n.coverage = {"complete", {}};
  n.evidence.push_back(testing::declared(path));
  return n;
}

// A root component (listing only its manifest), nested components, two components sharing a root and a
// deployable: every question over the map reads each node's paths and root the same way.
class OwnerIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    map = gitMap({component(".", "package.json"), component("svc", "go.mod"), component("svc/inner", "go.mod"),
                  component("lib", "lib.csproj"), component("lib", "lib.sln"), deployable("svc/api/Dockerfile")});
    for (const mapdoc::Node& n : map.nodes) ids.push_back(n.id);
  }
  mapdoc::Document map;
  std::vector<std::string> ids;  // in map order: root, svc, inner, lib.csproj, lib.sln, deployable
};

TEST_F(OwnerIndexTest, AllOwnersAndTheNearest) {
  const internal::OwnerIndex index(map.nodes);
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
  EXPECT_EQ(index.find(ids[2]), &map.nodes[2]);
  EXPECT_EQ(index.find("component:none"), nullptr);
}

TEST_F(OwnerIndexTest, WithoutCaseFilesAndAsksLowerCase) {
  map.nodes[1].paths = {"Svc", "Svc/go.mod"};
  map.nodes[1].properties["root"] = "Svc\\";
  const internal::OwnerIndex folded(map.nodes, false);
  std::vector<size_t> found;
  folded.owning(folded.fold("SVC/Main.go"), found);
  EXPECT_THAT(found, ElementsAre(0, 1));
  const internal::OwnerIndex exact(map.nodes);
  exact.owning("svc/main.go", found);
  EXPECT_THAT(found, ElementsAre(0));
  exact.owning("Svc/main.go", found);  // the root is cleaned and its backslash read as a slash
  EXPECT_THAT(found, ElementsAre(0, 1));
}

// The join's owners of a file and the components a SARIF location of that file is annotated with are one answer,
// also for a component without a root: it owns through its paths, not through their directories.
TEST_F(OwnerIndexTest, JoinAndAnnotationAgree) {
  mapdoc::Node tools = mapdoc::NewNode("component", {"tools/go.mod"}, "");
  tools.coverage = {"complete", {}};
  tools.evidence.push_back(testing::declared("tools/go.mod"));
  map.nodes.push_back(tools);
  const std::vector<std::string> files = {"README.md",    "svc/main.go", "svc/inner/x.go", "lib/a.cs",
                                          "svc/api/h.go", "tools/x.go",  "tools/go.mod"};
  std::string results;
  for (const std::string& f : files) {
    if (!results.empty()) results += ",";
    results += R"({"locations":[{"physicalLocation":{"artifactLocation":{"uri":")" + f + R"("}}}]})";
  }
  const std::string log =
      R"({"version":"2.1.0","runs":[{"tool":{"driver":{"name":"t"}},"results":[)" + results + "]}]}";
  AnnotateOptions opts;
  opts.Map = &map;
  auto annotated = Annotate(log, opts);
  ASSERT_TRUE(annotated.ok()) << annotated.error().message();
  auto doc = json::Decode(annotated->log);
  ASSERT_TRUE(doc.ok());
  const auto& got = doc->Find("runs")->items()[0].Find("results")->items();
  ASSERT_EQ(got.size(), files.size());
  const internal::OwnerIndex index(map.nodes);
  for (size_t k = 0; k < files.size(); ++k) {
    SCOPED_TRACE(files[k]);
    const json::Value& m = *got[k].Find("locations")->items()[0].Find("properties")->Find("tovrik.map");
    std::vector<std::string> annotatedComponents;
    for (const json::Value& id : m.Find("components")->items()) annotatedComponents.push_back(id.string_value());
    std::vector<std::string> joined;
    for (const std::string& id : index.ownersForPaths({files[k]})) {
      if (index.find(id)->kind == "component") joined.push_back(id);
    }
    std::sort(joined.begin(), joined.end());
    EXPECT_EQ(annotatedComponents, joined);
  }
}

}  // namespace
}  // namespace tovrik::providerjoin
