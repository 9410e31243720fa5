/*
 * Checks how Build links Gradle settings modules and Maven projects, and tries the Maven
 * coordinate functions directly on small values. Most tests assemble projects in memory, wrap them
 * in a report, pass its address to Build and compare the resulting graph. For Gradle and parent
 * references the graph is first flattened into strings, so an extra or absent result fails as
 * surely as a wrong one. Containment is left out of that text, which keeps the expected lists to
 * what the build files declare.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "componentmap/componentmap.h"
#include "componentmap/test_reports.h"
#include "declarations/maven.h"

namespace tovrik::componentmap {
namespace {

using ::testing::ElementsAre;
using namespace testing;

// Makes a settings project with one "gradle-module" reference per entry of modules, in the given
// order. The id doubles as the evidence of those references, and one status applies to them all,
// so a case that needs mixed statuses has to edit the result.
declarations::Project Settings(const std::string& id, const std::string& root, std::vector<std::string> modules,
                               const std::string& status = "present") {
  declarations::Project s = Proj(id, root, "jvm-configuration", "rootproj");
  for (const std::string& m : modules)
    s.References.push_back(Ref("gradle-module", m, id, status, "declared", "", ":" + m));
  return s;
}

// Lists synthetic roots first, then relationships other than containment, then qualified
// references, each group in the graph's own order; expected lists must follow that order. Ordinary
// components are not listed, so a case without a "synthetic" line also asserts that none was made.
std::vector<std::string> Summary(const ComponentGraph& g) {
  std::vector<std::string> out;
  for (const Component& c : g.Components) {
    if (c.gradleSettingsRoot) out.push_back("synthetic " + c.Key + " " + c.Name + " " + c.Coverage);
  }
  for (const Relationship& r : g.Relationships) {
    if (r.Type != mapdoc::EdgeType::kContains) {
      // The trailing " g" shows gradleSettingsEvidence, which is not serialised and would
      // otherwise go unchecked here.
      out.push_back(std::string(mapdoc::Spell(r.Type)) + " " + r.From + ">" + r.To + " " + r.Coverage +
                    (r.gradleSettingsEvidence ? " g" : ""));
    }
  }
  for (const QualifiedReference& q : g.QualifiedReferences) {
    out.push_back(q.From + " " + q.Target + " " + q.Reason + (q.gradleSettingsEvidence ? " g" : ""));
  }
  return out;
}

// One build beside the settings file acts as the root: app/build.gradle becomes a member of
// build.gradle, and the "." entry is qualified as a self reference. With no build there, or with
// two, a synthetic component keyed settings.gradle stands in. Two settings files at one root make
// no membership; each contributes its own qualified reference, hence the same line twice.
TEST(GradleSettingsTest, Membership) {
  struct Case {
    const char* name;
    std::vector<declarations::Project> projects;
    std::vector<std::string> want;
  };
  declarations::Project conditional = Settings("settings.gradle", ".", {"app"});
  // Settings takes no condition, so it is set afterwards. The condition keeps the membership but
  // lowers its coverage from complete to partial.
  conditional.References[0].Condition = "if (x)";
  const Case cases[] = {
      {"one build beside the settings",
       {Settings("settings.gradle", ".", {"app", "."}), Proj("build.gradle", ".", "gradle"),
        Proj("app/build.gradle", "app", "gradle")},
       {"member_of app/build.gradle>build.gradle complete g", "build.gradle . self_gradle_workspace_reference g"}},
      {"no build beside the settings",
       {Settings("settings.gradle", ".", {"app", "lib", "."}), Proj("app/build.gradle.kts", "app", "gradle")},
       {"synthetic settings.gradle rootproj partial", "member_of app/build.gradle.kts>settings.gradle complete g",
        "settings.gradle . target_not_a_retained_gradle_component g",
        "settings.gradle lib target_not_a_retained_gradle_component g"}},
      {"two builds beside the settings",
       {Settings("settings.gradle", ".", {"app"}), Proj("build.gradle", ".", "gradle"),
        Proj("build.gradle.kts", ".", "gradle"), Proj("app/build.gradle", "app", "gradle")},
       {"synthetic settings.gradle rootproj partial", "settings.gradle app ambiguous_gradle_root_component g"}},
      {"two settings files at one root",
       {Settings("settings.gradle", ".", {"app"}), Settings("settings.gradle.kts", ".", {"app"}),
        Proj("build.gradle", ".", "gradle"), Proj("app/build.gradle", "app", "gradle")},
       {"build.gradle app ambiguous_gradle_settings_root g", "build.gradle app ambiguous_gradle_settings_root g"}},
      {"missing module",
       {Settings("settings.gradle", ".", {"gone"}, "missing"), Proj("build.gradle", ".", "gradle")},
       {"build.gradle gone target_missing g"}},
      {"two builds at the module",
       {Settings("settings.gradle", ".", {"app"}), Proj("build.gradle", ".", "gradle"),
        Proj("app/build.gradle", "app", "gradle"), Proj("app/build.gradle.kts", "app", "gradle")},
       {"build.gradle app ambiguous_gradle_target_root g"}},
      {"conditional module",
       {conditional, Proj("build.gradle", ".", "gradle"), Proj("app/build.gradle", "app", "gradle")},
       {"member_of app/build.gradle>build.gradle partial g"}},
  };
  for (const Case& c : cases) {
    const declarations::Report r = Rep(c.projects);
    // Build takes a pointer, so the report has to be a named object rather than a temporary.
    EXPECT_EQ(Summary(Build(&r)), c.want) << c.name;
  }
}

// Compares the coordinates a child names for its parent with those the parent project declares.
// Only a literal disagreement is a mismatch; a value that cannot be read literally gives
// "unresolved" for the child's or parent's group, but no complaint for a version.
TEST(MavenParentCheckTest, Cases) {
  struct Case {
    const char* name;
    declarations::Project parent;
    std::string childParent;  // the child's "maven-parent" value
    const char* want;
  };
  // This parent has no groupId of its own and takes com.acme from its own parent, com.acme:top:1.
  // So com.acme:base:1.2 agrees with it, while org.x:base:1.2 does not.
  declarations::Project inherits = Pom("base", "", "base", "1.2", "com.acme:top:1");
  declarations::Project propertyVersion = Pom("base", "com.acme", "base", "${revision}");
  declarations::Project twoGroups = Pom("base", "com.acme", "base", "1.2");
  // A second, different groupId leaves no single value to compare.
  twoGroups.Requirements.push_back(Req("maven-groupId", "org.other", "base/pom.xml"));
  declarations::Project notMaven = Pom("base", "com.acme", "base", "1.2");
  // The coordinates equal those of the "consistent" case, so the kind alone decides the outcome.
  notMaven.Kind = "gradle";
  // "latest" and the range [1.0,2.0) both accept a parent at 1.3, although the literal 1.2 against
  // the same parent is a version mismatch.
  const Case cases[] = {
      {"consistent", Pom("base", "com.acme", "base", "1.2"), "com.acme:base:1.2", ""},
      {"version mismatch", Pom("base", "com.acme", "base", "1.3"), "com.acme:base:1.2", "parent_version_mismatch"},
      {"property version", propertyVersion, "com.acme:base:1.2", ""},
      {"group inherited", inherits, "com.acme:base:1.2", ""},
      {"group inherited mismatch", inherits, "org.x:base:1.2", "parent_coordinates_mismatch"},
      {"artifact mismatch", Pom("base", "com.acme", "core", "1.2"), "com.acme:base:1.2", "parent_coordinates_mismatch"},
      {"latest", Pom("base", "com.acme", "base", "1.3"), "com.acme:base:latest", ""},
      {"range", Pom("base", "com.acme", "base", "1.3"), "com.acme:base:[1.0,2.0)", ""},
      {"child property", Pom("base", "com.acme", "base", "1.2"), "${g}:base:1.2", "parent_coordinates_unresolved"},
      {"disagreeing groups", twoGroups, "com.acme:base:1.2", "parent_coordinates_unresolved"},
      {"parent not maven", notMaven, "com.acme:base:1.2", "parent_coordinates_unresolved"},
      {"no parent named", Pom("base", "com.acme", "base", "1.2"), "", ""},
      // A no-break space is white space: the parent's groupId is not literal, so there is nothing to compare.
      {"unicode space", Pom("base", "com.acme\u00a0", "base", "1.2"), "com.acme:base:1.2",
       "parent_coordinates_unresolved"},
  };
  for (const Case& c : cases) {
    declarations::Project child = Pom("base/child", "", "child", "");
    // The requirement is left out entirely for an empty value, so "no parent named" covers an
    // absent declaration rather than a blank one.
    if (!c.childParent.empty()) child.Requirements.push_back(Req("maven-parent", c.childParent));
    EXPECT_EQ(MavenParentCheck(child, c.parent), c.want) << c.name;
  }
}

// Three children refer to one parent at version 1.3. The child naming 1.2 loses its relationship
// and gets a qualified reference; the one with an unresolved group keeps a partial relationship;
// the agreeing one is complete.
TEST(MavenTest, ParentReferencesAreChecked) {
  declarations::Project parent = Pom(".", "com.acme", "base", "1.3");
  declarations::Project child = Pom("child", "", "child", "", "com.acme:base:1.2");
  child.References.push_back(Ref("parent", ".", "child/pom.xml"));
  declarations::Project other = Pom("other", "", "other", "", "${g}:base:1.3");
  other.References.push_back(Ref("parent", ".", "other/pom.xml"));
  declarations::Project fine = Pom("fine", "", "fine", "", "com.acme:base:1.3");
  fine.References.push_back(Ref("parent", ".", "fine/pom.xml"));
  const declarations::Report r = Rep({parent, child, other, fine});
  const ComponentGraph g = Build(&r);
  EXPECT_THAT(Summary(g),
              ElementsAre("depends_on_local fine/pom.xml>pom.xml complete",
                          "depends_on_local other/pom.xml>pom.xml partial", "child/pom.xml . parent_version_mismatch"));
}

TEST(MavenTest, SiblingDependencies) {
  struct Case {
    const char* name;
    std::string dependency;  // of module a on coordinates of module b (com.acme:b, version 1.0)
    const char* want;        // the relationship's coverage, or "" when none is made
  };
  const Case cases[] = {
      {"same version", "com.acme:b:1.0", "complete"},
      {"other version", "com.acme:b:2.0", ""},
      {"no version", "com.acme:b", "partial"},
      {"property version", "com.acme:b:${v}", "partial"},
      {"other letter case", "COM.ACME:b:1.0", ""},
      {"unknown coordinates", "com.acme:zz:1.0", ""},
      {"itself", "com.acme:a:1.0", ""},
  };
  for (const Case& c : cases) {
    declarations::Project a = Pom("a", "com.acme", "a", "1.0");
    // The evidence is left empty on purpose: the relationship must then cite a/pom.xml, the
    // declaring manifest.
    a.Requirements.push_back(Req("maven-dependency", c.dependency, ""));
    const declarations::Report r = Rep({a, Pom("b", "com.acme", "b", "1.0")});
    const ComponentGraph g = Build(&r);
    // Stays empty when no sibling relationship is found, which is how the cases with an empty want
    // pass.
    std::string got;
    for (const Relationship& l : g.Relationships) {
      if (l.DeclarationKind == "maven-sibling-dependency") {
        got = l.Coverage;
        EXPECT_EQ(l.From + ">" + l.To + " " + l.Evidence, "a/pom.xml>b/pom.xml a/pom.xml") << c.name;
      }
    }
    EXPECT_EQ(got, c.want) << c.name;
  }
  // Mixed-case coordinates declared the same way on both sides link.
  declarations::Project a = Pom("a", "Com.Acme", "a", "1.0");
  a.Requirements.push_back(Req("maven-dependency", "Com.Acme:B:1.0", "a/pom.xml"));
  declarations::Report mixed = Rep({a, Pom("b", "Com.Acme", "B", "1.0")});
  // Neither module directory lies inside the other and nothing stands at ".", so no containment
  // adds to this count.
  EXPECT_EQ(Build(&mixed).RelationshipCount, 1);
  // Two modules declaring the same coordinates: neither is a target.
  mixed.Projects.push_back(Pom("c", "Com.Acme", "B", "1.0"));
  EXPECT_EQ(Build(&mixed).RelationshipCount, 0);
}

// Group and artifact are the first two colon-separated parts; the version is everything after the
// second colon, so g:a:1:jdk8 gives "1:jdk8". Ranges and the upper-case word RELEASE give no
// version, whereas lower-case "release" is taken literally.
TEST(MavenTest, ValueOperations) {
  using namespace internal;
  namespace maven = declarations::maven;
  EXPECT_EQ(maven::mavenDependencyGA("g"), "");
  EXPECT_EQ(maven::mavenDependencyGA("G:A"), "G:A");
  EXPECT_EQ(maven::mavenDependencyGA("G:A:1:x"), "G:A");
  EXPECT_EQ(maven::mavenSiblingDependencyVersion("g:a:1.0"), "1.0");
  EXPECT_EQ(maven::mavenSiblingDependencyVersion("g:a:1:jdk8"), "1:jdk8");
  EXPECT_EQ(maven::mavenSiblingDependencyVersion("g:a"), "");
  EXPECT_EQ(maven::mavenSiblingDependencyVersion("g:a:RELEASE"), "");
  EXPECT_EQ(maven::mavenSiblingDependencyVersion("g:a:release"), "release");
  EXPECT_EQ(maven::mavenSiblingDependencyVersion("g:a:[1,2)"), "");
  EXPECT_TRUE(maven::validLiteralMavenValue("a.b"));
  EXPECT_FALSE(maven::validLiteralMavenValue(" a"));
  EXPECT_FALSE(maven::validLiteralMavenValue("a*"));
  EXPECT_FALSE(maven::validMavenCoordinatePart("a:b"));
  declarations::Project p = Pom("x", "g", "a", "");
  p.Requirements.push_back(Req("maven-parent", "g:p:${v}"));
  p.Requirements.push_back(Req("maven-parent", "g:p:3"));
  // Without a version of its own the project takes its parent's; the property value ${v} is passed
  // over and the literal 3 is used.
  EXPECT_EQ(maven::mavenSiblingProjectVersion(p), "3");
  // An unresolved version of the project's own blocks the fallback to the parent, so the answer
  // turns from "3" to empty.
  p.Requirements.insert(p.Requirements.begin(), Req("maven-version", "${v}", "", "unresolved"));
  EXPECT_EQ(maven::mavenSiblingProjectVersion(p), "");
  // A trailing slash does not matter, but letter case does.
  EXPECT_TRUE(isGradleSettingsManifest("a/settings.gradle.kts/"));
  EXPECT_FALSE(isGradleSettingsManifest("a/Settings.gradle"));
}

}  // namespace
}  // namespace tovrik::componentmap
