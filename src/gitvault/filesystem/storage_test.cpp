#include "gitvault/filesystem/storage.h"

#include <gtest/gtest.h>

#include "base/strings.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include <unistd.h>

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

// Repositories made by git, built once per machine (see CachedFixtureDir).
struct StoreRepos {
  std::string root;
  std::string src, wt, alt, quar, bare, multi, ofs, ref;
  Oracle quar_oracle;

  static StoreRepos& Get() {
    static StoreRepos* r = new StoreRepos();
    return *r;
  }

 private:
  StoreRepos() {
    RepoFixture& history = RepoFixture::Get();
    root = CachedFixtureDir("stores", {__FILE__, history.root + "/batch.txt"},
                            [&](const std::string& dir) { Build(dir, history); });
    src = root + "/src";
    wt = root + "/wt";
    alt = root + "/alt";
    quar = root + "/quar";
    bare = root + "/bare.git";
    multi = root + "/multi";
    ofs = root + "/ofs.git";
    ref = root + "/ref.git";
    quar_oracle = ParseBatch(ReadFileBytes(root + "/quar-oracle.txt"));
  }

 public:
  // git cat-file's view of a Git directory of the fixture, taken when it was built.
  Oracle OracleOf(const std::string& git_dir) const {
    return ParseBatch(
        ReadFileBytes(root + "/" + base::ReplaceAll(git_dir.substr(root.size() + 1), "/", "_") + ".oracle"));
  }

 private:
  static void Build(const std::string& dir, RepoFixture& history) {
    const std::string src = dir + "/src";
    Sh(dir, "git init -q -b main src");
    Sh(src,
       "git config gc.auto 0 && mkdir -p sub/deeper && printf 'one\\n' > a.txt && printf 'b\\n' > sub/deeper/b.txt && "
       "printf '#!/bin/sh\\n' > run.sh && chmod +x run.sh && ln -s a.txt link && "
       "python3 -c \"import random; r = random.Random(3); "
       "open('big.bin','wb').write(bytes(r.getrandbits(8) for _ in range(200000)))\" && "
       "git add -A && git commit -qm first && printf 'two\\n' >> a.txt && git commit -qam second && "
       "git tag -a v1 -m 'release one' && git tag light");
    // A copy whose newest commit and tree sit in a quarantine directory only.
    Sh(dir, "cp -r src quar && git --git-dir=quar/.git cat-file --batch-all-objects --batch > quar-oracle.txt");
    Sh(dir + "/quar",
       "for id in $(git rev-parse HEAD HEAD^{tree}); do d=.git/objects/incoming-7/$(echo $id | cut -c1-2); "
       "mkdir -p $d && mv .git/objects/$(echo $id | cut -c1-2)/$(echo $id | cut -c3-) $d/; done");
    // A bare clone (packed by the clone) without a config file.
    Sh(dir, "git clone -q --bare --no-local src bare.git && rm bare.git/config");
    // Objects borrowed through an alternates file naming a directory inside the Git directory.
    Sh(dir,
       "git clone -q --shared src alt && mkdir alt/.git/altrepo && cp -r src/.git/objects "
       "alt/.git/altrepo/objects && echo ../altrepo/objects > alt/.git/objects/info/alternates");
    Sh(dir + "/alt", "git config gc.auto 0 && printf 'own\\n' > own.txt && git add own.txt && git commit -qm own");
    // A linked worktree with a commit of its own.
    Sh(src, "git worktree add -q ../wt -b wtb");
    Sh(dir + "/wt", "printf 'wt\\n' > w.txt && git add w.txt && git commit -qm 'in worktree'");
    // Three packs, one per commit.
    Sh(dir, "git init -q -b main multi");
    Sh(dir + "/multi",
       "git config gc.auto 0 && for i in 1 2 3; do echo $i > f$i && git add f$i && "
       "git commit -qm c$i && git repack -dq; done");
    // Bare directories holding the offset-delta and reference-delta packs of the history fixture.
    for (const auto& [name, pack] : {std::pair{"ofs.git", &history.ofs}, std::pair{"ref.git", &history.ref}}) {
      Sh(dir, std::string("git init -q --bare ") + name);
      std::string id = Sh(dir, "tail -c 20 " + ShellQuote(pack->pack_path) + " | od -An -tx1 | tr -d ' \\n'");
      InstallPack(dir + "/" + name, pack->pack_path.substr(0, pack->pack_path.size() - 5), id);
    }
    for (std::string git_dir : {"src/.git", "bare.git", "ofs.git", "ref.git", "multi/.git", "alt/.git"}) {
      Sh(dir + "/" + git_dir, "git --git-dir=. cat-file --batch-all-objects --batch > ../" +
                                  std::string(git_dir.find('/') == std::string::npos ? "" : "../") +
                                  base::ReplaceAll(git_dir, "/", "_") + ".oracle");
    }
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
  Oracle oracle = r.OracleOf(r.src + "/.git");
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
  Oracle oracle = r.OracleOf(r.bare);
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
    CheckStore(*Open(git_dir), r.OracleOf(git_dir));
  }
}

