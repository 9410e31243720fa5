#include <gtest/gtest.h>

#include "base/strings.h"
#include "gitvault/filesystem/storage.h"
#include "gitvault/format/idxfile/idxfile.h"
#include "gitvault/format/objfile/reader.h"
#include "gitvault/format/packfile/errors.h"
#include "gitvault/object/object.h"
#include "gitvault/plumbing/errors.h"
#include "gitvault/store_test_util.h"

namespace tovrik::gitvault::filesystem {
namespace {

using plumbing::Hash;
using plumbing::NewHash;
using plumbing::ObjectType;
using namespace tovrik::gitvault::testing;  // NOLINT

std::string BlobJson(const std::string& text) { return R"([{"kind":"blob","text":")" + text + R"("}])"; }

// The packs of this file, written once per machine.
struct EdgePacks {
  CachedPacks packs{"edge-packs", __FILE__, [] {
                      return std::vector<std::pair<std::string, std::string>>{
                          {"a", BlobJson("in pack a")},
                          {"b", BlobJson("in pack b")},
                          {"c", BlobJson("in pack c")},
                          {"many", R"([{"kind":"blob","text":"first entry"},)"
                                   R"({"kind":"blob","text":")" +
                                       std::string(3000, 'm') +
                                       R"("},)"
                                       R"({"kind":"blob","text":"last entry"}])"},
                          // A tree declaring 1 TiB, and a delta whose few instruction bytes declare a 1 TiB blob.
                          {"huge", R"([{"kind":"tree","text":"big tree","length":1099511627776},)"
                                   R"({"kind":"blob","text":"base"},)"
                                   R"({"kind":"ofs","base":1,"data":"04808080808020910004","id":")" +
                                       std::string(40, 'e') + R"("}])"}};
                    }};
  static EdgePacks& Get() {
    static EdgePacks* p = new EdgePacks();
    return *p;
  }
  std::string Prefix(const std::string& name) const { return packs.dir + "/" + name; }
  const MadePack& operator[](const std::string& name) const { return packs.made.at(name); }
};

std::shared_ptr<platform::MemFileSystem> GitDir() {
  auto fs = std::make_shared<platform::MemFileSystem>();
  fs->AddFile("HEAD", "ref: refs/heads/main\n");
  fs->AddDir("objects");
  return fs;
}

std::unique_ptr<Storage> Store(std::shared_ptr<platform::FileSystem> fs, int64_t max_open = 2,
                               int64_t threshold = 131072) {
  Options o;
  o.MaxOpenDescriptors = max_open;
  o.LargeObjectThreshold = threshold;
  return NewStorageWithOptions(std::move(fs), NewCache(), o);
}

TEST(StoreEdgeTest, OpenPackRingClosesTheFirstOpened) {
  auto& packs = EdgePacks::Get();
  auto fs = GitDir();
  std::map<char, Hash> pack, obj;
  for (char n : {'a', 'b', 'c'}) {
    const MadePack& m = packs[std::string(1, n)];
    AddPack(*fs, packs.Prefix(std::string(1, n)), m.pack_id);
    pack[n] = NewHash(m.pack_id);
    obj[n] = NewHash(m.ids[0]);
  }
  auto s = Store(fs, 2);
  auto read = [&](char n) {
    EXPECT_EQ(Content(s->GetEncodedObject(ObjectType::ObjectBlob, obj[n])), "in pack " + std::string(1, n));
  };
  for (char n : {'a', 'b', 'a', 'c'}) read(n);
  EXPECT_EQ(s->Objects().RingSlots(), (std::vector<Hash>{pack['c'], pack['b']}));
  read('a');
  EXPECT_EQ(s->Objects().RingSlots(), (std::vector<Hash>{pack['c'], pack['a']}));
  EXPECT_EQ(s->Objects().OpenPackCount(), 2u);

  // Without a ring every packed lookup opens its pack and closes it again.
  auto once = Store(fs, 0);
  fs->ClearEvents();
  for (char n : {'a', 'a', 'b'}) {
    EXPECT_EQ(Content(once->GetEncodedObject(ObjectType::ObjectAny, obj[n])), "in pack " + std::string(1, n));
    EXPECT_EQ(once->Objects().OpenPackCount(), 0u);
  }
  size_t pack_opens = 0;
  for (const auto& p : fs->Opened()) pack_opens += base::HasSuffix(p, ".pack");
  EXPECT_EQ(pack_opens, 3u);
}

