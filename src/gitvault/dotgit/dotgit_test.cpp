/*
 * Checks how packs, loose objects, quarantine directories and alternates are found in a Git
 * directory, how a linked worktree's paths are split between two views, and how a large object is
 * inflated on demand. Nearly all tests build a small tree in memory, make a `DotGit` over it and
 * compare ids, root paths or whole error texts. The in-memory view also logs what is done to it,
 * and several tests read that log to prove which path or view was used, or that nothing was
 * opened. The alternates test for paths outside the view needs real directories, so it runs on a
 * temporary one. The line reader is tested directly through `internal`.
 */
#include "gitvault/dotgit/dotgit.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include "gitvault/format/objfile/reader.h"
#include "gitvault/format/packfile/errors.h"
#include "gitvault/plumbing/errors.h"
#include "gitvault/test_fixture.h"
#include "platform/mem_fs.h"

namespace tovrik::gitvault::dotgit {
namespace {

using plumbing::Hash;
using plumbing::NewHash;

std::string Deflate(std::string_view data) {
  // `compressBound` gives the worst-case size, so the buffer cannot be too small. `compress` then
  // writes the real length back into `n`, and the resize cuts the unused tail.
  uLongf n = compressBound(static_cast<uLong>(data.size()));
  std::string out(n, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(data.data()),
           static_cast<uLong>(data.size()));
  out.resize(n);
  return out;
}

// Builds the bytes of a loose object: type, space, decimal length, a NUL and the content, deflated
// as one stream. `Loose("blob", "hello world")` deflates "blob 11", NUL, "hello world". The length
// is taken from the content, so a test that needs a header at odds with its content calls
// `Deflate` itself.
std::string Loose(std::string_view type, std::string_view content) {
  return Deflate(std::string(type) + " " + std::to_string(content.size()) + std::string(1, '\0') +
                 std::string(content));
}

std::shared_ptr<platform::MemFileSystem> MemFs() { return std::make_shared<platform::MemFileSystem>(); }

// The bytes read before a failure are returned along with the error, which lets a test check how
// much was handed out before the read stopped.
std::string ReadAllOf(ioutil::ReadCloser& r, base::Error* err) {
  std::string out;
  *err = ioutil::ReadAll(r, &out);
  return out;
}

const std::string kId40 = "0123456789abcdef0123456789abcdef01234567";

TEST(DotGitTest, ListsPacksByFileName) {
  auto fs = MemFs();
  // None of these first three names reaches the expected list: one has no id, one has an id that
  // is not hexadecimal, and one has the all-zero id.
  fs->AddFile("objects/pack/pack-.pack", "");
  fs->AddFile("objects/pack/pack-zz.pack", "");
  fs->AddFile("objects/pack/pack-" + std::string(40, '0') + ".pack", "");
  fs->AddFile("objects/pack/readme.txt", "");
  fs->AddFile("objects/pack/pack-" + kId40 + ".keep", "");
  fs->AddFile("objects/pack/pack-" + kId40 + ".idx", "idx");
  fs->AddFile("objects/pack/pack-" + kId40 + ".pack", "pack");
  fs->AddFile("objects/pack/pack-ABCDEF0123456789ABCDEF0123456789ABCDEF01.pack", "");
  fs->AddFile("objects/pack/pack-abcd.pack", "");
  fs->AddDir("objects/pack/pack-1234.pack");  // directories count like files
  auto dir = New(fs);
  auto ids = dir->ObjectPacks();
  ASSERT_TRUE(ids.ok()) << ids.error().message();
  std::vector<std::string> got;
  for (const auto& id : *ids) got.push_back(id.String());
  // The order is that of the file names by byte value: digits, then upper case, then lower case. A
  // short id is filled up with zeros on the right, so "1234" becomes 1234 and 36 zeros, and the
  // upper-case id comes back in lower case.
  EXPECT_EQ(got, (std::vector<std::string>{kId40, "1234" + std::string(36, '0'),
                                           "abcdef0123456789abcdef0123456789abcdef01", "abcd" + std::string(36, '0')}));
  EXPECT_TRUE(dir->ObjectPack(NewHash(kId40)).ok());
  EXPECT_TRUE(dir->ObjectPackIdx(NewHash(kId40)).ok());
  // Opening uses the lower-case name: the upper-case file is not found, nor is the short one or a missing idx.
  for (const auto& id : {(*ids)[1], (*ids)[2], (*ids)[3]}) {
    EXPECT_TRUE(dir->ObjectPack(id).error().SameAs(ErrPackfileNotFound)) << id.String();
    EXPECT_TRUE(dir->ObjectPackIdx(id).error().SameAs(ErrPackfileNotFound)) << id.String();
  }
  // The path opened is built from the id and not remembered from the listing: the file listed was
  // pack-abcd.pack, yet the name tried has the 36 zeros. It ends in .idx because the index is the
  // last thing the loop asks for.
  EXPECT_EQ(fs->Events().back().path, "objects/pack/pack-abcd" + std::string(36, '0') + ".idx");
  // No pack directory: no packs, no error.
  auto empty = New(MemFs())->ObjectPacks();
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->empty());
}

TEST(DotGitTest, ListsLooseObjectsFromTwoDigitDirectories) {
  auto fs = MemFs();
  const std::string rest(38, '1');
  fs->AddFile("objects/00/" + std::string(38, '0'), "");
  fs->AddFile("objects/AB/" + rest, "");
  fs->AddFile("objects/ab/" + rest, "");
  fs->AddFile("objects/ab/tmp_obj_1", "");
  fs->AddFile("objects/ab.tmp/" + rest, "");
  fs->AddFile("objects/info/" + rest, "");
  fs->AddFile("objects/pack/" + rest, "");
  // A plain file with a two-digit name must be passed over without failing the listing.
  fs->AddFile("objects/cd", "a file, not a directory");
  auto ids = New(fs)->Objects();
  ASSERT_TRUE(ids.ok()) << ids.error().message();
  std::vector<std::string> got;
  for (const auto& id : *ids) got.push_back(id.String());
  // AB and ab both decode to the same first byte, so the same id is given twice: duplicates are
  // not removed. The third id comes from ab/tmp_obj_1, where decoding stops at the "t" and leaves
  // the other 38 digits zero, so a caller can meet an id that has no object file.
  EXPECT_EQ(got, (std::vector<std::string>{"ab" + rest, "ab" + rest, "ab" + std::string(38, '0')}));

  // The callback's first error stops the walk and is returned.
  const base::Error stop = base::NewError("stop here");
  int calls = 0;
  base::Error err = New(fs)->ForEachObjectHash([&](const Hash&) {
    ++calls;
    return stop;
  });
  EXPECT_TRUE(err.SameAs(stop));
  // The tree yields three ids, so a count of one shows that the walk ended at the first error.
  EXPECT_EQ(calls, 1);
  auto none = New(MemFs())->Objects();
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->empty());
}

