#include "treehash/root.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/mem_fs.h"
#include "testsupport/test_support.h"

namespace tovrik::treehash {
namespace {

// The root's view is opened at the clean absolute form of the directory given, on disk and on the fake alike;
// its listings carry every entry's metadata.
TEST(RootTest, OpensTheCleanAbsoluteDirectory) {
  testsupport::TempDir t;
  testsupport::WriteFile(t / "repo/a.txt", "a");
  testsupport::WriteFile(t / "repo/sub/b.txt", "bb");
  t.Symlink("repo", "linked");
  auto mem = std::make_shared<platform::MemFileSystem>();
  mem->AddFile("w/repo/a.txt", "a");
  mem->AddFile("w/repo/sub/b.txt", "bb");
  mem->AddSymlink("w/linked", "repo");
  struct Side {
    const char* name;
    std::shared_ptr<platform::Directories> dirs;
    std::string base;
  };
  const Side sides[] = {{"os", platform::OSDirectories(), t.path()},
                        {"mem", platform::NewMemDirectories(mem, "/w"), "/w"}};
  for (const Side& side : sides) {
    for (const std::string& dir : {side.base + "/repo", side.base + "//repo/./sub/../", side.base + "/repo/"}) {
      auto root = OpenRootIn(*side.dirs, dir);
      ASSERT_TRUE(root.ok()) << side.name << " " << dir << ": " << root.error().message();
      EXPECT_EQ(root->fs->RootPath(), side.base + "/repo") << side.name << " " << dir;
      auto listed = root->listDir("");
      ASSERT_TRUE(listed.ok()) << side.name;
      ASSERT_EQ(listed->size(), 2u) << side.name;
      EXPECT_EQ((*listed)[0].name, "a.txt");
      EXPECT_EQ((*listed)[0].info.size, 1);
      EXPECT_TRUE((*listed)[1].info.IsDirectory());
    }
    // A root named through a link is the directory the link leads to.
    auto linked = OpenRootIn(*side.dirs, side.base + "/linked");
    ASSERT_TRUE(linked.ok()) << side.name << ": " << linked.error().message();
    auto through = linked->listDir("");
    ASSERT_TRUE(through.ok()) << side.name;
    ASSERT_EQ(through->size(), 2u) << side.name;
    EXPECT_EQ((*through)[0].name, "a.txt") << side.name;
    EXPECT_EQ((*through)[1].name, "sub") << side.name;
  }
  // A relative directory is read against the working directory.
  auto relative = OpenRootIn(*sides[1].dirs, "x/../repo");
  ASSERT_TRUE(relative.ok()) << relative.error().message();
  EXPECT_EQ(relative->fs->RootPath(), "/w/repo");
  auto os = OpenRoot(t / "repo/");
  ASSERT_TRUE(os.ok());
  EXPECT_EQ(os->fs->RootPath(), t / "repo");
}

}  // namespace
}  // namespace tovrik::treehash
