/*
 * Tests the index decoder from two sides: on files built byte by byte in memory, and on indexes
 * that an installed git writes, compared with what git ls-files prints. The builders nest: Fixed
 * makes an entry's leading fields, V2Entry adds name and padding, Ext frames an extension, and
 * File puts a header before the body and a SHA-1 after it. DecodeBytes runs a fresh decoder over
 * the result, so no state passes between decodes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "gitvault/format/index/index.h"
#include "gitvault/test_fixture.h"

namespace tovrik::gitvault::format::index {
namespace {

using testing::Sh;
using testing::TempDir;

base::Error DecodeBytes(const std::string& bytes, Index* idx) {
  ioutil::BytesReader src(bytes);
  return NewDecoder(&src)->Decode(idx);
}

std::string Sha1(const std::string& s) {
  auto h = hash::New(hash::HashAlgorithm::AlgorithmSHA1);
  (void)h->Write(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  uint8_t d[20];
  h->SumInto(d);
  return std::string(reinterpret_cast<const char*>(d), 20);
}

std::string Be32(uint32_t v) {
  std::string o;
  for (int s = 24; s >= 0; s -= 8) o.push_back(static_cast<char>(v >> s));
  return o;
}

// An entry's fixed part with the given flags (and extended flags when `ext` >= 0).
std::string Fixed(uint16_t flags, int ext = -1, char id = '\x11') {
  std::string o;
  // Words hold their own position, so a field read from the wrong place shows: the creation time
  // is 0 s and 1 ns, the device 4. Word 6, the mode, gets a regular file's value. With the 20-byte
  // id and the flags this makes 62 bytes, or 64 with extended flags.
  for (int k = 0; k < 10; ++k) o += Be32(k == 6 ? 0100644 : k);
  o.append(20, id);
  if (ext >= 0) flags |= 0x4000;
  o.push_back(static_cast<char>(flags >> 8));
  o.push_back(static_cast<char>(flags));
  if (ext >= 0) {
    o.push_back(static_cast<char>(ext >> 8));
    o.push_back(static_cast<char>(ext));
  }
  return o;
}

std::string V2Entry(const std::string& name, int ext = -1) {
  // The flags have 12 bits for the length, so 0xFFF stands for any name of 4095 bytes or more,
  // whose end must be found by its NUL.
  std::string o = Fixed(static_cast<uint16_t>(std::min<size_t>(name.size(), 0xFFF)), ext) + name;
  size_t fixed = ext >= 0 ? 64 : 62;
  if (name.size() < 0xFFF) {
    // One to eight NULs round the entry up to a multiple of 8 and leave at least one as
    // terminator. Name "a" gives 62 + 1 = 63, so one NUL and 64 bytes, the figure the truncation
    // cases cut by.
    o.append(8 - (fixed + name.size()) % 8, '\0');
  } else {
    // The terminator is counted before the padding here: a 5000-byte name gives 62 + 5000 + 1 =
    // 5063, so one more NUL follows.
    o.push_back('\0');
    o.append((8 - (fixed + name.size() + 1) % 8) % 8, '\0');
  }
  return o;
}

// `count` is written as given, not derived from the body, so it must match the entries passed in.
// The digest covers header and body and therefore comes last.
std::string File(uint32_t version, uint32_t count, const std::string& body, bool checksum = true) {
  std::string o = "DIRC" + Be32(version) + Be32(count) + body;
  return o + (checksum ? Sha1(o) : std::string(20, '\0'));
}

std::string Ext(const std::string& sig, const std::string& data) {
  return sig + Be32(static_cast<uint32_t>(data.size())) + data;
}

TEST(IndexTest, HeaderAndLayout) {
  Index empty;
  ASSERT_FALSE(DecodeBytes(File(2, 0, ""), &empty));
  EXPECT_EQ(empty.Version, 2u);
  EXPECT_TRUE(empty.Entries.empty());

  // The changed signature also makes the checksum stale, so that case passes only if the signature
  // is judged first. The cuts tell two errors apart: a stream ending exactly where the second
  // entry should start gives ErrEndOfStream, one ending 30 bytes into it gives ErrUnexpectedEOF.
  struct Case {
    const char* name;
    std::string bytes;
    const base::Error* err;
  } cases[] = {
      {"version 1", File(1, 0, ""), &ErrUnsupportedVersion},
      {"version 5", File(5, 0, ""), &ErrUnsupportedVersion},
      {"signature", "DIRX" + File(2, 0, "").substr(4), &ErrMalformedSignature},
      {"zero checksum", File(2, 0, "", false), &ErrInvalidChecksum},
      {"cut inside entries", File(2, 2, V2Entry("a") + V2Entry("b")).substr(0, 12 + 64 + 30),
       &ioutil::ErrUnexpectedEOF},
      {"cut between entries", File(2, 2, V2Entry("a") + V2Entry("b")).substr(0, 12 + 64), &ioutil::ErrEndOfStream},
      {"link extension", File(2, 0, Ext("link", std::string(20, 'x'))), &ErrUnknownExtension},
      {"sdir extension", File(2, 0, Ext("sdir", "")), &ErrUnknownExtension},
      {"cut checksum", File(2, 0, "").substr(0, 25), &ioutil::ErrUnexpectedEOF},
  };
  for (const auto& c : cases) {
    Index idx;
    base::Error err = DecodeBytes(c.bytes, &idx);
    EXPECT_TRUE(base::Is(err, *c.err)) << c.name << ": " << err.message();
  }
}

TEST(IndexTest, NamesAndPadding) {
  std::string n4094(4094, 'a'), n5000(5000, 'b');
  Index idx;
  // The long names lie on either side of the 0xFFF limit, and the short ones after them decode
  // only if that padding was skipped exactly. Version 3 is used because extended flags need it.
  base::Error err =
      DecodeBytes(File(3, 4, V2Entry(n4094) + V2Entry(n5000) + V2Entry("abc", 0x4000) + V2Entry("xyz", 0x2000)), &idx);
  ASSERT_FALSE(err) << err.message();
  ASSERT_EQ(idx.Entries.size(), 4u);
  EXPECT_EQ(idx.Entries[0].Name, n4094);
  EXPECT_EQ(idx.Entries[1].Name, n5000);
  EXPECT_EQ(idx.Entries[2].Name, "abc");
  EXPECT_TRUE(idx.Entries[2].SkipWorktree);
  EXPECT_FALSE(idx.Entries[2].IntentToAdd);
  EXPECT_TRUE(idx.Entries[3].IntentToAdd);
  EXPECT_EQ(idx.Entries[0].Mode, 0100644u);
  EXPECT_EQ(idx.Entries[0].Dev, 4u);
  EXPECT_TRUE(idx.Entries[0].CreatedAt.set);
  EXPECT_EQ(idx.Entries[0].CreatedAt.seconds, 0);
  EXPECT_EQ(idx.Entries[0].CreatedAt.nanoseconds, 1);
}

TEST(IndexTest, Version4Names) {
  // A version 4 name is a count of bytes to drop from the end of the previous name, a suffix to
  // add and a NUL, without padding. Dropping 1 from "a/b" and adding "c" gives "a/c". The length
  // in the flags stays 0, so these names cannot come from it.
  auto v4 = [](int strip, const std::string& suffix) {
    return Fixed(0) + std::string(1, static_cast<char>(strip)) + suffix + '\0';
  };
  Index idx;
  ASSERT_FALSE(DecodeBytes(File(4, 2, v4(0, "a/b") + v4(1, "c")), &idx));
  EXPECT_EQ(idx.Entries[0].Name, "a/b");
  EXPECT_EQ(idx.Entries[1].Name, "a/c");

  Index first;
  base::Error err = DecodeBytes(File(4, 1, v4(1, "x")), &first);
  EXPECT_TRUE(base::Is(err, ErrMalformedIndex));
  EXPECT_EQ(err.message(), "index decoder: malformed index file: non-zero strip length 1 on first V4 entry");
  Index over;
  err = DecodeBytes(File(4, 2, v4(0, "a/b") + v4(4, "c")), &over);
  EXPECT_TRUE(base::Is(err, ErrMalformedIndex));
  EXPECT_EQ(err.message(),
            "index decoder: malformed index file: invalid V4 entry name strip length 4 (previous name length: 3)");
}

TEST(IndexTest, Extensions) {
  std::string id(20, '\x33');
  // A TREE record is a path, NUL, entry count, subtree count and id. A count of -1 marks an
  // invalidated tree, which carries no id; the decoder drops "gone", and finding "sub" after it
  // shows that reading resumed at the right byte.
  std::string tree = std::string("\0", 1) + "3 1\n" + id + std::string("gone\0", 5) + "-1 0\n" +
                     std::string("sub\0", 4) + "1 0\n" + id;
  // REUC gives octal modes for stages 1 to 3, then ids only for stages whose mode is not 0. Stage
  // 2 is absent here, so the second id belongs to stage 3.
  std::string reuc = std::string("p\0", 2) + std::string("100644\0", 7) + std::string("0\0", 2) +
                     std::string("100644\0", 7) + std::string(20, '\x01') + std::string(20, '\x03');
  std::string eoie = Be32(1234) + std::string(20, '\x44');
  Index idx;
  base::Error err = DecodeBytes(File(2, 1,
                                     V2Entry("a") + Ext("TREE", tree) + Ext("REUC", reuc) + Ext("UNTR", "xx") +
                                         Ext("FSMN", std::string(3000, 'f')) + Ext("IEOT", "1234") + Ext("EOIE", eoie)),
                                &idx);
  ASSERT_FALSE(err) << err.message();
  ASSERT_TRUE(idx.Cache);
  ASSERT_EQ(idx.Cache->Entries.size(), 2u);
  EXPECT_EQ(idx.Cache->Entries[0].Path, "");
  EXPECT_EQ(idx.Cache->Entries[0].Entries, 3);
  EXPECT_EQ(idx.Cache->Entries[0].Trees, 1);
  EXPECT_EQ(idx.Cache->Entries[1].Path, "sub");
  ASSERT_TRUE(idx.ResolveUndo);
  ASSERT_EQ(idx.ResolveUndo->Entries.size(), 1u);
  const auto& stages = idx.ResolveUndo->Entries[0].Stages;
  ASSERT_EQ(stages.size(), 2u);
  EXPECT_EQ(stages.at(1).bytes[0], 1);
  EXPECT_EQ(stages.at(3).bytes[0], 3);
  ASSERT_TRUE(idx.EndOfIndexEntry);
  EXPECT_EQ(idx.EndOfIndexEntry->Offset, 1234u);

  // A TREE record cut inside its path ends the extension quietly; one cut inside its id is an error.
  Index quiet;
  EXPECT_FALSE(DecodeBytes(File(2, 0, Ext("TREE", tree + "partial")), &quiet));
  EXPECT_EQ(quiet.Cache->Entries.size(), 2u);
  Index cut;
  EXPECT_TRUE(DecodeBytes(File(2, 0, Ext("TREE", std::string("\0", 1) + "1 0\n" + "short")), &cut)
                  .SameAs(ioutil::ErrUnexpectedEOF));
  Index bad_count;
  EXPECT_TRUE(DecodeBytes(File(2, 0, Ext("TREE", std::string("\0", 1) + "x 0\n" + id)), &bad_count));
  Index bad_mode;
  EXPECT_TRUE(DecodeBytes(File(2, 0, Ext("REUC", std::string("p\0", 2) + std::string("9\0", 2))), &bad_mode));
}

// Index files written by git decode to git ls-files --stage's entries.
TEST(IndexGitTest, MatchesLsFiles) {
  TempDir dir;
  std::string repo = dir / "r";
  Sh(dir.path(), "git init -q -b main r");
  Sh(repo,
     "mkdir -p d/e && for i in 1 2 3 4 5 6; do echo $i > f$i; echo $i > d/e/g$i; done && "
     "printf x > 'sp ace' && ln -s f1 link && chmod +x f2 && git add -A && git commit -qm one");
  // The steps share one repository and must run in order: "resolved", for one, needs the conflict
  // left by the step before it. The merge is expected to fail, and its || true keeps that from
  // becoming the command's exit status.
  struct Step {
    const char* name;
    const char* cmd;
  } steps[] = {
      {"v2", "git update-index --index-version 2"},
      {"v3 skip-worktree", "git update-index --index-version 3 && git update-index --skip-worktree f3 d/e/g2"},
      {"v4", "git update-index --index-version 4"},
      {"untracked cache",
       "git config core.untrackedCache true && git update-index --untracked-cache && "
       "echo u > untracked && git status --porcelain >/dev/null"},
      {"eoie and ieot",
       "git -c index.recordEndOfIndexEntries=true -c index.recordOffsetTable=true "
       "-c index.threads=2 update-index --index-version 2 && "
       "git -c index.recordEndOfIndexEntries=true -c index.recordOffsetTable=true update-index "
       "--really-refresh >/dev/null"},
      {"conflict",
       "git checkout -q -b side && echo side > f4 && git commit -qam side && git checkout -q main && "
       "echo main > f4 && git commit -qam main && (git merge -q side >/dev/null 2>&1 || true)"},
      {"resolved", "echo done > f4 && git add f4"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    Sh(repo, step.cmd);
    std::string bytes = testing::ReadFileBytes(repo + "/.git/index");
    Index idx;
    base::Error err = DecodeBytes(bytes, &idx);
    ASSERT_FALSE(err) << err.message();
    std::ostringstream got, skipped;
    for (const auto& e : idx.Entries) {
      char mode[16];
      std::snprintf(mode, sizeof mode, "%06o", e.Mode);
      got << mode << " " << e.Hash.String() << " " << e.Stage << "\t" << e.Name << "\n";
      if (e.SkipWorktree) skipped << e.Name << "\n";
    }
    // With -z git prints names unquoted, and tr turns the NUL terminators into the newlines
    // written above.
    EXPECT_EQ(got.str(), Sh(repo, "git ls-files --stage -z | tr '\\0' '\\n'"));
    EXPECT_EQ(skipped.str(), Sh(repo, "git ls-files -t -z | tr '\\0' '\\n' | sed -n 's/^S //p'"));
    if (std::string(step.name) == "eoie and ieot") {
      EXPECT_TRUE(idx.EndOfIndexEntry);
    }
    if (std::string(step.name) == "resolved") {
      ASSERT_TRUE(idx.ResolveUndo);
      EXPECT_EQ(idx.ResolveUndo->Entries.at(0).Path, "f4");
      // Adding the resolved f4 replaces its three conflict stages by one entry, and git keeps the
      // old stages in REUC.
      EXPECT_EQ(idx.ResolveUndo->Entries.at(0).Stages.size(), 3u);
    }
  }
}

}  // namespace
}  // namespace tovrik::gitvault::format::index
