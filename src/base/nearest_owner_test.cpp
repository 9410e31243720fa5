#include "base/nearest_owner.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tovrik::base {
namespace {

using Owners = std::vector<std::string>;

TEST(NearestOwner, NearestDirectoryWithOwnersWins) {
  NearestOwner<std::string> owners;
  owners.Add(".", "go.mod");
  owners.Add("svc", "svc/pom.xml");
  owners.Add("svc", "svc/package.json");
  owners.Add("svc/api/v1", "svc/api/v1/go.mod");
  owners.Finish(std::less<>());
  const struct {
    const char* start;
    Owners want;
  } cases[] = {
      {".", {"go.mod"}},
      {"docs", {"go.mod"}},
      {"svc", {"svc/package.json", "svc/pom.xml"}},  // sorted by Finish
      {"svc/api", {"svc/package.json", "svc/pom.xml"}},
      {"svc/api/v1", {"svc/api/v1/go.mod"}},
      {"svc/api/v1/x/y", {"svc/api/v1/go.mod"}},
      {"svcx", {"go.mod"}},  // a sibling with a longer name is not below svc
  };
  for (const auto& c : cases) {
    const Owners* got = owners.Lookup(c.start, [] { return true; });
    ASSERT_NE(got, nullptr) << c.start;
    EXPECT_EQ(*got, c.want) << c.start;
  }
}

TEST(NearestOwner, NoOwnerAboveGivesTheEmptyList) {
  NearestOwner<std::string> owners;
  owners.Add("a", "a/go.mod");
  owners.Finish(std::less<>());
  const Owners* got = owners.Lookup("b/c", [] { return true; });
  ASSERT_NE(got, nullptr);
  EXPECT_TRUE(got->empty());
}

// Each directory costs one step the first time a walk passes it; a later walk stops at the remembered answer.
// A refused step ends the walk with nullptr and remembers nothing for it.
TEST(NearestOwner, StepsAreCountedOnceAndABudgetCutsTheWalk) {
  NearestOwner<std::string> owners;
  owners.Add(".", "root");
  owners.Finish(std::less<>());
  int steps = 0;
  auto count = [&] {
    ++steps;
    return true;
  };
  ASSERT_NE(owners.Lookup("a/b/c", count), nullptr);
  EXPECT_EQ(steps, 4);  // a/b/c, a/b, a, .
  ASSERT_NE(owners.Lookup("a/b/d", count), nullptr);
  EXPECT_EQ(steps, 5);  // a/b/d, then a/b is remembered
  ASSERT_NE(owners.Lookup("a/b/c", count), nullptr);
  EXPECT_EQ(steps, 5);

  int budget = 2;
  auto limited = [&] { return budget-- > 0; };
  EXPECT_EQ(owners.Lookup("x/y/z", limited), nullptr);
  budget = 10;
  const Owners* got = owners.Lookup("x/y/z", limited);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(*got, Owners{"root"});
  EXPECT_EQ(budget, 7);  // the cut walk remembered nothing: x/y/z, x/y and x again, then "." is remembered
}

// The walk every owner question shares: the start, each directory above it, and "." last; an empty start is the
// root; "/" is its own parent and ends the walk without reaching ".".
TEST(ForEachDirectoryUp, VisitsTheStartAndEachDirectoryAbove) {
  const struct {
    const char* start;
    std::vector<std::string> want;
  } cases[] = {
      {"a/b/c.js", {"a/b/c.js", "a/b", "a", "."}},
      {"a", {"a", "."}},
      {".", {"."}},
      {"", {"."}},
      {"/x", {"/x", "/"}},
      // A start that is not clean is visited as given; the directories above it are clean.
      {"a//b/./c", {"a//b/./c", "a/b", "a", "."}},
      {"a/b/", {"a/b/", "a/b", "a", "."}},
      {"../x", {"../x", "..", "."}},
      {"/x/y/", {"/x/y/", "/x/y", "/x", "/"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> got;
    ForEachDirectoryUp(c.start, [&](const std::string& dir) {
      got.push_back(dir);
      return true;
    });
    EXPECT_EQ(got, c.want) << c.start;
    // The walk from above the start is the same walk without the start.
    std::vector<std::string> above;
    ForEachDirectoryAbove(c.start, [&](const std::string& dir) {
      above.push_back(dir);
      return true;
    });
    EXPECT_EQ(above, std::vector<std::string>(c.want.begin() + 1, c.want.end())) << c.start;
  }
  std::vector<std::string> got;
  ForEachDirectoryUp("a/b/c", [&](const std::string& dir) {
    got.push_back(dir);
    return dir != "a/b";
  });
  EXPECT_EQ(got, (std::vector<std::string>{"a/b/c", "a/b"}));
  got.clear();
  ForEachDirectoryAbove("a/b/c", [&](const std::string& dir) {
    got.push_back(dir);
    return dir != "a";
  });
  EXPECT_EQ(got, (std::vector<std::string>{"a/b", "a"}));
}

// NearestIn over a caller's own index: an empty list counts as none, so the walk goes on above it.
TEST(NearestIn, FirstNonEmptyListAtOrAbove) {
  const std::map<std::string, Owners, std::less<>> index = {{".", {"root"}},
                                                            {"svc", {"svc-a", "svc-b"}},
                                                            {"svc/api", {}},
                                                            {"lib/x", {"x"}}};
  const struct {
    const char* start;
    std::optional<Owners> want;
  } cases[] = {
      {"svc/api/main.go", Owners{"svc-a", "svc-b"}},
      {"lib/x", Owners{"x"}},
      {"lib/xy", Owners{"root"}},
      {"docs", Owners{"root"}},
  };
  for (const auto& c : cases) {
    const Owners* got = NearestIn(index, c.start);
    ASSERT_EQ(got != nullptr, c.want.has_value()) << c.start;
    if (got) {
      EXPECT_EQ(*got, *c.want) << c.start;
    }
  }
  const std::map<std::string, Owners, std::less<>> none = {{"a", {"a"}}};
  EXPECT_EQ(NearestIn(none, "b/c"), nullptr);
}

}  // namespace
}  // namespace tovrik::base