TEST(StoreOracleTest, DeepChainsReadWholeAndStreamed) {
  // The history fixture's own repository holds one pack made with --depth=4095; once with the scan engine's
  // settings (objects over 128 KiB streamed, deltas through the delta task), once with every object read whole
  // and every pack opened for one lookup.
  const std::string git_dir = RepoFixture::Get().repo + "/.git";
  Oracle oracle;
  for (const auto& [id, obj] : RepoFixture::Get().objects) oracle[id] = {obj.first, obj.second};
  CheckStore(*Open(git_dir), oracle);
  CheckStore(*Open(git_dir, Options{}), oracle, {.iterate = false});
}

// Stores over one repository that share their packs' state, read from several threads at once as the scan's
// lanes do, each thread in an order of its own (chains entered at different places) or all in the same order
// (every thread after the same chain at the same time, waiting for the bases another makes): every object comes
// out as git has it, whatever the bound of the delta-base cache; the index of each pack is decoded once and kept
// for all of them; the delta bases kept stay within the bound, and no claim outlives the reads.
TEST(StoreOracleTest, StoresSharingPacksAcrossThreads) {
  const std::string git_dir = RepoFixture::Get().repo + "/.git";
  std::vector<std::pair<Hash, std::string>> want;
  for (const auto& [id, obj] : RepoFixture::Get().objects) want.emplace_back(NewHash(id), obj.second);
  const std::string pack_name = Sh(git_dir, "ls objects/pack | grep '[.]pack$'");
  const Hash pack = NewHash(pack_name.substr(5, 40));
  for (const bool same_order : {false, true}) {
    for (int64_t bound : {int64_t{0}, int64_t{4096}, cache::kDefaultDeltaBaseCacheBytes}) {
      SCOPED_TRACE(std::to_string(bound) + (same_order ? ", same order" : ", own orders"));
      auto shared = std::make_shared<SharedPacks>(bound);
      Options o = LaneOptions();
      o.Shared = shared;
      // An object cache that holds almost nothing, so that bases come from the delta-base cache or the pack.
      auto objects = std::shared_ptr<cache::Object>(cache::NewObjectLRU(4096));
      constexpr int kThreads = 4;
      std::vector<std::unique_ptr<Storage>> stores;
      for (int t = 0; t < kThreads; ++t) stores.push_back(NewStorageWithOptions(OsFs(git_dir), objects, o));
      std::atomic<int> wrong{0};
      std::vector<std::thread> threads;
      for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
          for (size_t k = 0; k < want.size(); ++k) {
            const auto& [id, content] = want[same_order ? k : (k * (2 * t + 1) + t) % want.size()];
            auto obj = stores[t]->GetEncodedObject(ObjectType::ObjectAny, id);
            base::Error err;
            if (!obj.ok() || ReadContent(**obj, &err) != content || err || (*obj)->GetHash() != id) ++wrong;
          }
        });
      }
      for (auto& th : threads) th.join();
      EXPECT_EQ(wrong.load(), 0);
      auto kept = shared->Index(pack, [] {
        return base::Result<std::shared_ptr<format::idxfile::MemoryIndex>>(base::NewError("loaded twice"));
      });
      ASSERT_TRUE(kept.ok()) << kept.error().message();
      EXPECT_LE(shared->Bases()->Bytes(), bound);
      EXPECT_EQ(shared->Bases()->Claims(), 0u);
      if (bound == cache::kDefaultDeltaBaseCacheBytes) {
        EXPECT_GT(shared->Bases()->Len(), 0u);
      }
    }
  }
}

