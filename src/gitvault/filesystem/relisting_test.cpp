// Reads of a repository that git repacks meanwhile: the repacks run from inside the store's own file-system
// calls, at the moment between a listing and the open that follows it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

#include "base/strings.h"
#include "gitvault/filesystem/storage.h"
#include "gitvault/plumbing/errors.h"
#include "gitvault/store_test_util.h"

namespace tovrik::gitvault::filesystem {
namespace {

using plumbing::Hash;
using plumbing::NewHash;
using plumbing::ObjectType;
using namespace tovrik::gitvault::testing;  // NOLINT

// A file-system view that calls `before` ahead of every call it passes on, with the call's name and path.
class HookFs final : public platform::FileSystem {
 public:
  explicit HookFs(std::shared_ptr<platform::FileSystem> inner) : inner_(std::move(inner)) {}
  std::function<void(std::string_view op, std::string_view path)> before;

  base::Result<platform::FileHandle> Open(std::string_view path) override {
    Before("open", path);
    return inner_->Open(path);
  }
  base::Result<platform::FileInfo> Lstat(std::string_view path) override {
    Before("lstat", path);
    return inner_->Lstat(path);
  }
  base::Result<platform::FileInfo> Stat(std::string_view path) override {
    Before("stat", path);
    return inner_->Stat(path);
  }
  base::Result<std::vector<platform::DirEntry>> ReadDir(std::string_view path) override {
    Before("readdir", path);
    return inner_->ReadDir(path);
  }
  std::string RootPath() const override { return inner_->RootPath(); }

