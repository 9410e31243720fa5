// Forest discovery on a generated forest of working trees, submodules, bare repositories, linked worktrees and
// node_modules, with git as the oracle for commits, trees and committer times.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "forest/forest.h"
#include "treehash/root.h"
#include "treehash/test_util.h"

namespace tovrik::forest {
namespace {

using treehash::testing::Sh;
using treehash::testing::TempDir;
using treehash::testing::Trim;

std::shared_ptr<platform::FileSystem> Open(const std::string& dir) {
  auto root = treehash::OpenRoot(dir);
  if (!root.ok()) throw std::runtime_error(root.error().message());
  return root->fs;
}

Discovery Discover(const std::shared_ptr<platform::FileSystem>& root, int maxRoots, bool readRemotes, bool summarize,
                   int64_t cap) {
  auto d = DiscoverRoots(base::Context::Background(), root, maxRoots, readRemotes, summarize, cap);
  if (!d.ok()) throw std::runtime_error(d.error().message());
  return std::move(d).value();
}

WorkingTreeCounts Count(platform::FileSystem& root, std::string_view path, const std::set<std::string>& skip) {
  auto c = CountWorkingTreeFiles(base::Context::Background(), root, path, skip);
  if (!c.ok()) throw std::runtime_error(c.error().message());
  return *c;
}

const RootIdentity* Find(const Discovery& d, const std::string& path) {
  for (const auto& r : d.Roots) {
    if (r.Path == path) return &r;
  }
  return nullptr;
}

// The forest, built once for the tests below.
struct Forest {
  TempDir dir;
  std::string top;
  Forest() {
    top = dir.path();
    Sh(top, R"(
      set -e
      mkrepo() { mkdir -p "$1" && (cd "$1" && git init -q . && echo "$1" > f && git add -A && git commit -qm "$1"); }
      mkdir src && mkrepo src/lib && mkrepo src/inner
      git init -q . && echo top > t && git add t && git commit -qm top
      git submodule add -q ./src/lib mods/lib 2>/dev/null
      mkrepo outer && git clone -q ./src/inner outer/inner-sub
      printf '[submodule "x"]\n\tpath = outer/inner-sub\n' >> .gitmodules
      mkrepo a
      (cd a && git remote add origin 'https://user:tok@github.com/o/r.git?token=abc#frag' &&
        git remote add scp 'tok@en@github.com:o/r.git?x=1' && git remote add sib ../outer &&
        git remote add out /etc/elsewhere && git remote add drive 'C:/outside' &&
        git config --add remote.origin.url https://second.example/)
      mkrepo a/nested
      git clone -q --bare ./a bare.git
      mkrepo node_modules/pkg
      mkdir unborn && (cd unborn && git init -q .)
      mkrepo detached && (cd detached && echo 2 > g && git add g && git commit -qm two && git checkout -q --detach HEAD~1)
      mkrepo packed && (cd packed && git gc -q)
      (cd a && git worktree add -q ../linked -b linked) && echo "gitdir: ../a/.git/worktrees/linked" > linked/.git
      mkdir -p dangling/sub && echo "gitdir: ../nowhere" > dangling/.git && mkrepo dangling/sub/found
      mkdir -p absolute && echo "gitdir: /tmp" > absolute/.git
    )");
  }
};

Forest& TheForest() {
  static Forest* f = new Forest();
  return *f;
}

TEST(Discover, GeneratedForest) {
  Forest& f = TheForest();
  Discovery d = Discover(Open(f.top), 1000, true, true, 1000000);
  std::vector<std::string> paths;
  for (const auto& r : d.Roots) paths.push_back(r.Path + "=" + r.Kind);
  EXPECT_EQ(paths, (std::vector<std::string>{"a=git_worktree", "a/nested=git_worktree", "bare.git=git_bare",
                                             "dangling/sub/found=git_worktree", "detached=git_worktree",
                                             "linked=git_worktree", "mods/lib=git_submodule", "outer=git_worktree",
                                             "outer/inner-sub=git_submodule", "packed=git_worktree",
                                             "src/inner=git_worktree", "src/lib=git_worktree", "unborn=git_worktree"}));
  EXPECT_FALSE(d.Capped);
  EXPECT_EQ(d.Reason, "");
  ASSERT_EQ(d.EnvTrees.size(), 1u);
  EXPECT_EQ(d.EnvTrees[0].Match.Path, "node_modules");

  EXPECT_EQ(Find(d, "mods/lib")->SubmoduleOf, "");
  EXPECT_EQ(Find(d, "outer/inner-sub")->SubmoduleOf, "outer");
  EXPECT_EQ(Find(d, "a/nested")->SubmoduleOf, "");

  // Identities against git.
  for (const char* path :
       {"a", "a/nested", "bare.git", "detached", "packed", "linked", "mods/lib", "outer/inner-sub"}) {
    SCOPED_TRACE(path);
    const RootIdentity* r = Find(d, path);
    ASSERT_NE(r, nullptr);
    std::string dir = f.top + "/" + path;
    EXPECT_EQ(r->IdentityStatus, "resolved");
    EXPECT_EQ(r->IdentityReason, "");
    EXPECT_EQ(r->Commit, Trim(Sh(dir, "git rev-parse HEAD")));
    EXPECT_EQ(r->Tree, Trim(Sh(dir, "git log -1 --format=%T")));
    EXPECT_EQ(std::to_string(r->CommitterTime), Trim(Sh(dir, "git log -1 --format=%ct")));
  }
  EXPECT_EQ(Find(d, "a")->HEAD, "refs/heads/main");
  EXPECT_EQ(Find(d, "linked")->HEAD, "refs/heads/linked");
  EXPECT_EQ(Find(d, "detached")->HEAD, "detached");
  const RootIdentity* unborn = Find(d, "unborn");
  EXPECT_EQ(unborn->HEAD, "refs/heads/main");
  EXPECT_EQ(unborn->IdentityStatus, "unknown");
  EXPECT_EQ(unborn->IdentityReason, "head_unresolvable");
  EXPECT_EQ(unborn->Commit, "");
}

TEST(Discover, RemotesCarryNoCredentials) {
  Forest& f = TheForest();
  Discovery d = Discover(Open(f.top), 0, true, true, 0);
  const RootIdentity* a = Find(d, "a");
  ASSERT_NE(a, nullptr);
  std::map<std::string, std::optional<std::string>> urls;
  for (const auto& r : a->Remotes) urls[r.Name] = r.URL;
  EXPECT_EQ(urls["origin"], "https://github.com/o/r.git");
  EXPECT_EQ(urls["scp"], "github.com:o/r.git");
  EXPECT_EQ(urls["sib"], "../outer");
  std::vector<std::string> names;
  for (const auto& r : a->Remotes) names.push_back(r.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"drive", "origin", "out", "scp", "sib"}));
  for (const auto& root : d.Roots) {
    for (const auto& r : root.Remotes) {
      std::string u = r.URL.value_or("");
      EXPECT_EQ(u.find("tok"), std::string::npos) << root.Path << " " << u;
      EXPECT_EQ(u.find("user"), std::string::npos) << root.Path << " " << u;
      EXPECT_EQ(u.find('?'), std::string::npos) << root.Path << " " << u;
    }
  }
  std::map<std::string, Remote> classified;
  for (const auto& r : a->Remotes) classified[r.Name] = ClassifyRemote(r, f.top, f.top + "/a");
  EXPECT_EQ(classified["sib"].URL, "outer");
  EXPECT_EQ(classified["sib"].Kind, "local_path");
  EXPECT_TRUE(classified["out"].Redacted);
  EXPECT_TRUE(classified["drive"].Redacted);
  EXPECT_FALSE(classified["drive"].URL.has_value());
  EXPECT_EQ(classified["origin"].Kind, "");
  // Without remote reading every list is empty.
  for (const auto& r : Discover(Open(f.top), 0, false, true, 0).Roots) EXPECT_TRUE(r.Remotes.empty());
}

TEST(Discover, EnvironmentTreesOffFindsRepositoriesInside) {
  Discovery d = Discover(Open(TheForest().top), 0, false, false, 0);
  EXPECT_NE(Find(d, "node_modules/pkg"), nullptr);
  EXPECT_TRUE(d.EnvTrees.empty());
}

TEST(Discover, RootCap) {
  TempDir t;
  // Bare-minimum working trees: a `.git` directory each (HEAD unreadable), one environment tree before and one
  // after the point where the cap is hit.
  Sh(t.path(), "mkdir -p a/node_modules/x z/node_modules/y $(seq -f 'w%g/.git' 1000 2000)");
  Discovery d = Discover(Open(t.path()), 0, false, true, 0);
  EXPECT_EQ(d.Roots.size(), 1000u);
  EXPECT_TRUE(d.Capped);
  EXPECT_EQ(d.Reason, "root_cap_reached");
  EXPECT_EQ(d.Limits, std::vector<std::string>{"root_cap_reached"});
  ASSERT_EQ(d.EnvTrees.size(), 1u);
  EXPECT_EQ(d.EnvTrees[0].Match.Path, "a/node_modules");
  EXPECT_EQ(d.Roots.front().Path, "w1000");
  EXPECT_EQ(d.Roots.back().Path, "w1999");
  EXPECT_EQ(d.Roots.front().IdentityReason, "head_unreadable");
  EXPECT_EQ(d.Roots.front().HEAD, "");

  Discovery three = Discover(Open(t.path()), 3, false, true, 0);
  EXPECT_EQ(three.Roots.size(), 3u);
  EXPECT_TRUE(three.Capped);
  EXPECT_EQ(Discover(Open(t.path()), 1001, false, true, 0).Capped, false);
}

// The walk has no depth of its own: a repository 301 levels down is found with its commit and tree as git gives
// them.
TEST(Discover, DeepWorkTree) {
  TempDir t;
  const std::string deep = Trim(Sh(t.path(), "printf 'd%.0s/' $(seq 301)"));
  Sh(t.path(),
     "mkdir -p " + deep + " && cd " + deep + " && git init -q . && echo x > f && git add f && git commit -qm x");
  Discovery d = Discover(Open(t.path()), 0, false, true, 0);
  const std::string path = deep.substr(0, deep.size() - 1);
  ASSERT_EQ(d.Roots.size(), 1u);
  EXPECT_EQ(d.Roots[0].Path, path);
  EXPECT_EQ(d.Roots[0].IdentityStatus, "resolved");
  EXPECT_EQ(d.Roots[0].Commit, Trim(Sh(t / path, "git rev-parse HEAD")));
  EXPECT_EQ(d.Roots[0].Tree, Trim(Sh(t / path, "git rev-parse HEAD^{tree}")));
  EXPECT_TRUE(d.Limits.empty());
  EXPECT_EQ(Count(*Open(t.path()), path, {}).Files, 1);
}

// 2,100 working trees, each inside the one before ("a/a/.../a"): every one whose path the system can open is
// found; the deeper ones, whose paths are too long to open, are named as a limit of the answer. The root cap, met
// first, ends the walk and is the only limit.
TEST(Discover, NestedRootsToThePathLimit) {
  TempDir t;
  // Made one level at a time below an open directory: the paths are longer than the system opens.
  Sh(t.path(), "mkdir long");
  int fd = ::open((t / "long").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  for (int i = 0; i < 2100; ++i) {
    ASSERT_EQ(::mkdirat(fd, "a", 0755), 0) << i;
    const int next = ::openat(fd, "a", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    fd = next;
    ASSERT_GE(fd, 0) << i;
    ASSERT_EQ(::mkdirat(fd, ".git", 0755), 0) << i;
  }
  ::close(fd);
  auto fs = Open(t / "long");
  Discovery d = Discover(fs, 5000, false, true, 0);
  // "a" repeated n times has 2n - 1 bytes; the walk examines paths up to PATH_MAX minus its probe room.
  EXPECT_EQ(d.Roots.size(), 2016u);
  EXPECT_FALSE(d.Capped);
  EXPECT_EQ(d.Limits, std::vector<std::string>{"path_length_limit_reached"});
  for (size_t i = 0; i < d.Roots.size(); ++i) {
    ASSERT_EQ(d.Roots[i].Path.size(), 2 * i + 1) << i;
    EXPECT_EQ(d.Roots[i].IdentityReason, "head_unreadable");
  }
  Discovery capped = Discover(fs, 0, false, true, 0);
  EXPECT_EQ(capped.Roots.size(), 1000u);
  EXPECT_TRUE(capped.Capped);
  EXPECT_EQ(capped.Limits, std::vector<std::string>{"root_cap_reached"});
  // Counting a working tree walks the whole chain without recursing (each level holds directories only).
  EXPECT_EQ(Count(*fs, "a", {}).Files, 0);
  Sh(t.path(), "rm -rf long");  // the deep chain is beyond what the temporary directory's own removal reaches
}

TEST(Discover, HeadStates) {
  TempDir t;
  Sh(t.path(), "mkdir -p empty/.git && : > empty/.git/HEAD && mkdir -p junk/.git && echo garbage > junk/.git/HEAD");
  Discovery d = Discover(Open(t.path()), 0, false, false, 0);
  ASSERT_EQ(d.Roots.size(), 2u);
  EXPECT_EQ(Find(d, "empty")->IdentityReason, "head_empty");
  EXPECT_EQ(Find(d, "junk")->HEAD, "detached");
  EXPECT_EQ(Find(d, "junk")->IdentityReason, "head_unresolvable");
}

TEST(Discover, CountWorkingTreeFiles) {
  TempDir t;
  Sh(t.path(),
     "mkdir -p r/.git r/d r/nested/x r/node_modules && echo 1 > r/a && echo 2 > r/d/b && "
     "ln -s a r/l && mkfifo r/p && echo 3 > r/nested/x/c && echo 4 > r/.git/config && "
     "echo 5 > r/node_modules/m");
  auto fs = Open(t.path());
  WorkingTreeCounts all = Count(*fs, "r", {"r"});
  EXPECT_EQ(all.Files, 4);
  EXPECT_EQ(all.Symlinks, 1);
  EXPECT_EQ(all.SpecialFiles, 1);
  WorkingTreeCounts skipped = Count(*fs, "r", {"r", "r/nested", "r/node_modules"});
  EXPECT_EQ(skipped.Files, 2);
}

// The forest's file system with every listing counted: the context is cancelled at the listing of `cancelAt`, and
// the listings and look-ups asked for after it are counted apart.
class CancellingFs final : public platform::FileSystem {
 public:
  CancellingFs(std::shared_ptr<platform::FileSystem> inner, base::Context ctx, std::string cancelAt)
      : inner_(std::move(inner)), ctx_(std::move(ctx)), cancelAt_(std::move(cancelAt)) {}
  int after = 0;  // calls that reached this file system once the context was cancelled
  bool cancelled = false;

  base::Result<platform::FileHandle> Open(std::string_view p) override { return Seen(p), inner_->Open(p); }
  base::Result<platform::FileInfo> Lstat(std::string_view p) override { return Seen(p), inner_->Lstat(p); }
  base::Result<platform::FileInfo> Stat(std::string_view p) override { return Seen(p), inner_->Stat(p); }
  base::Result<std::vector<platform::DirEntry>> ReadDir(std::string_view p) override {
    Seen(p);
    if (p == cancelAt_) {
      cancelled = true;
      ctx_.Cancel();
    }
    return inner_->ReadDir(p);
  }
  std::string RootPath() const override { return inner_->RootPath(); }

 private:
  void Seen(std::string_view) { after += cancelled ? 1 : 0; }
  std::shared_ptr<platform::FileSystem> inner_;
  base::Context ctx_;
  std::string cancelAt_;
};

// A cancellation stops the walk at its next step, wherever it is: in the discovery's own walk of plain directories
// and in the summary of an environment tree of many directories. Nothing is looked up after it, and the outcome is
// the context's error, never a discovery of part of the forest. Counting a working tree stops the same way.
TEST(Discover, CancellationStopsTheWalkAtItsNextStep) {
  TempDir t;
  Sh(t.path(),
     "mkdir -p plain && cd plain && for i in $(seq 100); do mkdir -p d$i/e; done && cd .. && "
     "mkdir -p tree/node_modules && cd tree/node_modules && for i in $(seq 100); do mkdir -p p$i/lib; done");
  for (const char* at : {"plain/d50", "tree/node_modules/p50"}) {
    SCOPED_TRACE(at);
    base::Context ctx = base::Context::WithCancel(base::Context::Background());
    auto fs = std::make_shared<CancellingFs>(Open(t.path()), ctx, at);
    auto d = DiscoverRoots(ctx, fs, 0, false, true, 0);
    ASSERT_TRUE(fs->cancelled);
    ASSERT_FALSE(d.ok());
    EXPECT_TRUE(base::Is(d.error(), base::kErrCanceled)) << d.error().message();
    EXPECT_EQ(fs->after, 0);
  }
  // The same walks whole, for the contrast: the environment tree is summarised with every directory counted.
  Discovery whole = Discover(Open(t.path()), 0, false, true, 0);
  ASSERT_EQ(whole.EnvTrees.size(), 1u);
  EXPECT_EQ(whole.EnvTrees[0].Match.Path, "tree/node_modules");

  base::Context ctx = base::Context::WithCancel(base::Context::Background());
  auto fs = std::make_shared<CancellingFs>(Open(t.path()), ctx, "plain/d50");
  auto counted = CountWorkingTreeFiles(ctx, *fs, "plain", {});
  ASSERT_FALSE(counted.ok());
  EXPECT_TRUE(base::Is(counted.error(), base::kErrCanceled));
  EXPECT_EQ(fs->after, 0);
}

}  // namespace
}  // namespace tovrik::forest