// Stores whose shared packs defer their index checks read at once through an index whose trailer is still being
// checked. With a sound index every object reads as git has it and the checks pass; with a damaged one (a byte of
// its ids, its offsets, its trailer) no read crashes or hangs, the joined checks give exactly the error a store
// checking the index as it loads meets, and every lookup through the packs gives it from then on. Loaded after
// deferring ended, an index is checked as it loads.
TEST(StoreOracleTest, IndexChecksLeftForLater) {
  const std::string from = RepoFixture::Get().repo + "/.git";
  const std::string pack_name = Sh(from, "ls objects/pack | grep '[.]idx$'");
  std::vector<Hash> ids;
  for (const auto& [id, obj] : RepoFixture::Get().objects) ids.push_back(NewHash(id));
  std::sort(ids.begin(), ids.end());
  const Oracle oracle = CatFileAll(from);
  struct Case {
    const char* name;
    int64_t at;  // the byte flipped, from the end when negative; 0: none
  };
  const Case cases[] = {{"sound", 0}, {"an id", 1032 + 20 * 3 + 5}, {"an offset", -60}, {"the trailer", -1}};
  for (const Case& c : cases) {
    for (const bool late : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (late ? ", loaded late" : ""));
      TempDir tmp;
      const std::string git_dir = tmp.path() + "/r.git";
      Sh(tmp.path(), "cp -r " + ShellQuote(from) + " r.git && chmod -R u+w r.git");
      const std::string idx_path = git_dir + "/objects/pack/" + pack_name.substr(0, pack_name.find('\n'));
      std::string idx = ReadFileBytes(idx_path);
      if (c.at != 0) {
        const size_t at = c.at > 0 ? static_cast<size_t>(c.at) : idx.size() - static_cast<size_t>(-c.at);
        idx[at] = static_cast<char>(idx[at] ^ 0x41);
        WriteFileBytes(idx_path, idx);
      }
      auto strict = Open(git_dir)->GetEncodedObject(ObjectType::ObjectAny, ids[0]);

      auto shared = std::make_shared<SharedPacks>();
      shared->DeferIndexChecks(!late);
      Options o = LaneOptions();
      o.Shared = shared;
      auto s = Open(git_dir, o);
      size_t right = 0;
      for (const Hash& id : ids) {
        auto obj = s->GetEncodedObject(ObjectType::ObjectAny, id);
        base::Error err;
        if (obj.ok() && ReadContent(**obj, &err) == oracle.at(id.String()).content && !err) ++right;
        (void)s->EncodedObjectSize(id);
        (void)s->Objects().DeltaChainPlace(id);
      }
      const base::Error failed = shared->JoinIndexChecks();
      if (c.at == 0) {
        ASSERT_TRUE(strict.ok()) << strict.error().message();
        EXPECT_FALSE(failed) << failed.message();
        EXPECT_EQ(right, ids.size());
        continue;
      }
      ASSERT_FALSE(strict.ok());
      EXPECT_NE(strict.error().message().find("malformed IDX file: checksum mismatch: "), std::string::npos);
      if (late) {
        EXPECT_FALSE(failed) << failed.message();
        EXPECT_EQ(right, 0u);
      } else {
        ASSERT_TRUE(failed);
        EXPECT_EQ(failed.message(), strict.error().message());
        EXPECT_TRUE(base::Is(failed, format::idxfile::ErrIdxMalformed));
      }
      auto after = s->GetEncodedObject(ObjectType::ObjectAny, ids[0]);
      ASSERT_FALSE(after.ok());
      EXPECT_EQ(after.error().message(), strict.error().message());
    }
  }
}

// The resident bytes of this process's mapping of the file whose path ends with `suffix` (/proc/self/smaps), or
// -1 when none maps it.
int64_t ResidentBytesOfMapping(const std::string& suffix) {
  std::istringstream smaps(ReadFileBytes("/proc/self/smaps"));
  std::string line;
  bool in = false;
  int64_t total = -1;
  while (std::getline(smaps, line)) {
    // A mapping's line begins with its range, hexadecimal "start-end"; its fields' lines with a name and ':'.
    const std::string range = line.substr(0, line.find(' '));
    const bool header = range.find('-') != std::string::npos &&
                        std::all_of(range.begin(), range.end(), [](char c) { return c == '-' || std::isxdigit(c); });
    if (header) {
      in = line.size() >= suffix.size() && line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0;
      if (in && total < 0) total = 0;
    } else if (in && line.rfind("Rss:", 0) == 0) {
      total += std::stoll(line.substr(4)) * 1024;
    }
  }
  return total;
}

