/*
 * Exercises conversion and resolution on small hand-built documents and reads the results back
 * from the Project and Diagnostics fields. Tests that need a project start from legacyWith, add
 * records to it and call fromLegacy. Only the Gradle test goes on to resolveLegacy and
 * resolveGradleNames, in that order, on a vector of two documents. unsafeLegacyText is tested
 * directly on short strings.
 */
#include "declarations/bridge.h"

#include <gtest/gtest.h>

namespace tovrik::declarations {
namespace {

// The project ID equals the path, which is the condition fromLegacy sets for copying a project's
// records.
projects::Document legacyWith(const std::string& path, const std::string& kind) {
  projects::Document d;
  projects::Project p;
  p.ID = path;
  p.Kind = kind;
  d.Projects.push_back(p);
  return d;
}

TEST(Bridge, ConvertsTheFilesOwnProject) {
  projects::Document d = legacyWith("app/app.csproj", "dotnet");
  d.Projects[0].Evidence = {"app/app.csproj"};
  d.Projects[0].Requirements.push_back({"package", "A", "conditional", "app/app.csproj", "'$(X)'=='1'", ""});
  // The backslash withholds this value and "://" withholds the next one; both entries stay in the
  // list with a placeholder, hence three requirements below.
  d.Projects[0].Requirements.push_back({"hint", "C:\\tools\\x.dll", "declared", "app/app.csproj", "", ""});
  d.Projects[0].Requirements.push_back({"hint", "https://x", "declared", "app/app.csproj", "", ""});
  d.Projects[0].Interfaces.push_back({"dotnet-application", "app", "", "declared", "app/app.csproj", "", 3});
  // Its ID differs from the converted path, so fromLegacy skips it and the kind stays "dotnet".
  projects::Project other;
  other.ID = "other.csproj";
  d.Projects.push_back(other);
  Document doc = fromLegacy("app/app.csproj", d);
  EXPECT_EQ(doc.Project->Kind, "dotnet");
  EXPECT_TRUE(doc.Parsed);
  ASSERT_EQ(doc.Project->Requirements.size(), 3u);
  EXPECT_EQ(doc.Project->Requirements[0].Condition, "condition-present; expression-withheld");
  EXPECT_EQ(doc.Project->Requirements[1].Value, "[value-withheld]");
  EXPECT_EQ(doc.Project->Requirements[1].State, "unresolved");
  EXPECT_EQ(doc.Project->Requirements[2].Value, "[value-withheld]");
  ASSERT_EQ(doc.Diagnostics.size(), 1u);  // one per document, however many values
  EXPECT_EQ(doc.Diagnostics[0].Code, "legacy-value-withheld");
  ASSERT_EQ(doc.Project->Interfaces.size(), 1u);
  EXPECT_EQ(doc.Project->Interfaces[0].StartLine, 3);
  EXPECT_EQ(doc.Project->Interfaces[0].EndLine, 3);
}

TEST(Bridge, ConfigurationFilesAndDiagnostics) {
  projects::Document d;
  // With no project in the document, the requirement sits at document level and the kind comes
  // from the file name.
  d.Requirements.push_back({"sdk", "8.0", "declared", "global.json", "", ""});
  d.Diagnostics.push_back({"x", "bad", "one"});
  // Shares "bad" with the entry before it; the single diagnostic expected below shows that repeats
  // are merged.
  d.Diagnostics.push_back({"y", "bad", "two"});
  d.WorkspaceDeclared = true;
  Document doc = fromLegacy("global.json", d);
  EXPECT_EQ(doc.Project->Kind, "dotnet-configuration");
  EXPECT_FALSE(doc.Parsed);
  EXPECT_TRUE(doc.workspaceDeclared);
  ASSERT_EQ(doc.Diagnostics.size(), 1u);
  EXPECT_EQ(doc.Diagnostics[0].Message, "An existing project reader reported incomplete or unsupported declarations.");
  EXPECT_EQ(fromLegacy("settings.gradle", projects::Document()).Project->Kind, "jvm-configuration");
}

// Both values end up withheld because neither reference has a target, but only the one with a
// backslash calls for a diagnostic.
TEST(Bridge, ReferencesWithoutTarget) {
  projects::Document d = legacyWith("a.csproj", "dotnet");
  d.Projects[0].References.push_back(
      {"", "project-reference", "$(Root)\\x.csproj", "", "declared", "a.csproj", "", 0, "", false});
  d.Projects[0].References.push_back({"", "project-reference", "plain", "", "declared", "a.csproj", "", 0, "", false});
  Document doc = fromLegacy("a.csproj", d);
  for (const Reference& r : doc.Project->References) {
    EXPECT_EQ(r.Value, "[unresolved-path-withheld]");
    EXPECT_EQ(r.State, "unresolved");
  }
  ASSERT_EQ(doc.Diagnostics.size(), 1u);
  EXPECT_EQ(doc.Diagnostics[0].Code, "legacy-reference-withheld");
}

TEST(Bridge, ResolveTargetsAndGradleNames) {
  projects::Document d = legacyWith("app/build.gradle", "gradle");
  auto ref = [](std::string kind, std::string target) {
    return projects::Reference{"",   std::move(kind), "v", std::move(target), "declared", "app/build.gradle", "", 0, "",
                               false};
  };
  // One reference for each outcome: a module directory, a missing file, a path that cleans to
  // "../x", and one that cleans to "lib/a.jar".
  d.Projects[0].References = {ref("gradle-module", "lib"), ref("file", "gone.jar"), ref("file", "lib/../../x"),
                              ref("file", "lib/./a.jar")};
  std::vector<Document> docs;
  docs.push_back(fromLegacy("app/build.gradle", d));
  projects::Document settings;
  settings.Requirements.push_back({"gradle-root-name", "root-name", "declared", "app/settings.gradle.kts", "", ""});
  docs.push_back(fromLegacy("app/settings.gradle.kts", settings));
  EXPECT_EQ(docs[1].Project->Name, "root-name");
  // No entry is "lib" itself; the module counts as present because files lie beneath that
  // directory.
  const Inventory files = {"lib/deep/x/Main.java", "lib/a.jar", "app/build.gradle"};
  resolveLegacy(docs, files, {{"lib/a.jar", 42}});
  resolveGradleNames(docs);
  const auto& refs = docs[0].Project->References;
  EXPECT_EQ(refs[0].TargetStatus, "present");
  EXPECT_EQ(refs[0].State, "resolved");
  EXPECT_EQ(refs[1].TargetStatus, "missing");
  EXPECT_EQ(refs[1].State, "missing");
  EXPECT_EQ(refs[2].Target, "");
  EXPECT_EQ(refs[2].TargetStatus, "unresolved");
  EXPECT_EQ(refs[3].Target, "lib/a.jar");
  EXPECT_EQ(refs[3].TargetBytes, 42);
  EXPECT_EQ(docs[0].Diagnostics[0].Code, "invalid-reference-target");
  // The build file had no name of its own and takes the one from the settings file under the same
  // root.
  EXPECT_EQ(docs[0].Project->Name, "root-name");
}

TEST(Bridge, UnsafeText) {
  for (const char* t : {"a://b", "C:/x", "c:\\x", "a\\b", "/abs", "x /y", "=\"/y", "@/x", "(/x", "\x01", "a\xc2\x90"}) {
    EXPECT_TRUE(unsafeLegacyText(t)) << t;
  }
  // "x:y" has no slash after its colon, and the last string ends in C3 A9, which lies outside the
  // C2 80 to C2 9F control range.
  for (const char* t : {"a/b", "1.0", "net8.0", "x:y", "caf\xc3\xa9"}) EXPECT_FALSE(unsafeLegacyText(t)) << t;
}

TEST(Bridge, MavenName) {
  projects::Document d = legacyWith("pom.xml", "maven");
  // "$" cannot start a plain name, so this entry is passed over and the name stays empty until a
  // usable one follows it.
  d.Projects[0].Requirements.push_back({"maven-artifactId", "${name}", "declared", "pom.xml", "", ""});
  EXPECT_EQ(fromLegacy("pom.xml", d).Project->Name, "");
  d.Projects[0].Requirements.push_back({"maven-artifactId", "my-lib", "declared", "pom.xml", "", ""});
  EXPECT_EQ(fromLegacy("pom.xml", d).Project->Name, "my-lib");
}

}  // namespace
}  // namespace tovrik::declarations