TEST(StoreEdgeTest, LooseFirstUntilThePacksAreLoaded) {
  auto& packs = EdgePacks::Get();
  auto fs = GitDir();
  const MadePack& a = packs["a"];
  const MadePack& b = packs["b"];
  AddPack(*fs, packs.Prefix("a"), a.pack_id);
  AddPack(*fs, packs.Prefix("b"), b.pack_id);
  fs->AddFile(LoosePath(a.ids[0]), "this is no zlib stream");
  auto s = Store(fs);
  auto damaged = s->GetEncodedObject(ObjectType::ObjectAny, NewHash(a.ids[0]));
  ASSERT_FALSE(damaged.ok());
  EXPECT_TRUE(base::Is(damaged.error(), format::packfile::ErrZlibRead)) << damaged.error().message();
  // A lookup that needs the packs loads their indexes; from then on the packs come first.
  EXPECT_EQ(Content(s->GetEncodedObject(ObjectType::ObjectAny, NewHash(b.ids[0]))), "in pack b");
  EXPECT_EQ(Content(s->GetEncodedObject(ObjectType::ObjectAny, NewHash(a.ids[0]))), "in pack a");
  // Sizes always ask the loose object first.
  EXPECT_TRUE(base::Is(s->EncodedObjectSize(NewHash(a.ids[0])).error(), format::packfile::ErrZlibRead));
  EXPECT_EQ(*s->EncodedObjectSize(NewHash(b.ids[0])), 9);
}