 private:
  void Before(std::string_view op, std::string_view path) {
    if (before) before(op, path);
  }
  std::shared_ptr<platform::FileSystem> inner_;
};

// A repository of six commits (a growing file makes deltas), packed into one pack by git on one thread, so that
// the same objects repacked the same way give the same pack again.
struct Repo {
  TempDir tmp{"relisting"};
  std::string work = tmp / "w";
  std::string git = work + "/.git";
  Repo() {
    Sh(tmp.path(), "git init -q w");
    Sh(work,
       "for i in 1 2 3 4 5 6; do seq 1 $((i * 300)) > a.txt; echo $i > b.txt; git add -A; git commit -qm c$i; done");
  }
  void Git(const std::string& args) const { Sh(work, "git -c pack.threads=1 " + args); }
  std::string Packs() const { return Sh(git, "ls objects/pack | grep '[.]pack$' || true"); }
  std::string Id(const std::string& rev) const { return Sh(work, "git rev-parse " + rev).substr(0, 40); }
  std::string CatFile(const std::string& id) const { return Sh(work, "git cat-file -p " + id); }
  int64_t Size(const std::string& id) const { return std::stoll(Sh(work, "git cat-file -s " + id)); }
};

std::unique_ptr<Storage> Store(std::shared_ptr<platform::FileSystem> fs, int64_t threshold = 131072) {
  Options o;
  o.LargeObjectThreshold = threshold;  // MaxOpenDescriptors 0: every packed read opens its pack
  return NewStorageWithOptions(std::move(fs), NewCache(), o);
}

bool IsPackFile(std::string_view op, std::string_view path, std::string_view ext) {
  return op == "open" && base::HasPrefix(path, "objects/pack/pack-") && base::HasSuffix(path, ext);
}

TEST(RelistingTest, APackRepackedAwayBeforeItsOpenIsLookedForAgain) {
  Repo r;
  r.Git("repack -q -a -d");
  const std::string blob = r.Id("HEAD:a.txt");
  const std::string want = r.CatFile(blob);
  // The repack runs once, at the moment named; the old pack (and first its index) is gone after it, and the new
  // one holds every object.
  struct Case {
    std::string name;
    std::string ext;  // the first open of a pack file of this kind runs the repack
    bool size_first;  // the lookup is a size lookup
  };
  const std::vector<Case> cases = {
      {"the index, between the first listing and its open", ".idx", false},
      {"the pack, between the index's load and the pack's open", ".pack", false},
      {"the pack, during a size lookup", ".pack", true},
  };
  // Each repack writes other bytes than the one before (stored, then fast, then stored again), so its pack has
  // another name.
  const std::vector<int> compression = {0, 1, 0};
  size_t repacks = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = r.Packs();
    auto fs = std::make_shared<HookFs>(OsFs(r.git));
    bool repacked = false;
    fs->before = [&](std::string_view op, std::string_view path) {
      if (repacked || !IsPackFile(op, path, c.ext)) return;
      repacked = true;
      r.Git("-c pack.compression=" + std::to_string(compression[repacks++]) + " repack -q -a -d -f");
    };
    auto s = Store(fs);
    if (c.size_first) {
      auto size = s->EncodedObjectSize(NewHash(blob));
      ASSERT_TRUE(size.ok()) << size.error().message();
      EXPECT_EQ(*size, r.Size(blob));
    } else {
      EXPECT_EQ(Content(s->GetEncodedObject(ObjectType::ObjectBlob, NewHash(blob))), want);
    }
    ASSERT_TRUE(repacked);
    ASSERT_NE(r.Packs(), before);  // the pack the store listed first is gone
    // Every object of the repository is still found, by the same store.
    EXPECT_EQ(Content(s->GetEncodedObject(ObjectType::ObjectAny, NewHash(r.Id("HEAD~3")))), r.CatFile(r.Id("HEAD~3")));
  }
}

TEST(RelistingTest, APackOfTheSameNameWrittenAgainIsReadAgain) {
  Repo r;
  r.Git("repack -q -a -d -f");
  const std::string first = r.Packs();
  auto s = Store(OsFs(r.git));
  const std::string c1 = r.Id("HEAD~1"), c2 = r.Id("HEAD~2"), c3 = r.Id("HEAD~3");
  EXPECT_EQ(Content(s->GetEncodedObject(ObjectType::ObjectAny, NewHash(c1))), r.CatFile(c1));
  r.Git("-c pack.compression=0 repack -q -a -d -f");
  ASSERT_NE(r.Packs(), first);
  EXPECT_EQ(Content(s->GetEncodedObject(ObjectType::ObjectAny, NewHash(c2))), r.CatFile(c2));
  // Repacked as at first: the first pack is back under its name, the one the store read last is gone.
  r.Git("repack -q -a -d -f");
  ASSERT_EQ(r.Packs(), first);
  EXPECT_EQ(Content(s->GetEncodedObject(ObjectType::ObjectAny, NewHash(c3))), r.CatFile(c3));
  EXPECT_EQ(*s->EncodedObjectSize(NewHash(c1)), r.Size(c1));
}

TEST(RelistingTest, ALooseObjectPackedAndPrunedAfterItsLookupIsReadFromThePack) {
  Repo r;  // every object loose
  const std::string blob = r.Id("HEAD:a.txt"), tree = r.Id("HEAD^{tree}");
  // Above a threshold of 100 bytes a loose object is handed out unread.
  auto s = Store(OsFs(r.git), 100);
  auto lazy = s->GetEncodedObject(ObjectType::ObjectBlob, NewHash(blob));
  ASSERT_TRUE(lazy.ok());
  // The packs are listed (none yet) by a miss.
  EXPECT_TRUE(s->GetEncodedObject(ObjectType::ObjectAny, NewHash(std::string(40, 'e')))
                  .error()
                  .SameAs(plumbing::ErrObjectMissing));
  r.Git("repack -q -d");  // packs the loose objects and prunes their files
  ASSERT_EQ(Sh(r.git, "find objects -type f -path 'objects/[0-9a-f][0-9a-f]/*' | wc -l"), "0\n");
  EXPECT_EQ(Content(lazy), r.CatFile(blob));
  // Found again by the store whose packs were listed before the repack, by its size too.
  EXPECT_EQ(static_cast<int64_t>(Content(s->GetEncodedObject(ObjectType::ObjectTree, NewHash(tree))).size()),
            r.Size(tree));
  EXPECT_EQ(*s->EncodedObjectSize(NewHash(r.Id("HEAD:b.txt"))), 2);
  // An object found loose whose file is then removed, and that no pack holds: "object not found" when read.
  const std::string only_loose = Sh(r.work, "seq 1 500 | git hash-object -w --stdin").substr(0, 40);
  auto later = s->GetEncodedObject(ObjectType::ObjectBlob, NewHash(only_loose));
  ASSERT_TRUE(later.ok());
  Sh(r.git, "rm " + LoosePath(only_loose));
  EXPECT_EQ(Content(later), "error: object not found");
}

TEST(RelistingTest, AMissingObjectIsReportedAfterBoundedListings) {
  Repo r;
  r.Git("repack -q -a -d");
  const Hash missing = NewHash(std::string(40, 'e'));
  auto fs = std::make_shared<HookFs>(OsFs(r.git));
  int listings = 0, made = 0;
  bool grow = false;
  fs->before = [&](std::string_view op, std::string_view path) {
    if (op != "readdir" || path != "objects/pack") return;
    ++listings;
    // Each listing finds one more pack, none of them holding the object.
    if (grow) {
      Sh(r.work, "echo " + std::to_string(++made) +
                     " | git hash-object -w --stdin | git pack-objects -q .git/objects/pack/pack >/dev/null");
    }
  };
  auto s = Store(fs);
  // A miss of a store that listed its packs during the lookup: one listing.
  EXPECT_TRUE(s->GetEncodedObject(ObjectType::ObjectAny, missing).error().SameAs(plumbing::ErrObjectMissing));
  EXPECT_EQ(listings, 1);
  // A miss of a store whose packs were listed before: one more listing when nothing changed...
  listings = 0;
  EXPECT_EQ(s->GetEncodedObject(ObjectType::ObjectAny, missing).error().message(), "object not found");
  EXPECT_EQ(listings, 1);
  // ... and at most the bound while every listing brings a pack.
  grow = true;
  listings = 0;
  EXPECT_EQ(s->GetEncodedObject(ObjectType::ObjectAny, missing).error().message(), "object not found");
  EXPECT_EQ(listings, 4);
  listings = 0;
  EXPECT_TRUE(s->EncodedObjectSize(missing).error().SameAs(plumbing::ErrObjectMissing));
  EXPECT_EQ(listings, 4);
}

TEST(RelistingTest, AListedPackWithoutItsIndex) {
  Repo r;
  r.Git("repack -q -a -d");
  const std::string pack = Sh(r.git, "ls objects/pack/*.idx").substr(0, 58);  // objects/pack/pack-<id>
  const std::string blob = r.Id("HEAD:b.txt");
  Sh(r.git, "mv " + pack + ".idx idx.aside");
  // Its index put in place after the first listing: the next listing loads it.
  {
    auto fs = std::make_shared<HookFs>(OsFs(r.git));
    int listings = 0;
    fs->before = [&](std::string_view op, std::string_view path) {
      if (op == "readdir" && path == "objects/pack" && ++listings == 2) Sh(r.git, "cp idx.aside " + pack + ".idx");
    };
    EXPECT_EQ(Content(Store(fs)->GetEncodedObject(ObjectType::ObjectBlob, NewHash(blob))), "6\n");
    EXPECT_EQ(listings, 2);
    Sh(r.git, "rm " + pack + ".idx");
  }
  // No index through every listing: the pack is damaged, as before the listings were taken again.
  auto fs = std::make_shared<HookFs>(OsFs(r.git));
  int listings = 0;
  fs->before = [&](std::string_view op, std::string_view path) {
    listings += op == "readdir" && path == "objects/pack";
  };
  auto s = Store(fs);
  auto got = s->GetEncodedObject(ObjectType::ObjectBlob, NewHash(blob));
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().message(), "load Git pack index " + pack + ".idx: packfile not found");
  EXPECT_EQ(listings, 5);
  EXPECT_TRUE(s->EncodedObjectSize(NewHash(blob)).error().SameAs(got.error()));
  EXPECT_EQ(listings, 5);
}

}  // namespace
}  // namespace tovrik::gitvault::filesystem
