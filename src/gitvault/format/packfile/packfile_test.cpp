/*
 * Checks pack entry decoding and delta application, first against packs that git has listed, then
 * against byte strings built by hand. An entry is reached by seeking the scanner to its offset,
 * which parses the header, and its data is then inflated from where the header ended, so an
 * inflation here always follows a seek. Inflated deltas are applied to their base both in memory
 * and through a stream, and the results are compared with the expected target. The hand-built
 * cases sit at the limits: overlong integers, wrong declared lengths and targets above the
 * whole-object limit. The two offset tables are tested on their own at the end.
 */
#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "gitvault/format/packfile/delta.h"
#include "gitvault/format/packfile/errors.h"
#include "gitvault/format/packfile/packfile.h"
#include "gitvault/format/packfile/scanner.h"
#include "gitvault/git_repo_fixture.h"
#include "gitvault/plumbing/errors.h"

namespace tovrik::gitvault::format::packfile {
namespace {

using plumbing::ObjectType;
using testing::RepoFixture;

std::string Deflate(std::string_view data) {
  // zlib uses n in both directions: it goes in as the room available, the worst case from
  // compressBound, and comes back as the bytes written, which is why the string is cut to n
  // afterwards.
  uLongf n = compressBound(static_cast<uLong>(data.size()));
  std::string out(n, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(data.data()),
           static_cast<uLong>(data.size()));
  out.resize(n);
  return out;
}

// A pack held in memory, read through the scanner.
struct MemPack {
  // The order of these members matters. They are initialised as declared, and each of the later
  // three refers to the one before it, so bytes has to come first and scanner last. The stored
  // addresses also mean that a MemPack must stay where it was constructed.
  std::string bytes;
  ioutil::BytesReader at{std::string_view()};
  ioutil::SectionReader file{&at, 0};
  Scanner scanner{&file};
  explicit MemPack(std::string b)
      : bytes(std::move(b)), at(bytes), file(&at, static_cast<int64_t>(bytes.size())), scanner(&file) {}
};

// Returned as a shared pointer because the streamed delta reader takes its base in that form.
std::shared_ptr<plumbing::MemoryObject> Blob(std::string_view content) {
  auto o = std::make_shared<plumbing::MemoryObject>();
  o->SetType(ObjectType::ObjectBlob);
  (void)o->Write(reinterpret_cast<const uint8_t*>(content.data()), content.size());
  return o;
}

// Reads a stream to its end with read sizes drawn from `rng`.
base::Error ReadRandomly(ioutil::Reader& r, std::string* out, std::mt19937& rng) {
  // Larger than the biggest read drawn below, 65536 bytes, so a request can't run past the buffer.
  std::vector<uint8_t> buf(70000);
  for (;;) {
    // A request is at least 1 byte. Roughly one draw in four ranges up to 65536 and the others
    // stop at 700, so a stream is consumed in a mix of small and large pieces.
    size_t want = 1 + rng() % (rng() % 4 == 0 ? 65536 : 700);
    ioutil::IoResult got = r.Read(buf.data(), want);
    // The bytes are kept before the error is looked at, since one read may deliver its last data
    // together with the end of the stream.
    out->append(reinterpret_cast<const char*>(buf.data()), got.n);
    if (got.err) return got.err.SameAs(ioutil::ErrEndOfStream) ? base::Error() : got.err;
  }
}

std::unique_ptr<ioutil::ReadCloser> Owned(std::string data) {
  // The string moves to shared storage first, and the reader is given both a view of it and the
  // shared pointer, so the view does not depend on the caller's string.
  auto keep = std::make_shared<std::string>(std::move(data));
  return std::make_unique<ioutil::BytesReader>(*keep, keep);
}

// Every entry header of real packs matches git verify-pack; every entry's data inflates to its content or
// delta; every delta, in memory and streamed, gives git cat-file's bytes.
void CheckPack(const testing::PackFixture& pack, ObjectType delta_kind, size_t* deltas_seen, int* max_depth) {
  RepoFixture& repo = RepoFixture::Get();
  MemPack mp(testing::ReadFileBytes(pack.pack_path));
  // The fixture names a base by id while an offset delta's header names it by position, so this
  // map translates between them.
  std::map<std::string, int64_t> offset_of;
  for (const auto& e : pack.entries) offset_of[e.id] = e.offset;
  // The fixed seed makes the read sizes the same from run to run, so a failure can be reproduced.
  std::mt19937 rng(11);
  std::map<std::string, int> depth;
  for (const auto& e : pack.entries) {
    SCOPED_TRACE(e.id);
    auto h = mp.scanner.SeekObjectHeader(e.offset);
    // A failed ASSERT returns from CheckPack only. The calling test goes on to its own check of
    // the counts.
    ASSERT_TRUE(h.ok()) << h.error().message();
    EXPECT_EQ(h->Offset, e.offset);
    EXPECT_EQ(h->Length, e.size);
    std::string data;
    ioutil::StringWriter w(&data);
    WriteCount wc = mp.scanner.NextObject(w);
    ASSERT_FALSE(wc.err) << wc.err.message();
    // For a delta this is the size of the instructions, not of the object they build; the target's
    // size is checked separately below.
    EXPECT_EQ(wc.n, e.size);
    const auto& [type, content] = repo.objects.at(e.id);
    // An empty base marks an entry stored whole: its inflated data is already the object, and no
    // delta step applies.
    if (e.base.empty()) {
      EXPECT_EQ(std::string(plumbing::String(h->Type)), e.type);
      EXPECT_EQ(data, content);
      continue;
    }
    ++*deltas_seen;
    EXPECT_EQ(h->Type, delta_kind);
    if (delta_kind == ObjectType::ObjectOffsetDelta) {
      EXPECT_EQ(h->OffsetReference, offset_of.at(e.base));
    } else {
      EXPECT_EQ(h->Reference.String(), e.base);
    }
    const std::string& base_content = repo.objects.at(e.base).second;
    std::string patched;
    // The same instructions are applied in three ways from here on: into a plain string, into an
    // object, and as a stream read in random pieces. All three have to end at the content git
    // reported.
    ASSERT_FALSE(PatchDelta(&patched, base_content, data));
    EXPECT_EQ(patched, content);

    auto base = Blob(base_content);
    plumbing::MemoryObject target;
    ASSERT_FALSE(ApplyDelta(target, *base, data));
    EXPECT_EQ(target.Content(), content);
    EXPECT_EQ(target.Size(), static_cast<int64_t>(content.size()));

    auto stream = ReaderFromDeltaWithMetrics(base, Owned(data));
    ASSERT_TRUE(stream.ok()) << stream.error().message();
    std::string streamed;
    EXPECT_FALSE(ReadRandomly(**stream, &streamed, rng));
    EXPECT_FALSE((*stream)->Close());
    EXPECT_EQ(streamed, content);
    // A delta on a base with no recorded depth counts as 1, and otherwise as one more than its
    // base. With A whole, B on A and C on B, B gets 1 and C gets 2. This relies on a base delta
    // being visited before the deltas that use it.
    depth[e.id] = depth.count(e.base) ? depth[e.base] + 1 : 1;
    *max_depth = std::max(*max_depth, depth[e.id]);
  }
}

TEST(PackScannerGitTest, OffsetDeltas) {
  size_t deltas = 0;
  int depth = 0;
  CheckPack(RepoFixture::Get().ofs, ObjectType::ObjectOffsetDelta, &deltas, &depth);
  // The loop in CheckPack would also pass on a pack without deltas, so the count shows that the
  // delta branch really ran.
  EXPECT_GT(deltas, 50u);
}

TEST(PackScannerGitTest, ReferenceDeltas) {
  size_t deltas = 0;
  int depth = 0;
  CheckPack(RepoFixture::Get().ref, ObjectType::ObjectReferenceDelta, &deltas, &depth);
  EXPECT_GT(deltas, 50u);
}

TEST(PackScannerGitTest, DeepChains) {
  size_t deltas = 0;
  int depth = 0;
  CheckPack(RepoFixture::Get().deep, ObjectType::ObjectOffsetDelta, &deltas, &depth);
  // Depth is what matters here: the fixture must hold a chain of more than 20 deltas for the test
  // to mean anything.
  EXPECT_GT(depth, 20);
}

// One scanner moving backwards, forwards and far across a real pack (positions inside and outside what it has
// buffered, with and without inflating in between) reads every header as git verify-pack lists it.
TEST(PackScannerGitTest, HeadersInAnyOrder) {
  const testing::PackFixture& pack = RepoFixture::Get().ofs;
  MemPack mp(testing::ReadFileBytes(pack.pack_path));
  std::vector<size_t> order(pack.entries.size());
  // First pass: from the last listed entry to the first. The shuffled copy appended below makes a
  // second pass, so an entry is visited twice, under different preceding positions.
  for (size_t i = 0; i < order.size(); ++i) order[i] = order.size() - 1 - i;
  std::mt19937 rng(5);
  std::vector<size_t> shuffled = order;
  std::shuffle(shuffled.begin(), shuffled.end(), rng);
  order.insert(order.end(), shuffled.begin(), shuffled.end());
  for (size_t k = 0; k < order.size(); ++k) {
    const auto& e = pack.entries[order[k]];
    SCOPED_TRACE(e.id);
    auto h = mp.scanner.SeekObjectHeader(e.offset);
    ASSERT_TRUE(h.ok()) << h.error().message();
    EXPECT_EQ(h->Offset, e.offset);
    EXPECT_EQ(h->Length, e.size);
    // Inflating on one visit in three varies where the next seek starts: after an entry's data, or
    // just after its header.
    if (k % 3 == 0) {
      std::string data;
      ioutil::StringWriter w(&data);
      WriteCount wc = mp.scanner.NextObject(w);
      ASSERT_FALSE(wc.err) << wc.err.message();
      EXPECT_EQ(wc.n, e.size);
    }
  }
}

TEST(PackScannerTest, HeaderForms) {
  // In a header's first byte, bit 7 says that more size bytes follow, bits 6 to 4 are the type and
  // the low four bits start the size. So 95 0a is a commit of 5 + (10 << 4) = 165 bytes. An offset
  // delta (60) goes on with the distance back to its base: at offset 100, 64 reaches offset 0,
  // while 65 would land at -1 and 00 would name the entry itself, and both are rejected.
  struct Case {
    std::string bytes;
    // Padding in front of an entry gives offset deltas something to point back into.
    int64_t at;  // offset of the entry in the buffer
    ObjectType type;
    // The longest accepted size takes nine bytes: 4 bits from the first and 7 from each of the
    // next eight, 60 in all, hence 2^60 - 1. A ninth byte that still announces another is an
    // overflow.
    int64_t length;
    // The absolute position of the base, not the distance stored in the header.
    int64_t base;  // OffsetReference
    const base::Error* err;
  } cases[] = {
      {"\x30", 0, ObjectType::ObjectBlob, 0, 0, nullptr},
      {"\x95\x0a", 0, ObjectType::ObjectCommit, 165, 0, nullptr},
      {std::string("\xbf") + std::string(7, '\xff') + "\x7f", 0, ObjectType::ObjectBlob,
       static_cast<int64_t>(0xF | (uint64_t{0xFFFFFFFFFFFFFF} << 4) | (uint64_t{0x7f} << 53)) & INT64_MAX, 0, nullptr},
      {std::string("\xbf") + std::string(8, '\xff'), 0, ObjectType::ObjectBlob, 0, 0, &ErrVarintOverflow},
      {std::string(100, 'x') + "\x60\x64", 100, ObjectType::ObjectOffsetDelta, 0, 0, nullptr},
      {std::string(100, 'x') + "\x60\x65", 100, ObjectType::ObjectOffsetDelta, 0, 0, &ErrPackMalformed},
      {std::string(100, 'x') + std::string("\x60\x00", 2), 100, ObjectType::ObjectOffsetDelta, 0, 0, &ErrPackMalformed},
      {"\x60\x80", 0, ObjectType::ObjectOffsetDelta, 0, 0, &ioutil::ErrEndOfStream},
      {"\x70" + std::string(10, 'a'), 0, ObjectType::ObjectReferenceDelta, 0, 0, &ioutil::ErrUnexpectedEOF},
      {"", 0, ObjectType::ObjectInvalid, 0, 0, &ioutil::ErrEndOfStream},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::ShellQuote(c.bytes.substr(static_cast<size_t>(c.at))));
    MemPack mp(c.bytes);
    auto h = mp.scanner.SeekObjectHeader(c.at);
    if (c.err) {
      ASSERT_FALSE(h.ok());
      EXPECT_TRUE(plumbing::ErrorIs(h.error(), *c.err)) << h.error().message();
      continue;
    }
    ASSERT_TRUE(h.ok()) << h.error().message();
    EXPECT_EQ(h->Type, c.type);
    EXPECT_EQ(h->Length, c.length);
    EXPECT_EQ(h->OffsetReference, c.base);
  }
  // The overflow carries both identities and the documented texts.
  MemPack over(std::string("\xbf") + std::string(9, '\xff'));
  auto h = over.scanner.SeekObjectHeader(0);
  EXPECT_TRUE(plumbing::ErrorIs(h.error(), ErrPackMalformed));
  EXPECT_TRUE(plumbing::ErrorIs(h.error(), ErrVarintOverflow));
  EXPECT_EQ(h.error().message(), "malformed PACK file: variable-length integer overflow");
  EXPECT_EQ(over.scanner.Position(), 9);  // no tenth byte read
  MemPack bad(std::string(100, 'x') + "\x60\x65");
  EXPECT_EQ(bad.scanner.SeekObjectHeader(100).error().message(), "malformed PACK file: invalid OFS delta offset");
  // After a reference delta's header the position is its offset plus 21.
  MemPack refd("xx\x70" + std::string(20, '\x11') + "rest");
  auto r = refd.scanner.SeekObjectHeader(2);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->Reference.String(), std::string(40, '1'));
  EXPECT_EQ(refd.scanner.Position(), 23);
}