TEST(DotGitTest, QuarantineFallback) {
  auto fs = MemFs();
  const std::string a = "aa" + std::string(38, '1'), b = "bb" + std::string(38, '2');
  fs->AddFile("objects/incoming-1/aa/" + a.substr(2), "first");
  fs->AddFile("objects/tmp_objdir-incoming-x/aa/" + a.substr(2), "second");
  // A plain file whose name looks like a quarantine directory must not upset the search.
  fs->AddFile("objects/incoming-not-a-dir", "");
  auto dir = New(fs);
  auto f = dir->Object(NewHash(a));
  ASSERT_TRUE(f.ok()) << f.error().message();
  // The later quarantine directory by name wins.
  EXPECT_EQ((*f)->Path(), "objects/tmp_objdir-incoming-x/aa/" + a.substr(2));
  // Absent everywhere: the first open's absent-path error.
  auto miss = dir->Object(NewHash(b));
  ASSERT_FALSE(miss.ok());
  EXPECT_TRUE(base::Is(miss.error(), platform::ErrNotExist));
  // The path in the text tells the two attempts apart: the second open would have named a path
  // below objects/tmp_objdir-incoming-x.
  EXPECT_EQ(miss.error().message(), "open objects/bb/" + b.substr(2) + ": file does not exist");

  // The search is made once: a quarantine directory that appears after the first miss is never seen.
  auto fs2 = MemFs();
  // With an empty objects directory the first miss runs the search and finds no quarantine
  // directory, and that result is what the instance keeps.
  fs2->AddDir("objects");
  auto dir2 = New(fs2);
  EXPECT_FALSE(dir2->Object(NewHash(a)).ok());
  fs2->AddFile("objects/incoming-late/aa/" + a.substr(2), "late");
  EXPECT_FALSE(dir2->Object(NewHash(a)).ok());
  // The search result belongs to one instance, so a new `DotGit` over the same files does find the
  // late directory.
  EXPECT_TRUE(New(fs2)->Object(NewHash(a)).ok());
}

