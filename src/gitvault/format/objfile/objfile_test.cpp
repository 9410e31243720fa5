/*
 * Feeds zlib-compressed loose objects to the reader, some hand-made and some written by an
 * installed git, and checks headers, content, ids and errors. Hand-made text goes through Deflate
 * into a BytesReader; a test then either steps through NewReader, Header and Read itself or lets
 * ReadObject do it all. The lengths given beside the literals keep the NUL that ends a header.
 */
#include <zlib.h>

#include <gtest/gtest.h>

#include "gitvault/format/objfile/reader.h"
#include "gitvault/format/packfile/errors.h"
#include "gitvault/plumbing/errors.h"
#include "gitvault/test_fixture.h"

namespace tovrik::gitvault::format::objfile {
namespace {

std::string Deflate(std::string_view data) {
  // compressBound gives a worst-case size for the buffer; compress then overwrites `n` with the
  // size really used, and the resize drops the rest.
  uLongf n = compressBound(static_cast<uLong>(data.size()));
  std::string out(n, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(data.data()),
           static_cast<uLong>(data.size()));
  out.resize(n);
  return out;
}

TEST(LooseObjectTest, Headers) {
  // The malformed sizes fail at different checks: "blob  5" has a size text that starts with a
  // space, twenty nines are digits but exceed int64, and the hundred ones stop at the 33rd.
  // Leading zeros are accepted, so "007" is 7.
  struct Case {
    std::string inflated;
    const base::Error* err;  // of Header
    plumbing::ObjectType type;
    int64_t size;
  } cases[] = {
      {std::string("blob 5\0hello", 12), nullptr, plumbing::ObjectType::ObjectBlob, 5},
      {std::string("blob 0\0", 7), nullptr, plumbing::ObjectType::ObjectBlob, 0},
      {std::string("tree 007\0", 9), nullptr, plumbing::ObjectType::ObjectTree, 7},
      // The size is digits only, as Git writes it: a sign makes the header malformed.
      {std::string("tag +7\0", 7), &ErrHeader, {}, 0},
      {std::string("blob +5\0hello", 12), &ErrHeader, {}, 0},
      {std::string("commit -1\0", 10), &ErrHeader, {}, 0},
      {std::string("blob -0\0", 8), &ErrHeader, {}, 0},
      {std::string("blob \0", 6), &ErrHeader, {}, 0},
      {std::string("Blob 5\0hello", 12), &plumbing::ErrObjectTypeInvalid, {}, 0},
      {std::string("blob  5\0hello", 13), &ErrHeader, {}, 0},
      {"blob", &ErrHeader, {}, 0},
      {"blob 5", &ErrHeader, {}, 0},
      {std::string("blob 99999999999999999999\0", 26), &ErrHeader, {}, 0},
      {std::string("blob ") + std::string(100, '1'), &ErrHeader, {}, 0},  // bounded header
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::ShellQuote(c.inflated.substr(0, 20)));
    std::string z = Deflate(c.inflated);
    ioutil::BytesReader src(z);
    auto r = NewReader(&src);
    ASSERT_TRUE(r.ok());
    auto h = (*r)->Header();
    if (c.err) {
      ASSERT_FALSE(h.ok());
      EXPECT_TRUE(base::Is(h.error(), *c.err)) << h.error().message();
      continue;
    }
    ASSERT_TRUE(h.ok()) << h.error().message();
    EXPECT_EQ(h->first, c.type);
    EXPECT_EQ(h->second, c.size);
  }
}

TEST(LooseObjectTest, ReadAndErrors) {
  std::string z = Deflate(std::string("blob 5\0hello", 12));
  ioutil::BytesReader src(z);
  auto r = NewReader(&src);
  ASSERT_TRUE(r.ok());
  uint8_t buf[16];
  // The early Read is refused without touching the stream, so the Header call below still starts
  // at the first byte.
  EXPECT_EQ((*r)->Read(buf, sizeof buf).err.message(), "objfile: Header must be called before Read");
  ASSERT_TRUE((*r)->Header().ok());
  std::string content;
  EXPECT_FALSE(ioutil::ReadAll(**r, &content));
  EXPECT_EQ(content, "hello");
  EXPECT_FALSE((*r)->Close());

  std::string junk = "not zlib at all";
  ioutil::BytesReader bad(junk);
  auto nr = NewReader(&bad);
  ASSERT_FALSE(nr.ok());
  // NewReader itself fails, because opening reads the zlib header: 'n' is 0x6E, whose low four
  // bits are 14 instead of deflate's 8.
  EXPECT_TRUE(base::Is(nr.error(), format::packfile::ErrZlibRead));
  EXPECT_EQ(nr.error().message().rfind("zlib reading error: ", 0), 0u) << nr.error().message();
}

// Whole-object reads refuse sizes that do not match the content.
TEST(LooseObjectTest, ReadObjectChecksTheDeclaredSize) {
  // With 4 declared, a fifth byte turns up; with 6, the stream ends while one byte is still owed.
  struct Case {
    std::string inflated;
    const base::Error* err;
  } cases[] = {
      {std::string("blob 5\0hello", 12), nullptr},
      {std::string("blob 4\0hello", 12), &ErrContentPastSize},
      {std::string("blob 6\0hello", 12), &ioutil::ErrUnexpectedEOF},
      {std::string("blob -1\0", 8), &ErrHeader},
      {std::string("blob +5\0hello", 12), &ErrHeader},
      {std::string("blob 134217728\0x", 16), &ioutil::ErrUnexpectedEOF},  // at the limit: little reserved for it
      {std::string("blob 9223372036854775807\0x", 27), &plumbing::ErrObjectTooLarge},  // above it: refused at once
  };
  for (const auto& c : cases) {
    std::string z = Deflate(c.inflated);
    ioutil::BytesReader src(z);
    auto obj = ReadObject(&src);
    if (c.err) {
      ASSERT_FALSE(obj.ok());
      EXPECT_TRUE(base::Is(obj.error(), *c.err)) << obj.error().message();
    } else {
      ASSERT_TRUE(obj.ok()) << obj.error().message();
      EXPECT_EQ((*obj)->Content(), "hello");
    }
  }
  // A stream cut short fails rather than passing for a short object.
  std::string z = Deflate(std::string("blob 1000\0", 10) + std::string(1000, 'x'));
  // A zlib stream ends in a 4-byte Adler-32 checksum, so dropping 6 bytes also takes 2 bytes of
  // compressed data.
  ioutil::BytesReader cut(std::string_view(z).substr(0, z.size() - 6));
  EXPECT_FALSE(ReadObject(&cut).ok());
}

// Loose objects written by git read back to git cat-file's content and id.
TEST(LooseObjectGitTest, MatchesCatFile) {
  testing::TempDir dir;
  std::string repo = dir / "r";
  testing::Sh(dir.path(), "git init -q r");
  // The random file is larger than the 32768-byte copy buffer, so reading it takes several rounds;
  // the fixed seed makes it repeatable. The commit and the annotated tag bring in the remaining
  // object types.
  testing::Sh(repo,
              "python3 -c \"import random; r=random.Random(3); "
              "open('bin','wb').write(bytes(r.getrandbits(8) for _ in range(100000)))\" && "
              "printf 'hello\\n' > a && : > empty && git add -A && git commit -qm m && git tag -a v1 -m t");
  std::string ids = testing::Sh(repo, "git cat-file --batch-all-objects --batch-check='%(objectname) %(objecttype)'");
  std::istringstream lines(ids);
  std::string id, type;
  int n = 0;
  while (lines >> id >> type) {
    SCOPED_TRACE(id);
    std::string file = testing::ReadFileBytes(repo + "/.git/objects/" + id.substr(0, 2) + "/" + id.substr(2));
    ioutil::BytesReader src(file);
    auto obj = ReadObject(&src);
    ASSERT_TRUE(obj.ok()) << obj.error().message();
    EXPECT_EQ(std::string(plumbing::String((*obj)->Type())), type);
    // Naming the type instead of passing -p makes git print a tree's raw bytes, not a listing.
    EXPECT_EQ((*obj)->Content(), testing::Sh(repo, "git cat-file " + type + " " + id));
    EXPECT_EQ((*obj)->GetHash().String(), id);
    ++n;
  }
  // Three blobs, a tree, a commit and a tag make six; the count also keeps an empty listing from
  // passing.
  EXPECT_GE(n, 6);
}

}  // namespace
}  // namespace tovrik::gitvault::format::objfile
