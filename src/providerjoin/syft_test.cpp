#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/strings.h"
#include "providerjoin/internal.h"
#include "providerjoin/join_fixture.h"

namespace tovrik::providerjoin {
namespace {

using testing::component;
using ::testing::ElementsAre;
using testing::gitMap;
using ::testing::HasSubstr;
using testing::JoinFixture;
using ::testing::Not;
using testing::requirement;

TEST(PackageKeys, ReportedAndDeclaredFormsMeet) {
  struct Reported {
    std::string type, purl, name, key;
  } reported[] = {
      {"npm", "pkg:npm/%40scope/name@2", "", "npm:@scope/name"},
      {"npm", "", "@Scope/Name", "npm:@scope/name"},
      {"java-archive", "pkg:maven/org.example/lib-core@2?type=jar", "", "maven:org.example:lib-core"},
      {"java-archive", "", "org.example:lib-core:2", "maven:org.example:lib-core"},
      {"java-archive", "", "lib-core", ""},
      {"python", "pkg:pypi/My_Package.Name@1", "", "pypi:my-package-name"},
      {"python", "", "My__Package..Name", "pypi:my-package-name"},
      {"rust-crate", "pkg:cargo/Serde@1", "", "cargo:serde"},
      {"dotnet", "pkg:nuget/Newtonsoft.Json@13", "", "nuget:newtonsoft.json"},
      {"go-module", "pkg:golang/github.com/Pkg/Errors@v0.9.1", "", "golang:github.com/Pkg/Errors"},
      {"go-module", "", "github.com/Pkg/Errors", "golang:github.com/Pkg/Errors"},
      {"npm", "pkg:npm/bad%zz@1", "", "npm:bad%zz"},
      {"apk", "pkg:apk/alpine/musl@1", "musl", ""},
      {"npm", "pkg:generic/x@1", "X", "npm:x"},
      {"npm", "pkg:npm", "noslash", "npm:noslash"},
  };
  for (const Reported& r : reported) {
    SCOPED_TRACE(r.purl + "|" + r.name);
    EXPECT_EQ(internal::syftPackageKey(r.type, r.purl, r.name), r.key);
  }
  struct Declared {
    std::string name, value, state;
    std::optional<std::string> key;
  } declaredCases[] = {
      {"npm-dependency", "@scope/name@^2", "", "npm:@scope/name"},
      {"npm-dependency", "@scope/name", "", "npm:@scope/name"},
      {"npm-dependency", "Left-Pad@1", "", "npm:left-pad"},
      {"maven-dependency", "org.example:lib-core:2", "", "maven:org.example:lib-core"},
      {"gradle-dependency", "org.example:lib-core", "", "maven:org.example:lib-core"},
      {"gradle-dependency", "lib-core", "", std::nullopt},
      {"python-dependency", "requests[socks]>=2", "", "pypi:requests"},
      {"python-build-requirement", "  Setup_Tools ; python_version<'3'", "", "pypi:setup-tools"},
      {"python-dependency", ">=2", "", std::nullopt},
      {"cargo-dependency", "foo (package=bar-baz)", "", "cargo:bar-baz"},
      {"cargo-workspace-dependency", "Serde 1.0", "", "cargo:serde"},
      {"go-require", "github.com/pkg/errors v0.9.1", "", "golang:github.com/pkg/errors"},
      {"package-reference", "Newtonsoft.Json@13.0.1", "", "nuget:newtonsoft.json"},
      {"npm-dependency", "left-pad@1", "unresolved", std::nullopt},
      {"npm-dependency", "   ", "", std::nullopt},
      {"gem-dependency", "rails", "", std::nullopt},
  };
  for (const Declared& d : declaredCases) {
    SCOPED_TRACE(d.name + "|" + d.value);
    EXPECT_EQ(internal::declaredPackageKey(requirement(d.name, d.value, d.state)), d.key);
  }
  mapdoc::Fact other = requirement("npm-dependency", "x@1");
  other.kind = "qualified_local_reference";
  EXPECT_EQ(internal::declaredPackageKey(other), std::nullopt);
}

TEST(CleanSyftPath, DirectoryInventoriesMayUseRootPaths) {
  struct Case {
    std::string path, source;
    std::optional<std::string> out;
  } cases[] = {
      {"/src/app/package.json", "directory", "src/app/package.json"},
      {"/src/app/package.json", "Directory", "src/app/package.json"},
      {"/src/app/package.json", "image", std::nullopt},
      {" src\\app\\x.json ", "image", "src/app/x.json"},
      {"C:/x", "directory", std::nullopt},
      {"file:///x", "directory", std::nullopt},
      {"../x", "directory", std::nullopt},
      {"//x", "directory", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + "|" + c.source);
    EXPECT_EQ(internal::cleanSyftPath(c.path, c.source), c.out);
  }
}

// An inventory in the shape of the tool's own JSON snapshots: descriptor, source, artifacts with locations,
// relationships, files and the schema reference.
std::string inventory(const std::string& artifacts, const std::string& relationships = "[]",
                      const std::string& source = "directory") {
  return R"({"artifacts":)" + artifacts + R"(,"artifactRelationships":)" + relationships +
         R"(,"files":[],"source":{"id":"d15632","name":"checkout","version":"","type":")" + source +
         R"(","metadata":{"path":"/checkout"}},"distro":{},"descriptor":{"name":"syft","version":"1.18.1",
         "configuration":{"catalogers":{"used":["javascript-package-cataloger"]}}},
         "schema":{"version":"16.1.10","url":"https://raw.githubusercontent.com/anchore/syft/main/schema/json/schema-16.1.10.json"}})";
}