// A store whose packs are listed meets a pack added after (git packing the repository while it is read): a
// lookup that misses looks at the pack directory again, once, and loads only the packs it did not know. A pack
// listed before its index is in place is taken once the index is there; a miss stays "object not found" and
// costs one listing of the directory and no index read.
TEST(StoreEdgeTest, PacksAddedAfterTheListingAreFoundOnAMiss) {
  auto& packs = EdgePacks::Get();
  const MadePack& a = packs["a"];
  const MadePack& b = packs["b"];
  const MadePack& c = packs["c"];
  auto fs = GitDir();
  AddPack(*fs, packs.Prefix("a"), a.pack_id);
  auto s = Store(fs);
  EXPECT_EQ(Content(s->GetEncodedObject(ObjectType::ObjectAny, NewHash(a.ids[0]))), "in pack a");
  // What a lookup of `id` costs: listings of objects/pack and index opens.
  struct Cost {
    size_t listings = 0, index_opens = 0;
    bool operator==(const Cost&) const = default;
  };
  auto cost = [&] {
    Cost out;
    for (const platform::FsEvent& e : fs->Events()) {
      out.listings += e.kind == platform::FsEvent::kReadDir && e.path == "objects/pack";
      out.index_opens += e.kind == platform::FsEvent::kOpen && base::HasSuffix(e.path, ".idx");
    }
    fs->ClearEvents();
    return out;
  };
  const Hash missing = NewHash(std::string(40, 'e'));
  fs->ClearEvents();
  EXPECT_TRUE(s->GetEncodedObject(ObjectType::ObjectAny, missing).error().SameAs(plumbing::ErrObjectMissing));
  EXPECT_EQ(cost(), (Cost{1, 0}));
  EXPECT_TRUE(s->EncodedObjectSize(missing).error().SameAs(plumbing::ErrObjectMissing));
  EXPECT_EQ(cost(), (Cost{1, 0}));

  // Pack b appears whole, pack c without its index: b's object is found by the object and by its size.
  AddPack(*fs, packs.Prefix("b"), b.pack_id);
  fs->AddFile("objects/pack/pack-" + c.pack_id + ".pack", ReadFileBytes(packs.Prefix("c") + ".pack"));
  EXPECT_EQ(Content(s->GetEncodedObject(ObjectType::ObjectBlob, NewHash(b.ids[0]))), "in pack b");
  EXPECT_EQ(cost(), (Cost{1, 2}));
  EXPECT_EQ(*s->EncodedObjectSize(NewHash(b.ids[0])), 9);
  EXPECT_EQ(cost(), (Cost{0, 0}));
  EXPECT_TRUE(s->EncodedObjectSize(NewHash(c.ids[0])).error().SameAs(plumbing::ErrObjectMissing));
  EXPECT_EQ(cost(), (Cost{1, 1}));
  fs->AddFile("objects/pack/pack-" + c.pack_id + ".idx", ReadFileBytes(packs.Prefix("c") + ".idx"));
  EXPECT_EQ(*s->EncodedObjectSize(NewHash(c.ids[0])), 9);
  EXPECT_EQ(Content(s->GetEncodedObject(ObjectType::ObjectAny, NewHash(c.ids[0]))), "in pack c");
  // A type asked for that the object does not have is no miss: the directory is not listed again.
  cost();
  EXPECT_TRUE(
      s->GetEncodedObject(ObjectType::ObjectTree, NewHash(c.ids[0])).error().SameAs(plumbing::ErrObjectMissing));
  EXPECT_EQ(cost(), (Cost{0, 0}));
  EXPECT_TRUE(s->GetEncodedObject(ObjectType::ObjectAny, missing).error().SameAs(plumbing::ErrObjectMissing));
  EXPECT_EQ(cost(), (Cost{1, 0}));
  // A store that lists its packs during the lookup needs no second look.
  auto fresh = Store(fs);
  fs->ClearEvents();
  EXPECT_TRUE(fresh->GetEncodedObject(ObjectType::ObjectAny, missing).error().SameAs(plumbing::ErrObjectMissing));
  EXPECT_EQ(cost(), (Cost{1, 3}));
}

TEST(StoreEdgeTest, IndexLoadingErrorsReachEveryCaller) {
  auto& packs = EdgePacks::Get();
  const MadePack& a = packs["a"];
  const MadePack& b = packs["b"];
  struct Case {
    std::string name;
    std::string bad_id;  // where a's files are filed under another id
  };
  const std::vector<Case> cases = {{"bad pack listed first", std::string(39, '0') + "1"},
                                   {"bad pack listed last", std::string(40, 'f')}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto fs = GitDir();
    AddPack(*fs, packs.Prefix("b"), b.pack_id);
    AddPack(*fs, packs.Prefix("a"), c.bad_id);
    auto s = Store(fs);
    auto first = s->GetEncodedObject(ObjectType::ObjectAny, NewHash(b.ids[0]));
    ASSERT_FALSE(first.ok());
    EXPECT_EQ(first.error().message(), "load Git pack index objects/pack/pack-" + c.bad_id +
                                           ".idx: malformed IDX file: packfile mismatch: target is \"" + a.pack_id +
                                           "\" not \"" + c.bad_id + "\"");
    EXPECT_TRUE(base::Is(first.error(), format::idxfile::ErrIdxMalformed));
    // Every later lookup that needs the packs gets the same error, never "object not found".
    auto again = s->GetEncodedObject(ObjectType::ObjectAny, NewHash(b.ids[0]));
    ASSERT_FALSE(again.ok());
    EXPECT_TRUE(again.error().SameAs(first.error())) << again.error().message();
    EXPECT_TRUE(s->EncodedObjectSize(NewHash(b.ids[0])).error().SameAs(first.error()));
  }
  // A damaged idx checksum is the decoder's error.
  auto fs = GitDir();
  std::string idx = ReadFileBytes(packs.Prefix("a") + ".idx");
  idx[idx.size() - 1] ^= 1;
  fs->AddFile("objects/pack/pack-" + a.pack_id + ".pack", ReadFileBytes(packs.Prefix("a") + ".pack"));
  fs->AddFile("objects/pack/pack-" + a.pack_id + ".idx", idx);
  auto s = Store(fs);
  auto bad = s->GetEncodedObject(ObjectType::ObjectAny, NewHash(a.ids[0]));
  ASSERT_FALSE(bad.ok());
  EXPECT_TRUE(base::Is(bad.error(), format::idxfile::ErrIdxMalformed)) << bad.error().message();
  EXPECT_TRUE(s->GetEncodedObject(ObjectType::ObjectAny, NewHash(a.ids[0])).error().SameAs(bad.error()));
}

