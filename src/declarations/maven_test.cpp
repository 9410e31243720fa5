#include "declarations/maven.h"

#include <gtest/gtest.h>

#include <string>

namespace tovrik::declarations::maven {
namespace {

Requirement Req(std::string kind, std::string value, std::string state = "declared", std::string condition = "") {
  Requirement r;
  r.Kind = std::move(kind);
  r.Value = std::move(value);
  r.State = std::move(state);
  r.Condition = std::move(condition);
  return r;
}

TEST(MavenCoordinatesTest, LiteralValues) {
  struct Case {
    std::string text;
    bool value;
    bool part;
  };
  const Case cases[] = {
      {"org.example", true, true},
      {"a:b", true, false},
      {"", false, false},
      {" a", false, false},
      {"a\t", false, false},
      {"\xC2\xA0"
       "a",
       false, false},                   // a no-break space is white space too
      {"a\xE2\x80\x83", false, false},  // so is an em space
      {"${v}", false, false},
      {"[1,2)", false, false},
      {"1.*", false, false},
      {"a?", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(validLiteralMavenValue(c.text), c.value) << c.text;
    EXPECT_EQ(validMavenCoordinatePart(c.text), c.part) << c.text;
  }
}

// The strict reading (the assessment's) and the looser one the component graph links siblings by, side by side.
TEST(MavenCoordinatesTest, DependencyValues) {
  struct Case {
    std::string value;
    std::string ga;
    std::string strict;
    std::string sibling;
  };
  const Case cases[] = {
      {"org.example:lib", "org.example:lib", "", ""},
      {"org.example:lib:1.0", "org.example:lib", "1.0", "1.0"},
      {"Org.Example:Lib:1.0", "Org.Example:Lib", "1.0", "1.0"},
      {"org.example:lib:1.0:tests", "org.example:lib", "", "1.0:tests"},
      {"org.example:lib:latest", "org.example:lib", "", "latest"},
      {"org.example:lib:LATEST", "org.example:lib", "", ""},
      {"org.example:lib:Release", "org.example:lib", "", "Release"},
      {"org.example:lib:[1,2)", "org.example:lib", "", ""},
      {"org.example:lib:${v}", "org.example:lib", "", ""},
      {"org.example:lib:1.*", "org.example:lib", "", "1.*"},
      {":lib:1.0", "", "", "1.0"},
      {"lib", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mavenDependencyGA(c.value), c.ga) << c.value;
    EXPECT_EQ(mavenDependencyVersion(c.value), c.strict) << c.value;
    EXPECT_EQ(mavenSiblingDependencyVersion(c.value), c.sibling) << c.value;
  }
}

TEST(MavenCoordinatesTest, ProjectCoordinateAndVersions) {
  Project p;
  p.ID = "m/pom.xml";
  p.Kind = "maven";
  p.Requirements = {Req("maven-parent", "org.example:parent:7"), Req("maven-artifactId", "m")};
  // No groupId at all: inherited from the literal parent. The graph also falls back to the parent's version.
  EXPECT_EQ(mavenProjectCoordinate(p), "org.example:m");
  EXPECT_EQ(mavenDeclaredVersion(p), "");
  EXPECT_EQ(mavenSiblingProjectVersion(p), "7");
  EXPECT_EQ(firstRequirement(p, "maven-artifactId"), "m");
  EXPECT_EQ(firstRequirement(p, "maven-version"), "");

  // A groupId that is not literal is not replaced by the parent's.
  Project q = p;
  q.Requirements.push_back(Req("maven-groupId", "${group}", "unresolved"));
  EXPECT_EQ(mavenProjectCoordinate(q), "");

  // Two agreeing unconditional declarations count as one; a conditional one spoils the value.
  Project r = p;
  r.Requirements.push_back(Req("maven-version", "2.0"));
  r.Requirements.push_back(Req("maven-version", "2.0"));
  EXPECT_EQ(mavenDeclaredVersion(r), "2.0");
  EXPECT_EQ(mavenSiblingProjectVersion(r), "2.0");
  r.Requirements.push_back(Req("maven-version", "2.1", "conditional", "profile:x"));
  EXPECT_FALSE(declaredLiteralMavenRequirement("maven-version", r).found);
  EXPECT_EQ(mavenDeclaredVersion(r), "");
  EXPECT_EQ(mavenSiblingProjectVersion(r), "2.0");

  for (const char* v : {"LATEST", "latest", "Release"}) {
    Project s = p;
    s.Requirements.push_back(Req("maven-version", v));
    EXPECT_EQ(mavenDeclaredVersion(s), "") << v;
    EXPECT_TRUE(latestOrRelease(v)) << v;
  }
  EXPECT_FALSE(latestOrRelease("1.0"));
}

}  // namespace
}  // namespace tovrik::declarations::maven