TEST(PackScannerTest, InflateUnderDeclaredLength) {
  // Declaring 4 for "hello" passes on 4 bytes and fails, because more data follows. Declaring 6
  // passes on 5 and succeeds: the scanner does not report a short stream as an error, so a caller
  // that needs the full length has to compare n itself.
  struct Case {
    int declared;
    std::string content;
    int64_t want_n;
    bool exceeded;
  } cases[] = {{5, "hello", 5, false}, {4, "hello", 4, true}, {6, "hello", 5, false}, {0, "", 0, false}};
  // Both forms: through a writer, and straight into an object's bytes that already hold others.
  for (const bool in_place : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(c.declared) + (in_place ? " in place" : " writer"));
      // The length is put straight into the low four bits of a one-byte blob header, so a declared
      // value must stay below 16; 5 gives 0x35.
      std::string entry(1, static_cast<char>(0x30 | c.declared));
      MemPack mp(entry + Deflate(c.content));
      ASSERT_TRUE(mp.scanner.SeekObjectHeader(0).ok());
      plumbing::ObjectBytes out(in_place ? "pre" : "");
      ioutil::AppendWriter<plumbing::ObjectBytes> w(&out);
      WriteCount wc = in_place ? mp.scanner.NextObjectInto(&out) : mp.scanner.NextObject(w);
      // The count covers only the inflated bytes, not the three that the in-place buffer held
      // beforehand.
      EXPECT_EQ(wc.n, c.want_n);
      EXPECT_EQ(base::Is(wc.err, ErrInflatedSizeExceeded), c.exceeded) << wc.err.message();
      // The check above only rules out one kind of error; this one rules out the rest.
      if (!c.exceeded) {
        EXPECT_FALSE(wc.err) << wc.err.message();
      }
      EXPECT_EQ(out.view(), (in_place ? "pre" : "") + c.content.substr(0, static_cast<size_t>(c.want_n)));
    }
  }
  // The explicit lengths keep the zero bytes in the strings. Two zeros can't open a zlib stream,
  // because the method field has to be 8 for deflate.
  MemPack damaged(std::string("\x35", 1) + std::string("\x00\x00junk", 6));
  ASSERT_TRUE(damaged.scanner.SeekObjectHeader(0).ok());
  std::string out;
  ioutil::StringWriter w(&out);
  WriteCount wc = damaged.scanner.NextObject(w);
  EXPECT_EQ(wc.err.message(), "zlib reset error: zlib: invalid header");
  // A stream cut short, and one asking for a preset dictionary.
  std::string z = Deflate(std::string(1000, 'q'));
  // The header b8 3e declares 8 + (62 << 4) = 1000 bytes, the true size, so the missing half of
  // the stream is the only thing wrong.
  MemPack cut("\xb8\x3e" + z.substr(0, z.size() / 2));
  ASSERT_TRUE(cut.scanner.SeekObjectHeader(0).ok());
  EXPECT_TRUE(cut.scanner.NextObject(w).err.SameAs(ioutil::ErrUnexpectedEOF));
  // Seeking back to the entry makes the scanner usable again after the failed inflation.
  ASSERT_TRUE(cut.scanner.SeekObjectHeader(0).ok());
  plumbing::ObjectBytes partial;
  WriteCount cut_in_place = cut.scanner.NextObjectInto(&partial);
  EXPECT_TRUE(cut_in_place.err.SameAs(ioutil::ErrUnexpectedEOF));
  // What was inflated before the failure stays in the buffer, and n counts exactly that.
  EXPECT_EQ(partial.size(), static_cast<size_t>(cut_in_place.n));
  EXPECT_LT(partial.size(), 1000u);
  // A declared length above the whole-object limit is refused before any byte is inflated or reserved, in
  // place; through a writer (a stream) the declared length only bounds what is passed on.
  std::string huge_entry("\xb0\x80\x80\x80\x80\x80\x01", 7);  // blob of 2^39 bytes
  // The three leading bytes put the entry at offset 3, the offset that the error message has to
  // name.
  MemPack huge("xyz" + huge_entry + Deflate(std::string(4096, '\0')));
  ASSERT_TRUE(huge.scanner.SeekObjectHeader(3).ok());
  plumbing::ObjectBytes none;
  WriteCount refused = huge.scanner.NextObjectInto(&none);
  EXPECT_TRUE(base::Is(refused.err, plumbing::ErrObjectTooLarge)) << refused.err.message();
  EXPECT_EQ(refused.err.message(),
            "pack entry at offset 3: 549755813888 bytes exceed the whole-object limit of 134217728 bytes");
  EXPECT_EQ(refused.n, 0);
  EXPECT_EQ(none.size(), 0u);
  ASSERT_TRUE(huge.scanner.SeekObjectHeader(3).ok());
  std::string streamed;
  ioutil::StringWriter sw(&streamed);
  WriteCount passed = huge.scanner.NextObject(sw);
  EXPECT_FALSE(passed.err) << passed.err.message();
  // The stream ends after 4096 bytes, far short of the 2^39 declared, and that is no error here
  // either.
  EXPECT_EQ(streamed.size(), 4096u);
  // 0x78bb is 30907 = 31 * 997, so the header passes zlib's divisibility check and the dictionary
  // flag is the reason for the refusal.
  std::string dict_stream = "\x78\xbb" + z.substr(2);  // FDICT set, check bits valid
  MemPack dict("\xb8\x3e" + dict_stream);
  ASSERT_TRUE(dict.scanner.SeekObjectHeader(0).ok());
  EXPECT_EQ(dict.scanner.NextObject(w).err.message(), "zlib reset error: zlib: invalid dictionary");
}

