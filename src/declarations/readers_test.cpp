/*
 * Tests the path rules that select manifests, the dispatch from a path to a parsed document, and
 * the order of the resolver table. The first test looks at paths alone, while the second passes
 * small contents through Parse and checks the kind that comes back. The path cases sit in pairs
 * around each rule's edge, so a loosened or tightened match shows up as a failing row.
 */
#include "declarations/readers.h"

#include <gtest/gtest.h>

namespace tovrik::declarations {
namespace {

TEST(IsManifest, Names) {
  struct Case {
    const char* path;
    bool manifest;
  };
  // An application.rb path is compared in lower case, but only once its base name has matched
  // exactly: "app/Config/application.rb" passes and "config/Application.rb" does not.
  // "node_modules" must fill a whole path element, so "node_modules2" is not excluded.
  const Case cases[] = {
      {"web/node_modules/pkg/package.json", false},
      {"node_modules/package.json", false},
      {"a/node_modules", false},
      {"node_modules2/package.json", true},
      {"package.json", true},
      {"Package.json", false},
      {"app/Config/application.rb", true},
      {"config/application.rb", true},
      {"config\\application.rb", false},  // the base name is the whole path here
      {"config/Application.rb", false},
      {"application.rb", false},
      {"requirements.txt", true},
      {"requirements-dev.txt", true},
      {"requirements/base.txt", true},
      {"requirementsfoo.txt", true},
      {"dev-requirements.txt", false},
      {"requirements.txtx", false},
      {".gemspec", true},
      {"x/.cabal", true},
      {"go.mod", true},
      {"a/Cargo.toml", true},
      {"cargo.toml", false},
      {"src/App.CSPROJ", true},
      {"x.sln", true},
      {"pom.xml", true},
      {"build.gradle.kts", true},
      {"CMakeLists.txt", true},
      {"README.md", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsManifest(c.path), c.manifest) << c.path;
}

TEST(Parse, DispatchesDotnetAndJVMThroughTheProjectInventory) {
  auto doc = Parse("a/pom.xml", "<project><modelVersion>4.0.0</modelVersion><artifactId>my-lib</artifactId></project>");
  // ASSERT ends the test here when there is no document, because the next lines dereference it.
  ASSERT_TRUE(doc.has_value());
  EXPECT_EQ(doc->Project->Kind, "maven");
  EXPECT_EQ(doc->Project->Name, "my-lib");
  EXPECT_EQ(Parse("x/Gemfile", "gem 'rails'\n")->Project->Kind, "ruby-bundler");
  EXPECT_EQ(Parse("x/y.gemspec", "s.name = 'y'")->Project->Kind, "ruby-gem");
  EXPECT_EQ(Parse("x/y.cabal", "name: y")->Project->Kind, "haskell-cabal");
  // A ".txt" name counts only with the "requirements" prefix or directly inside a "requirements"
  // directory.
  EXPECT_FALSE(Parse("notes.txt", "x").has_value());
}

TEST(Resolvers, FixedOrder) {
  std::vector<std::string_view> names;
  for (const ResolverSlot& s : Resolvers()) names.push_back(s.name);
  EXPECT_EQ(names, (std::vector<std::string_view>{"npm", "go", "python", "cargo", "kernel"}));
}

}  // namespace
}  // namespace tovrik::declarations