// Once its trailer is checked aside, a mapped index's pages are given back: the digest touched the whole file, and
// the process keeps none of it until a lookup maps pages again; a failed check leaves them. Lookups through the
// index read the same bytes after it.
TEST(StoreOracleTest, CheckedIndexPagesAreGivenBack) {
  TempDir tmp;
  // 30,000 blobs in one pack, whose index is some 840 KB.
  Sh(tmp.path(),
     "git init -q --bare r.git && seq 1 30000 | awk '{printf \"blob\\ndata %d\\n%s\\n\", length($0), $0}'"
     " | git --git-dir=r.git fast-import --quiet");
  const std::string pack_dir = tmp.path() + "/r.git/objects/pack";
  const std::string idx_name = Sh(pack_dir, "ls | grep '[.]idx$' | tr -d '\\n'");
  const Hash id = NewHash(Sh(tmp.path(), "printf 12345 | git hash-object --stdin | tr -d '\\n'"));
  // Where git's own reading of the index puts it.
  const std::string want_offset = Sh(pack_dir, "git show-index < " + ShellQuote(idx_name) + " | awk '$2 == \"" +
                                                   id.String() + "\" {printf \"%s\", $1}'");
  ASSERT_FALSE(want_offset.empty());
  const std::string flipped_name = "flipped-" + idx_name;
  {
    std::string bytes = ReadFileBytes(pack_dir + "/" + idx_name);
    bytes[bytes.size() - 1] = static_cast<char>(bytes.back() ^ 1);
    WriteFileBytes(pack_dir + "/" + flipped_name, bytes);
  }
  for (const bool sound : {true, false}) {
    SCOPED_TRACE(sound ? "sound" : "a damaged trailer");
    const std::string name = sound ? idx_name : flipped_name;
    auto file = OsFs(pack_dir)->Open(name);
    ASSERT_TRUE(file.ok()) << file.error().message();
    const int64_t size = (*file)->Info().size;
    ASSERT_GT(size, 800000);
    auto idx = std::make_shared<format::idxfile::MemoryIndex>();
    format::idxfile::Decoder decoder((*file)->Map(false));
    ASSERT_FALSE(decoder.Decode(idx.get(), false));
    // Whole, as the digest leaves it.
    (void)format::idxfile::CheckTrailer(*idx);
    EXPECT_GE(ResidentBytesOfMapping(name), size / 4 * 3);
    auto shared = std::make_shared<SharedPacks>();
    shared->CheckLater(name, idx);
    const base::Error failed = shared->JoinIndexChecks();
    EXPECT_EQ(static_cast<bool>(failed), !sound);
    if (sound) {
      // All but the last page, which the file ends inside.
      EXPECT_LE(ResidentBytesOfMapping(name), static_cast<int64_t>(sysconf(_SC_PAGESIZE)));
    } else {
      EXPECT_GE(ResidentBytesOfMapping(name), size / 4 * 3);
    }
    auto offset = idx->FindOffset(id);
    ASSERT_TRUE(offset.ok()) << offset.error().message();
    EXPECT_EQ(std::to_string(*offset), want_offset);
  }
}

// Where each packed object is made from, against git verify-pack: the whole object its chain of bases ends in
// and its depth above it, in packs of offset deltas, reference deltas and chains thousands deep. Asked in pack
// order and in reverse, so that chains are placed from their tops and from their bottoms first.
TEST(StoreOracleTest, DeltaChainPlacesAsGitHasThem) {
  auto& r = StoreRepos::Get();
  auto& history = RepoFixture::Get();
  for (const auto& [git_dir, pack] : {std::pair{r.ofs, &history.ofs}, std::pair{r.ref, &history.ref},
                                      std::pair{history.repo + "/.git", &history.deep}}) {
    SCOPED_TRACE(git_dir);
    std::map<std::string, const PackEntryInfo*> by_id;
    for (const PackEntryInfo& e : pack->entries) by_id[e.id] = &e;
    for (const bool reverse : {false, true}) {
      auto s = Open(git_dir);
      std::vector<const PackEntryInfo*> order;
      for (const PackEntryInfo& e : pack->entries) order.push_back(&e);
      if (reverse) std::reverse(order.begin(), order.end());
      int deepest = 0;
      for (const PackEntryInfo* e : order) {
        const PackEntryInfo* root = e;
        int depth = 0;
        while (!root->base.empty()) {
          root = by_id.at(root->base);
          ++depth;
        }
        auto place = s->Objects().DeltaChainPlace(NewHash(e->id));
        ASSERT_TRUE(place.ok()) << e->id << ": " << place.error().message();
        EXPECT_EQ(place->pack, 0u);
        EXPECT_EQ(place->root, root->offset) << e->id;
        EXPECT_EQ(place->depth, depth) << e->id;
        deepest = std::max(deepest, depth);
      }
      EXPECT_GT(deepest, 1);
    }
    EXPECT_TRUE(Open(git_dir)
                    ->Objects()
                    .DeltaChainPlace(NewHash(std::string(40, 'e')))
                    .error()
                    .SameAs(plumbing::ErrObjectMissing));
  }
}

// A copy of a Git directory of the fixture whose one pack is damaged at a place picked from git's list of its
// entries (verify-pack), so that what is claimed of the damage holds for whatever pack git made. The packs of the
// history fixture hold many deltas of each kind and many whole objects they are made from.
struct DamagedPack {
  const char* name;
  std::string git_dir, from;  // the damaged copy; the directory it was copied from, whose objects git lists
  std::string id;             // the object whose entry is damaged; empty: the pack as a whole
  bool size_reads = false;    // its size still reads as git has it
  bool own_place = false;     // its chain place is the entry itself at depth 0 (its base is found in no pack)
  std::string error;          // a part of its size's error, and of its place's when that fails too
  bool place_fails = false;
};