TEST(BoundedReadCloserTest, HoldsBackTheByteBeyond) {
  // Exactly 10 bytes must end normally and an eleventh must turn into an error, so the limit
  // itself is still allowed.
  for (int n : {10, 11}) {
    auto r = NewBoundedReadCloser(Owned(std::string(static_cast<size_t>(n), 'z')), 10);
    std::string out;
    base::Error err = ioutil::ReadAll(*r, &out);
    EXPECT_EQ(out.size(), 10u);
    EXPECT_EQ(base::Is(err, ErrInflatedSizeExceeded), n == 11);
    if (n == 11) {
      uint8_t b;
      // The error is sticky: a further read reports it again rather than the held byte or an end
      // of stream.
      EXPECT_TRUE(r->Read(&b, 1).err.SameAs(ErrInflatedSizeExceeded));
    }
  }
}

// A base whose reader cannot seek, counting how often it was opened.
class UnseekableBase final : public plumbing::EncodedObject {
 public:
  explicit UnseekableBase(std::string c) : content_(std::move(c)) {}
  plumbing::Hash GetHash() override { return {}; }
  base::Result<std::unique_ptr<ioutil::ReadCloser>> Reader() override {
    ++opens;
    // Wraps a BytesReader but exposes only reading and closing, which hides its ability to seek.
    // It keeps a view of the base's content and a pointer to its counter, so the base must outlive
    // it.
    struct Plain final : ioutil::ReadCloser {
      ioutil::BytesReader r;
      int* closes;
      Plain(std::string_view d, int* c) : r(d), closes(c) {}
      ioutil::IoResult Read(uint8_t* p, size_t len) override { return r.Read(p, len); }
      base::Error Close() override {
        ++*closes;
        return base::Error();
      }
    };
    return std::unique_ptr<ioutil::ReadCloser>(std::make_unique<Plain>(content_, &closes));
  }
  void SetSize(int64_t) override {}
  void SetType(ObjectType) override {}
  int64_t Size() const override { return static_cast<int64_t>(content_.size()); }
  ObjectType Type() const override { return ObjectType::ObjectBlob; }
  base::Result<ioutil::WriteCloser*> Writer() override { return base::NewError("read-only"); }
  // Comparing the two counters shows whether the delta stream closed the readers it opened.
  int opens = 0, closes = 0;

