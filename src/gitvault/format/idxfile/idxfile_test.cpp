#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <sstream>

#include "gitvault/binary/binary.h"
#include "gitvault/format/idxfile/idxfile.h"
#include "gitvault/git_repo_fixture.h"
#include "gitvault/plumbing/errors.h"

namespace tovrik::gitvault::format::idxfile {
namespace {

using testing::RepoFixture;

struct Decoded {
  base::Error err;
  std::unique_ptr<MemoryIndex> idx = std::make_unique<MemoryIndex>();
};

// The whole file as a mapping would give it.
class StringMapping final : public platform::MappedFile {
 public:
  explicit StringMapping(std::string bytes) : bytes_(std::move(bytes)) {}
  std::string_view Bytes() const override { return bytes_; }

 private:
  std::string bytes_;
};

Decoded DecodeMapped(const std::string& bytes, bool check_trailer = true) {
  Decoded d;
  Decoder dec(std::make_shared<StringMapping>(bytes));
  d.err = dec.Decode(d.idx.get(), check_trailer);
  return d;
}

Decoded Decode(const std::string& bytes, bool sized = true) {
  Decoded d;
  ioutil::BytesReader at(bytes);
  ioutil::SectionReader with_size(&at, static_cast<int64_t>(bytes.size()));
  ioutil::BytesReader plain(bytes);
  Decoder dec(sized ? static_cast<ioutil::Reader*>(&with_size) : &plain);
  d.err = dec.Decode(d.idx.get());
  return d;
}

// Builds an index file: ids (sorted), offsets as stored (top bit = large), large offsets; checksums computed.
std::string Build(const std::vector<plumbing::Hash>& ids, const std::vector<uint32_t>& offsets,
                  const std::vector<uint64_t>& large, std::string extra = "") {
  std::string out("\xff\x74\x4f\x63\x00\x00\x00\x02", 8);
  auto be32 = [&](uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>(v >> s));
  };
  for (int k = 0; k < 256; ++k) {
    uint32_t c = 0;
    for (const auto& id : ids) c += id.bytes[0] <= k;
    be32(c);
  }
  for (const auto& id : ids) out.append(reinterpret_cast<const char*>(id.bytes.data()), 20);
  for (size_t i = 0; i < ids.size(); ++i) be32(static_cast<uint32_t>(0xC0000000u + i));
  for (uint32_t o : offsets) be32(o);
  for (uint64_t l : large) {
    be32(static_cast<uint32_t>(l >> 32));
    be32(static_cast<uint32_t>(l));
  }
  out.append(20, '\x22');
  auto h = hash::New(hash::HashAlgorithm::AlgorithmSHA1);
  (void)h->Write(reinterpret_cast<const uint8_t*>(out.data()), out.size());
  uint8_t d[20];
  h->SumInto(d);
  out.append(reinterpret_cast<const char*>(d), 20);
  return out + extra;
}

// Lookups of real indexes (32-bit offsets and, from index-pack --index-version=2,0x40, 64-bit ones) match
// git show-index.
TEST(IdxGitTest, MatchesShowIndex) {
  RepoFixture& repo = RepoFixture::Get();
  for (const auto* pack : {&repo.ofs, &repo.large_offsets}) {
    SCOPED_TRACE(pack->idx_path);
    std::string bytes = testing::ReadFileBytes(pack->idx_path);
    for (int mode : {0, 1, 2}) {  // read with its size known, read without, mapped
      SCOPED_TRACE(mode);
      Decoded d = mode == 2 ? DecodeMapped(bytes) : Decode(bytes, mode == 0);
      ASSERT_FALSE(d.err) << d.err.message();
      std::string shown = testing::Sh(repo.repo, "git show-index < " + testing::ShellQuote(pack->idx_path));
      std::istringstream lines(shown);
      uint64_t offset;
      std::string id, crc;
      size_t n = 0, large = 0;
      std::vector<std::pair<uint64_t, std::string>> by_offset;
      while (lines >> offset >> id >> crc) {
        ++n;
        large += offset > 0x40;
        plumbing::Hash h = plumbing::NewHash(id);
        auto found = d.idx->FindOffset(h);
        ASSERT_TRUE(found.ok()) << id;
        EXPECT_EQ(static_cast<uint64_t>(*found), offset);
        auto back = d.idx->FindHash(static_cast<int64_t>(offset));
        ASSERT_TRUE(back.ok());
        EXPECT_EQ(back->String(), id);
        by_offset.emplace_back(offset, id + " " + crc);
      }
      EXPECT_EQ(n, d.idx->Count());
      if (pack == &repo.large_offsets) {
        EXPECT_GT(d.idx->Offset64.size(), 0u);
        EXPECT_EQ(d.idx->Offset64.size(), 8 * large);
      }
      std::sort(by_offset.begin(), by_offset.end());
      auto it = d.idx->EntriesByOffset();
      ASSERT_TRUE(it.ok());
      for (const auto& [off, text] : by_offset) {
        auto e = (*it)->Next();
        ASSERT_TRUE(e.ok());
        EXPECT_EQ(e->Offset, off);
        char crc_text[16];
        std::snprintf(crc_text, sizeof crc_text, "(%08x)", e->CRC32);
        EXPECT_EQ(e->Hash.String() + " " + crc_text, text);
      }
      EXPECT_TRUE((*it)->Next().error().SameAs(ioutil::ErrEndOfStream));
      EXPECT_TRUE(base::Is(d.idx->FindOffset(plumbing::NewHash("ff")).error(), plumbing::ErrObjectMissing));
      EXPECT_TRUE(base::Is(d.idx->FindHash(1).error(), plumbing::ErrObjectMissing));
    }
  }
}

// The ids and offsets of an index as git show-index prints them, in index order.
std::vector<std::pair<plumbing::Hash, uint64_t>> ShownIndex(const std::string& dir, const std::string& idx_path) {
  std::istringstream lines(testing::Sh(dir, "git show-index < " + testing::ShellQuote(idx_path)));
  std::vector<std::pair<plumbing::Hash, uint64_t>> shown;
  uint64_t offset;
  std::string id, crc;
  while (lines >> offset >> id >> crc) shown.emplace_back(plumbing::NewHash(id), offset);
  return shown;
}

// `id` with its 20 bytes read as one big-endian number moved by `by` (wrapping).
plumbing::Hash Moved(plumbing::Hash id, int by) {
  for (int i = 19; i >= 0; --i) {
    const int v = id.bytes[static_cast<size_t>(i)] + by;
    id.bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(v);
    if (v >= 0 && v <= 255) break;
    by = v < 0 ? -1 : 1;
  }
  return id;
}

// Every id of git's indexes is found at git's offset, and the ids next to each (one below, one above, the same
// first eight bytes with the rest cleared or set) are found only when git lists them too. The large pack's
// buckets hold about eighty ids each, the small one's a few or one.
TEST(IdxGitTest, LookupsMatchShowIndex) {
  const std::string root = testing::CachedFixtureDir(
      "idx-lookups", {"src/gitvault/format/idxfile/idxfile_test.cpp"}, [](const std::string& dir) {
        testing::WriteFileBytes(dir + "/blobs.py",
                                "import sys\n"
                                "for i in range(20000):\n"
                                "    d = b'blob %d\\n' % i\n"
                                "    sys.stdout.buffer.write(b'blob\\ndata %d\\n' % len(d) + d + b'\\n')\n");
        testing::Sh(dir, "git init -q r");
        testing::Sh(dir + "/r",
                    "python3 ../blobs.py | git fast-import --quiet && cp .git/objects/pack/*.idx ../large.idx");
      });
  RepoFixture& repo = RepoFixture::Get();
  for (const std::string& path : {root + "/large.idx", repo.ofs.idx_path}) {
    SCOPED_TRACE(path);
    Decoded d = DecodeMapped(testing::ReadFileBytes(path));
    ASSERT_FALSE(d.err) << d.err.message();
    const auto shown = ShownIndex(root, path);
    ASSERT_EQ(shown.size(), d.idx->Count());
    std::map<plumbing::Hash, uint64_t> listed(shown.begin(), shown.end());
    std::vector<plumbing::Hash> asked;
    for (const auto& [id, offset] : shown) {
      asked.push_back(Moved(id, -1));
      asked.push_back(Moved(id, 1));
      plumbing::Hash low = id, high = id;
      std::fill(low.bytes.begin() + 8, low.bytes.end(), 0x00);
      std::fill(high.bytes.begin() + 8, high.bytes.end(), 0xFF);
      asked.push_back(low);
      asked.push_back(high);
      asked.push_back(id);
    }
    asked.push_back(plumbing::Hash());
    asked.push_back(plumbing::NewHash(std::string(40, 'f')));
    size_t found = 0;
    for (const plumbing::Hash& id : asked) {
      auto got = d.idx->FindOffset(id);
      auto want = listed.find(id);
      if (want == listed.end()) {
        EXPECT_TRUE(base::Is(got.error(), plumbing::ErrObjectMissing)) << id.String();
        continue;
      }
      ++found;
      ASSERT_TRUE(got.ok()) << id.String();
      EXPECT_EQ(static_cast<uint64_t>(*got), want->second) << id.String();
    }
    EXPECT_GE(found, shown.size());
  }
}

// Crafted indexes a real one seldom has: ids that share their first eight bytes (told apart by the rest),
// buckets of one at both ends of the fan-out, ids crowded at one end of their bucket's range, and a bucket whose
// ids are not in order (a damaged index: the lookup ends, and finds what it finds). Absent ids next to present
// ones are missing.
TEST(IdxTest, CraftedLookups) {
  std::vector<plumbing::Hash> ids;
  ids.push_back(plumbing::NewHash("00" + std::string(38, '0')));
  for (int i = 0; i < 300; ++i) {
    char hex[41];
    // Bucket 0x42: a hundred ids with one prefix, the rest spread over the first 1/256th of the bucket's range.
    std::snprintf(hex, sizeof hex, "42%014x%024x", i < 100 ? 0x77u : static_cast<unsigned>(i * 3), i);
    ids.push_back(plumbing::NewHash(hex));
  }
  ids.push_back(plumbing::NewHash("42ffffffffffffffffffffffffffffffffffffff"));
  ids.push_back(plumbing::NewHash("a1" + std::string(38, '5')));
  ids.push_back(plumbing::NewHash(std::string(40, 'f')));
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  std::vector<uint32_t> offsets;
  for (size_t i = 0; i < ids.size(); ++i) offsets.push_back(static_cast<uint32_t>(12 + 10 * i));
  Decoded d = Decode(Build(ids, offsets, {}));
  ASSERT_FALSE(d.err) << d.err.message();
  for (size_t i = 0; i < ids.size(); ++i) {
    auto got = d.idx->FindOffset(ids[i]);
    ASSERT_TRUE(got.ok()) << ids[i].String();
    EXPECT_EQ(*got, offsets[i]);
    for (int by : {-1, 1}) {
      const plumbing::Hash next = Moved(ids[i], by);
      if (std::binary_search(ids.begin(), ids.end(), next)) continue;
      EXPECT_TRUE(base::Is(d.idx->FindOffset(next).error(), plumbing::ErrObjectMissing)) << next.String();
    }
  }
  // Out of order: the first and the last id of bucket 0x42 exchanged. The search ends without reading past the
  // bucket, whatever it answers.
  std::vector<plumbing::Hash> shuffled = ids;
  std::swap(shuffled[1], shuffled[shuffled.size() - 3]);
  Decoded damaged = Decode(Build(shuffled, offsets, {}));
  ASSERT_FALSE(damaged.err) << damaged.err.message();
  for (const plumbing::Hash& id : ids) (void)damaged.idx->FindOffset(id);
  EXPECT_EQ(*damaged.idx->FindOffset(ids.back()), offsets.back());
}

// The reverse index git writes (index-pack --rev-index) answers offset lookups when it is exactly this index's
// reverse order; a damaged one, one of another pack, or none at all leaves the order to be sorted from the offset
// table. Every offset of git show-index gives its id either way.
TEST(IdxGitTest, ReverseIndexFile) {
  RepoFixture& repo = RepoFixture::Get();
  testing::TempDir tmp;
  testing::Sh(tmp.path(), "cp " + testing::ShellQuote(repo.ofs.pack_path) + " p.pack && cp " +
                              testing::ShellQuote(repo.ref.pack_path) +
                              " q.pack && git index-pack --rev-index -o p.idx p.pack >/dev/null && "
                              "git index-pack --rev-index -o q.idx q.pack >/dev/null");
  const std::string idx_bytes = testing::ReadFileBytes(tmp / "p.idx");
  const std::string rev = testing::ReadFileBytes(tmp / "p.rev");
  ASSERT_EQ(rev.substr(0, 4), "RIDX");
  std::string swapped = rev;  // the first two positions exchanged: no longer in offset order
  std::swap_ranges(swapped.begin() + 12, swapped.begin() + 16, swapped.begin() + 16);
  std::string bad_version = rev;
  bad_version[7] = 2;
  struct Case {
    const char* name;
    std::optional<std::string> file;
    bool taken;
  } cases[] = {
      {"git's file", rev, true},
      {"positions out of order", swapped, false},
      {"unknown version", bad_version, false},
      {"another pack's file", testing::ReadFileBytes(tmp / "q.rev"), false},
      {"cut short", rev.substr(0, rev.size() - 1), false},
      {"no file", std::nullopt, false},
  };
  std::istringstream lines(testing::Sh(tmp.path(), "git show-index < p.idx"));
  std::vector<std::pair<int64_t, std::string>> shown;
  uint64_t offset;
  std::string id, crc;
  while (lines >> offset >> id >> crc) shown.emplace_back(static_cast<int64_t>(offset), id);
  ASSERT_FALSE(shown.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Decoded d = Decode(idx_bytes);
    ASSERT_FALSE(d.err) << d.err.message();
    int asked = 0;
    d.idx->SetReverseIndexSource([&] {
      ++asked;
      return c.file;
    });
    for (const auto& [off, want] : shown) {
      auto got = d.idx->FindHash(off);
      ASSERT_TRUE(got.ok()) << off;
      EXPECT_EQ(got->String(), want);
      EXPECT_TRUE(base::Is(d.idx->FindHash(off + 1).error(), plumbing::ErrObjectMissing));
    }
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(d.idx->ReverseIndexFromFile(), c.taken);
  }
}

TEST(IdxTest, EmptyIndex) {
  Decoded d = Decode(Build({}, {}, {}));
  ASSERT_FALSE(d.err) << d.err.message();
  EXPECT_TRUE(base::Is(d.idx->FindOffset(plumbing::NewHash("00")).error(), plumbing::ErrObjectMissing));
  EXPECT_TRUE(base::Is(d.idx->FindHash(0).error(), plumbing::ErrObjectMissing));
  auto it = d.idx->EntriesByOffset();
  ASSERT_TRUE(it.ok());
  EXPECT_TRUE((*it)->Next().error().SameAs(ioutil::ErrEndOfStream));
}

TEST(IdxTest, HeaderAndTableErrors) {
  std::string good = Build({plumbing::NewHash("0a"), plumbing::NewHash("c8")}, {12, 40}, {});
  struct Case {
    const char* name;
    std::string bytes;
    const base::Error* err;
    std::string message;  // empty: not checked
  };
  std::string bad_magic = good;
  bad_magic[0] = 'x';
  std::string v3 = good;
  v3[7] = 3;
  std::string fanout = Build({}, {}, {});
  // Entry 199 holds 5, entry 200 holds 4.
  for (int k = 0; k < 256; ++k) fanout[8 + 4 * k + 3] = static_cast<char>(k < 199 ? 0 : k == 199 ? 5 : 4);
  std::string flipped = good;
  flipped[1040] ^= 1;
  std::string truncated = good.substr(0, 1050);
  Case cases[] = {
      {"magic", bad_magic, &ErrIdxMalformed, "malformed IDX file"},
      {"version", v3, &ErrIdxVersionUnsupported, "unsupported version: v3"},
      {"fanout", fanout, &ErrIdxMalformed,
       "malformed IDX file: fanout table is not monotonically non-decreasing at entry 200"},
      {"too short for its count", truncated, &ErrIdxMalformed,
       "malformed IDX file: file size 1050 is inconsistent with object count 2"},
      {"extra bytes within bound", good + std::string(8, 'x'), nullptr, ""},
      {"extra bytes past bound", good + std::string(9, 'x'), &ErrIdxMalformed, ""},
      {"empty", "", &ioutil::ErrEndOfStream, ""},
  };
  // A mapped file fails exactly as one read with its size known.
  for (bool mapped : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (mapped ? ", mapped" : ""));
      Decoded d = mapped ? DecodeMapped(c.bytes) : Decode(c.bytes);
      if (c.err == nullptr) {
        EXPECT_FALSE(d.err) << d.err.message();
        continue;
      }
      EXPECT_TRUE(base::Is(d.err, *c.err)) << d.err.message();
      if (!c.message.empty()) {
        EXPECT_EQ(d.err.message(), c.message);
      }
      EXPECT_EQ(d.err.message(), Decode(c.bytes).err.message());
    }
  }
  Decoded mismatch = Decode(flipped);
  EXPECT_TRUE(base::Is(mismatch.err, ErrIdxMalformed));
  EXPECT_EQ(mismatch.err.message().rfind("malformed IDX file: checksum mismatch: \"", 0), 0u) << mismatch.err.message();
  EXPECT_EQ(DecodeMapped(flipped).err.message(), mismatch.err.message());
  // Without a size the cut file fails at the short read instead.
  Decoded unsized = Decode(truncated, false);
  EXPECT_TRUE(unsized.err.SameAs(ioutil::ErrUnexpectedEOF)) << unsized.err.message();
}

