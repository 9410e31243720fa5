/*
 * Checks the lockfile parser and the npm comparison through literal inputs: JSON texts go into
 * parseLock, whose state, reason and version are compared, and hand-built project records go into
 * compareNPM together with locked tables. The table-driven cases pin the exact reason strings, so
 * rewording a reason in the parser breaks them. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "lockfiles/internal.h"
#include "lockfiles/test_util.h"

namespace tovrik::lockfiles::internal {
namespace {

// Walks parseNPM's checks in turn, with cases that get one step further before failing.
TEST(LockfileParse, NPMShapes) {
  struct Case {
    std::string content;
    std::string state, reason, version;
  };
  // The last column is empty where the version itself or the JSON was refused, and "3" where a
  // later check failed. The two final cases show that a repeated key and a top-level array are
  // rejected as JSON, before any npm rule applies.
  const Case cases[] = {
      {R"({"lockfileVersion":3,"packages":{"":{"dependencies":{"a":"^1.0.0"}}}})", "supported", "", "3"},
      {R"({"lockfileVersion":2,"packages":{"":{}}})", "supported", "", "2"},
      {R"({"lockfileVersion":2.0,"packages":{"":{}}})", "unsupported", "unsupported-npm-lockfile-version", ""},
      {R"({"lockfileVersion":"3","packages":{"":{}}})", "unsupported", "unsupported-npm-lockfile-version", ""},
      {R"({"lockfileVersion":1,"dependencies":{}})", "unsupported", "unsupported-npm-lockfile-version", ""},
      {R"({"lockfileVersion":3})", "unsupported", "npm-packages-table-missing", "3"},
      {R"({"lockfileVersion":3,"packages":{}})", "unsupported", "npm-root-package-entry-missing", "3"},
      {R"({"lockfileVersion":3,"packages":{"":{"devDependencies":[]}}})", "unsupported", "invalid-npm-direct-table",
       "3"},
      {R"({"lockfileVersion":3,"packages":{"":{"devDependencies":{"a":1}}}})", "unsupported",
       "invalid-npm-direct-entry", "3"},
      {R"({"lockfileVersion":3,"packages":{"":{"dependencies":{"a\nb":"1"}}}})", "unsupported",
       "invalid-npm-direct-entry", "3"},
      {R"({"lockfileVersion":3,"lockfileVersion":3,"packages":{"":{}}})", "unsupported", "invalid-lockfile-json", ""},
      {R"([1])", "unsupported", "invalid-lockfile-json", ""},
  };
  for (const Case& c : cases) {
    ParsedLock p = parseLock("npm", c.content);
    EXPECT_EQ(p.state, c.state) << c.content;
    EXPECT_EQ(p.reason, c.reason) << c.content;
    EXPECT_EQ(p.version, c.version) << c.content;
  }
  // The first case is parsed again to look at the tables themselves, which the loop does not
  // compare.
  ParsedLock one = parseLock("npm", cases[0].content);
  ASSERT_EQ(one.npmRoot.size(), 1u);
  EXPECT_EQ(one.npmRoot["dependencies"]["a"], "^1.0.0");
  // "{}" is valid JSON, so the ecosystem alone causes this reason.
  EXPECT_EQ(parseLock("cargo", "{}").reason, "unsupported-ecosystem");
}

// An empty reason in the table marks a supported lockfile, and the expected state is derived from
// it.
TEST(LockfileParse, NuGetShapes) {
  const std::pair<std::string, std::string> cases[] = {
      {R"({"version":1,"dependencies":{"net8.0":{"Foo":{"type":"Direct"},"Bar":{"type":"Transitive"}}}})", ""},
      {R"({"version":2,"dependencies":{"a":{"Foo":{"type":"Direct"}},"b":{"foo":{"type":"Project"}}}})", ""},
      {R"({"version":3,"dependencies":{"a":{}}})", "unsupported-nuget-lockfile-version"},
      {R"({"version":1,"dependencies":{}})", "nuget-targets-missing"},
      {R"({"version":1,"dependencies":{"a":[]}})", "invalid-nuget-target"},
      {R"({"version":1,"dependencies":{"a":{"Foo":{"type":"Direct"},"foo":{"type":"Direct"}}}})",
       "duplicate-nuget-package-id"},
      {R"({"version":1,"dependencies":{"a":{"Foo":1}}})", "invalid-nuget-package-entry"},
      {R"({"version":1,"dependencies":{"a":{"Foo":{}}}})", "nuget-package-type-missing"},
      {R"({"version":1,"dependencies":{"a":{"Foo":{"type":"Build"}}}})", "unsupported-nuget-package-type"},
  };
  for (const auto& [content, reason] : cases) {
    ParsedLock p = parseLock("nuget", content);
    EXPECT_EQ(p.reason, reason) << content;
    EXPECT_EQ(p.state, reason.empty() ? "supported" : "unsupported") << content;
  }
  // The second case has "Foo" as direct in one target and "foo" as a project in the other. That
  // gives two targets, one lower-cased direct id and one extended kind, and no duplicate error,
  // because ids must be unique only within a target.
  ParsedLock p = parseLock("nuget", cases[1].first);
  EXPECT_EQ(p.nuget.Targets, 2);
  EXPECT_EQ(p.nuget.Direct, (std::vector<std::string>{"foo"}));
  EXPECT_EQ(p.nuget.ExtendedKinds, (std::vector<std::string>{"project"}));
}

TEST(LockfileParse, SplitDeclarations) {
  using Split = std::optional<std::pair<std::string, std::string>>;
  // The refused values fail for different reasons: an empty scope, an empty range, no separator
  // after the scope, no separator at all, a space in the name, and ":" and "/" in the range.
  const std::pair<std::string, Split> cases[] = {
      {"left-pad@^1.0.0", Split({"left-pad", "^1.0.0"})},
      {"@scope/pkg@~2.1.0 || 3", Split({"@scope/pkg", "~2.1.0 || 3"})},
      {"@/pkg@1", std::nullopt},
      {"pkg@", std::nullopt},
      {"@scope/pkg", std::nullopt},
      {"pkg", std::nullopt},
      {"bad name@1", std::nullopt},
      {"pkg@git+https://x", std::nullopt},
  };
  for (const auto& [value, want] : cases) EXPECT_EQ(splitNPMDeclaration(value), want) << value;
  // The longest accepted name and the first refused one, pinning the bound at 256 bytes.
  EXPECT_TRUE(safeNPMReportName(std::string(256, 'a')));
  EXPECT_FALSE(safeNPMReportName(std::string(257, 'a')));
  EXPECT_FALSE(safeNPMReportName("a\xc2\x85"));  // U+0085 is a control character
}

// Covers a full comparison, a matching one, an exhausted budget and an uncertain declaration.
TEST(LockfileParse, CompareDirectTables) {
  ProjectRecord r = test::NPMRecord("package.json", {{"dependencies", "a", "^1.0.0"},
                                                     {"dependencies", "b", "1.2.3"},
                                                     {"devDependencies", "c", "~2.0.0"}});
  // "b" differs in its range, "c" is absent from the lock, and "z", "y" and "x" occur only there;
  // the last two are given out of order, and the result must still be sorted across both tables.
  Tables locked = {{"dependencies", {{"a", "^1.0.0"}, {"b", "1.2.4"}, {"z", "1"}}},
                   {"devDependencies", {{"y", "1"}, {"x", "1"}}}};
  Comparison c = compareNPM(100, r, locked);
  EXPECT_EQ(c.check.Status, "different");
  EXPECT_EQ(c.check.Compared, 3);
  EXPECT_EQ(c.check.Missing, (std::vector<std::string>{"c"}));
  EXPECT_EQ(c.check.Mismatched, (std::vector<std::string>{"b"}));
  EXPECT_EQ(c.check.Unexpected, (std::vector<std::string>{"x", "y", "z"}));
  // Three declared names plus three found only in the lock; "a" and "b" are on both sides and cost
  // one each.
  EXPECT_EQ(c.consumed, 6);
  EXPECT_EQ(c.reason, "");

  Comparison same =
      compareNPM(100, r, {{"dependencies", {{"a", "^1.0.0"}, {"b", "1.2.3"}}}, {"devDependencies", {{"c", "~2.0.0"}}}});
  EXPECT_EQ(same.check.Status, "match");

  // Both names match, yet the budget covers only the first, so the check must end "indeterminate"
  // and not "match".
  Comparison budget =
      compareNPM(1, test::NPMRecord("package.json", {{"dependencies", "a", "1"}, {"dependencies", "b", "1"}}),
                 {{"dependencies", {{"a", "1"}, {"b", "1"}}}});
  EXPECT_EQ(budget.check.Status, "indeterminate");
  EXPECT_EQ(budget.check.Compared, 1);
  EXPECT_EQ(budget.consumed, 1);
  EXPECT_EQ(budget.reason, "package-name-limit");
  // A budget of zero is turned away in compare, before compareNPM runs.
  EXPECT_EQ(compare("npm", 0, r, locked).reason, "package-name-limit");

  // A file: dependency leaves the declared table uncertain even when the names match.
  ProjectRecord local = test::NPMRecord("package.json", {{"dependencies", "a", "1"}});
  local.Project.References.push_back(
      test::Ref("npm-local-dependency", "util file:libs/util", "declared", "dependencies"));
  EXPECT_EQ(compareNPM(100, local, {{"dependencies", {{"a", "1"}}}}).check.Status, "indeterminate");
}

}  // namespace
}  // namespace tovrik::lockfiles::internal
