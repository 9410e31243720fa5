/*
 * Checks which reference names are accepted, how one reference is looked up and how all of them
 * are listed. The lookup and listing tests write HEAD, loose files and packed-refs into an
 * in-memory tree and then ask a `DotGit` over it, comparing results as short texts. One test feeds
 * `Ref` to the storer's resolver to show that a reference naming itself ends in an error. The last
 * one builds a real repository with the git command and takes git's own listing as the measure.
 */
#include <gtest/gtest.h>

#include "gitvault/dotgit/dotgit.h"
#include "gitvault/plumbing/errors.h"
#include "gitvault/storer/storer.h"
#include "gitvault/test_fixture.h"
#include "platform/mem_fs.h"

namespace tovrik::gitvault::dotgit {
namespace {

using plumbing::ReferenceName;
using plumbing::ReferencePtr;
using plumbing::ReferenceType;

// Three ids that cannot be confused, so a result shows which file or line it was read from.
const std::string kA = "1111111111111111111111111111111111111111";
const std::string kB = "2222222222222222222222222222222222222222";
const std::string kC = "3333333333333333333333333333333333333333";

TEST(ReferenceNameCheckTest, Table) {
  struct Case {
    std::string name;
    std::string error;  // "" when the name passes
  };
  // The suffix tells which check refused the name: it is there when `IsSafe` said no, and absent
  // when a control character or a disguised ".." was found afterwards.
  const std::string outside = " is not under refs/ nor a valid pseudo-ref";
  const std::string pre = "reference name escapes the reference storage: ";
  // The check guards paths and does not enforce git's naming rules: git itself would refuse
  // .hidden, a..b and x.lock as parts of a branch name, yet they pass here. The last four names
  // pass `IsSafe` and are caught piece by piece, because some file systems would read "...", "..
  // ", "..:stream" or dots around a zero-width character as the parent directory.
  const std::vector<Case> cases = {
      {"HEAD", ""},
      {"FETCH_HEAD", ""},
      {"ORIG_HEAD", ""},
      {"refs/heads/.hidden", ""},
      {"refs/heads/a..b", ""},
      {"refs/heads/x.lock", ""},
      {"head", pre + "\"head\"" + outside},
      {"Head", pre + "\"Head\"" + outside},
      {"MERGE-HEAD", pre + "\"MERGE-HEAD\"" + outside},
      {"", pre + "\"\"" + outside},
      {"refs/", pre + "\"refs/\"" + outside},
      {"refs/heads//x", pre + "\"refs/heads//x\"" + outside},
      {"refs/heads/../x", pre + "\"refs/heads/../x\"" + outside},
      {"refs/./x", pre + "\"refs/./x\"" + outside},
      {"refs/heads\\x", pre + "\"refs/heads\\\\x\"" + outside},
      {"refs/heads/a\tb", pre + "\"refs/heads/a\\tb\""},
      {"refs/heads/a\x7f", pre + "\"refs/heads/a\\x7f\""},
      {"refs/heads/...", pre + "\"refs/heads/...\""},
      {"refs/heads/.. ", pre + "\"refs/heads/.. \""},
      {"refs/heads/..:stream", pre + "\"refs/heads/..:stream\""},
      {"refs/heads/.\u200c.", pre + "\"refs/heads/.\\u200c.\""},
  };
  for (const auto& c : cases) {
    base::Error err = ValidReferenceName(ReferenceName(c.name));
    if (c.error.empty()) {
      EXPECT_FALSE(err) << c.name << ": " << err.message();
      continue;
    }
    ASSERT_TRUE(err) << c.name;
    EXPECT_EQ(err.message(), c.error);
    EXPECT_TRUE(base::Is(err, ErrReferenceNameEscapes));
  }
}

// `fs` must stay declared before `dir`, whose initializer uses it. Files can be added after the
// `DotGit` is made, since it reads them afresh on each call.
struct RefFiles {
  std::shared_ptr<platform::MemFileSystem> fs = std::make_shared<platform::MemFileSystem>();
  std::shared_ptr<DotGit> dir = New(fs);
};

// Gives "name -> target" for a symbolic reference and "name id" for any other, so one text
// comparison covers the kind, the name and the value.
std::string Describe(const ReferencePtr& r) {
  if (r->Type() == ReferenceType::ReferenceSymbolic) return r->Name().String() + " -> " + r->Target().String();
  return r->Name().String() + " " + r->GetHash().String();
}

TEST(RefTest, LooseFilesAndPackedFallback) {
  struct Case {
    std::string name;
    std::string head;    // content of HEAD
    std::string packed;  // content of packed-refs ("" for none)
    std::string ask;
    std::string want;  // Describe() of the result, or the error text
  };
  const std::string zero(40, '0');
  const std::string header = "# pack-refs with: peeled fully-peeled sorted \n";
  // Without the space after "ref:" the text is not symbolic but is read as an id, which gives the
  // all-zero one. In the directory case refs/heads exists because of the main file below it, so
  // the packed line of that name answers. In "loose wins" both places hold main, with kA loose and
  // kB packed.
  const std::vector<Case> cases = {
      {"symbolic with CR LF", "ref: refs/heads/main\r\n", "", "HEAD", "HEAD -> refs/heads/main"},
      {"spaces around", "  ref: refs/heads/main  ", "", "HEAD", "HEAD -> refs/heads/main"},
      {"no space after the colon", "ref:refs/heads/main\n", "", "HEAD", "HEAD " + zero},
      {"white space only", " \n\t", "", "HEAD", "HEAD " + zero},
      {"empty loose file falls back", "", header + kA + " HEAD\n", "HEAD", "HEAD " + kA},
      {"empty loose file, nothing packed", "", "", "HEAD", "reference not found"},
      {"packed tag with peeled line", "", header + kA + " refs/tags/first\n^" + kB + "\n", "refs/tags/first",
       "refs/tags/first " + kA},
      {"packed twice: first line", "", kA + " refs/heads/x\n" + kB + " refs/heads/x\n", "refs/heads/x",
       "refs/heads/x " + kA},
      {"malformed after the match is never seen", "", kA + " refs/heads/x\n" + kB + "  refs/heads/y\n", "refs/heads/x",
       "refs/heads/x " + kA},
      {"malformed before the match", "", kB + "  refs/heads/y\n" + kA + " refs/heads/x\n", "refs/heads/x",
       "malformed packed-ref"},
      {"trailing space", "", kA + " refs/heads/x \n", "refs/heads/x", "malformed packed-ref"},
      {"tab", "", kA + "\trefs/heads/x\n", "refs/heads/x", "malformed packed-ref"},
      {"loose wins", "", kB + " refs/heads/main\n", "refs/heads/main", "refs/heads/main " + kA},
      {"directory in place of the file", "", kC + " refs/heads\n", "refs/heads", "refs/heads " + kC},
      {"bad name", "", "", "refs/heads/../../config",
       "reference name escapes the reference storage: \"refs/heads/../../config\" is not under refs/ nor a valid "
       "pseudo-ref"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RefFiles f;
    // HEAD is written in every case, so an empty `head` means an existing file without content and
    // not an absent one.
    f.fs->AddFile("HEAD", c.head);
    f.fs->AddFile("refs/heads/main", kA + "\n");
    if (!c.packed.empty()) f.fs->AddFile("packed-refs", c.packed);
    auto ref = f.dir->Ref(ReferenceName(c.ask));
    EXPECT_EQ(ref.ok() ? Describe(*ref) : ref.error().message(), c.want);
  }
  // "reference not found" is the testable value.
  RefFiles f;
  EXPECT_TRUE(f.dir->Ref(ReferenceName("refs/heads/none")).error().SameAs(plumbing::ErrReferenceMissing));
}

TEST(RefTest, ListOrderAndFailures) {
  RefFiles f;
  f.fs->AddFile("HEAD", "ref: refs/heads/a\n");
  // b is added before a to show that the list follows the names and not the order of creation.
  f.fs->AddFile("refs/heads/b", kB + "\n");
  f.fs->AddFile("refs/heads/a", kA + "\n");
  f.fs->AddFile("refs/tags/t", kC + "\n");
  // The packed id of refs/heads/a differs from the loose one and must not appear, and neither must
  // the peeled line. Only refs/heads/c is new here, so it comes last.
  f.fs->AddFile("packed-refs", "# header\n" + kC + " refs/heads/c\n" + kC + " refs/heads/a\n^" + kA + "\n");
  auto refs = f.dir->Refs();
  ASSERT_TRUE(refs.ok()) << refs.error().message();
  std::vector<std::string> got;
  for (const auto& r : *refs) got.push_back(Describe(r));
  EXPECT_EQ(got, (std::vector<std::string>{"HEAD -> refs/heads/a", "refs/heads/a " + kA, "refs/heads/b " + kB,
                                           "refs/tags/t " + kC, "refs/heads/c " + kC}));

  // No HEAD, no refs directory, no packed-refs: nothing, no error.
  RefFiles empty;
  auto none = empty.dir->Refs();
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->empty());

  // An empty loose file fails the list, as does a malformed packed line.
  RefFiles bad;
  // `Ref` would go on to packed-refs for such a file, but the list has no single name to look up
  // and fails.
  bad.fs->AddFile("refs/heads/x", "");
  EXPECT_TRUE(bad.dir->Refs().error().SameAs(ErrEmptyRefFile));
  RefFiles bad_packed;
  bad_packed.fs->AddFile("packed-refs", "oops\n");
  EXPECT_TRUE(bad_packed.dir->Refs().error().SameAs(ErrPackedRefsBadFormat));
}

TEST(RefTest, SelfNamingHeadEndsAtTheResolveLimit) {
  RefFiles f;
  // `Ref` does not follow symbolic references: each request for HEAD gives HEAD -> HEAD again.
  // Only the resolver's depth limit ends the chain.
  f.fs->AddFile("HEAD", "ref: HEAD\n");
  // The smallest storer the resolver can work with: `Reference` passes on to `Ref`, and everything
  // else refuses. `dir` is a plain pointer that must be set before use; `f`, declared earlier,
  // outlives it.
  struct Storer final : storer::ReferenceStorer {
    DotGit* dir;
    base::Error CheckAndSetReference(const ReferencePtr&, const ReferencePtr&) override { return ErrNotSupported; }
    base::Result<int> CountLooseRefs() override { return ErrNotSupported; }
    base::Result<std::unique_ptr<storer::ReferenceIter>> IterReferences() override { return ErrNotSupported; }
    base::Error PackRefs() override { return ErrNotSupported; }
    base::Result<ReferencePtr> Reference(const ReferenceName& n) override { return dir->Ref(n); }
    base::Error RemoveReference(const ReferenceName&) override { return ErrNotSupported; }
    base::Error SetReference(const ReferencePtr&) override { return ErrNotSupported; }
  } s;
  s.dir = f.dir.get();
  EXPECT_TRUE(storer::ResolveReference(s, plumbing::HEAD).error().SameAs(storer::ErrResolveDepthExceeded));
}

// git show-ref --head is the oracle for the names and ids; the order is HEAD, loose files, packed lines.
TEST(RefTest, MatchesGitShowRef) {
  testing::TempDir tmp;
  const std::string repo = tmp / "r";
  testing::Sh(tmp.path(), "git init -q -b main r");
  // `pack-refs --all` moves main, c and the tag ann into packed-refs at the first commit. The
  // second commit and `update-ref` then write main and c as loose files, so their packed lines are
  // out of date and must be hidden. ann remains in packed-refs alone, and the other names are only
  // loose.
  testing::Sh(repo,
              "echo one > f && git add f && git commit -qm one && git branch c && git tag -a ann -m note && "
              "git pack-refs --all && echo two > f && git commit -qam two && git branch b && git branch a-c && "
              "git branch a/x && git tag t && git update-ref refs/heads/c HEAD");
  auto fs = platform::NewOSFileSystem(repo + "/.git");
  ASSERT_TRUE(fs.ok());
  auto refs = New(*fs)->Refs();
  ASSERT_TRUE(refs.ok()) << refs.error().message();
  std::vector<std::string> names;
  std::string listed;
  const std::string head_id = testing::Sh(repo, "git rev-parse HEAD").substr(0, 40);
  for (const auto& r : *refs) {
    names.push_back(r->Name().String());
    // git prints HEAD with the commit it leads to, while the list holds it as a symbolic
    // reference, so the id is filled in from `rev-parse`.
    std::string id = r->Type() == ReferenceType::ReferenceSymbolic ? head_id : r->GetHash().String();
    listed += id + " " + r->Name().String() + "\n";
  }
  // a/x comes before a-c because the walk compares the entry names "a" and "a-c". Compared as full
  // paths, "-" sorts before "/" and the two would change places. ann is last because it is read
  // from packed-refs.
  EXPECT_EQ(names, (std::vector<std::string>{"HEAD", "refs/heads/a/x", "refs/heads/a-c", "refs/heads/b", "refs/heads/c",
                                             "refs/heads/main", "refs/tags/t", "refs/tags/ann"}));
  std::string oracle = testing::Sh(repo, "git show-ref --head");
  // The two orders differ, so both texts are sorted and only names and ids are compared.
  auto sorted_lines = [](const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  EXPECT_EQ(sorted_lines(listed), sorted_lines(oracle));
  // For an annotated tag the id is that of the tag object, not of the commit in the peeled line
  // after it.
  EXPECT_EQ(Describe(*New(*fs)->Ref(ReferenceName("refs/tags/ann"))),
            "refs/tags/ann " + testing::Sh(repo, "git rev-parse refs/tags/ann").substr(0, 40));
}

}  // namespace
}  // namespace tovrik::gitvault::dotgit