std::string artifact(const std::string& id, const std::string& name, const std::string& purl,
                     const std::string& locations, const std::string& type = "npm") {
  return R"({"id":")" + id + R"(","name":")" + name + R"(","version":"1.0.0","type":")" + type +
         R"(","foundBy":"javascript-package-cataloger","locations":)" + locations +
         R"(,"licenses":[],"language":"javascript","cpes":[],"purl":")" + purl +
         R"(","metadataType":"javascript-npm-package","metadata":{}})";
}

class SyftReader : public JoinFixture {
 protected:
  void SetUp() override {
    mapdoc::Node root = component(".", "package.json");
    mapdoc::Node api = component("services/api", "package.json");
    api.facts = {requirement("npm-dependency", "left-pad@^1"), requirement("npm-dependency", "@scope/dup@2"),
                 requirement("npm-dependency", "lodash@4", "unresolved")};
    map = gitMap({root, api});
  }
  const std::string& rootID() { return map.nodes[0].id; }
  const std::string& apiID() { return map.nodes[1].id; }
};

TEST_F(SyftReader, PackagesOwnersAndRequirementMatches) {
  const std::string loc =
      R"([{"path":"/services/api/package-lock.json","accessPath":"/services/api/package-lock.json"}])";
  const std::string artifacts = "[" + artifact("a1", "left-pad", "pkg:npm/left-pad@1.3.0", loc) + "," +
                                artifact("a2", "@scope/dup", "pkg:npm/%40scope/dup@2.0.0", loc) + "," +
                                artifact("a3", "@scope/dup", "pkg:npm/%40scope/dup@2.0.1", loc) + "," +
                                artifact("a4", "lodash", "pkg:npm/lodash@4", loc) + "," +
                                artifact("a5", "top", "pkg:npm/top@1", R"([{"path":"","accessPath":"/top/x.json"}])") +
                                "," + artifact("", "floating", "", "[]") + "]";
  const std::string relationships =
      R"([{"parent":"a1","child":"a2","type":"Contains"},{"parent":"a1","child":"a3","type":"dependency-of"},
          {"parent":"a1","child":"zz","type":"contains"},{"parent":"a1","child":"a4","type":"evident-by"}])";
  auto r = join({{"syft", inventory(artifacts, relationships)}});
  ASSERT_TRUE(r.ok()) << r.error().message();
  ASSERT_EQ(r->entries.size(), 1u);
  const CoverageEntry& e = r->entries[0];
  EXPECT_EQ(e.tool, "syft");
  EXPECT_EQ(e.report_kind, "syft-json");
  EXPECT_THAT(e.covered_files, ElementsAre("services/api/package-lock.json", "top/x.json"));
  EXPECT_EQ(e.state, "covered_files_reported");
  EXPECT_EQ(e.reason, "report_has_no_snapshot_identity");

  std::map<std::string, const mapdoc::Node*> byName;
  for (const mapdoc::Node& n : r->nodes) {
    if (n.kind == mapdoc::NodeKind::kPackage)
      byName[n.name + "@" + n.properties.at("version") + "#" + n.discriminator] = &n;
  }
  ASSERT_EQ(byName.size(), 6u);
  const mapdoc::Node* leftPad = nullptr;
  const mapdoc::Node* floating = nullptr;
  for (const auto& [k, n] : byName) {
    if (n->name == "left-pad") leftPad = n;
    if (n->name == "floating") floating = n;
  }
  ASSERT_NE(leftPad, nullptr);
  EXPECT_THAT(leftPad->paths, ElementsAre(".", "services/api/package-lock.json"));
  EXPECT_EQ(leftPad->discriminator, std::string("pkg:npm/left-pad@1.3.0\0artifact:a1", 34));
  ASSERT_EQ(leftPad->facts.size(), 1u);
  EXPECT_EQ(leftPad->facts[0].kind, "declared_requirement_match");
  EXPECT_EQ(leftPad->facts[0].value, "npm:left-pad");
  EXPECT_EQ(leftPad->facts[0].state, "candidate_identity_unverified_binding");
  EXPECT_EQ(leftPad->facts[0].coverage,
            (mapdoc::Coverage{mapdoc::CoverageStatus::kPartial,
                              {"version_and_resolution_not_compared", "provider_snapshot_binding_unknown"}}));
  EXPECT_EQ(leftPad->facts[0].evidence.size(), 2u);
  ASSERT_NE(floating, nullptr);
  EXPECT_EQ(floating->discriminator, std::string("npm:floating:1.0.0\0artifact:ordinal:5", 37));

  // The nearest owner, one packaged_in edge per package; the declared edge replaces the location edge.
  std::vector<std::string> packagedIn;
  for (const mapdoc::Edge* edge : edges(*r, mapdoc::EdgeType::kPackagedIn)) {
    if (edge->from == leftPad->id)
      packagedIn.push_back(edge->discriminator + "->" + (edge->to == apiID() ? "api" : "?"));
  }
  EXPECT_THAT(packagedIn, ElementsAre("declared_requirement:npm:left-pad->api"));
  size_t toRoot = 0, relations = 0;
  for (const mapdoc::Edge& edge : r->edges) {
    if (edge.to == rootID()) ++toRoot;
    if (base::HasPrefix(edge.discriminator, "syft:")) ++relations;
  }
  EXPECT_EQ(toRoot, 1u);  // top/x.json lies under the root component only
  EXPECT_EQ(relations, 2u);
  EXPECT_EQ(edges(*r, mapdoc::EdgeType::kDependsOnLocal).size(), 1u);
  EXPECT_EQ(edges(*r, mapdoc::EdgeType::kDependsOnLocal)[0]->discriminator, "syft:dependency-of");

  // Two reported identities of @scope/dup inside the declaring component: one ambiguity fact on the tool run;
  // lodash is declared unresolved and never compared.
  const mapdoc::Node* tool = node(*r, mapdoc::NodeKind::kToolRun);
  ASSERT_NE(tool, nullptr);
  ASSERT_EQ(tool->facts.size(), 1u);
  EXPECT_EQ(tool->facts[0].state, "ambiguous_reported_identity");
  EXPECT_EQ(tool->facts[0].value, "npm:@scope/dup");
}

