/*
 * Runs the whole map build over small hand-made project declarations and checks what local
 * artifact references leave in the document. Each test makes projects with Proj and artifact,
 * passes them to build, and then reads the resulting nodes, facts and edges through facts, count
 * or its own loops. The cases cover repeated and shared targets, each target status with its
 * coverage, and the choice between two components at one root. No files are read for the targets:
 * their status and size are simply stated in the declarations.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "componentmap/test_reports.h"
#include "declarations/records.h"
#include "discovery/census.h"
#include "mapbuild/mapbuild.h"
#include "mapbuild/observers.h"
#include "profile/report.h"

namespace tovrik::mapbuild {
namespace {

using componentmap::testing::Proj;
using componentmap::testing::Ref;

// The status is stated by the caller, not looked up, so a test can claim that a file is present,
// missing or unknown without having one.
projects::Reference artifact(std::string target, std::string evidence, std::string status = "present",
                             int64_t bytes = 4096, std::string condition = "") {
  projects::Reference r = Ref("local-artifact", std::move(target), std::move(evidence), std::move(status), "resolved",
                              std::move(condition));
  r.TargetBytes = bytes;
  return r;
}

// Supplies the least that Build accepts: a discovery report with a known source mode, and the
// declarations under test. A failed build is recorded as a test failure and gives an empty
// document, so the calling test continues into its own checks.
mapdoc::Document build(std::vector<declarations::Project> projects) {
  profile::Report report = profile::newReport(".");
  auto disc = std::make_shared<discovery::Report>();
  disc->source = {"git", "4b825dc642cb6eb9a060e54bf8d69288fbee4904", "", "selected_git_tree"};
  report.discovery = disc;
  auto decl = std::make_shared<declarations::Report>();
  decl->Projects = std::move(projects);
  report.declarations = decl;
  auto r = Build(&report, {});
  EXPECT_TRUE(r.ok()) << r.error().message();
  return r.ok() ? r.value() : mapdoc::Document{};
}

// The pointers lead into d, so the document must outlive the returned list. Facts keep the order
// in which the references were declared, which lets tests index them.
std::vector<const mapdoc::Fact*> facts(const mapdoc::Document& d, const std::string& root) {
  std::vector<const mapdoc::Fact*> out;
  for (const auto& n : d.nodes) {
    auto it = n.properties.find("root");
    if (n.kind != mapdoc::NodeKind::kComponent || it == n.properties.end() || it->second != root) continue;
    for (const auto& f : n.facts) {
      if (f.kind == "artifact_reference") out.push_back(&f);
    }
  }
  return out;
}

size_t count(const mapdoc::Document& d, mapdoc::EdgeType edgeType) {
  size_t n = 0;
  // Each comparison adds 0 or 1.
  for (const auto& e : d.edges) n += e.type == edgeType;
  return n;
}

TEST(Artifacts, HintPathToALibrary) {
  declarations::Project app = Proj("src/App/App.csproj", "src/App", "dotnet", "App");
  // Three references in all point at one file: two equal ones here and one from the other project.
  // They must give one content node, three facts and two edges.
  app.References = {artifact("lib/Vendor.dll", "src/App/App.csproj"), artifact("lib/Vendor.dll", "src/App/App.csproj")};
  declarations::Project other = Proj("src/Other/Other.csproj", "src/Other", "dotnet", "Other");
  other.References = {artifact("lib/Vendor.dll", "src/Other/Other.csproj")};
  mapdoc::Document d = build({app, other});

  const mapdoc::Node* file = nullptr;
  for (const auto& n : d.nodes) {
    if (n.kind == mapdoc::NodeKind::kContent && n.paths == std::vector<std::string>{"lib/Vendor.dll"}) file = &n;
  }
  // Must stop the test on failure, because file is dereferenced from here on.
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->properties.at("role"), "binary");
  EXPECT_EQ(file->properties.at("format"), "dotnet_or_native_library");
  EXPECT_EQ(file->properties.at("bytes"), "4096");
  EXPECT_EQ(file->coverage, (mapdoc::Coverage{mapdoc::CoverageStatus::kPartial, {"filename_hint_unverified"}}));

  auto appFacts = facts(d, "src/App");
  ASSERT_EQ(appFacts.size(), 2u);  // the same HintPath twice: two facts, one edge
  EXPECT_EQ(appFacts[0]->value, "lib/Vendor.dll");
  EXPECT_EQ(appFacts[0]->state, "present");
  EXPECT_EQ(appFacts[0]->coverage,
            (mapdoc::Coverage{mapdoc::CoverageStatus::kPartial, {"artifact_path_selected_type_unverified"}}));
  // One item for the project file that declares the reference and one for the library it points
  // at.
  EXPECT_EQ(appFacts[0]->evidence.size(), 2u);
  EXPECT_EQ(facts(d, "src/Other").size(), 1u);
  // One edge per project; the repeated reference in App adds none.
  EXPECT_EQ(count(d, mapdoc::EdgeType::kReferencesArtifact), 2u);
  // The flag makes the test fail if no edge has this discriminator; otherwise the checks inside
  // the loop would be passed over silently.
  bool sawDiscriminator = false;
  for (const auto& e : d.edges) {
    if (e.discriminator == "local-artifact:src/App/App.csproj:lib/Vendor.dll") {
      sawDiscriminator = true;
      EXPECT_EQ(e.coverage, appFacts[0]->coverage);
      EXPECT_EQ(e.to, file->id);
    }
  }
  EXPECT_TRUE(sawDiscriminator);
}

TEST(Artifacts, StatusesConditionsAndKinds) {
  declarations::Project p = Proj("App.csproj", ".", "dotnet", "App");
  // Eight references covering the four statuses, a condition, letter case, and two names that are
  // no library kind. Each must leave a fact, including the one with an empty target.
  p.References = {
      artifact("gone/x.dll", "App.csproj", "missing"),
      artifact("maybe/x.dll", "App.csproj", "unknown"),
      artifact("", "App.csproj", "unresolved"),
      artifact("cond/y.dll", "App.csproj", "unknown", 0, "'$(Configuration)'=='Debug'"),
      artifact("LIB/VENDOR.DLL", "App.csproj"),
      artifact("x.Jar", "App.csproj"),
      artifact("x.so", "App.csproj"),
      artifact("x.dll.bak", "App.csproj"),
  };
  mapdoc::Document d = build({p});
  auto list = facts(d, ".");
  ASSERT_EQ(list.size(), 8u);
  std::map<std::string, std::string> got;  // state/target -> coverage
  for (const auto* f : list) {
    std::string c(Spell(f->coverage.status));
    for (const auto& r : f->coverage.reasons) c += " " + r;
    // The key is state, value or "-", and evidence count, with ":c" for a condition. The value is
    // set only for present targets, so "cond/y.dll" becomes "unknown:-:1:c", and the suffix keeps
    // it apart from "maybe/x.dll" at "unknown:-:1".
    got[f->state + ":" + (f->value.empty() ? "-" : f->value) + ":" + std::to_string(f->evidence.size()) +
        (f->condition.empty() ? "" : ":c")] = c;
  }
  EXPECT_EQ(got, (std::map<std::string, std::string>{
                     {"missing:-:1", "partial artifact_target_missing"},
                     {"unknown:-:1", "unknown artifact_inventory_incomplete"},
                     {"unknown:-:1:c", "partial artifact_inventory_incomplete conditional_artifact_reference"},
                     {"unresolved:-:1", "unknown artifact_target_unresolved"},
                     {"present:LIB/VENDOR.DLL:2", "partial artifact_path_selected_type_unverified"},
                     {"present:x.Jar:2", "partial artifact_path_selected_type_unverified"},
                     {"present:x.so:2", "partial artifact_path_selected_type_unverified"},
                     {"present:x.dll.bak:2", "partial artifact_path_selected_type_unverified"},
                 }));
  // Nodes only for the two library kinds; edges only where a node exists.
  EXPECT_EQ(artifactContentKind("LIB/VENDOR.DLL").first, "binary");
  EXPECT_EQ(artifactContentKind("x.Jar").second, "java_archive");
  EXPECT_EQ(artifactContentKind("x.dll.bak").first, "");
  // Four targets are present, but only LIB/VENDOR.DLL and x.Jar have nodes to link to.
  EXPECT_EQ(count(d, mapdoc::EdgeType::kReferencesArtifact), 2u);
}

TEST(Artifacts, ComponentChoice) {
  // A solution at the root: its kind is "solution", its component's ecosystem "dotnet"; the project beside it is
  // "dotnet" too, so the manifest decides.
  declarations::Project sln = Proj("App.sln", ".", "solution", "App");
  sln.References = {artifact("lib/a.dll", "App.sln")};
  declarations::Project proj = Proj("App.csproj", ".", "dotnet", "App");
  proj.References = {artifact("lib/b.dll", "App.csproj")};
  mapdoc::Document d = build({sln, proj});
  size_t withFacts = 0;
  for (const auto& n : d.nodes) {
    if (n.kind != mapdoc::NodeKind::kComponent) continue;
    for (const auto& f : n.facts) {
      if (f.kind != "artifact_reference") continue;
      ++withFacts;
      // The first evidence item names the declaring manifest, so comparing it with the component's
      // first path shows that each fact sits on its own project's component and not on its
      // neighbour's.
      EXPECT_EQ(f.evidence[0].path, n.paths[0]);
    }
  }
  // Guards against the loop passing because it met no facts at all.
  EXPECT_EQ(withFacts, 2u);
  EXPECT_EQ(count(d, mapdoc::EdgeType::kReferencesArtifact), 2u);
}

}  // namespace
}  // namespace tovrik::mapbuild
