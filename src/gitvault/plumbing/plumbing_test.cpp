/*
 * Pins object ids, type names, file modes, reference names and error identities to fixed expected
 * values, and compares ids with those of the installed git program as well. Several tests walk a
 * table of cases in one loop and usually stream the input into the assertion, so that a failure
 * shows its row. The tests share no state, but the order of statements inside one can matter, as
 * where a reader is taken before a write. The Git comparison needs a working git command and a
 * temporary directory.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "gitvault/plumbing/errors.h"
#include "gitvault/plumbing/filemode.h"
#include "gitvault/plumbing/hash.h"
#include "gitvault/plumbing/object.h"
#include "gitvault/plumbing/reference.h"
#include "gitvault/test_fixture.h"

namespace tovrik::gitvault::plumbing {
namespace {

using testing::Sh;
using testing::TempDir;
using testing::WriteFileBytes;

// An id covers a header as well as the content, so the empty blob and the empty tree have
// different ids although both hold no bytes: "blob 0" and "tree 0", each with a NUL, are what gets
// hashed.
TEST(HashTest, KnownIds) {
  EXPECT_EQ(ComputeHash(ObjectType::ObjectBlob, "").String(), "e69de29bb2d1d6434b8b29ae775ad8c2e48c5391");
  EXPECT_EQ(ComputeHash(ObjectType::ObjectTree, "").String(), "4b825dc642cb6eb9a060e54bf8d69288fbee4904");
  EXPECT_EQ(ComputeHash(ObjectType::ObjectBlob, "hello world").String(), "95d09f2b10159347eece71399a7e2e907ea3df4f");
}

TEST(HashTest, HeaderNames) {
  // Kinds without a name of their own are still hashed, under the word "unknown", rather than
  // refused.
  struct Case {
    ObjectType kind;
    const char* header;
  } cases[] = {{static_cast<ObjectType>(0), "unknown"},
               {static_cast<ObjectType>(5), "unknown"},
               {ObjectType::ObjectAny, "any"},
               {ObjectType::ObjectOffsetDelta, "ofs-delta"},
               {ObjectType::ObjectCommit, "commit"}};
  for (const auto& c : cases) {
    // The size is given up front because the header precedes the content in the hashed message.
    Hasher h = NewHasher(c.kind, 3);
    h.Write("abc");
    auto expect = hash::New(hash::HashAlgorithm::AlgorithmSHA1);
    // The explicit length 4 keeps the leading NUL, which would otherwise end the literal at once.
    // For a commit the message becomes "commit 3", NUL, "abc".
    std::string all = std::string(c.header) + " 3" + std::string("\0abc", 4);
    (void)expect->Write(reinterpret_cast<const uint8_t*>(all.data()), all.size());
    uint8_t d[20];
    expect->SumInto(d);
    EXPECT_EQ(0, std::memcmp(h.Sum().bytes.data(), d, 20)) << c.header;
    // Sum leaves the state as it is: writing on continues the same message.
    EXPECT_EQ(h.Sum(), h.Sum());
  }
}

TEST(HashTest, NewHashAndIsHash) {
  // NewHash reports no error: it decodes pairs of hex digits up to the first bad or incomplete
  // pair, fills the rest with zeros and drops what exceeds 20 bytes. Thus "12zz34" keeps only 12,
  // although 34 would decode, and "abc" loses its odd last digit.
  struct Case {
    std::string text;
    std::string want;  // String() of the result
  } cases[] = {
      {"", std::string(40, '0')},           {"ABCDEF", "abcdef" + std::string(34, '0')},
      {"abc", "ab" + std::string(38, '0')}, {"12zz34", "12" + std::string(38, '0')},
      {"zz12", std::string(40, '0')},       {std::string(64, 'f'), std::string(40, 'f')},
  };
  for (const auto& c : cases) EXPECT_EQ(NewHash(c.text).String(), c.want) << c.text;
  EXPECT_TRUE(NewHash("").IsZero());
  // IsHash is the strict counterpart: exactly 40 hex digits, in upper or lower case.
  EXPECT_TRUE(IsHash(std::string(40, 'A')));
  EXPECT_FALSE(IsHash(std::string(39, 'a')));
  EXPECT_FALSE(IsHash(std::string(41, 'a')));
  EXPECT_FALSE(IsHash(std::string(39, 'a') + "g"));
}

TEST(HashTest, Ordering) {
  std::vector<Hash> list = {NewHash("0100"), NewHash("00ff"), NewHash("ff")};
  HashSlice s{&list};
  // Less takes indexes into the list it points to, so this must run before the sort moves the
  // entries. Bytes are compared from the front: 00 ff sorts before 01 00.
  EXPECT_TRUE(s.Less(1, 0));
  HashesSort(list);
  EXPECT_EQ(list[0], NewHash("00ff"));
  EXPECT_EQ(list[2], NewHash("ff"));
}

// ComputeHash agrees with git hash-object over a corpus of contents and kinds.
TEST(HashTest, MatchesGitHashObject) {
  TempDir dir;
  // A fixed seed makes the random contents the same on each run, so a failing index can be
  // reproduced.
  std::mt19937 rng(7);
  std::vector<std::pair<ObjectType, std::string>> corpus;
  // Sizes gather around SHA-1's 64-byte block, where padding may need another block. The header
  // counts too: "blob 56" and its NUL take 8 bytes, so 56 bytes of content fill one block exactly.
  for (size_t size : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 1000u, 70000u}) {
    std::string s(size, '\0');
    for (auto& c : s) c = static_cast<char>(rng());
    corpus.emplace_back(ObjectType::ObjectBlob, s);
  }
  // Git can convert line endings when it hashes a file; the ids agree only if the CRLF is hashed
  // unchanged.
  corpus.emplace_back(ObjectType::ObjectBlob, "line\r\nwith crlf\n");
  // A tree entry is mode, space, name, NUL and 20 raw id bytes. The length 9 counts the NUL, which
  // must not be lost.
  std::string tree_entry = std::string("100644 a\0", 9) + std::string(20, '\x11');
  corpus.emplace_back(ObjectType::ObjectTree, tree_entry);
  corpus.emplace_back(ObjectType::ObjectCommit,
                      "tree 4b825dc642cb6eb9a060e54bf8d69288fbee4904\nauthor a <a> 0 +0000\n"
                      "committer a <a> 0 +0000\n\nmsg\n");
  for (size_t i = 0; i < corpus.size(); ++i) {
    std::string f = dir / ("obj" + std::to_string(i));
    WriteFileBytes(f, corpus[i].second);
    std::string kind(String(corpus[i].first));
    // The --literally option skips git's checks of the object's format. Git ends the id with a
    // newline, hence the one added to the computed id below.
    std::string want = Sh(dir.path(), "git hash-object --literally -t " + kind + " obj" + std::to_string(i));
    EXPECT_EQ(ComputeHash(corpus[i].first, corpus[i].second).String() + "\n", want) << i;
  }
}

TEST(ObjectTypeTest, NamesAndParsing) {
  EXPECT_EQ(String(static_cast<ObjectType>(5)), "unknown");
  EXPECT_EQ(String(static_cast<ObjectType>(0)), "unknown");
  EXPECT_EQ(String(ObjectType::ObjectAny), "any");
  EXPECT_EQ(String(ObjectType::ObjectOffsetDelta), "ofs-delta");
  // Each accepted name must survive the round trip from text to type and back.
  for (const char* ok : {"commit", "tree", "blob", "tag", "ofs-delta", "ref-delta"}) {
    auto t = ParseObjectType(ok);
    ASSERT_TRUE(t.ok()) << ok;
    EXPECT_EQ(String(*t), ok);
  }
  // Parsing is case-sensitive and narrower than String: "any" and "unknown" are printed for some
  // values but are not accepted as input.
  for (const char* bad : {"Commit", "any", "", "unknown"}) {
    auto t = ParseObjectType(bad);
    ASSERT_FALSE(t.ok());
    EXPECT_TRUE(base::Is(t.error(), ErrObjectTypeInvalid));
    EXPECT_EQ(t.error().message(), "invalid object type");
  }
}

TEST(MemoryObjectTest, IdFollowsContent) {
  // With no size set and nothing written, the object already counts as complete, so its id is that
  // of the empty blob and not zero.
  MemoryObject empty;
  empty.SetType(ObjectType::ObjectBlob);
  EXPECT_EQ(empty.GetHash().String(), "e69de29bb2d1d6434b8b29ae775ad8c2e48c5391");

  MemoryObject o;
  o.SetType(ObjectType::ObjectBlob);
  o.SetSize(10);
  // Ten bytes are declared but none written, so there is no id yet and the zero hash stands for
  // that.
  EXPECT_TRUE(o.GetHash().IsZero());
  auto before = o.Reader();
  ASSERT_TRUE(before.ok());
  (void)o.Write(reinterpret_cast<const uint8_t*>("0123456789"), 10);
  // The id is available once the content reaches the declared size. The eleventh byte written next
  // joins the content but leaves this id alone.
  EXPECT_EQ(o.GetHash(), ComputeHash(ObjectType::ObjectBlob, "0123456789"));
  (void)o.Write(reinterpret_cast<const uint8_t*>("x"), 1);
  EXPECT_EQ(o.GetHash(), ComputeHash(ObjectType::ObjectBlob, "0123456789"));  // never recomputed
  // A reader taken before a write does not see the later bytes.
  std::string seen;
  // ReadAll returns an error that tests true on failure, so EXPECT_FALSE means the read succeeded.
  EXPECT_FALSE(ioutil::ReadAll(**before, &seen));
  EXPECT_EQ(seen, "");
  auto after = o.Reader();
  seen.clear();
  EXPECT_FALSE(ioutil::ReadAll(**after, &seen));
  EXPECT_EQ(seen, "0123456789x");

  MemoryObject sized;
  sized.SetSize(100);
  (void)sized.Write(reinterpret_cast<const uint8_t*>("abc"), 3);
  (void)sized.Write(reinterpret_cast<const uint8_t*>("defg"), 4);
  // Writing replaces the declared size with the real one: 3 + 4 = 7, not 100.
  EXPECT_EQ(sized.Size(), 7);
}

TEST(FileModeTest, Parse) {
  // Modes are octal text that must fit 32 bits; leading zeros do not matter. 37777777777 is 2^32 -
  // 1, the largest accepted value, and 40000000000 is 2^32, the first one refused. The 8 in "1008"
  // is no octal digit.
  struct Case {
    const char* text;
    bool ok;
    uint32_t want;
  } cases[] = {{"100644", true, filemode::ModeRegular},
               {"0100644", true, filemode::ModeRegular},
               {"40000", true, filemode::ModeDirectory},
               {"37777777777", true, 0xFFFFFFFFu},
               {"", false, 0},
               {"1008", false, 0},
               {"9", false, 0},
               {"40000000000", false, 0}};
  for (const auto& c : cases) {
    auto m = filemode::New(c.text);
    EXPECT_EQ(m.ok(), c.ok) << c.text;
    if (m.ok()) {
      EXPECT_EQ(*m, c.want) << c.text;
    }
  }
}

TEST(ReferenceNameTest, IsSafe) {
  // IsSafe looks only at what matters for a path, so a space or a hidden name passes here though
  // Validate refuses both. Outside refs/ only capitals and underscores pass, which is why the
  // digit in "HEAD2" fails.
  struct Case {
    std::string name;
    bool safe;
  } cases[] = {{"", false},
               {"head", false},
               {"HEAD2", false},
               {"refs", false},
               {"HEAD", true},
               {"FETCH_HEAD", true},
               {"ORIG_HEAD", true},
               {"refs/", false},
               {"refs/heads/", false},
               {"refs//x", false},
               {"refs/./x", false},
               {"refs/heads/../x", false},
               {"refs/a\\b", false},
               {"refs/heads/main", true},
               {"refs/HEAD", true},
               {"refs/heads/.hidden", true},
               {"refs/heads/a b", true}};
  for (const auto& c : cases) EXPECT_EQ(ReferenceName(c.name).IsSafe(), c.safe) << c.name;
}

TEST(ReferenceNameTest, Validate) {
  // A name needs no refs/ prefix to be valid, as "foo/bar" shows. A leading dash is refused only
  // directly below refs/heads/ or refs/tags/. The literal with \x01 is split in two because a hex
  // escape would take the following "b" as another digit.
  struct Case {
    std::string name;
    bool valid;
  } cases[] = {
      {"HEAD", true},
      {"main", false},
      {"refs/heads/main", true},
      {"refs/heads/feature/x", true},
      {"refs/HEAD", true},
      {"foo/bar", true},
      {"refs/heads/-x", false},
      {"refs/tags/-x", false},
      {"refs/heads/a/-x", true},
      {"refs/remotes/-x", true},
      {"refs/heads/x.", false},
      {"refs/heads/.x", false},
      {"refs/heads/a..b", false},
      {"refs/heads/x.lock", false},
      {"refs/heads/x.lock/y", false},
      {"refs/heads/@", false},
      {"refs/heads/a@{b", false},
      {"refs/heads/a b", false},
      {"refs/heads/a\tb", false},
      {"refs/heads/a\nb", false},
      {"refs/heads/a~b", false},
      {"refs/heads/a^b", false},
      {"refs/heads/a:b", false},
      {"refs/heads/a?b", false},
      {"refs/heads/a*b", false},
      {"refs/heads/a[b", false},
      {"refs/heads/a\\b", false},
      {"refs/heads/a\x01"
       "b",
       false},
      {"refs/heads/a\x7f", false},
      {"refs/heads/a@b", true},
      {"refs/heads/caf\xc3\xa9", true},
      {"/refs/heads/x", false},
      {"refs/heads/x/", false},
      {"refs//heads", false},
      {"", false},
  };
  for (const auto& c : cases) {
    base::Error err = ReferenceName(c.name).Validate();
    EXPECT_EQ(err.ok(), c.valid) << c.name;
    if (!err.ok()) {
      EXPECT_TRUE(base::Is(err, ErrReferenceNameInvalid));
    }
  }
  // IsBranch tests the prefix alone, so it holds even with no branch name after the slash.
  EXPECT_TRUE(ReferenceName("refs/heads/").IsBranch());
  EXPECT_FALSE(ReferenceName("refs/heads").IsBranch());
  EXPECT_TRUE(NewTagReferenceName("v1").IsTag());
}

TEST(ReferenceTest, FromStrings) {
  auto sym = NewReferenceFromStrings("HEAD", "ref: refs/heads/main");
  EXPECT_EQ(sym->Type(), ReferenceType::ReferenceSymbolic);
  EXPECT_EQ(sym->Target().String(), "refs/heads/main");
  // Without the space the text is not symbolic. It is then read as an id, and since "re" is no hex
  // pair the result is a zero hash, not an error.
  auto nospace = NewReferenceFromStrings("HEAD", "ref:refs/heads/main");
  EXPECT_EQ(nospace->Type(), ReferenceType::ReferenceHash);
  EXPECT_TRUE(nospace->GetHash().IsZero());
  // Exactly five characters are cut off, so a second space stays in the target.
  auto two = NewReferenceFromStrings("HEAD", "ref:  refs/heads/main");
  EXPECT_EQ(two->Target().String(), " refs/heads/main");
  EXPECT_EQ(NewReferenceFromStrings("HEAD", "REF: refs/heads/main")->Type(), ReferenceType::ReferenceHash);
  std::string id = "95d09f2b10159347eece71399a7e2e907ea3df4f";
  auto h = NewReferenceFromStrings("refs/heads/x", id);
  EXPECT_EQ(h->Type(), ReferenceType::ReferenceHash);
  EXPECT_EQ(h->GetHash().String(), id);
  EXPECT_TRUE(h->Target().String().empty());
}

TEST(ErrorsTest, JoinedErrorsKeepBothIdentities) {
  base::Error a = base::NewSentinel("a"), b = base::NewSentinel("b");
  // The joined message is the first argument as given; a and b contribute only their identities,
  // which also survive a further Wrap.
  base::Error j = Join("a: b", a, b);
  EXPECT_EQ(j.message(), "a: b");
  EXPECT_TRUE(ErrorIs(j, a));
  EXPECT_TRUE(ErrorIs(base::Wrap(j, "ctx"), b));
  EXPECT_TRUE(base::Is(j, b));
  EXPECT_FALSE(ErrorIs(j, ErrObjectMissing));
}

}  // namespace
}  // namespace tovrik::gitvault::plumbing