DamagedPack Damage(const std::string& dir, const char* name, const std::string& from, const PackFixture& fixture,
                   const std::function<std::string(std::string& pack, const PackFixture& entries)>& change) {
  DamagedPack d;
  d.name = name;
  d.git_dir = dir + "/" + base::ReplaceAll(base::ReplaceAll(name, " ", "-"), "'", "") + ".git";
  d.from = from;
  Sh(dir, "cp -r " + ShellQuote(from) + " " + ShellQuote(d.git_dir) + " && chmod -R u+w " + ShellQuote(d.git_dir));
  const std::string path =
      d.git_dir + "/objects/pack/" + Sh(d.git_dir, "ls objects/pack | grep '[.]pack$' | tr -d '\\n'");
  std::string pack = ReadFileBytes(path);
  EXPECT_TRUE(pack == ReadFileBytes(fixture.pack_path)) << "not the fixture's pack: " << path;
  d.id = change(pack, fixture);
  WriteFileBytes(path, pack);
  return d;
}

// The first entry of the pack, in git's order, that `pick` takes.
const PackEntryInfo& FirstEntry(const PackFixture& pack, const std::function<bool(const PackEntryInfo&)>& pick) {
  for (const PackEntryInfo& e : pack.entries) {
    if (pick(e)) return e;
  }
  throw std::runtime_error("no entry of " + pack.pack_path + " fits");
}

// The damages of a pack, each made on purpose: an entry's header, an offset delta's and a reference delta's base,
// an entry's compressed data and the pack's trailer.
std::vector<DamagedPack> DamagedPacks(const std::string& dir) {
  auto& r = StoreRepos::Get();
  auto& history = RepoFixture::Get();
  const auto delta = [](const PackEntryInfo& e) { return !e.base.empty(); };
  std::vector<DamagedPack> out;
  // A whole object that others are made from, its type made 0 (no type): its size no longer reads.
  out.push_back(Damage(dir, "an entry header", r.ofs, history.ofs, [](std::string& pack, const PackFixture& p) {
    std::set<std::string> bases;
    for (const PackEntryInfo& e : p.entries) bases.insert(e.base);
    const PackEntryInfo& e = FirstEntry(p, [&](const PackEntryInfo& e) { return e.base.empty() && bases.count(e.id); });
    EXPECT_LE(PartsOf(pack, e.offset).type, 4) << e.id;
    pack[e.offset] = static_cast<char>(pack[e.offset] & 0x8F);
    return e.id;
  }));
  // An offset delta's distance to its base made 0: its header no longer reads, so neither its size nor its place.
  DamagedPack ofs =
      Damage(dir, "an offset delta's base", r.ofs, history.ofs, [&](std::string& pack, const PackFixture& p) {
        const PackEntryInfo& e = FirstEntry(p, delta);
        const EntryParts parts = PartsOf(pack, e.offset);
        EXPECT_EQ(parts.type, 6) << e.id;
        pack[parts.base_ref] = '\0';
        return e.id;
      });
  ofs.error = "invalid OFS delta offset";
  ofs.place_fails = true;
  out.push_back(ofs);
  // A reference delta's base id made one no pack has: its size still reads, and its chain ends at it.
  DamagedPack ref =
      Damage(dir, "a reference delta's base", r.ref, history.ref, [&](std::string& pack, const PackFixture& p) {
        const PackEntryInfo& e = FirstEntry(p, delta);
        const EntryParts parts = PartsOf(pack, e.offset);
        EXPECT_EQ(parts.type, 7) << e.id;
        pack.replace(parts.base_ref, 20, std::string(20, '\xee'));
        return e.id;
      });
  ref.size_reads = ref.own_place = true;
  out.push_back(ref);
  // The first byte of a delta's zlib stream cleared: the delta's two sizes, which its size is read from, no
  // longer inflate.
  out.push_back(Damage(dir, "compressed data", r.ofs, history.ofs, [&](std::string& pack, const PackFixture& p) {
    const PackEntryInfo& e = FirstEntry(p, delta);
    const EntryParts parts = PartsOf(pack, e.offset);
    EXPECT_EQ(static_cast<unsigned char>(pack[parts.data]), 0x78) << e.id;  // a zlib stream's first byte
    pack[parts.data] = '\0';
    return e.id;
  }));
  // The trailer's last byte turned over: the pack no longer matches its index, and no object of it reads.
  DamagedPack trailer = Damage(dir, "the trailer", r.ofs, history.ofs, [](std::string& pack, const PackFixture&) {
    pack.back() = static_cast<char>(pack.back() ^ 0x5A);
    return std::string();
  });
  trailer.error = "does not match its index";
  trailer.place_fails = true;
  out.push_back(trailer);
  return out;
}