// One alternates file and its outcome. An empty `error` means that the call must succeed and
// `roots` is compared; otherwise `roots` is ignored.
struct AlternatesCase {
  std::string name;
  std::string content;
  std::vector<std::string> roots;  // root paths of the alternates, or
  std::string error;               // the whole error text
};

TEST(DotGitTest, AlternatesLines) {
  // A line names an objects directory, while the alternate is rooted one level above it:
  // alt/objects gives /alt. ../../alt/objects climbs past the root, is held there and gives /alt
  // too. A line starting with # is taken as a path, and one bad line fails the whole call even
  // when a good line came before it. The last case has 70000 bytes against the limit of 65535.
  const std::vector<AlternatesCase> cases = {
      {"own directory", "\n", {"/"}, ""},
      {"objects names the own directory", "objects\n", {"/"}, ""},
      {"relative, clamped at the root", "../../alt/objects\r\n", {"/alt"}, ""},
      {"backslashes", "alt\\objects", {"/alt"}, ""},
      {"absolute, made relative", "/alt/objects\n/other/objects\n", {"/alt", "/other"}, ""},
      {"duplicate line", "alt/objects\nalt/objects\n", {"/alt"}, ""},
      {"comment line",
       "alt/objects\n# note\n",
       {},
       "invalid object directory \"# note\": stat # note: file does not exist"},
      {"not a directory",
       "alt/objects/info/file",
       {},
       "invalid object directory \"alt/objects/info/file\": not a directory"},
      {"another drive",
       "C:\\repo\\objects\n",
       {},
       "cannot make path \"C:\\\\repo\\\\objects\" relative: cannot make C:\\repo\\objects relative to /"},
      {"line too long", std::string(70000, 'a'), {}, "line too long"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The tree is the same for every case, but it is built anew so that the alternates file is the
    // one difference.
    auto fs = MemFs();
    fs->AddDir("objects");
    fs->AddDir("alt/objects");
    fs->AddFile("alt/objects/info/file", "");
    fs->AddDir("other/objects");
    fs->AddFile("objects/info/alternates", c.content);
    auto alts = New(fs)->Alternates();
    if (!c.error.empty()) {
      ASSERT_FALSE(alts.ok());
      EXPECT_EQ(alts.error().message(), c.error);
      continue;
    }
    ASSERT_TRUE(alts.ok()) << alts.error().message();
    std::vector<std::string> roots;
    for (const auto& a : *alts) roots.push_back(a->Fs()->RootPath());
    EXPECT_EQ(roots, c.roots);
  }
  // No alternates file: the absent-path failure.
  EXPECT_TRUE(base::Is(New(MemFs())->Alternates().error(), platform::ErrNotExist));
}

TEST(DotGitTest, AlternatesOutsideTheViewAreRefused) {
  testing::TempDir tmp;
  testing::WriteFileBytes(tmp / "repo/.git/objects/info/alternates", tmp / "other/objects\n");
  // These two files exist so that their objects directories do. The refusal below is then due to
  // where the directory lies and not to its absence.
  testing::WriteFileBytes(tmp / "other/objects/info/x", "");
  testing::WriteFileBytes(tmp / "repo/.git/inside/objects/info/x", "");
  auto fs = platform::NewOSFileSystem(tmp / "repo/.git");
  ASSERT_TRUE(fs.ok());
  auto alts = New(*fs)->Alternates();
  ASSERT_FALSE(alts.ok());
  EXPECT_TRUE(base::Is(alts.error(), platform::ErrInvalidPath)) << alts.error().message();
  // From repo/.git two steps up lead to the temporary directory, hence ../../other/objects. Only
  // the start of the text is compared, since the rest comes from the platform view.
  EXPECT_EQ(alts.error().message().rfind("invalid object directory \"../../other/objects\": ", 0), 0u);
  // The same kind of line naming a directory inside the view is read.
  testing::WriteFileBytes(tmp / "repo/.git/objects/info/alternates", tmp / "repo/.git/inside/objects\n");
  alts = New(*fs)->Alternates();
  ASSERT_TRUE(alts.ok()) << alts.error().message();
  ASSERT_EQ(alts->size(), 1u);
  EXPECT_EQ((*alts)[0]->Fs()->RootPath(), tmp / "repo/.git/inside");
}

TEST(RepositoryFilesystemTest, SharedNamesGoToTheCommonDirectory) {
  auto own = MemFs(), common = MemFs();
  // The flag is true when the path must go to the common directory. HEAD and its log stay with the
  // worktree, while branches and their logs are shared. Matching respects case, so Objects/x is
  // not a shared name, and a leading "./" does not hide one.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"objects/pack/pack-x.pack", true},
      {"refs/heads/main", true},
      {"logs/refs/heads/main", true},
      {"packed-refs", true},
      {"config", true},
      {"info/attributes", true},
      {"worktrees/x/HEAD", true},
      {"refs/bisect/bad", true},
      {"shallow", true},
      {"HEAD", false},
      {"index", false},
      {"logs/HEAD", false},
      {"refs/bisect", false},
      {"refs/rewritten", false},
      {"refs/worktree", false},
      {"modules/sub/HEAD", false},
      {"commondir", false},
      {"Objects/x", false},
      {"refs\\bisect", false},
      {"./refs/heads/x", true},
  };
  for (const auto& [path, to_common] : cases) {
    SCOPED_TRACE(path);
    own->AddFile("x", "");
    common->AddFile("x", "");
    auto repo = NewRepositoryFilesystem(own, common);
    // Both views live through all rounds, so their logs are emptied just before the one call that
    // is counted.
    own->ClearEvents();
    common->ClearEvents();
    (void)repo->Open(path);
    // Whether the open succeeds does not matter, and many of these paths do not exist. The attempt
    // is logged in the view that received it, and the other view must stay untouched.
    EXPECT_EQ(common->Events().size(), to_common ? 1u : 0u);
    EXPECT_EQ(own->Events().size(), to_common ? 0u : 1u);
  }
  // Without a common directory every path stays with the worktree's own.
  auto alone = NewRepositoryFilesystem(own, nullptr);
  own->ClearEvents();
  (void)alone->ReadDir("objects");
  // "objects" is a shared name in the table above, so it stays here only because there is no
  // common view.
  EXPECT_EQ(own->Events().size(), 1u);
  EXPECT_EQ(alone->RootPath(), own->RootPath());
}

