#include <gtest/gtest.h>

#include "base/strings.h"
#include "gitvault/format/packfile/errors.h"
#include "gitvault/format/packfile/packfile.h"
#include "gitvault/plumbing/errors.h"
#include "gitvault/store_test_util.h"
#include "platform/mapped_pages.h"
#include "platform/mem_fs.h"

namespace tovrik::gitvault::format::packfile {
namespace {

using plumbing::NewHash;
using plumbing::ObjectType;
using namespace tovrik::gitvault::testing;  // NOLINT

// A pack written from entries, served from memory so that every open is counted.
struct TestPack {
  std::string dir;
  std::string prefix;
  MadePack made;
  std::shared_ptr<platform::MemFileSystem> fs = std::make_shared<platform::MemFileSystem>();
  std::shared_ptr<idxfile::MemoryIndex> idx = std::make_shared<idxfile::MemoryIndex>();
  std::shared_ptr<cache::Object> cache = NewCache();
  std::string pack_bytes;

  TestPack(std::string d, std::string name, MadePack m)
      : dir(std::move(d)), prefix(std::move(name)), made(std::move(m)) {
    pack_bytes = ReadFileBytes(dir + "/" + prefix + ".pack");
    fs->AddFile("p.pack", pack_bytes);
    std::string idx_bytes = ReadFileBytes(dir + "/" + prefix + ".idx");
    ioutil::BytesReader r(idx_bytes);
    base::Error err = idxfile::Decoder(&r).Decode(idx.get());
    if (err) throw std::runtime_error(err.message());
  }
  std::unique_ptr<Packfile> Open(int64_t threshold = 131072, bool with_fs = true) {
    return NewPackfileWithCacheAndMetrics(idx, with_fs ? fs : nullptr, *fs->Open("p.pack"), cache, threshold);
  }
  // The same pack read through a read-only mapping of its file (the memory file system still names it, and
  // counts any open of it).
  std::unique_ptr<Packfile> OpenMapped(int64_t threshold = 131072) {
    auto os = platform::NewOSFileSystem(dir);
    if (!os.ok()) throw std::runtime_error(os.error().message());
    auto file = (*os)->Open(prefix + ".pack");
    if (!file.ok()) throw std::runtime_error(file.error().message());
    auto mapped = (*file)->Map(false);
    if (!mapped) throw std::runtime_error("no mapping");
    mapping = std::make_shared<PackMapping>(std::move(mapped), true);
    return NewPackfileWithCacheAndMetrics(idx, fs, *fs->Open("p.pack"), cache, threshold, mapping);
  }
  std::shared_ptr<PackMapping> mapping;  // the last one OpenMapped made
  plumbing::Hash Id(size_t i) const { return NewHash(made.ids[i]); }
  int64_t Offset(size_t i) const { return *idx->FindOffset(Id(i)); }
  size_t Opens() const { return fs->Opened().size(); }
};

std::string Json(const std::vector<std::string>& entries) {
  std::string out = "[";
  for (size_t i = 0; i < entries.size(); ++i) out += (i ? "," : "") + entries[i];
  return out + "]";
}

std::string Blob(const std::string& text) { return R"({"kind":"blob","text":")" + text + R"("})"; }
std::string Ofs(size_t base, const std::string& append) {
  return R"({"kind":"ofs","base":)" + std::to_string(base) + R"(,"append":")" + append + R"("})";
}

// The damaged second entries of DamagedEntries, after a plain blob.
const std::vector<std::pair<std::string, std::string>>& DamagedCases() {
  static const auto* cases = new std::vector<std::pair<std::string, std::string>>{
      {"type 5", R"({"kind":"blob","text":"x","typecode":5})"},
      {"type 0", R"({"kind":"blob","text":"x","typecode":0})"},
      {"data past its length", R"({"kind":"blob","text":"0123456789","length":4})"},
      {"data short of its length", R"({"kind":"blob","text":"0123","length":10})"},
      {"reference delta on a missing base",
       R"({"kind":"ref","base_id":"1111111111111111111111111111111111111111","base_text":"b","append":"c"})"},
      {"delta that does not fit its base", R"({"kind":"ofs","base":0,"append":"x","data":"0903900300"})"},
  };
  return *cases;
}

std::string StreamBase() {
  std::string base;
  for (int i = 0; i < 30000; ++i) base += std::to_string(i * 7919 % 10007) + ",";
  return base;
}

// Letters that compress poorly: a delta appending them has instructions far longer than their first bytes.
std::string Scattered(size_t n) {
  std::string out;
  uint32_t x = 12345;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    out.push_back(static_cast<char>('a' + (x >> 16) % 26));
  }
  return out;
}

// Every pack of this file, written by one run of the pack writer (each run of a tool costs a fork).
std::vector<std::pair<std::string, std::string>> AllSpecs() {
  std::vector<std::pair<std::string, std::string>> specs = {
      {"sizes", Json({Blob(std::string(16384, 'a')), Blob(std::string(16385, 'b')), Ofs(0, ""), Ofs(0, "x"),
                      Blob(std::string(131072, 'c')), Blob(std::string(131073, 'd'))})},
      {"one-large", Json({Blob(std::string(20000, 'a'))})},
      {"by-offset", Json({Blob(std::string(30000, 'a')), Ofs(0, std::string(50, 'z')),
                          R"({"kind":"blob","text":"at the end","idx_offset":"end"})"})},
      {"wide-delta", Json({Blob("base"), Ofs(0, Scattered(60000))})},
      {"by-type", Json({R"({"kind":"commit","text":"tree 4b825dc642cb6eb9a060e54bf8d69288fbee4904\n\nmsg\n"})",
                        Blob("blob text"), Ofs(1, " and more")})},
      {"overrun", Json({R"({"kind":"blob","text":")" + std::string(140000, 'q') + R"(","length":131073})"})},
      {"stream", Json({Blob(StreamBase()), Ofs(0, std::string(3000, 'w'))})},
      {"chain-4095", Json({Blob("base\\n"), R"({"kind":"chain","count":4095,"append":"x"})"})},
      {"chain-4096", Json({Blob("base"), R"({"kind":"chain","count":4096,"append":"x"})"})},
      {"chain-large",
       Json({Blob("base"), R"({"kind":"chain","count":4095,"append":"x"})", Ofs(4095, std::string(17000, 'y'))})},
      {"ref-cycle", Json({R"({"kind":"ref","base":1,"append":"a","id":"1111111111111111111111111111111111111111"})",
                          R"({"kind":"ref","base":0,"append":"b","id":"2222222222222222222222222222222222222222"})"})},
  };
  for (size_t i = 0; i < DamagedCases().size(); ++i) {
    specs.emplace_back("damaged-" + std::to_string(i), Json({Blob("first"), DamagedCases()[i].second}));
  }
  return specs;
}

// A fresh reader state (file system, index, cache) over one of the packs.
std::unique_ptr<TestPack> P(const std::string& name) {
  static auto* packs = new CachedPacks("reader-packs", __FILE__, AllSpecs);
  return std::make_unique<TestPack>(packs->dir, name, packs->made.at(name));
}

TEST(PackReaderTest, SmallEntriesAtLookupLargerOnesLazily) {
  auto tp = P("sizes");
  TestPack& t = *tp;
  auto p = t.Open();
  struct Case {
    size_t entry;
    bool memory;
    int64_t size;
    std::string content;
  };
  const std::vector<Case> cases = {
      {0, true, 16384, std::string(16384, 'a')},    {1, false, 16385, std::string(16385, 'b')},
      {2, true, 16384, std::string(16384, 'a')},    {3, false, 16385, std::string(16384, 'a') + "x"},
      {4, false, 131072, std::string(131072, 'c')}, {5, false, 131073, std::string(131073, 'd')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    auto obj = p->Get(t.Id(c.entry));
    ASSERT_TRUE(obj.ok()) << obj.error().message();
    EXPECT_EQ(dynamic_cast<plumbing::MemoryObject*>(obj->get()) != nullptr, c.memory);
    EXPECT_EQ((*obj)->Size(), c.size);
    EXPECT_EQ((*obj)->Type(), ObjectType::ObjectBlob);  // a delta's type is its base's
    EXPECT_EQ((*obj)->GetHash(), t.Id(c.entry));
    base::Error err;
    EXPECT_TRUE(ReadContent(**obj, &err) == c.content);
    EXPECT_FALSE(err) << err.message();
  }
  // At the threshold an object is read whole (and cached); above it, streamed (and not cached).
  EXPECT_NE(t.cache->Get(t.Id(4)), nullptr);
  EXPECT_EQ(t.cache->Get(t.Id(5)), nullptr);
}

TEST(PackReaderTest, SecondReadIsServedFromTheCache) {
  auto tp = P("one-large");
  TestPack& t = *tp;
  auto obj = t.Open()->Get(t.Id(0));
  ASSERT_TRUE(obj.ok());
  ASSERT_NE(dynamic_cast<FSObject*>(obj->get()), nullptr);
  size_t before = t.Opens();
  base::Error err;
  EXPECT_EQ(ReadContent(**obj, &err).size(), 20000u);
  EXPECT_EQ(t.Opens(), before + 1);
  EXPECT_EQ(ReadContent(**obj, &err).size(), 20000u);
  EXPECT_EQ(t.Opens(), before + 1);
}

TEST(PackReaderTest, SizesByOffset) {
  auto tp = P("by-offset");
  TestPack& t = *tp;
  auto p = t.Open();
  EXPECT_EQ(*p->GetSizeByOffset(t.Offset(0)), 30000);
  EXPECT_EQ(*p->GetSizeByOffset(t.Offset(1)), 30050);
  // Nothing of the blob's data is read for its size: only the header bytes are.
  t.fs->ClearEvents();
  auto q = t.Open();
  ASSERT_TRUE(q->GetSizeByOffset(t.Offset(0)).ok());
  EXPECT_LE(t.fs->BytesRequested("p.pack"), 4096u);
  const auto end = static_cast<int64_t>(t.pack_bytes.size());
  EXPECT_TRUE(p->GetSizeByOffset(end).error().SameAs(ioutil::ErrEndOfStream));
  // A delta's target size is at the start of its instructions: only that much is inflated, from the bytes that
  // were read with its header, however long the instructions are.
  auto wp = P("wide-delta");
  TestPack& w = *wp;
  w.fs->ClearEvents();
  auto wide = w.Open();
  EXPECT_EQ(*wide->GetSizeByOffset(w.Offset(1)), 60004);
  EXPECT_LE(w.fs->BytesRequested("p.pack"), 4096u);
  EXPECT_TRUE(p->GetSizeByOffset(-1).error().SameAs(plumbing::ErrObjectMissing));
  EXPECT_TRUE(p->Get(t.Id(2)).error().SameAs(plumbing::ErrObjectMissing));
  EXPECT_TRUE(p->GetByOffset(12345).error().SameAs(plumbing::ErrObjectMissing));
}

TEST(PackReaderTest, IterationByType) {
  auto tp = P("by-type");
  TestPack& t = *tp;
  auto p = t.Open();
  struct Case {
    ObjectType type;
    std::vector<size_t> entries;
  };
  const std::vector<Case> cases = {{ObjectType::ObjectBlob, {1, 2}},
                                   {ObjectType::ObjectCommit, {0}},
                                   {ObjectType::ObjectTree, {}},
                                   {ObjectType::ObjectAny, {0, 1, 2}}};
  for (const auto& c : cases) {
    auto iter = p->GetByType(c.type);
    ASSERT_TRUE(iter.ok());
    std::vector<size_t> got;
    for (;;) {
      auto obj = (*iter)->Next();
      if (!obj.ok()) {
        EXPECT_TRUE(obj.error().SameAs(ioutil::ErrEndOfStream)) << obj.error().message();
        break;
      }
      for (size_t i = 0; i < t.made.ids.size(); ++i) {
        if ((*obj)->GetHash() == t.Id(i)) got.push_back(i);
      }
    }
    EXPECT_EQ(got, c.entries) << plumbing::String(c.type);
  }
  EXPECT_TRUE(p->GetByType(static_cast<ObjectType>(5)).error().SameAs(plumbing::ErrObjectTypeInvalid));
  EXPECT_TRUE(p->GetByType(ObjectType::ObjectOffsetDelta).error().SameAs(plumbing::ErrObjectTypeInvalid));
}

TEST(PackReaderTest, DamagedEntries) {
  const std::vector<std::string> errors = {
      "invalid git object: type \"unknown\"",
      "invalid git object: type \"unknown\"",
      "packfile: inflated object exceeds declared size",
      "malformed PACK file: entry at offset {offset} inflates to 4 of its 10 bytes",
      "object not found",
      "invalid delta",
  };
  ASSERT_EQ(errors.size(), DamagedCases().size());
  for (size_t i = 0; i < errors.size(); ++i) {
    SCOPED_TRACE(DamagedCases()[i].first);
    auto t = P("damaged-" + std::to_string(i));
    auto obj = t->Open()->Get(t->Id(1));
    ASSERT_FALSE(obj.ok());
    EXPECT_EQ(obj.error().message(), base::ReplaceAll(errors[i], "{offset}", std::to_string(t->Offset(1))));
    // The reader stays usable.
    auto p = t->Open();
    EXPECT_TRUE(p->Get(t->Id(0)).ok());
  }
  auto t = P("damaged-0");
  EXPECT_TRUE(base::Is(t->Open()->GetByOffset(t->Offset(1)).error(), ErrGitObjectInvalid));
}

TEST(PackReaderTest, StreamedObjectStopsAtItsSize) {
  auto tp = P("overrun");
  TestPack& t = *tp;
  auto obj = t.Open()->GetByOffset(t.Offset(0));
  ASSERT_TRUE(obj.ok()) << obj.error().message();
  EXPECT_EQ((*obj)->Size(), 131073);
  base::Error err;
  EXPECT_EQ(ReadContent(**obj, &err), std::string(131073, 'q'));
  EXPECT_TRUE(err.SameAs(ErrInflatedSizeExceeded)) << err.message();
}

TEST(PackReaderTest, StreamedDeltaOutlivesItsPackAndStopsEarly) {
  auto tp = P("stream");
  TestPack& t = *tp;
  const std::string want = StreamBase() + std::string(3000, 'w');
  ASSERT_GT(want.size(), 131072u);
  auto obj = t.Open()->Get(t.Id(1));  // the Packfile is gone after this line
  ASSERT_TRUE(obj.ok());
  auto r = (*obj)->Reader();
  ASSERT_TRUE(r.ok()) << r.error().message();
  std::string got(1000, '\0');
  ASSERT_EQ(ioutil::ReadFull(**r, reinterpret_cast<uint8_t*>(got.data()), got.size()).n, 1000u);
  std::string rest;
  EXPECT_FALSE(ioutil::ReadAll(**r, &rest));
  EXPECT_TRUE(got + rest == want);
  EXPECT_FALSE((*r)->Close());
  // A consumer that stops after a few bytes closes the stream; the delta task ends and nothing leaks.
  for (int i = 0; i < 20; ++i) {
    auto early = (*obj)->Reader();
    ASSERT_TRUE(early.ok());
    uint8_t b[10];
    EXPECT_EQ((*early)->Read(b, sizeof b).n, 10u);
    EXPECT_FALSE((*early)->Close());
  }
  auto dropped = (*obj)->Reader();  // never read, never closed: the destructor ends it
  ASSERT_TRUE(dropped.ok());
}

// Read through a mapping of the pack file, every entry of every pack gives what reading the file gives (content,
// size, type, or the same error), read twice (the second read after the mapping's pages were given back), and
// objects read later never open the pack again.
TEST(PackReaderTest, MappedPackReadsAsTheFile) {
  std::vector<std::string> names = {"sizes", "by-offset", "wide-delta", "by-type", "overrun", "stream", "ref-cycle"};
  for (size_t i = 0; i < DamagedCases().size(); ++i) names.push_back("damaged-" + std::to_string(i));
  auto describe = [](base::Result<storer::ObjectPtr> obj) {
    if (!obj.ok()) return "error " + obj.error().message();
    base::Error err;
    std::string content = ReadContent(**obj, &err);
    return std::string(plumbing::String((*obj)->Type())) + " " + std::to_string((*obj)->Size()) + " " + content + " " +
           (err ? err.message() : "");
  };
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    auto read = P(name);
    auto mapped = P(name);
    for (size_t i = 0; i < read->made.ids.size(); ++i) {
      SCOPED_TRACE(i);
      read->cache = NewCache();
      const std::string want = describe(read->Open()->Get(read->Id(i)));
      for (int pass = 0; pass < 2; ++pass) {
        mapped->cache = NewCache();
        auto p = mapped->OpenMapped();
        const size_t opens = mapped->Opens();
        EXPECT_EQ(describe(p->Get(mapped->Id(i))), want);
        EXPECT_EQ(mapped->Opens(), opens);
        auto size = p->GetSizeByOffset(mapped->Offset(i));
        auto size_read = read->Open()->GetSizeByOffset(read->Offset(i));
        EXPECT_EQ(size.ok() ? std::to_string(*size) : size.error().message(),
                  size_read.ok() ? std::to_string(*size_read) : size_read.error().message());
        platform::ReleaseMappedPages(mapped->mapping->File()->Bytes());
      }
    }
  }
  // The chain limit holds as well.
  for (const auto& [name, ok] : {std::pair<std::string, bool>{"chain-4095", true}, {"chain-4096", false}}) {
    auto t = P(name);
    auto got = t->OpenMapped()->Get(NewHash(t->made.ids.back()));
    EXPECT_EQ(got.ok(), ok) << name;
    if (!ok) {
      EXPECT_TRUE(base::Is(got.error(), ErrPackMalformed));
    }
  }
}

// Chains are walked with a loop: 4095 deltas over a blob resolve and agree with git, a 4096th fails, and so does
// a cycle of reference deltas.
TEST(PackReaderTest, DeltaChainLimit) {
  auto ok = P("chain-4095");
  TempDir tmp;
  const std::string repo = tmp / "r.git";
  Sh(tmp.path(), "git init -q --bare r.git");
  InstallPack(repo, ok->dir + "/" + ok->prefix, ok->made.pack_id);
  const std::string last = ok->made.ids.back();
  const std::string oracle = Sh(repo, "git --git-dir=. cat-file -p " + last);
  auto obj = ok->Open()->Get(NewHash(last));
  ASSERT_TRUE(obj.ok()) << obj.error().message();
  base::Error err;
  EXPECT_EQ(ReadContent(**obj, &err), oracle);
  EXPECT_EQ(oracle.size(), 5u + 4095u);

  const std::vector<std::pair<std::string, size_t>> failing = {{"chain-4096", 4096},
                                                               {"chain-large", 4096},
                                                               {"ref-cycle", 0}};
  for (const auto& [name, entry] : failing) {
    SCOPED_TRACE(name);
    auto t = P(name);
    auto got = t->Open()->Get(t->Id(entry));
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().message(), "malformed PACK file: delta chain depth exceeds 4095");
    EXPECT_TRUE(base::Is(got.error(), ErrPackMalformed));
    // The same without a filesystem, where everything is read whole.
    EXPECT_TRUE(base::Is(t->Open(0, false)->Get(t->Id(entry)).error(), ErrPackMalformed));
  }
}

}  // namespace
}  // namespace tovrik::gitvault::format::packfile