// The size and chain place of every object looked up together, against the two lookups made one after the other
// by a store of its own: the same outcome for each id, value or error, in loose objects, one pack of offset deltas,
// one of reference deltas, three packs, alternates, a repository repacked with deltas beside loose objects and a
// pack index of large offsets, packs damaged on purpose (DamagedPacks), and an id nobody has; with open-pack
// rings and with packs opened for each lookup. In a damaged pack every object but the damaged one has its size
// as git has it.
TEST(StoreOracleTest, SizeAndChainPlaceTogetherAsOneAfterTheOther) {
  auto& r = StoreRepos::Get();
  TempDir tmp;
  // Deltas made by git repack, then objects loose beside the pack (a new one, and packed ones loose again), and a
  // copy whose index has every offset past the first entries in the large-offset table.
  const std::string mixed = tmp.path() + "/mixed.git";
  Sh(tmp.path(), "cp -r " + ShellQuote(r.ofs) + " mixed.git && chmod -R u+w mixed.git");
  Sh(mixed, "git --git-dir=. repack -adfq --keep-unreachable --depth=5 --window=20");
  Sh(mixed,
     "printf 'loose only\\n' | git --git-dir=. hash-object -w --stdin >/dev/null && "
     "for id in $(git --git-dir=. cat-file --batch-all-objects --batch-check | awk '$2 == \"blob\" {print $1}' | "
     "head -3); do git --git-dir=. cat-file blob $id | git --git-dir=. hash-object -w --stdin >/dev/null; done");
  const std::string large = tmp.path() + "/large.git";
  Sh(tmp.path(), "cp -r mixed.git large.git");
  Sh(large,
     "for p in objects/pack/*.pack; do rm ${p%.pack}.idx && git index-pack --index-version=2,64 $p >/dev/null; done");
  const std::string idx_sizes = "wc -c < objects/pack/$(ls objects/pack | grep '[.]idx$')";
  ASSERT_GT(std::stoll(Sh(large, idx_sizes)), std::stoll(Sh(mixed, idx_sizes)));  // the large offsets are there
  const std::vector<DamagedPack> damaged = DamagedPacks(tmp.path());

  const auto said = [](const auto& got, const auto& show) {
    return got.ok() ? show(*got) : "error " + got.error().message();
  };
  const auto size_said = [&](const base::Result<int64_t>& got) {
    return said(got, [](int64_t v) { return std::to_string(v); });
  };
  const auto place_said = [&](const base::Result<ObjectStorage::ChainPlace>& got) {
    return said(got, [](const ObjectStorage::ChainPlace& p) {
      return std::to_string(p.pack) + "@" + std::to_string(p.root) + "+" + std::to_string(p.depth);
    });
  };
  struct Dir {
    std::string git_dir;
    const DamagedPack* damage = nullptr;
  };
  std::vector<Dir> dirs;
  for (const std::string& git_dir :
       {r.src + "/.git", r.bare, r.ofs, r.ref, r.multi + "/.git", r.alt + "/.git", mixed, large}) {
    dirs.push_back({git_dir});
  }
  for (const DamagedPack& d : damaged) dirs.push_back({d.git_dir, &d});
  Options lanes = LaneOptions(), each = {};
  for (const Dir& dir : dirs) {
    const DamagedPack* damage = dir.damage;
    const Oracle oracle = CatFileAll(damage != nullptr ? damage->from : dir.git_dir);
    std::vector<Hash> ids{NewHash(std::string(40, 'e'))};
    for (const auto& [id, o] : oracle) ids.push_back(NewHash(id));
    const std::map<std::string, int64_t> offsets = [&] {
      std::map<std::string, int64_t> out;
      if (damage == nullptr) return out;
      for (const auto& e : (damage->from == r.ref ? RepoFixture::Get().ref : RepoFixture::Get().ofs).entries) {
        out[e.id] = e.offset;
      }
      return out;
    }();
    for (Options* o : {&lanes, &each}) {
      SCOPED_TRACE(dir.git_dir + (damage != nullptr ? std::string(", damaged: ") + damage->name : "") +
                   (o == &lanes ? ", ring" : ", a pack opened for each lookup"));
      Options one = *o, two = *o;
      one.Shared = std::make_shared<SharedPacks>();
      two.Shared = std::make_shared<SharedPacks>();
      auto together = Open(dir.git_dir, one);
      auto apart = Open(dir.git_dir, two);
      size_t sized = 0, placed = 0;
      for (const Hash& id : ids) {
        const ObjectStorage::SizedChainPlace got = together->Objects().SizeAndDeltaChainPlace(id);
        const base::Result<int64_t> size = apart->EncodedObjectSize(id);
        const base::Result<ObjectStorage::ChainPlace> place = apart->Objects().DeltaChainPlace(id);
        EXPECT_EQ(size_said(got.size), size_said(size)) << id.String();
        EXPECT_EQ(place_said(got.place), place_said(place)) << id.String();
        sized += size.ok();
        placed += place.ok();
        if (damage == nullptr || !oracle.count(id.String())) continue;
        if (!damage->id.empty() && id.String() != damage->id) {
          EXPECT_EQ(size_said(size), std::to_string(oracle.at(id.String()).content.size())) << id.String();
          continue;
        }
        if (damage->size_reads) {
          EXPECT_EQ(size_said(size), std::to_string(oracle.at(id.String()).content.size())) << id.String();
        } else {
          ASSERT_FALSE(size.ok()) << id.String();
          EXPECT_NE(size.error().message().find(damage->error), std::string::npos) << size.error().message();
        }
        if (damage->place_fails) {
          ASSERT_FALSE(place.ok()) << id.String();
          EXPECT_NE(place.error().message().find(damage->error), std::string::npos) << place.error().message();
        }
        if (damage->own_place) {
          EXPECT_EQ(place_said(place), "0@" + std::to_string(offsets.at(damage->id)) + "+0") << id.String();
        }
      }
      EXPECT_LT(sized, ids.size());
      if (dir.git_dir != r.src + "/.git" && dir.git_dir != r.alt + "/.git" &&
          (damage == nullptr || !damage->id.empty())) {
        EXPECT_GT(placed, 0u);
      }
    }
  }
}