TEST(LazyObjectTest, ReadsOnlyWhenAskedAndChecksTheHeader) {
  auto fs = MemFs();
  const std::string hex = "ab" + std::string(38, '3');
  const std::string path = "objects/ab/" + hex.substr(2);
  fs->AddFile(path, Loose("blob", "hello world"));
  // Type and size are what the caller claims, 11 being the length of "hello world". They are not
  // compared with the file until `Reader` is called.
  auto obj = NewEncodedObject(New(fs), NewHash(hex), plumbing::ObjectType::ObjectBlob, 11);
  EXPECT_TRUE(fs->Opened().empty());
  EXPECT_EQ(obj->Size(), 11);
  EXPECT_EQ(obj->Type(), plumbing::ObjectType::ObjectBlob);
  EXPECT_EQ(obj->GetHash().String(), hex);
  EXPECT_TRUE(obj->Writer().error().SameAs(ErrNotSupported));
  for (int round = 0; round < 2; ++round) {
    auto r = obj->Reader();
    ASSERT_TRUE(r.ok()) << r.error().message();
    base::Error err;
    EXPECT_EQ(ReadAllOf(**r, &err), "hello world");
    EXPECT_FALSE(err) << err.message();
    EXPECT_FALSE((*r)->Close());
  }
  EXPECT_EQ(fs->Opened().size(), 2u);  // opened afresh on every call

  // The new content is 19 bytes long, so the header no longer agrees with the 11 given at
  // construction. The next file keeps the length and changes the type, which must fail the same
  // way.
  fs->AddFile(path, Loose("blob", "hello world, longer"));
  EXPECT_TRUE(obj->Reader().error().SameAs(format::objfile::ErrHeader));
  fs->AddFile(path, Loose("tree", "hello world"));
  EXPECT_TRUE(obj->Reader().error().SameAs(format::objfile::ErrHeader));
  // Content past the declared size is not handed out.
  fs->AddFile(path, Deflate(std::string("blob 11") + '\0' + "hello world!!"));
  auto over = obj->Reader();
  // The header says 11 and agrees, so opening succeeds although 13 bytes follow. The excess shows
  // only while reading: 11 bytes come out, then the error.
  ASSERT_TRUE(over.ok());
  base::Error err;
  EXPECT_EQ(ReadAllOf(**over, &err), "hello world");
  EXPECT_TRUE(err.SameAs(format::packfile::ErrInflatedSizeExceeded));
  fs->Remove(path);
  // No `ReadElsewhere` source was set, so a file that is gone means a missing object.
  EXPECT_TRUE(obj->Reader().error().SameAs(plumbing::ErrObjectMissing));
}

