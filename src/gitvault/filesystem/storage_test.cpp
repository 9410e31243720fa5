#include "gitvault/filesystem/storage.h"

#include <gtest/gtest.h>

#include <set>

#include "gitvault/format/packfile/packfile.h"
#include "gitvault/git_repo_fixture.h"
#include "gitvault/plumbing/errors.h"
#include "gitvault/store_test_util.h"

namespace tovrik::gitvault::filesystem {
namespace {

using plumbing::Hash;
using plumbing::NewHash;
using plumbing::ObjectType;
using namespace tovrik::gitvault::testing;  // NOLINT

// Repositories made by git, built once for the whole test program.
struct StoreRepos {
  TempDir dir;
  std::string src, wt, alt, quar, bare, multi, ofs, ref;
  Oracle quar_oracle;

  static StoreRepos& Get() {
    static StoreRepos* r = new StoreRepos();
    return *r;
  }

 private:
  StoreRepos() {
    src = dir / "src";
    Sh(dir.path(), "git init -q -b main src");
    Sh(src,
       "git config gc.auto 0 && mkdir -p sub/deeper && printf 'one\\n' > a.txt && printf 'b\\n' > sub/deeper/b.txt && "
       "printf '#!/bin/sh\\n' > run.sh && chmod +x run.sh && ln -s a.txt link && "
       "python3 -c \"import random; r = random.Random(3); "
       "open('big.bin','wb').write(bytes(r.getrandbits(8) for _ in range(200000)))\" && "
       "git add -A && git commit -qm first && printf 'two\\n' >> a.txt && git commit -qam second && "
       "git tag -a v1 -m 'release one' && git tag light");
    // A copy whose newest commit and tree sit in a quarantine directory only.
    quar = dir / "quar";
    Sh(dir.path(), "cp -r src quar");
    quar_oracle = CatFileAll(quar + "/.git");
    Sh(quar,
       "for id in $(git rev-parse HEAD HEAD^{tree}); do d=.git/objects/incoming-7/$(echo $id | cut -c1-2); "
       "mkdir -p $d && mv .git/objects/$(echo $id | cut -c1-2)/$(echo $id | cut -c3-) $d/; done");
    // A bare clone (packed by the clone) without a config file.
    bare = dir / "bare.git";
    Sh(dir.path(), "git clone -q --bare --no-local src bare.git && rm bare.git/config");
    // Objects borrowed through an alternates file naming a directory inside the Git directory.
    alt = dir / "alt";
    Sh(dir.path(), "git clone -q --shared src alt && mkdir alt/.git/altrepo && cp -r src/.git/objects "
                   "alt/.git/altrepo/objects && echo ../altrepo/objects > alt/.git/objects/info/alternates");
    Sh(alt, "git config gc.auto 0 && printf 'own\\n' > own.txt && git add own.txt && git commit -qm own");
    // A linked worktree with a commit of its own.
    wt = dir / "wt";
    Sh(src, "git worktree add -q ../wt -b wtb");
    Sh(wt, "printf 'wt\\n' > w.txt && git add w.txt && git commit -qm 'in worktree'");
    // Three packs, one per commit.
    multi = dir / "multi";
    Sh(dir.path(), "git init -q -b main multi");
    Sh(multi, "git config gc.auto 0 && for i in 1 2 3; do echo $i > f$i && git add f$i && git commit -qm c$i && "
              "git repack -dq; done");
    // Bare directories holding the offset-delta and reference-delta packs of the history fixture.
    RepoFixture& history = RepoFixture::Get();
    ofs = InstallBare("ofs.git", history.ofs);
    ref = InstallBare("ref.git", history.ref);
  }

