// Working-tree repository state: pointer files, common directories, HEAD resolution and the index, on in-memory
// trees for the edge cases and on git-made repositories for the real formats.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "base/strings.h"
#include "platform/mem_fs.h"
#include "treehash/repo_state.h"
#include "treehash/root.h"
#include "treehash/test_util.h"

namespace tovrik::treehash {
namespace {

using platform::MemFileSystem;
using testing::Sh;
using testing::TempDir;
using testing::Trim;
using testing::WriteFile;

// Gives lib/.git different contents and compares the path that gitDirFor returns, which is
// relative to the root and not to lib.
TEST(RepoState, GitDirPointers) {
  struct Row {
    std::string content;  // of lib/.git; "<dir>" makes a directory, "<link>" a link
    std::optional<std::string> want;
  };
  // The less obvious rows: ".." from lib lands on the root, which is still inside, so "." is
  // accepted. The keyword is case-sensitive, and a leading newline makes the first line empty. The
  // row of 70000 spaces would be a valid pointer after trimming, but it is over the 65536-byte
  // limit and so cannot be read.
  const std::vector<Row> rows = {
      {"gitdir: ../.git/modules/lib\n", ".git/modules/lib"},
      {"  gitdir:   ../.git/modules/lib  \r\nsecond line\n", ".git/modules/lib"},
      {"gitdir: ./x/../y", "lib/y"},
      {"gitdir: /abs/.git/modules/lib\n", std::nullopt},
      {"gitdir: ..\\.git\\modules\\lib\n", std::nullopt},
      {"gitdir: ../../outside\n", std::nullopt},
      {"gitdir: ..\n", "."},
      {"GITDIR: ../.git/modules/lib\n", std::nullopt},
      {"gitdir:\n", std::nullopt},
      {"\ngitdir: ../x\n", std::nullopt},
      {std::string(70000, ' ') + "gitdir: ../x", std::nullopt},
      {"<dir>", "lib/.git"},
      {"<link>", std::nullopt},
  };
  for (const auto& r : rows) {
    MemFileSystem fs;
    if (r.content == "<dir>")
      fs.AddDir("lib/.git");
    else if (r.content == "<link>")
      fs.AddSymlink("lib/.git", "../.git");
    else
      fs.AddFile("lib/.git", r.content);
    // The label is cut to 40 bytes so that a failure of the 70000-space row stays readable.
    EXPECT_EQ(gitDirFor(fs, "lib"), r.want) << r.content.substr(0, 40);
  }
  // From the root a single ".." already climbs out, whereas the same step from lib does not.
  MemFileSystem root;
  root.AddFile(".git", "gitdir: ../up\n");
  EXPECT_EQ(gitDirFor(root, "."), std::nullopt);
  // Relies on AddFile replacing the content stored under the same path.
  root.AddFile(".git", "gitdir: here\n");
  EXPECT_EQ(gitDirFor(root, "."), "here");
}

// Covers the join and every fallback to the Git directory itself.
TEST(RepoState, CommonDirectory) {
  struct Row {
    std::optional<std::string> commondir;
    std::string want;
  };
  // The Git directory is three components deep, so three ".." reach the root and "../../../other"
  // gives "other". A fourth one leaves the root, with or without a name after it, and the Git
  // directory is returned instead.
  const std::vector<Row> rows = {
      {"../..\n", ".git"},
      {std::nullopt, ".git/worktrees/w"},
      {"   \n", ".git/worktrees/w"},
      {"/abs/common\n", ".git/worktrees/w"},
      {"../../../../escape\n", ".git/worktrees/w"},
      {"../../../..\n", ".git/worktrees/w"},
      {"../../../other", "other"},
  };
  for (const auto& r : rows) {
    MemFileSystem fs;
    // Creates the directory explicitly, because the row without a commondir file would otherwise
    // leave the tree empty.
    fs.AddDir(".git/worktrees/w");
    if (r.commondir) fs.AddFile(".git/worktrees/w/commondir", *r.commondir);
    EXPECT_EQ(commonDirFor(fs, ".git/worktrees/w"), r.want) << r.commondir.value_or("(none)");
  }
}

// Runs resolveHEAD on small hand-made Git directories. None has a commondir file, so loose and
// packed references are both looked up below "g".
TEST(RepoState, HeadResolution) {
  const std::string id(40, 'a');
  const std::string upper = "ABCDEF0123456789ABCDEF0123456789ABCDEF01";
  struct Row {
    std::string name;
    std::map<std::string, std::string> files;  // below the Git directory "g" (common directory "g" too)
    std::string format;
    std::string want;  // "" = unresolvable
  };
  std::map<std::string, std::string> seven = {{"HEAD", "ref: refs/r1\n"}};
  // Links refs/r1 to refs/r2 and so on up to refs/r6 to refs/r7, which holds the id. Seven passes
  // follow references and the eighth accepts the id.
  for (int i = 1; i < 7; ++i) seven["refs/r" + std::to_string(i)] = "ref: refs/r" + std::to_string(i + 1) + "\n";
  seven["refs/r7"] = id + "\n";
  std::map<std::string, std::string> eight = seven;
  // One more link uses up the eighth pass on reading refs/r8, so no pass is left to check the id.
  eight["refs/r7"] = "ref: refs/r8\n";
  eight["refs/r8"] = id + "\n";
  // Several failing rows contain a file with a valid id, so that just the rule under test can
  // refuse them: refs/main exists for "dot dot", and HEAD2 exists for "outside refs". The packed
  // row surrounds the wanted line with a header, another branch and a "^" line, which must all be
  // passed over.
  const std::vector<Row> rows = {
      {"detached", {{"HEAD", id + "\n"}}, "sha1", id},
      {"upper case", {{"HEAD", upper}}, "sha1", base::ToLowerASCII(upper)},
      {"loose branch", {{"HEAD", "ref: refs/heads/main\n"}, {"refs/heads/main", id}}, "sha1", id},
      {"packed only",
       {{"HEAD", "ref: refs/heads/main"},
        {"packed-refs", "# pack-refs with: peeled fully-peeled sorted\n" + std::string(40, 'b') +
                            " refs/heads/other\n" + id + " refs/heads/main\n^" + std::string(40, 'c') + "\n"}},
       "sha1",
       id},
      {"dot dot", {{"HEAD", "ref: refs/heads/../main"}, {"refs/main", id}}, "sha1", ""},
      {"outside refs", {{"HEAD", "ref: HEAD2"}, {"HEAD2", id}}, "sha1", ""},
      {"no such branch", {{"HEAD", "ref: refs/heads/none"}}, "sha1", ""},
      {"branch not in packed-refs",
       {{"HEAD", "ref: refs/heads/none"}, {"packed-refs", id + " refs/heads/x\n"}},
       "sha1",
       ""},
      {"seven hops", seven, "sha1", id},
      {"eight hops", eight, "sha1", ""},
      {"short id", {{"HEAD", id.substr(1)}}, "sha1", ""},
      {"sha1 id in sha256 format", {{"HEAD", id}}, "sha256", ""},
      {"sha256 id", {{"HEAD", std::string(64, 'd')}}, "sha256", std::string(64, 'd')},
      {"no HEAD", {}, "sha1", ""},
      {"empty HEAD", {{"HEAD", "\n"}}, "sha1", ""},
  };
  for (const auto& r : rows) {
    MemFileSystem fs;
    fs.AddDir("g");
    for (const auto& [path, content] : r.files) fs.AddFile("g/" + path, content);
    auto got = resolveHEAD(fs, "g", r.format);
    // Whatever the cause, from a missing HEAD to a short id, the caller gets the same sentinel
    // with the same message.
    if (r.want.empty()) {
      ASSERT_FALSE(got.ok()) << r.name;
      EXPECT_TRUE(base::Is(got.error(), ErrHEADUnresolvable)) << r.name;
      EXPECT_EQ(got.error().message(), "repository HEAD is not resolvable");
    } else {
      ASSERT_TRUE(got.ok()) << r.name << ": " << got.error().message();
      EXPECT_EQ(*got, r.want) << r.name;
    }
  }
}

// The limit is inclusive: a 100-byte file passes at 100 and fails at 99. The link "l" points at
// that same readable file, so its refusal shows that links are not followed.
TEST(RepoState, ReadSmallBounds) {
  MemFileSystem fs;
  fs.AddFile("f", std::string(100, 'x'));
  fs.AddDir("d");
  fs.AddSymlink("l", "f");
  EXPECT_EQ(readSmall(fs, "f", 100).value().size(), 100u);
  EXPECT_EQ(readSmall(fs, "f", 99).error().message(), "f exceeds 99 bytes");
  EXPECT_EQ(readSmall(fs, "d", 100).error().message(), "d is not a regular file");
  EXPECT_EQ(readSmall(fs, "l", 100).error().message(), "l is not a regular file");
  EXPECT_FALSE(readSmall(fs, "missing", 100).ok());
  // Written as plain numbers so that a change to the shifts in the header shows up here; the
  // size-limit test below depends on the larger one.
  EXPECT_EQ(kLargeFileLimit, 268435456);
  EXPECT_EQ(kSmallFileLimit, 65536);
}

// The lines of `git ls-files -s` as path -> (mode, id, stage) rows.
std::multimap<std::string, std::tuple<std::string, std::string, int>> LsFiles(const std::string& dir) {
  // A multimap, because a conflicted path has one row for each stage.
  std::multimap<std::string, std::tuple<std::string, std::string, int>> rows;
  std::istringstream in(Sh(dir, "git ls-files -s"));
  std::string line;
  while (std::getline(in, line)) {
    // Mode, id and stage are separated by spaces and the path follows a tab. Splitting at the tab
    // first keeps a path with spaces whole.
    std::istringstream f(line.substr(0, line.find('\t')));
    std::string mode, id;
    int stage;
    f >> mode >> id >> stage;
    rows.emplace(line.substr(line.find('\t') + 1), std::make_tuple(mode, id, stage));
  }
  return rows;
}

// Uses git's own listing as the reference for what readRepositoryIndex returns. The repository has
// nested directories, a conflict, a gitlink and a skip-worktree entry, so that every field of the
// result is exercised.
TEST(RepoState, IndexAgreesWithGitLsFiles) {
  TempDir t;
  std::string r = t / "r";
  Sh(t.path(), "git init -q r");
  WriteFile(r + "/a/b/c.txt", "c\n");
  WriteFile(r + "/a/d.txt", "d\n");
  WriteFile(r + "/top.txt", "base\n");
  WriteFile(r + "/skip.txt", "s\n");
  Sh(r, "git add -A && git commit -qm one");
  // A conflicted path (stages 1 to 3 only), then a gitlink and a skip-worktree entry added to the index.
  Sh(r,
     "git checkout -qb side && echo side > top.txt && git commit -qam side && git checkout -q main && "
     "echo main > top.txt && git commit -qam main && (git merge -q side >/dev/null 2>&1 || true)");
  // The gitlink is written straight into the index with an invented id, so no submodule has to
  // exist at sub/mod.
  Sh(r, "git update-index --add --cacheinfo 160000," + std::string(40, 'e') +
            ",sub/mod && git update-index --skip-worktree skip.txt");
  // Rewrites the same index in each format version and expects the same result. Version 4 stores
  // path names compressed against the previous entry, so it takes a different route through the
  // decoder.
  for (int version : {2, 3, 4}) {
    Sh(r, "git update-index --index-version " + std::to_string(version));
    auto root = OpenRoot(r);
    ASSERT_TRUE(root.ok());
    auto idx = readRepositoryIndex(*root->fs, ".git");
    ASSERT_TRUE(idx.ok()) << idx.error().message();
    auto rows = LsFiles(r);
    // A set, because top.txt is listed once per stage but is a single tracked path.
    std::set<std::string> paths;
    size_t blobs = 0, links = 0;
    for (const auto& [path, row] : rows) {
      paths.insert(path);
      EXPECT_TRUE(idx->tracked.count(path)) << path;
      const auto& [mode, id, stage] = row;
      if (mode == "160000") {
        ++links;
        EXPECT_EQ(idx->gitlinks.at(path), id);
      } else if (stage == 0) {
        ++blobs;
        EXPECT_EQ(idx->blobs.at(path), id);
      }
    }
    // The loop showed that each listed path is present; equal sizes now rule out extra ones. The
    // seven rows make five paths, three blobs and one gitlink.
    EXPECT_EQ(idx->tracked.size(), paths.size());
    EXPECT_EQ(idx->blobs.size(), blobs);
    EXPECT_EQ(idx->gitlinks.size(), links);
    EXPECT_TRUE(idx->tracked.count("top.txt"));
    EXPECT_FALSE(idx->blobs.count("top.txt"));  // conflicted
    EXPECT_EQ(idx->skipWorktree, 1);
    std::set<std::string> dirs(idx->trackedDirs.begin(), idx->trackedDirs.end());
    // "sub" comes from the gitlink at sub/mod, which is an entry and not itself a tracked
    // directory. Files at the top add nothing, since the root is left out.
    EXPECT_EQ(dirs, (std::set<std::string>{"a", "a/b", "sub"}));
  }
}

// The index content is invalid in every row, so the read always fails and what matters is which
// error comes back.
TEST(RepoState, IndexRefusals) {
  struct Row {
    std::string config;
    bool refused;
  };
  // In the second row the two words stand in unrelated settings, and the config is refused all the
  // same. The third names the setting without sha256, so it gets past the config check and fails
  // in the decoder.
  const std::vector<Row> rows = {
      {"[core]\n\trepositoryformatversion = 1\n[extensions]\n\tobjectFormat = sha256\n", true},
      {"[core]\n\tobjectformat-note = x\n[remote \"o\"]\n\turl = https://example.com/SHA256.git\n", true},
      {"[extensions]\n\tobjectformat = sha1\n", false},
  };
  for (const auto& r : rows) {
    MemFileSystem fs;
    fs.AddFile(".git/config", r.config);
    fs.AddFile(".git/index", "not an index");
    auto idx = readRepositoryIndex(fs, ".git");
    ASSERT_FALSE(idx.ok());
    EXPECT_EQ(base::Is(idx.error(), ErrNotSHA1), r.refused) << r.config << idx.error().message();
  }
  // With neither config nor index, the missing config is tolerated and the missing index is the
  // error.
  MemFileSystem none;
  none.AddDir(".git");
  EXPECT_FALSE(readRepositoryIndex(none, ".git").ok());
}

TEST(RepoState, IndexSizeLimit) {
  // A sparse index one byte over 256 MiB is refused from its metadata, before anything is read.
  TempDir t;
  // The size is 268435456 plus one. There is no config file here, so the call goes on to the index
  // and its size check.
  Sh(t.path(), "mkdir .git && truncate -s 268435457 .git/index");
  auto root = OpenRoot(t.path());
  ASSERT_TRUE(root.ok());
  auto idx = readRepositoryIndex(*root->fs, ".git");
  ASSERT_FALSE(idx.ok());
  EXPECT_EQ(idx.error().message(), ".git/index exceeds 268435456 bytes");
}

// Follows the whole chain on a real linked worktree: pointer file, common directory, HEAD and
// index.
TEST(RepoState, LinkedWorktreeUsesCommonDirectory) {
  TempDir t;
  std::string r = t / "r";
  Sh(t.path(), "git init -q r");
  WriteFile(r + "/f.txt", "one\n");
  // Packing all references moves the wt branch out of its loose file, so resolving HEAD has to
  // find it in packed-refs of the common directory.
  Sh(r,
     "git add -A && git commit -qm one && git worktree add -q -b wt wt && cd wt && echo two > g.txt && "
     "git add g.txt && git commit -qm two && git pack-refs --all");
  // git writes an absolute pointer; a relative one reads the same way and stays below the root.
  WriteFile(r + "/wt/.git", "gitdir: ../.git/worktrees/wt\n");
  auto root = OpenRoot(r);
  ASSERT_TRUE(root.ok());
  auto gd = gitDirFor(*root->fs, "wt");
  ASSERT_EQ(gd, ".git/worktrees/wt");
  EXPECT_EQ(commonDirFor(*root->fs, *gd), ".git");
  auto head = resolveHEAD(*root->fs, *gd, "sha1");
  ASSERT_TRUE(head.ok());
  EXPECT_EQ(*head, Trim(Sh(r + "/wt", "git rev-parse HEAD")));
  // The main checkout is still at the first commit, so a difference proves that the worktree's
  // HEAD was read and not the shared one.
  EXPECT_NE(*head, Trim(Sh(r, "git rev-parse HEAD")));
  auto idx = readRepositoryIndex(*root->fs, *gd);
  ASSERT_TRUE(idx.ok());
  EXPECT_TRUE(idx->tracked.count("g.txt"));  // the worktree's own index
}

}  // namespace
}  // namespace tovrik::treehash