TEST(LineReaderTest, LinesAndLimits) {
  struct Case {
    std::string content;
    std::vector<std::string> lines;
    bool too_long = false;
  };
  // Only one CR is dropped, so "a\r\r\n" keeps the other. The limit applies to the line without
  // its ending: 65535 bytes followed by CR LF pass, 65536 do not. Lines before an overlong one
  // have already been delivered when the error comes.
  const std::vector<Case> cases = {
      {"", {}},
      {"a\nb", {"a", "b"}},
      {"a\r\nb\r", {"a", "b"}},
      {"a\r\r\n\n", {"a\r", ""}},
      {std::string(65535, 'x') + "\r\n", {std::string(65535, 'x')}},
      {std::string(65536, 'x') + "\n", {}, true},
      {"ok\n" + std::string(100000, 'x'), {"ok"}, true},
  };
  for (const auto& c : cases) {
    platform::MemFileSystem fs;
    fs.AddFile("f", c.content);
    auto file = fs.Open("f");
    ASSERT_TRUE(file.ok());
    std::vector<std::string> lines;
    base::Error err = internal::ForEachLine(**file, [&](std::string_view l) {
      lines.emplace_back(l);
      return false;
    });
    // The length is printed in place of the content, which can be 100000 bytes long.
    EXPECT_EQ(lines, c.lines) << c.content.size();
    EXPECT_EQ(err.SameAs(ErrLineTooLong), c.too_long) << err.message();
  }
}

}  // namespace
}  // namespace tovrik::gitvault::dotgit