TEST_F(SyftReader, RecordLimitKeepsArtifactsFirst) {
  std::string artifacts = "[";
  for (int i = 0; i < 8; ++i) {
    if (i) artifacts += ",";
    artifacts += artifact("a" + std::to_string(i), "p" + std::to_string(i), "", "[]");
  }
  artifacts += "]";
  const auto relationships = [](int n) {
    std::string out = "[";
    for (int i = 0; i < n; ++i) {
      if (i) out += ",";
      out += R"({"parent":"a0","child":"a)" + std::to_string(i + 1) + R"(","type":"contains"})";
    }
    return out + "]";
  };
  auto cut = join({{"syft", inventory(artifacts, relationships(5))}}, 10);
  ASSERT_TRUE(cut.ok()) << cut.error().message();
  EXPECT_EQ(cut->nodes.size(), 9u);
  EXPECT_EQ(edges(*cut, mapdoc::EdgeType::kPackagedIn).size(), 2u);
  EXPECT_EQ(cut->entries[0].reason, "attachment_record_limit_reached");
  EXPECT_EQ(cut->entries[0].state, "unknown");

  auto whole = join({{"syft", inventory(artifacts, relationships(2))}}, 10);
  ASSERT_TRUE(whole.ok()) << whole.error().message();
  EXPECT_EQ(edges(*whole, mapdoc::EdgeType::kPackagedIn).size(), 2u);
  EXPECT_EQ(whole->entries[0].reason, "report_has_no_snapshot_identity");
}

TEST_F(SyftReader, CredentialsNeverReachTheMap) {
  const std::string artifacts =
      "[" + artifact("a1", "lib", "pkg:npm/lib@1?repository_url=https://user:PLANTEDTOKEN@registry.example", "[]") +
      "," + artifact("a2", "user:PLANTEDPASS@host", "pkg:npm/user:PLANTEDKEY@x@1", "[]") + "]";
  auto r = join({{"syft", inventory(artifacts)}});
  ASSERT_TRUE(r.ok()) << r.error().message();
  std::string all;
  for (const mapdoc::Node& n : r->nodes) {
    all += n.name + n.discriminator;
    for (const auto& [k, v] : n.properties) all += v;
  }
  EXPECT_THAT(all, Not(HasSubstr("PLANTED")));
  EXPECT_THAT(all, HasSubstr("pkg:npm/lib@1"));
  EXPECT_EQ(r->entries[0].refused_values, 2);
}

TEST_F(SyftReader, EmptyInventoryAndDescriptorDefaults) {
  auto r = join({{"syft-json", R"({"artifacts":[]})"}});
  ASSERT_TRUE(r.ok()) << r.error().message();
  ASSERT_EQ(r->nodes.size(), 1u);
  EXPECT_EQ(r->nodes[0].properties.at("version"), "unknown");
  EXPECT_EQ(r->entries[0].tool, "syft");
  EXPECT_EQ(r->entries[0].state, "unknown");
  auto wrong = join({{"syft", R"({"artifacts":{}})"}});
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error().message(), "attach syft-json: cannot decode object as array at offset 13");
}

}  // namespace
}  // namespace tovrik::providerjoin