 private:
  std::string content_;
};

// A delta starts with the source size and the target size as little-endian base-128 numbers.
// Commands follow: a byte below 0x80 inserts that many literal bytes, zero being invalid, and one
// from 0x80 up copies a range of the source.
struct DeltaCase {
  const char* name;
  std::string base;
  std::string delta;
  const base::Error* memory_err;  // nullptr: success
  // Differs from memory_err in one case only: an empty delta over an empty base succeeds in memory
  // but is invalid as a stream.
  const base::Error* stream_err;  // error of ReaderFromDeltaWithMetrics or of the final read
  // If the stream fails, a non-empty value is what it must have delivered before failing; an empty
  // one leaves the delivered bytes unchecked.
  std::string want;
};

TEST(DeltaTest, Table) {
  std::string abc = "abc";
  std::string big(70000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  // 0x70 + (0x22 << 7) + (4 << 14) = 112 + 4352 + 65536.
  std::string lebBig = "\xf0\xa2\x04";  // 70000
  // The low bits of a copy command say which offset and size bytes follow. In "backward copies",
  // 0a and 06 are the sizes, 91 07 03 copies 3 bytes from offset 7 ("789") and 91 01 03 copies 3
  // from offset 1 ("123"). Absent bytes count as zero, and a size of zero means 65536, so a bare
  // 80 copies 64 KiB from the start.
  DeltaCase cases[] = {
      {"copy all", abc, "\x03\x03\x90\x03", nullptr, nullptr, abc},
      {"insert over empty", "", std::string("\x00\x02\x02hi", 5), nullptr, nullptr, "hi"},
      {"copy 0x10000", big, lebBig + "\x80\x80\x04\x80", nullptr, nullptr, big.substr(0, 65536)},
      {"copy 0x10000 short source", std::string(100, 'a'), std::string("\x64\x80\x80\x04\x80", 5), &ErrDeltaInvalid,
       &ErrDeltaInvalid, ""},
      {"copy past remaining", big, lebBig + "\x0a\x80", &ErrDeltaInvalid, &ErrDeltaInvalid, ""},
      {"command zero", abc, std::string("\x03\x03\x00", 3), &ErrWrongDeltaCommand, &ErrWrongDeltaCommand, ""},
      {"bytes after target", abc, "\x03\x03\x90\x03x", &ErrDeltaInvalid, &ErrDeltaInvalid, abc},
      {"empty over empty", "", "", nullptr, &ErrDeltaInvalid, ""},
      {"source size mismatch", abc, "\x04\x03\x90\x03", &ErrDeltaInvalid, &ErrDeltaInvalid, ""},
      {"source size overflow", abc, std::string(10, '\xff'), &ErrVarintOverflow, &ErrVarintOverflow, ""},
      {"target runs out", abc,
       std::string("\x03\x80\x80\x80\x04\x0a"
                   "0123456789",
                   16),
       &ErrDeltaInvalid, &ErrDeltaInvalid, "0123456789"},
      {"missing operand", abc, "\x03\x03\x91", &ErrDeltaInvalid, &ErrDeltaInvalid, ""},
      {"insert past data", abc,
       "\x03\x05\x05"
       "ab",
       &ErrDeltaInvalid, &ErrDeltaInvalid, ""},
      {"copy offset past source", abc, "\x03\x02\x91\x02\x02", &ErrDeltaInvalid, &ErrDeltaInvalid, ""},
      {"copy offset overflow", abc, "\x03\x02\x9f\xff\xff\xff\xff\x02", &ErrDeltaInvalid, &ErrDeltaInvalid, ""},
      {"backward copies", "0123456789", "\x0a\x06\x91\x07\x03\x91\x01\x03", nullptr, nullptr, "789123"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    base::Error err = PatchDelta(&out, c.base, c.delta);
    if (c.memory_err) {
      EXPECT_TRUE(plumbing::ErrorIs(err, *c.memory_err)) << err.message();
    } else {
      EXPECT_FALSE(err) << err.message();
      EXPECT_EQ(out, c.want);
    }
    plumbing::ObjectBytes in_object;  // what objects held in memory are patched into
    // Patching into a string and into object bytes must fail with the same text or both succeed.
    EXPECT_EQ(PatchDelta(&in_object, c.base, c.delta).message(), err.message());
    if (!err) {
      EXPECT_EQ(in_object.view(), c.want);
    }
    // The streamed reader is run over both kinds of base, because going back in the source takes a
    // reopen when the base can't seek.
    for (bool seekable : {true, false}) {
      std::shared_ptr<plumbing::EncodedObject> base;
      if (seekable) {
        base = Blob(c.base);
      } else {
        base = std::make_shared<UnseekableBase>(c.base);
      }
      auto stream = ReaderFromDeltaWithMetrics(base, Owned(c.delta));
      // A bad delta may be refused on opening or only while reading. Both end up in serr, since
      // the table does not say which is expected.
      base::Error serr = stream.ok() ? base::Error() : stream.error();
      std::string got;
      if (stream.ok()) {
        serr = ioutil::ReadAll(**stream, &got);
        // Closing reports no error of its own, even after a read that failed.
        EXPECT_FALSE((*stream)->Close());
      }
      if (c.stream_err) {
        EXPECT_TRUE(serr.SameAs(*c.stream_err)) << serr.message();
        if (!c.want.empty()) {
          EXPECT_EQ(got, c.want);  // bytes before the failure were delivered
        }
      } else {
        EXPECT_FALSE(serr) << serr.message();
        EXPECT_EQ(got, c.want);
      }
    }
  }
  std::string out;
  base::Error over = PatchDelta(&out, abc, std::string(10, '\xff'));
  EXPECT_TRUE(plumbing::ErrorIs(over, ErrDeltaInvalid));
  EXPECT_EQ(over.message(), "invalid delta: variable-length integer overflow");
}

TEST(DeltaTest, ReservesLittleForAHugeDeclaredTarget) {
  // A target of exactly the whole-object limit is a claim the instructions must keep; one byte more is refused
  // before anything is reserved or copied (a few instruction bytes can otherwise build gigabytes).
  const std::string at_limit("\x00\x80\x80\x80\x40\x0a", 6);
  const std::string above_limit("\x00\x81\x80\x80\x40\x0a", 6);
  std::string out;
  EXPECT_TRUE(PatchDelta(&out, "", at_limit + "0123456789").SameAs(ErrDeltaInvalid));
  // The reservation must not follow the declared 128 MiB; the bound is 64 KiB plus a little slack.
  EXPECT_LE(out.capacity(), 65536u + 64);
  std::string refused;
  base::Error err = PatchDelta(&refused, "", above_limit + "0123456789");
  EXPECT_TRUE(base::Is(err, plumbing::ErrObjectTooLarge)) << err.message();
  EXPECT_EQ(err.message(), "delta target: 134217729 bytes exceed the whole-object limit of 134217728 bytes");
  EXPECT_EQ(refused.capacity(), std::string().capacity());
  // Copies of the whole source, three bytes each: a 1 TiB target from a 64 KiB source.
  const std::string source(65536, 's');
  // The first three bytes declare a source of 4 << 14 = 65536 and the next six a target of 32 <<
  // 35 = 2^40. The 1000 copies would build only 65536000 bytes, under the whole-object limit, so
  // it is the declared size that gets this refused.
  std::string bomb("\x80\x80\x04\x80\x80\x80\x80\x80\x20", 9);
  for (int i = 0; i < 1000; ++i) bomb += std::string("\xb0\x00\x00", 3);  // copy 65536 from offset 0
  std::string built;
  EXPECT_TRUE(base::Is(PatchDelta(&built, source, bomb), plumbing::ErrObjectTooLarge));
  EXPECT_TRUE(built.empty());
}

TEST(DeltaTest, StreamReopensAnUnseekableBase) {
  auto base = std::make_shared<UnseekableBase>("0123456789");
  auto stream = ReaderFromDeltaWithMetrics(base, Owned("\x0a\x06\x91\x07\x03\x91\x01\x03"));
  ASSERT_TRUE(stream.ok());
  std::string got;
  EXPECT_FALSE(ioutil::ReadAll(**stream, &got));
  EXPECT_FALSE((*stream)->Close());
  EXPECT_EQ(got, "789123");
  // The first copy reads offsets 7 to 9 and the second starts at 1. A reader that can't go back
  // has to be replaced by a new one, hence two opens.
  EXPECT_EQ(base->opens, 2);
  EXPECT_EQ(base->closes, 2);
}

TEST(DeltaTest, ConsumerClosesEarly) {
  std::string big(200000, 'b');
  auto base = std::make_shared<UnseekableBase>(big);
  // Three copies of 65536 bytes each out of the 200000-byte base.
  std::string delta = "\xc0\x9a\x0c\xc0\x9a\x0c\x80\x80\x80";
  // The source size is 64 + (26 << 7) + (12 << 14) = 200000 and the target size 12 << 14 = 196608,
  // exactly three bare copies of 65536. The consumer takes 100 bytes, so nearly all of the target
  // is still pending at the close.
  delta = std::string("\xc0\x9a\x0c", 3) + std::string("\x80\x80\x0c", 3) + "\x80\x80\x80";
  auto stream = ReaderFromDeltaWithMetrics(base, Owned(delta));
  ASSERT_TRUE(stream.ok()) << stream.error().message();
  uint8_t buf[100];
  ASSERT_EQ((*stream)->Read(buf, sizeof buf).n, sizeof buf);
  EXPECT_FALSE((*stream)->Close());
  EXPECT_EQ(base->closes, base->opens);  // the task ended and released the base's reader
}

}  // namespace
// The offset-to-type table keeps every offset recorded, the last type given for it, across its growth; offsets
// that collide in their first slot and offsets far apart (large packs) alike.
TEST(OffsetTypesTest, KeepsEveryOffsetAcrossGrowth) {
  OffsetTypes t;
  EXPECT_FALSE(t.Find(12).has_value());
  std::vector<int64_t> offsets;
  for (int64_t i = 0; i < 5000; ++i) offsets.push_back(12 + i * 37);
  // These offsets share their low 32 bits and differ only above them, so a table that looked at
  // the low half alone would confuse them.
  for (int64_t i = 0; i < 100; ++i) offsets.push_back((int64_t{1} << 40) + (i << 32));
  for (size_t i = 0; i < offsets.size(); ++i) {
    t.Set(offsets[i], i % 2 ? ObjectType::ObjectBlob : ObjectType::ObjectTree);
  }
  // Index 7 was recorded as a blob. Setting it again must replace the type without adding an
  // entry, which the size check confirms.
  t.Set(offsets[7], ObjectType::ObjectCommit);
  EXPECT_EQ(t.size(), offsets.size());
  for (size_t i = 0; i < offsets.size(); ++i) {
    const ObjectType want = i == 7 ? ObjectType::ObjectCommit : i % 2 ? ObjectType::ObjectBlob : ObjectType::ObjectTree;
    ASSERT_EQ(t.Find(offsets[i]), std::optional<ObjectType>(want)) << offsets[i];
  }
  // 13 lies between the recorded offsets 12 and 49, so a lookup must match exactly and not settle
  // for a neighbour.
  EXPECT_FALSE(t.Find(13).has_value());
  EXPECT_FALSE(t.Find(-1).has_value());
}

// The chain-place table gives back every place it recorded, at the edges of what a slot packs; a place beyond
// them (a root past 2^43, a depth past 2^20, a negative one) is not recorded, and the offset stays unknown.
TEST(OffsetTypesTest, PlacesAtTheEdgesOfASlot) {
  OffsetPlaces t;
  struct Case {
    int64_t offset;
    std::pair<int64_t, int> place;
    bool kept;
  };
  // The third case holds the largest root and depth that fit, 2^43 - 1 and 2^20 - 1, and the next
  // two go one past each. The key itself may be larger, as 2^50 shows.
  const Case cases[] = {
      {12, {0, 0}, true},
      {40, {12, 1}, true},
      {int64_t{1} << 50, {(int64_t{1} << 43) - 1, (1 << 20) - 1}, true},
      {60, {int64_t{1} << 43, 1}, false},
      {70, {12, 1 << 20}, false},
      {80, {-1, 0}, false},
  };
  // All places are set before any is looked up, so a refused one that disturbed a kept one would
  // be noticed.
  for (const Case& c : cases) t.Set(c.offset, c.place);
  for (const Case& c : cases) {
    const auto found = t.Find(c.offset);
    EXPECT_EQ(found.has_value(), c.kept) << c.offset;
    if (c.kept && found) {
      EXPECT_EQ(*found, c.place) << c.offset;
    }
  }
  using Place = std::pair<int64_t, int>;
  t.Set(40, Place{24, 2});
  EXPECT_EQ(t.Find(40), std::optional<Place>(Place{24, 2}));
  // Offsets 12, 40 and 2^50 remain: the replacement at 40 adds nothing and the three refused
  // places are not counted.
  EXPECT_EQ(t.size(), 3u);
}

}  // namespace tovrik::gitvault::format::packfile