  std::string InstallBare(const std::string& name, const PackFixture& pack) {
    std::string git_dir = dir / name;
    Sh(dir.path(), "git init -q --bare " + name);
    std::string id = Sh(dir.path(), "tail -c 20 " + ShellQuote(pack.pack_path) + " | od -An -tx1 | tr -d ' \\n'");
    InstallPack(git_dir, pack.pack_path.substr(0, pack.pack_path.size() - 5), id);
    return git_dir;
  }
};

struct CheckOptions {
  bool iterate = true;  // the oracle lists exactly what iteration gives
};

// Every object git lists has the same type, size and content through the store, by any-type and by its own
// type; the size lookup agrees; iteration gives each object once.
void CheckStore(Storage& s, const Oracle& oracle, CheckOptions opt = {}) {
  ASSERT_FALSE(oracle.empty());
  for (const auto& [id, want] : oracle) {
    SCOPED_TRACE(id + " " + want.type);
    auto obj = s.GetEncodedObject(ObjectType::ObjectAny, NewHash(id));
    ASSERT_TRUE(obj.ok()) << obj.error().message();
    EXPECT_EQ(plumbing::String((*obj)->Type()), want.type);
    EXPECT_EQ((*obj)->Size(), static_cast<int64_t>(want.content.size()));
    EXPECT_EQ((*obj)->GetHash().String(), id);
    base::Error err;
    std::string content = ReadContent(**obj, &err);
    EXPECT_FALSE(err) << err.message();
    EXPECT_TRUE(content == want.content) << content.size() << " vs " << want.content.size();
    auto size = s.EncodedObjectSize(NewHash(id));
    ASSERT_TRUE(size.ok()) << size.error().message();
    EXPECT_EQ(*size, static_cast<int64_t>(want.content.size()));
    auto typed = s.GetEncodedObject(*plumbing::ParseObjectType(want.type), NewHash(id));
    EXPECT_TRUE(typed.ok());
    ObjectType other = want.type == "blob" ? ObjectType::ObjectTree : ObjectType::ObjectBlob;
    EXPECT_TRUE(s.GetEncodedObject(other, NewHash(id)).error().SameAs(plumbing::ErrObjectMissing));
  }
  EXPECT_TRUE(s.GetEncodedObject(ObjectType::ObjectAny, NewHash(std::string(40, 'e')))
                  .error()
                  .SameAs(plumbing::ErrObjectMissing));
  if (!opt.iterate) return;
  auto iter = s.IterEncodedObjects(ObjectType::ObjectAny);
  ASSERT_TRUE(iter.ok()) << iter.error().message();
  std::multiset<std::string> seen;
  base::Error err = (*iter)->ForEach([&](const storer::ObjectPtr& o) {
    seen.insert(o->GetHash().String());
    return base::Error();
  });
  EXPECT_FALSE(err) << err.message();
  std::multiset<std::string> want;
  for (const auto& [id, o] : oracle) want.insert(id);
  EXPECT_EQ(seen, want);
}

std::unique_ptr<Storage> Open(const std::string& git_dir, Options o = LaneOptions()) {
  return NewStorageWithOptions(OsFs(git_dir), NewCache(), o);
}

TEST(StoreOracleTest, LooseObjects) {
  auto& r = StoreRepos::Get();
  Oracle oracle = CatFileAll(r.src + "/.git");
  auto s = Open(r.src + "/.git");
  CheckStore(*s, oracle);
  // The 200,000-byte blob is above the threshold: handed out unread, as the directory's lazily read object.
  std::string big = Sh(r.src, "git rev-parse main:big.bin").substr(0, 40);
  auto lazy = s->GetEncodedObject(ObjectType::ObjectBlob, NewHash(big));
  ASSERT_TRUE(lazy.ok());
  EXPECT_NE(dynamic_cast<dotgit::EncodedObject*>(lazy->get()), nullptr);
  // Without a threshold every loose object is read whole.
  Options whole;
  auto s0 = Open(r.src + "/.git", whole);
  auto mem = s0->GetEncodedObject(ObjectType::ObjectBlob, NewHash(big));
  ASSERT_TRUE(mem.ok());
  EXPECT_NE(dynamic_cast<plumbing::MemoryObject*>(mem->get()), nullptr);
}

TEST(StoreOracleTest, PackedBareRepositoryWithoutConfig) {
  auto& r = StoreRepos::Get();
  Oracle oracle = CatFileAll(r.bare);
  auto s = Open(r.bare);
  CheckStore(*s, oracle);
  auto cfg = s->Config();
  ASSERT_TRUE(cfg.ok()) << cfg.error().message();
  EXPECT_EQ(cfg->Pack.Window, 10u);
}

TEST(StoreOracleTest, OffsetAndReferenceDeltaPacks) {
  auto& r = StoreRepos::Get();
  for (const std::string& git_dir : {r.ofs, r.ref}) {
    SCOPED_TRACE(git_dir);
    CheckStore(*Open(git_dir), CatFileAll(git_dir));
  }
}

TEST(StoreOracleTest, DeepChainsReadWholeAndStreamed) {
  // The history fixture's own repository holds one pack made with --depth=4095; once with the scan engine's
  // settings (objects over 128 KiB streamed, deltas through the delta task), once with every object read whole
  // and every pack opened for one lookup.
  const std::string git_dir = RepoFixture::Get().repo + "/.git";
  Oracle oracle = CatFileAll(git_dir);
  CheckStore(*Open(git_dir), oracle);
  CheckStore(*Open(git_dir, Options{}), oracle, {.iterate = false});
}

TEST(StoreOracleTest, SeveralPacksThroughATwoSlotRing) {
  auto& r = StoreRepos::Get();
  Options o = LaneOptions();
  o.MaxOpenDescriptors = 2;
  auto s = Open(r.multi + "/.git", o);
  CheckStore(*s, CatFileAll(r.multi + "/.git"));
  EXPECT_EQ(s->Objects().OpenPackCount(), 2u);
  EXPECT_FALSE(s->Close());
  EXPECT_EQ(s->Objects().OpenPackCount(), 0u);
}

TEST(StoreOracleTest, LinkedWorktree) {
  auto& r = StoreRepos::Get();
  auto common = OsFs(r.src + "/.git");
  auto own = OsFs(r.src + "/.git/worktrees/wt");
  auto s = NewStorageWithOptions(dotgit::NewRepositoryFilesystem(own, common), NewCache(), LaneOptions());
  CheckStore(*s, CatFileAll(r.src + "/.git"));
  auto head = s->Reference(plumbing::HEAD);
  ASSERT_TRUE(head.ok()) << head.error().message();
  EXPECT_EQ((*head)->Target().String(), "refs/heads/wtb");
  auto resolved = storer::ResolveReference(*s, plumbing::HEAD);
  ASSERT_TRUE(resolved.ok()) << resolved.error().message();
  EXPECT_EQ((*resolved)->GetHash().String(), Sh(r.wt, "git rev-parse HEAD").substr(0, 40));
  auto main = storer::ResolveReference(*s, "refs/heads/main");
  ASSERT_TRUE(main.ok());
  EXPECT_EQ((*main)->GetHash().String(), Sh(r.src, "git rev-parse main").substr(0, 40));
}

TEST(StoreOracleTest, Alternates) {
  auto& r = StoreRepos::Get();
  Oracle all = CatFileAll(r.alt + "/.git");
  auto s = Open(r.alt + "/.git");
  CheckStore(*s, all, {.iterate = false});
  // Iteration lists the repository's own objects only.
  auto iter = s->IterEncodedObjects(ObjectType::ObjectAny);
  ASSERT_TRUE(iter.ok());
  size_t own = 0;
  EXPECT_FALSE((*iter)->ForEach([&](const storer::ObjectPtr&) {
    ++own;
    return base::Error();
  }));
  EXPECT_EQ(own, std::stoul(Sh(r.alt, "find .git/objects -path '*/objects/[0-9a-f][0-9a-f]/*' -type f | wc -l")));
}

TEST(StoreOracleTest, QuarantineDirectory) {
  auto& r = StoreRepos::Get();
  auto s = Open(r.quar + "/.git");
  CheckStore(*s, r.quar_oracle, {.iterate = false});
}

}  // namespace
}  // namespace tovrik::gitvault::filesystem