TEST(StoreEdgeTest, TruncatedPack) {
  auto& packs = EdgePacks::Get();
  const MadePack& m = packs["many"];
  std::string bytes = ReadFileBytes(packs.Prefix("many") + ".pack");
  for (size_t cut : {bytes.size() - 30, bytes.size() / 2, size_t{14}}) {
    SCOPED_TRACE(cut);
    auto fs = GitDir();
    fs->AddFile("objects/pack/pack-" + m.pack_id + ".pack", bytes.substr(0, cut));
    fs->AddFile("objects/pack/pack-" + m.pack_id + ".idx", ReadFileBytes(packs.Prefix("many") + ".idx"));
    auto s = Store(fs);
    for (size_t i = 0; i < m.ids.size(); ++i) {
      auto obj = s->GetEncodedObject(ObjectType::ObjectAny, NewHash(m.ids[i]));
      auto size = s->EncodedObjectSize(NewHash(m.ids[i]));
      // The pack no longer ends with the checksum its index records: every read says so, none reads as a
      // missing object, a short object or a crash.
      const std::string want = "error: Git pack objects/pack/pack-" + m.pack_id + ".pack does not match its index";
      EXPECT_EQ(Content(obj), want) << i;
      ASSERT_FALSE(size.ok()) << i;
      EXPECT_EQ("error: " + size.error().message(), want) << i;
    }
  }
}

TEST(StoreEdgeTest, AlternatesEndAtDirectoriesMetBeforeAndAtTheDepthCap) {
  auto fs = GitDir();
  // The repository names itself twice, then a chain of nested alternates eight deep.
  fs->AddFile("objects/info/alternates", "objects\n\nalt/objects\n");
  std::string dir;
  for (int depth = 1; depth <= 8; ++depth) {
    dir += (dir.empty() ? "" : "/") + std::string("alt");
    fs->AddDir(dir + "/objects");
    fs->AddFile(dir + "/objects/info/alternates", "\nobjects\nalt/objects\n");
    std::string text = "at depth " + std::to_string(depth);
    fs->AddFile(dir + "/" + LoosePath(plumbing::ComputeHash(ObjectType::ObjectBlob, text).String()),
                LooseBytes("blob", text));
  }
  auto s = Store(fs);
  for (int depth = 1; depth <= 8; ++depth) {
    SCOPED_TRACE(depth);
    std::string text = "at depth " + std::to_string(depth);
    Hash id = plumbing::ComputeHash(ObjectType::ObjectBlob, text);
    auto obj = s->GetEncodedObject(ObjectType::ObjectBlob, id);
    auto size = s->EncodedObjectSize(id);
    if (depth <= kMaxAlternateDepth) {
      EXPECT_EQ(Content(obj), text);
      EXPECT_EQ(*size, static_cast<int64_t>(text.size()));
    } else {
      EXPECT_TRUE(obj.error().SameAs(plumbing::ErrObjectMissing));
      EXPECT_TRUE(size.error().SameAs(plumbing::ErrObjectMissing));
    }
  }
  // A miss reads each alternates file once per lookup, however often it names a directory met before.
  fs->ClearEvents();
  EXPECT_TRUE(s->GetEncodedObject(ObjectType::ObjectAny, NewHash(std::string(40, 'a')))
                  .error()
                  .SameAs(plumbing::ErrObjectMissing));
  size_t alternates_reads = 0;
  for (const auto& p : fs->Opened()) alternates_reads += base::HasSuffix(p, "objects/info/alternates");
  EXPECT_EQ(alternates_reads, static_cast<size_t>(kMaxAlternateDepth));
}

