/*
 * Checks the path classifier through its public functions. A table pairs single paths with the
 * role expected of each, and smaller tests cover the merging of several paths and the mapping from
 * role text to rank. The table holds near misses such as "testing", "vendors" and "sample" beside
 * real matches, so loosening the exact element match makes rows fail.
 */
#include "pathrole/pathrole.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovrik::pathrole {
namespace {

struct OneCase {
  std::string path;
  std::string role;
};

TEST(PathRoleTest, OnePath) {
  const std::vector<OneCase> cases = {
      {"src/app/main.go", ""},
      {"", ""},
      {"docs/guide.md", "docs"},
      {"docs/examples/demo.py", "example"},
      {"vendor/x/test/y.go", "vendored"},
      {"testing/a.go", ""},
      {"vendors/a.go", ""},
      {"example/a.go", ""},
      {"sample/a.go", ""},
      {"integration-tests/a.go", "test"},
      {"pkg/api_test/a.go", "test"},
      {"test", "test"},
      {"CHANGES", ""},
      {"src/test/java/com/acme/FooTest.java", "test"},
      {"src/integrationTest/kotlin/A.kt", "test"},
      {"src/main/java/com/acme/fixtures/Data.java", ""},
      {"docs/src/main/java/X.java", "docs"},
      {"src/main", ""},
      {"src/fixtures/x", "fixture"},
      {"Vendor\\Lib\\x.c", "vendored"},
      {"MyApp.Tests.csproj", "test"},
      {"MyAppTests.csproj", "test"},
      {"FooTest.vbproj", "test"},
      {"Bar.Tests.fsproj", "test"},
      {"Foo.UnitTests.csproj", "test"},
      {"Tests.txt", ""},
      {"App.csproj", ""},
      {"tools/.bingo/x.mod", "vendored"},
      {"a/.bingo/", "vendored"},
      {".devcontainer/devcontainer.json", "tooling"},
      {"scripts/build.sh", "tooling"},
      {"locales/en.json", "docs"},
      {"__fixtures__/a.json", "fixture"},
      {"node_modules/x/index.js", "vendored"},
      {"src/__tests__/a.js", "test"},
      {"spec/a_spec.rb", "test"},
  };
  // The path is streamed into the message because the loop shares one assertion, and the failing
  // row could not be told from the line alone.
  for (const OneCase& c : cases) EXPECT_EQ(Of(c.path), c.role) << c.path;
}

TEST(PathRoleTest, ClassifyTakesTheStrongest) {
  EXPECT_EQ(Classify(std::vector<std::string>{}), "");
  EXPECT_EQ(Classify(std::vector<std::string>{"docs/a.md", "tests/b.py"}), "test");
  EXPECT_EQ(Classify(std::vector<std::string>{"scripts/a.sh", "src/app.go"}), "tooling");
  // The views select the other overload. Their ranks are 2, 6 and 5, so the middle path decides
  // and neither the first nor the last does.
  const std::vector<std::string_view> views = {"docs/a.md", "third_party/x", "fixtures/y"};
  EXPECT_EQ(Classify(views), "vendored");
}

TEST(PathRoleTest, Ranks) {
  EXPECT_EQ(pathRoleRank(""), 0);
  EXPECT_EQ(pathRoleRank("tooling"), 1);
  EXPECT_EQ(pathRoleRank("vendored"), 6);
  // An unknown text ranks like the empty role.
  EXPECT_EQ(pathRoleRank("primary"), 0);
}

}  // namespace
}  // namespace tovrik::pathrole