namespace tovrik::gitvault::format::packfile {
namespace {

// A mapping's pages are given back once the reads have touched that many bytes of windows they had not touched
// since the last release: reading the same windows again costs nothing, an entry counts every window its header
// and declared length cover, and after a release every window counts anew. The bytes read the same throughout.
TEST(PackMappingTest, ReleasesFollowNewlyTouchedWindows) {
  testing::TempDir dir("tovrik-mapping");
  std::string bytes(16 * kMappedWindow + 1, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 % 251);
  testing::WriteFileBytes(dir.path() + "/p.pack", bytes);
  auto os = platform::NewOSFileSystem(dir.path());
  ASSERT_TRUE(os.ok());
  auto file = (*os)->Open("p.pack");
  ASSERT_TRUE(file.ok());
  struct Read {
    int64_t offset, length;
    int64_t releases;  // after it
  };
  const int64_t w = kMappedWindow;
  const Read reads[] = {
      {0, 10, 0},
      {5, 100, 0},
      {w - 1, 0, 0},  // one window, read again and again
      {w, 0, 0},
      {2 * w + 7, w - 8, 0},  // windows 1 and 2
      {2 * w, 10, 0},
      {3 * w, w, 1},  // window 2 again; windows 3 and 4 pass the bound
      {0, 0, 1},
      {w, w - 1, 1},  // after the release they count again
      {9 * w, 0, 1},
      {5 * w, 0, 2},           // the fourth new window
      {10 * w, 6 * w + 1, 3},  // one entry over seven windows
      {16 * w, 1000, 3},
      {17 * w, 0, 3},
      {-1, 5, 3},         // the file's last byte; past it; before it
      {0, INT64_MAX, 4},  // a declared length past the end of the file
  };
  auto mapped = (*file)->Map(false);
  ASSERT_TRUE(mapped);
  PackMapping m(mapped, true, 4 * w);
  PackMapping kept(mapped, false, 4 * w);
  for (const Read& r : reads) {
    SCOPED_TRACE(std::to_string(r.offset) + "+" + std::to_string(r.length));
    m.CountEntry(r.offset, r.length);
    kept.CountEntry(r.offset, r.length);
    EXPECT_EQ(m.Releases(), r.releases);
    EXPECT_EQ(kept.Releases(), 0);
    EXPECT_EQ(m.File()->Bytes(), bytes);
  }
}

}  // namespace
}  // namespace tovrik::gitvault::format::packfile