TEST(StoreEdgeTest, LooseObjectSizes) {
  auto fs = GitDir();
  struct Case {
    std::string name;
    std::string bytes;
    std::string hex;
    std::string want;  // content, or "error: ..."
    bool lazy = false;
  };
  auto id = [](const std::string& s) { return std::string(1, s[0]) + std::string(39, s[1]); };
  const std::string at(131072, 'x'), above(131073, 'y');
  const std::vector<Case> cases = {
      {"at the threshold", LooseBytes("blob", at), id("11"), at},
      {"above the threshold", LooseBytes("blob", above), id("22"), above, true},
      {"content past the declared size", Deflate(std::string("blob 3") + '\0' + "abcd"), id("33"),
       "error: objfile: content exceeds declared size"},
      {"content short of the declared size", Deflate(std::string("blob 5") + '\0' + "abc"), id("44"),
       "error: unexpected EOF"},
      {"negative size", Deflate(std::string("blob -1") + '\0'), id("55"), "error: objfile: invalid header"},
      {"signed size", Deflate(std::string("blob +5") + '\0' + "hello"), id("99"), "error: objfile: invalid header"},
      {"unknown type", Deflate(std::string("blub 1") + '\0' + "a"), id("66"), "error: invalid object type"},
      // Above the threshold the content is streamed: a stream of the wrong length is as damaged as a whole read.
      {"streamed content short of the declared size", Deflate(std::string("blob 999999") + '\0' + "hello world!\n"),
       id("77"), "error: Git object content ends before its declared size", true},
      {"streamed content past the declared size", Deflate(std::string("blob 131073") + '\0' + above + "z"), id("88"),
       "error: packfile: inflated object exceeds declared size", true},
  };
  for (const auto& c : cases) fs->AddFile(LoosePath(c.hex), c.bytes);
  auto s = Store(fs);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto obj = s->GetEncodedObject(ObjectType::ObjectAny, NewHash(c.hex));
    EXPECT_EQ(Content(obj), c.want);
    if (obj.ok()) {
      EXPECT_EQ(dynamic_cast<dotgit::EncodedObject*>(obj->get()) != nullptr, c.lazy);
    }
    // The size is read from the same header: a header the lookup refuses, the size lookup refuses alike.
    auto size = s->EncodedObjectSize(NewHash(c.hex));
    if (c.want == "error: objfile: invalid header" || c.want == "error: invalid object type") {
      ASSERT_FALSE(size.ok()) << *size;
      EXPECT_EQ("error: " + size.error().message(), c.want);
    } else {
      EXPECT_TRUE(size.ok()) << size.error().message();
    }
  }
}