// The walk's lookups and then the reads, as the scan makes them over shared packs: the size and chain place of
// every blob, then each blob read. Every blob comes out as git has it; none is kept in the object cache (what
// blobs are made from is held by offset); the delta-base cache holds each blob git says another blob is made
// from, and no blob that nothing is made from.
TEST(StoreOracleTest, BlobsReadOnceLeaveTheCaches) {
  auto& r = StoreRepos::Get();
  auto& history = RepoFixture::Get();
  for (const auto& [git_dir, pack] : {std::pair{r.ofs, &history.ofs}, std::pair{r.ref, &history.ref}}) {
    SCOPED_TRACE(git_dir);
    const Oracle oracle = r.OracleOf(git_dir);
    const Hash pack_id = NewHash(Sh(git_dir, "ls objects/pack | grep '[.]pack$'").substr(5, 40));
    std::set<std::string> blob_bases;
    std::vector<const PackEntryInfo*> blobs;
    for (const PackEntryInfo& e : pack->entries) {
      if (e.type != "blob") continue;
      blobs.push_back(&e);
      if (!e.base.empty()) blob_bases.insert(e.base);
    }
    ASSERT_FALSE(blob_bases.empty());
    auto shared = std::make_shared<SharedPacks>();
    Options o = LaneOptions();
    o.Shared = shared;
    auto objects = NewCache();
    auto s = NewStorageWithOptions(OsFs(git_dir), objects, o);
    for (const PackEntryInfo* e : blobs) {
      auto size = s->EncodedObjectSize(NewHash(e->id));
      ASSERT_TRUE(size.ok()) << e->id << ": " << size.error().message();
      EXPECT_EQ(*size, static_cast<int64_t>(oracle.at(e->id).content.size())) << e->id;
      ASSERT_TRUE(s->Objects().DeltaChainPlace(NewHash(e->id)).ok()) << e->id;
    }
    for (const PackEntryInfo* e : blobs) {
      auto obj = s->GetEncodedObject(ObjectType::ObjectBlob, NewHash(e->id));
      ASSERT_TRUE(obj.ok()) << e->id << ": " << obj.error().message();
      base::Error err;
      EXPECT_EQ(ReadContent(**obj, &err), oracle.at(e->id).content) << e->id;
      EXPECT_FALSE(err);
      EXPECT_EQ(objects->Get(NewHash(e->id)), nullptr) << e->id;
    }
    for (const PackEntryInfo* e : blobs) {
      EXPECT_EQ(shared->Bases()->Get(pack_id, e->offset) != nullptr, blob_bases.count(e->id) > 0) << e->id;
    }
  }
}

// Size lookups over shared packs take the loose objects from one listing; an object written loose after it is
// still found, and so is one that was loose before.
TEST(StoreOracleTest, SizesOfLooseObjectsBeforeAndAfterTheListing) {
  TempDir tmp;
  const std::string repo = tmp.path() + "/r";
  Sh(tmp.path(),
     "git init -q -b main r && cd r && printf 'packed\n' > a && git add a && git commit -qm a && git gc -q && "
     "printf 'loose before\n' | git hash-object -w --stdin > ../before");
  Options o = LaneOptions();
  o.Shared = std::make_shared<SharedPacks>();
  auto s = NewStorageWithOptions(OsFs(repo + "/.git"), NewCache(), o);
  auto packed = s->EncodedObjectSize(NewHash(Sh(repo, "git rev-parse HEAD:a").substr(0, 40)));
  ASSERT_TRUE(packed.ok()) << packed.error().message();
  EXPECT_EQ(*packed, 7);
  auto before = s->EncodedObjectSize(NewHash(ReadFileBytes(tmp.path() + "/before").substr(0, 40)));
  ASSERT_TRUE(before.ok()) << before.error().message();
  EXPECT_EQ(*before, 13);
  const std::string after = Sh(repo, "printf 'loose after the listing\n' | git hash-object -w --stdin").substr(0, 40);
  auto later = s->EncodedObjectSize(NewHash(after));
  ASSERT_TRUE(later.ok()) << later.error().message();
  EXPECT_EQ(*later, 24);
  EXPECT_TRUE(s->EncodedObjectSize(NewHash(std::string(40, 'e'))).error().SameAs(plumbing::ErrObjectMissing));
}

