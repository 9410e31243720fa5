// The kind families decide how a declared reference or requirement is read downstream (a member edge, a local
// dependency edge, a package to match): each lists a word once, and no word is in two of them, or the readings
// would depend on which family a consumer asks first.
#include "projects/kinds.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string_view>

namespace tovrik::projects::kinds {
namespace {

TEST(Kinds, FamiliesAreSetsThatDoNotOverlap) {
  const std::set<std::string_view> members(std::begin(kWorkspaceMemberKinds), std::end(kWorkspaceMemberKinds));
  const std::set<std::string_view> locals(std::begin(kLocalDependencyKinds), std::end(kLocalDependencyKinds));
  const std::set<std::string_view> packages(std::begin(kPackageRequirementKinds), std::end(kPackageRequirementKinds));
  EXPECT_EQ(members.size(), std::size(kWorkspaceMemberKinds));
  EXPECT_EQ(locals.size(), std::size(kLocalDependencyKinds));
  EXPECT_EQ(packages.size(), std::size(kPackageRequirementKinds));
  for (std::string_view k : members) EXPECT_TRUE(!locals.contains(k) && !packages.contains(k)) << k;
  for (std::string_view k : locals) EXPECT_FALSE(packages.contains(k)) << k;
  // A Maven parent is inheritance: in no family, so the consumers that read it as a dependency say so themselves.
  EXPECT_FALSE(OneOf(kWorkspaceMemberKinds, kParent) || OneOf(kLocalDependencyKinds, kParent));
  EXPECT_TRUE(OneOf(kLocalDependencyKinds, "go-local-replacement"));
  EXPECT_FALSE(OneOf(kLocalDependencyKinds, "go-local-replacements"));
}

}  // namespace
}  // namespace tovrik::projects::kinds