TEST(StoreEdgeTest, ObjectsAboveTheWholeObjectLimit) {
  auto& packs = EdgePacks::Get();
  const MadePack& m = packs["huge"];
  const std::string limit = " bytes exceed the whole-object limit of 134217728 bytes";
  const std::string loose_tree = Deflate(std::string("tree 1099511627776") + '\0' + "100644 a");
  const std::string loose_id = std::string(40, 'd');
  // Streamed above a threshold, or read whole (threshold 0): neither allocates what the headers declare; each
  // read fails naming the object and the limit.
  for (int64_t threshold : {int64_t{131072}, int64_t{0}}) {
    SCOPED_TRACE(threshold);
    auto fs = GitDir();
    AddPack(*fs, packs.Prefix("huge"), m.pack_id);
    fs->AddFile(LoosePath(loose_id), loose_tree);
    auto s = Store(fs, 2, threshold);
    for (const std::string& id : {m.ids[0], loose_id}) {
      auto tree = object::GetTree(*s, NewHash(id));
      ASSERT_FALSE(tree.ok());
      EXPECT_TRUE(base::Is(tree.error(), plumbing::ErrObjectTooLarge)) << tree.error().message();
      EXPECT_NE(tree.error().message().find("Git object " + id), std::string::npos) << tree.error().message();
      EXPECT_NE(tree.error().message().find("1099511627776" + limit), std::string::npos) << tree.error().message();
    }
    auto blob = s->GetEncodedObject(ObjectType::ObjectBlob, NewHash(m.ids[2]));
    ASSERT_TRUE(blob.ok()) << blob.error().message();
    EXPECT_EQ((*blob)->Size(), int64_t{1} << 40);
    if (threshold == 0) {
      // Read whole: the delta is refused before its target is built.
      EXPECT_EQ(Content(blob), "error: delta target: 1099511627776" + limit);
    } else {
      // Streamed: the target is produced as read, and ends where its instructions do.
      auto reader = (*blob)->Reader();
      ASSERT_TRUE(reader.ok());
      std::string head(4, '\0');
      EXPECT_EQ(ioutil::ReadFull(**reader, reinterpret_cast<uint8_t*>(head.data()), 4).n, 4u);
      EXPECT_EQ(head, "base");
      EXPECT_FALSE((*reader)->Close());
    }
  }
}

TEST(StoreEdgeTest, IterationAndConfiguration) {
  auto& packs = EdgePacks::Get();
  // Nothing at all: the end at once.
  auto empty = Store(GitDir());
  auto none = empty->IterEncodedObjects(ObjectType::ObjectAny);
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE((*none)->Next().error().SameAs(storer::ErrEndOfStream));
  // An id both loose and packed comes once, as the loose object; types filter.
  auto fs = GitDir();
  const MadePack& m = packs["many"];
  AddPack(*fs, packs.Prefix("many"), m.pack_id);
  fs->AddFile(LoosePath(m.ids[0]), LooseBytes("blob", "first entry"));
  const std::string tree;
  fs->AddFile(LoosePath(plumbing::ComputeHash(ObjectType::ObjectTree, tree).String()), LooseBytes("tree", tree));
  auto s = Store(fs);
  for (auto [type, count] : {std::pair{ObjectType::ObjectAny, 4u}, std::pair{ObjectType::ObjectBlob, 3u},
                             std::pair{ObjectType::ObjectTree, 1u}, std::pair{ObjectType::ObjectCommit, 0u}}) {
    auto iter = s->IterEncodedObjects(type);
    ASSERT_TRUE(iter.ok());
    std::vector<std::string> ids;
    EXPECT_FALSE((*iter)->ForEach([&](const storer::ObjectPtr& o) {
      ids.push_back(o->GetHash().String());
      return base::Error();
    }));
    EXPECT_EQ(ids.size(), count) << plumbing::String(type);
    if (type == ObjectType::ObjectBlob) {
      EXPECT_EQ(ids, (std::vector<std::string>{m.ids[0], m.ids[1], m.ids[2]}));
    }
  }

  // The configuration: defaults without a file, the decoded file, or the decoder's error.
  auto cfg = s->Config();
  ASSERT_TRUE(cfg.ok());
  EXPECT_EQ(cfg->Pack.Window, 10u);
  fs->AddFile("config", "[core]\n\tbare = true\n[pack]\n\twindow = 3\n");
  cfg = s->Config();
  ASSERT_TRUE(cfg.ok()) << cfg.error().message();
  EXPECT_EQ(cfg->Raw.Section("core").Options.Get("bare"), "true");
  fs->AddFile("config", "[core\n");
  EXPECT_FALSE(s->Config().ok());
}

}  // namespace
}  // namespace tovrik::gitvault::filesystem