// A repository packed by git while stores over it are open, as `git gc --auto` packs one that a scan has begun to
// read: every object that was loose (and every one of the pack that `repack -a -d` deleted) reads afterwards as
// git has it, through the same stores. Lane stores sharing their packs (their pack list, their loose listing and
// the pack kept open in the ring) read from threads at once; a store with no ring opens the deleted pack anew.
TEST(StoreOracleTest, ObjectsPackedAndPrunedWhileTheStoreIsOpen) {
  TempDir tmp;
  const std::string repo = tmp.path() + "/r";
  Sh(tmp.path(),
     "git init -q -b main r && cd r && git config gc.auto 0 && printf 'first\n' > a && git add a && "
     "git commit -qm a && git repack -dq && for i in 1 2 3 4 5; do mkdir -p d$i && printf 'line %s\n' $i > d$i/f && "
     "printf 'more %s\n' $i >> a && git add -A && git commit -qm c$i; done");
  const std::string git_dir = repo + "/.git";
  const Oracle oracle = CatFileAll(git_dir);
  const std::string first_blob = Sh(repo, "git rev-parse HEAD~5:a").substr(0, 40);
  ASSERT_GT(std::stoi(Sh(repo, "git count-objects | cut -d' ' -f1")), 10);

  constexpr int kLanes = 4;
  Options lane = LaneOptions();
  lane.Shared = std::make_shared<SharedPacks>();
  auto objects = NewCache();
  std::vector<std::unique_ptr<Storage>> lanes;
  for (int i = 0; i < kLanes; ++i) lanes.push_back(NewStorageWithOptions(OsFs(git_dir), objects, lane));
  auto unringed = Open(git_dir, Options{});
  // Before the repack each store has listed its packs, the lanes their loose objects too, as a scan's walk does.
  for (auto& s : lanes) {
    for (const auto& [id, want] : oracle) ASSERT_TRUE(s->EncodedObjectSize(NewHash(id)).ok()) << id;
    ASSERT_TRUE(s->GetEncodedObject(ObjectType::ObjectBlob, NewHash(first_blob)).ok());
  }
  ASSERT_TRUE(unringed->GetEncodedObject(ObjectType::ObjectBlob, NewHash(first_blob)).ok());

  const std::string old_pack = Sh(git_dir, "ls objects/pack | grep '[.]pack$'");
  Sh(repo, "git repack -a -d -q && git prune-packed");
  ASSERT_EQ(Sh(git_dir, "find objects -path '*/objects/[0-9a-f][0-9a-f]/*' -type f | wc -l"), "0\n");
  ASSERT_NE(Sh(git_dir, "ls objects/pack | grep '[.]pack$'"), old_pack);
  ASSERT_EQ(CatFileAll(git_dir).size(), oracle.size());

  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kLanes; ++t) {
    threads.emplace_back([&, t] {
      // Sizes first on half of the lanes, as the walk asks them; whole objects first on the others.
      for (const bool sizes_first : {t % 2 == 0, t % 2 != 0}) {
        for (const auto& [id, want] : oracle) {
          if (sizes_first) {
            auto size = lanes[t]->EncodedObjectSize(NewHash(id));
            if (!size.ok() || *size != static_cast<int64_t>(want.content.size())) ++wrong;
            continue;
          }
          auto obj = lanes[t]->GetEncodedObject(ObjectType::ObjectAny, NewHash(id));
          base::Error err;
          if (!obj.ok() || (*obj)->GetHash().String() != id || plumbing::String((*obj)->Type()) != want.type ||
              ReadContent(**obj, &err) != want.content || err) {
            ++wrong;
          }
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
  for (Storage* s : {lanes[0].get(), unringed.get()}) CheckStore(*s, oracle);
}

TEST(StoreOracleTest, SeveralPacksThroughATwoSlotRing) {
  auto& r = StoreRepos::Get();
  Options o = LaneOptions();
  o.MaxOpenDescriptors = 2;
  auto s = Open(r.multi + "/.git", o);
  CheckStore(*s, r.OracleOf(r.multi + "/.git"));
  EXPECT_EQ(s->Objects().OpenPackCount(), 2u);
  EXPECT_FALSE(s->Close());
  EXPECT_EQ(s->Objects().OpenPackCount(), 0u);
}

TEST(StoreOracleTest, LinkedWorktree) {
  auto& r = StoreRepos::Get();
  auto common = OsFs(r.src + "/.git");
  auto own = OsFs(r.src + "/.git/worktrees/wt");
  auto s = NewStorageWithOptions(dotgit::NewRepositoryFilesystem(own, common), NewCache(), LaneOptions());
  CheckStore(*s, r.OracleOf(r.src + "/.git"));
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
  Oracle all = r.OracleOf(r.alt + "/.git");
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
