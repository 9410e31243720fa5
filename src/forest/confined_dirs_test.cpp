// The forest's directories: what a root's scan may open by absolute path, and what it may not.
#include "forest/confined_dirs.h"

#include <gtest/gtest.h>

#include "platform/fs.h"
#include "treehash/test_util.h"

namespace tovrik::forest {
namespace {

using treehash::testing::Sh;
using treehash::testing::TempDir;

TEST(ForestDirectories, OpensOnlyInsideTheForest) {
  TempDir outside_dir;
  TempDir forest_dir;
  const std::string top = forest_dir.path();
  Sh(top, "mkdir -p a/.git/objects b && echo secret > " + outside_dir.path() + "/secret && ln -s " +
              outside_dir.path() + " b/out");
  auto root = platform::NewOSFileSystem(top);
  ASSERT_TRUE(root.ok());
  auto dirs = NewForestDirectories(*root, top);

  struct Case {
    std::string dir;
    bool opens;
  };
  const Case cases[] = {
      {top, true},
      {top + "/a/.git", true},
      {top + "/a/.git/../.git/objects", true},  // cleaned first, and still inside
      {top + "/a/../../", false},
      {outside_dir.path(), false},
      {"/", false},
      {top + "x", false},       // a sibling that shares the forest's name as a prefix
      {top + "/b/out", false},  // a link to outside the forest
      {"a/.git", true},         // relative: read against the forest
      {top + "/missing", false},
  };
  for (const Case& c : cases) {
    auto view = dirs->OpenDir(c.dir);
    EXPECT_EQ(view.ok(), c.opens) << c.dir << (view.ok() ? "" : ": " + view.error().message());
  }
  auto outside = dirs->OpenDir(outside_dir.path());
  ASSERT_FALSE(outside.ok());
  EXPECT_TRUE(base::Is(outside.error(), ErrOutsideForest)) << outside.error().message();

  auto abs = dirs->Absolute("a/.git");
  ASSERT_TRUE(abs.ok());
  EXPECT_EQ(*abs, top + "/a/.git");
  auto canonical = dirs->Canonical(top + "/a/./.git");
  ASSERT_TRUE(canonical.ok());
  EXPECT_EQ(*canonical, top + "/a/.git");
  EXPECT_FALSE(dirs->Canonical(outside_dir.path() + "/secret").ok());
}

}  // namespace
}  // namespace tovrik::forest
