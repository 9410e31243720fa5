/*
 * Pins the shared lookup tables and path rules with small tables of inputs and expected answers.
 * Paths run through classifyManifest and are compared field by field, while
 * declarations::IsManifest is asked about similar names so that the test deciding what a manifest
 * is and the table that groups it stay in step. The later tests cover selected paths, the root
 * limit, declaration kinds, reason codes and roles. The tests share no state, so they can run in
 * any order.
 */
#include "assessment/tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "declarations/readers.h"

namespace tovrik::assessment {
namespace {

TEST(ClassifyManifest, PatternsEcosystemsAndKinds) {
  struct Case {
    std::string path, pattern, ecosystem, kind;
  };
  const Case cases[] = {
      {"requirements-dev.txt", "requirements*.txt", "python", "manifest"},
      {"requirements/base.txt", "requirements/*.txt", "python", "manifest"},
      {"src/App.CSPROJ", "*.csproj", "nuget", "manifest"},
      {"Directory.Build.props", "directory.build.props", "dotnet", "configuration"},
      {"Gemfile", "Gemfile", "ruby-bundler", "manifest"},
      {"Cargo.toml", "Cargo.toml", "cargo", "manifest"},
      {"a/b.sln", "*.sln", "dotnet", "solution"},
      {"global.json", "global.json", "dotnet", "toolchain"},
      {"settings.gradle.kts", "settings.gradle.kts", "gradle", "workspace"},
      {"config/application.rb", "application.rb", "ruby-bundler", "configuration"},
      {"x.gemspec", "*.gemspec", "ruby-gem", "manifest"},
      {"WORKSPACE", "WORKSPACE", "bazel-workspace", "workspace"},
      {"README.md", "README.md", "other", "manifest"},
      // A Git name with a literal backslash reads as one base name to the manifest test.
      {"requirements\\x.txt", "requirements*.txt", "python", "manifest"},
      {"deep/requirements\\extra.txt", "requirements*.txt", "python", "manifest"},
  };
  for (const Case& c : cases) {
    const ManifestClass got = classifyManifest(c.path);
    // The path is printed with each expectation because all rows share these source lines, and a
    // bare failure would not say which row broke.
    EXPECT_EQ(got.pattern, c.pattern) << c.path;
    EXPECT_EQ(got.ecosystem, c.ecosystem) << c.path;
    EXPECT_EQ(got.kind, c.kind) << c.path;
  }
}

// Every name the manifest test accepts lands in the filename table: no manifest forms an "other" group, and the
// groups stay bounded by the table whatever the file names are.
TEST(ClassifyManifest, EveryAcceptedManifestIsInTheTable) {
  // The list mixes exact base names, names matched by their suffix such as b.cabal, and names that
  // need their directory, such as config/application.rb. The loop sees only what is listed, so a
  // name newly accepted by IsManifest has to be added here to be covered.
  const std::string names[] = {"Kbuild",
                               "Kconfig",
                               "go.mod",
                               "go.work",
                               "Pipfile",
                               "mix.exs",
                               "Gemfile",
                               "cpanfile",
                               "deps.edn",
                               "setup.py",
                               "setup.cfg",
                               "deno.json",
                               "deno.jsonc",
                               "WORKSPACE",
                               "build.sbt",
                               "build.zig",
                               "Cargo.toml",
                               "stack.yaml",
                               "meson.build",
                               "project.clj",
                               "DESCRIPTION",
                               "Makefile.PL",
                               "package.json",
                               "pubspec.yaml",
                               "rebar.config",
                               "MODULE.bazel",
                               "Project.toml",
                               "configure.ac",
                               "Package.swift",
                               "composer.json",
                               "CMakeLists.txt",
                               "pyproject.toml",
                               "config/application.rb",
                               "requirements.txt",
                               "requirements-ci.txt",
                               "requirements/prod.txt",
                               "a.gemspec",
                               "b.cabal",
                               "A.sln",
                               "B.slnx",
                               "C.slnf",
                               "D.proj",
                               "E.csproj",
                               "F.fsproj",
                               "G.vbproj",
                               "H.shproj",
                               "I.sqlproj",
                               "J.vcxproj",
                               "K.wixproj",
                               "Global.json",
                               "NuGet.Config",
                               "packages.config",
                               "Directory.Build.props",
                               "Directory.Build.targets",
                               "Directory.Packages.props",
                               "pom.xml",
                               "toolchains.xml",
                               "build.gradle",
                               "build.gradle.kts",
                               "settings.gradle",
                               "settings.gradle.kts",
                               "gradle.properties",
                               "gradle-wrapper.properties",
                               "requirements\\odd.txt",
                               "x\\requirements/y.txt"};
  for (const std::string& n : names) {
    // Rejected names are skipped, not failed: the loop proves that acceptance implies a table
    // entry, not that each listed name is accepted.
    if (!declarations::IsManifest(n)) continue;
    EXPECT_NE(classifyManifest(n).ecosystem, kOtherEcosystem) << n;
  }
  // Asserted on its own because the skip in the loop would hide a rejection of the backslash name.
  EXPECT_TRUE(declarations::IsManifest("requirements\\odd.txt"));
}

// The manifest test matches requirements*.txt, *.gemspec and *.cabal in lower case exactly as written; other
// letter cases are no manifests (and so never reach the classifier).
TEST(ClassifyManifest, LetterCaseOfTheNamePatterns) {
  // Two true rows mark where the strict case rule ends: App.CSPROJ passes with a capital
  // extension, and requirements/A.txt passes because the capital is in the free part of the name.
  const std::pair<std::string, bool> cases[] = {
      {"requirements-dev.txt", true}, {"Requirements.txt", false}, {"requirements.TXT", false}, {"a.gemspec", true},
      {"a.GEMSPEC", false},           {"a.cabal", true},           {"a.Cabal", false},          {"App.CSPROJ", true},
      {"requirements/A.txt", true},
  };
  for (const auto& [path, manifest] : cases) EXPECT_EQ(declarations::IsManifest(path), manifest) << path;
}

TEST(ValidSelectedPath, Cases) {
  // The NUL row gives its length, 3, explicitly. Built from the literal alone, the string would
  // stop at the NUL and become plain "a", which is valid. The rows a/../b, a//b, a/ and ./a fail
  // because cleaning would change them.
  const std::pair<std::string, bool> cases[] = {
      {"a", true},       {"a/b.txt", true},
      {"a\\b", true},    {"", false},
      {".", false},      {"..", false},
      {"../a", false},   {"/abs", false},
      {"a/../b", false}, {"a//b", false},
      {"a/", false},     {"./a", false},
      {"\xff", false},   {std::string("a\0b", 3), false},
  };
  for (const auto& [p, ok] : cases) EXPECT_EQ(validSelectedPath(p), ok) << p;
  // The dot is refused as a selected path yet accepted as a root. The second check fails on length
  // alone: eleven plain letters would pass with a limit of 11.
  EXPECT_TRUE(validRoot(".", 10));
  EXPECT_FALSE(validRoot(std::string(11, 'a'), 10));
}

TEST(Tables, DeclarationKindsAndSets) {
  EXPECT_EQ(classifyDeclarationKind("npm"), KindClass::kCounted);
  EXPECT_EQ(classifyDeclarationKind("solution"), KindClass::kNotCounted);
  EXPECT_EQ(classifyDeclarationKind("go-workspace"), KindClass::kNotCounted);
  // An unknown kind must get its own answer, so that it is not mistaken for a known kind that is
  // deliberately left out of the count.
  EXPECT_EQ(classifyDeclarationKind("mystery"), KindClass::kUnclassified);
  EXPECT_TRUE(isManifestEcosystem("kbuild-kconfig"));
  // This is the fallback classifyManifest gives outside the table, so it must not pass as one of
  // the table's ecosystems.
  EXPECT_FALSE(isManifestEcosystem("other"));
  EXPECT_TRUE(isReasonCode("npm-v11-shrinkwrap-selection"));
  // The bad codes cover the empty string, a hyphen at either end, a capital, an underscore, and
  // 257 bytes, one past the limit.
  for (const std::string& bad : std::vector<std::string>{"", "-a", "a-", "A", "a_b", std::string(257, 'a')})
    EXPECT_FALSE(isReasonCode(bad)) << bad;
  EXPECT_EQ(roleOf("src/index.js"), "primary");
  // The directory decides the role here, even though the file itself is a manifest name.
  EXPECT_EQ(roleOf("test/package.json"), "test");
}

}  // namespace
}  // namespace tovrik::assessment