// An index decoded with its trailer's check left for later is used at once: a damaged one (a byte of each table,
// the pack's checksum, the trailer itself) answers every lookup without reading out of its tables, and the later
// check gives exactly the error of a check made while decoding. A sound one, also with bytes past its trailer,
// passes.
TEST(IdxGitTest, TrailerCheckedLater) {
  RepoFixture& repo = RepoFixture::Get();
  for (const auto* pack : {&repo.ofs, &repo.large_offsets}) {
    SCOPED_TRACE(pack->idx_path);
    const std::string good = testing::ReadFileBytes(pack->idx_path);
    const auto shown = ShownIndex(repo.repo, pack->idx_path);
    const size_t n = shown.size();
    ASSERT_GT(n, 4u);
    const size_t names = 8 + 1024, crc = names + 20 * n, offsets = crc + 4 * n, large = offsets + 4 * n;
    struct Case {
      const char* name;
      size_t at;  // the byte flipped; npos: none
      std::string extra;
    };
    const Case cases[] = {
        {"sound", std::string::npos, ""},
        {"sound, bytes past the trailer", std::string::npos, std::string(8, 'x')},
        {"an id", names + 20 * (n / 2) + 3, ""},
        {"an id's first byte", names + 20 * (n - 1), ""},
        {"a CRC-32", crc + 4 * (n / 3) + 1, ""},
        {"an offset's high byte", offsets + 4 * (n / 2), ""},
        {"an offset's low byte", offsets + 4 * (n / 2) + 3, ""},
        {"the first large offset", large < good.size() - 40 ? large + 3 : std::string::npos, ""},
        {"the pack's checksum", good.size() - 30, ""},
        {"the trailer", good.size() - 1, ""},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      std::string bytes = good + c.extra;
      if (c.at != std::string::npos) bytes[c.at] = static_cast<char>(bytes[c.at] ^ 0x41);
      const Decoded checked = DecodeMapped(bytes);
      Decoded later = DecodeMapped(bytes, false);
      if (c.at == std::string::npos && checked.err) {
        // More bytes than the large offsets leave room for: both fail alike, before any check.
        EXPECT_EQ(later.err.message(), checked.err.message());
        continue;
      }
      ASSERT_FALSE(later.err) << later.err.message();
      for (const auto& [id, offset] : shown) {
        auto got = later.idx->FindOffset(id);
        if (got.ok()) (void)later.idx->FindHash(*got);
      }
      (void)later.idx->EntriesByOffset();
      const base::Error err = CheckTrailer(*later.idx);
      if (c.at == std::string::npos) {
        EXPECT_FALSE(checked.err) << checked.err.message();
        EXPECT_FALSE(err) << err.message();
        continue;
      }
      ASSERT_TRUE(checked.err);
      EXPECT_EQ(checked.err.message().rfind("malformed IDX file: checksum mismatch: \"", 0), 0u);
      ASSERT_TRUE(err);
      EXPECT_TRUE(base::Is(err, ErrIdxMalformed));
      EXPECT_EQ(err.message(), checked.err.message());
    }
  }
}

