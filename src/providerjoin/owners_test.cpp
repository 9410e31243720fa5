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
using testing::gitMap;

mapdoc::Node deployable(const std::string& path) {
  mapdoc::Node n = mapdoc::NewNode(mapdoc::NodeKind::kDeployable, {path}, "");
  n.coverage = {mapdoc::CoverageStatus::kComplete, {}};
  n.evidence.push_back(testing::declared(path));
  return n;
}

// A root component (listing only its manifest), nested components, two components sharing a root and a
// deployable (the index's own answers are tested with it in mapdoc).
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

// The join's owners of a file and the components a SARIF location of that file is annotated with are one answer,
// also for a component without a root: it owns through its paths, not through their directories.
TEST_F(OwnerIndexTest, JoinAndAnnotationAgree) {
  mapdoc::Node tools = mapdoc::NewNode(mapdoc::NodeKind::kComponent, {"tools/go.mod"}, "");
  tools.coverage = {mapdoc::CoverageStatus::kComplete, {}};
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
      if (index.find(id)->kind == mapdoc::NodeKind::kComponent) joined.push_back(id);
    }
    std::sort(joined.begin(), joined.end());
    EXPECT_EQ(annotatedComponents, joined);
  }
}

}  // namespace
}  // namespace tovrik::providerjoin
