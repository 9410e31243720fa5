#include "base/nearest_owner.h"

#include <gtest/gtest.h>

#include <functional>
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

}  // namespace
}  // namespace tovrik::base