TEST(IdxTest, HugeDeclaredCountWithoutSizeAllocatesLittle) {
  std::string bytes = Build({}, {}, {});
  for (int k = 0; k < 256; ++k) {
    bytes[8 + 4 * k] = '\xff';
    bytes[8 + 4 * k + 1] = bytes[8 + 4 * k + 2] = bytes[8 + 4 * k + 3] = '\xff';
  }
  for (int k = 0; k < 255; ++k) std::memset(&bytes[8 + 4 * k], 0, 4);
  Decoded d = Decode(bytes, false);  // 4 billion ids declared in one bucket, a kilobyte present
  EXPECT_TRUE(d.err.SameAs(ioutil::ErrUnexpectedEOF)) << d.err.message();
  Decoded sized = Decode(bytes, true);
  EXPECT_TRUE(base::Is(sized.err, ErrIdxMalformed));
}

TEST(IdxTest, LargeOffsets) {
  plumbing::Hash a = plumbing::NewHash("10"), b = plumbing::NewHash("20");
  Decoded d = Decode(Build({a, b}, {0x80000000u, 77}, {(uint64_t{1} << 32) + 5}));
  ASSERT_FALSE(d.err) << d.err.message();
  EXPECT_EQ(*d.idx->FindOffset(a), (int64_t{1} << 32) + 5);
  EXPECT_EQ(*d.idx->FindHash((int64_t{1} << 32) + 5), a);

  // Indexes 0 and 5 make two large offsets but the table holds only two: index 5 is out of range.
  Decoded bad = Decode(Build({a, b}, {0x80000000u, 0x80000005u}, {1, 2}), false);
  ASSERT_FALSE(bad.err) << bad.err.message();
  EXPECT_EQ(*bad.idx->FindOffset(a), 1);
  EXPECT_EQ(bad.idx->FindOffset(b).error().message(), "malformed IDX file: offset64 index out of range");
  EXPECT_TRUE(base::Is(bad.idx->FindHash(1).error(), ErrIdxMalformed));
  EXPECT_TRUE(base::Is(bad.idx->EntriesByOffset().error(), ErrIdxMalformed));
  // The build is tried once: afterwards only the pair FindOffset recorded is known.
  EXPECT_EQ(*bad.idx->FindHash(1), a);
  EXPECT_TRUE(base::Is(bad.idx->FindHash(2).error(), plumbing::ErrObjectMissing));
}

TEST(IdxTest, SameOffsetTwice) {
  plumbing::Hash a = plumbing::NewHash("10"), b = plumbing::NewHash("20");
  Decoded d = Decode(Build({a, b}, {50, 50}, {}));
  ASSERT_FALSE(d.err);
  EXPECT_EQ(*d.idx->FindHash(50), b);  // the later one in index order
  EXPECT_EQ(*d.idx->FindOffset(a), 50);
  EXPECT_EQ(*d.idx->FindHash(50), a);
}

TEST(IdxTest, FindOffsetBeforeFindHash) {
  plumbing::Hash a = plumbing::NewHash("10"), b = plumbing::NewHash("20");
  Decoded d = Decode(Build({a, b}, {50, 90}, {}));
  ASSERT_FALSE(d.err);
  EXPECT_EQ(*d.idx->FindOffset(a), 50);
  EXPECT_EQ(*d.idx->FindHash(90), b);
}

}  // namespace
}  // namespace tovrik::gitvault::format::idxfile
