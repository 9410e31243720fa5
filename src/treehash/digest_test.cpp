// The directory digest against git: on fixture directories made at test time the default-scope tree id equals
// what `git add -A && git write-tree` writes into a copy of the repository's index (a fresh index for a plain
// directory), with 1 and 16 workers.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "base/context.h"
#include "platform/mem_fs.h"
#include "platform/system.h"
#include "platform/test_affinity.h"
#include "treehash/digest.h"
#include "treehash/test_util.h"

namespace tovrik::treehash {
namespace {

using testing::Sh;
using testing::TempDir;
using testing::Trim;
using testing::WriteFile;

// Checks the digest from both sides: real directories are built by shell scripts and compared with
// git's own tree id, while failures are staged on an in-memory file system. Digest() is the short
// way through OpenRoot and Compute for calls that should succeed, and GitTree() supplies the id to
// compare with. The parameterised suite takes an index into Fixtures(), runs that script in a new
// directory and compares the two. Tests that expect an error, or need a prepared Root, call
// Compute themselves. FaultyFs wraps the in-memory file system and alters the answer for a single
// path, which leads the digest to a chosen stop reason, a left-out name or a cancellation.
constexpr const char* kEmptyTree = "4b825dc642cb6eb9a060e54bf8d69288fbee4904";

// Turns an error from opening or computing into an exception, so a test that uses it fails with
// the message. A digest that stopped early still comes back normally here, as a Result with status
// "unavailable"; callers have to look at Status.
Result Digest(const std::string& dir, Options o = {}) {
  auto root = OpenRoot(dir);
  if (!root.ok()) throw std::runtime_error(root.error().message());
  auto r = Compute(base::Context::Background(), *root, o);
  if (!r.ok()) throw std::runtime_error(r.error().message());
  return *r;
}

// The tree git writes after adding everything: into a copy of the index of the repository at `dir`, or into a
// fresh repository's index for a plain directory.
std::string GitTree(const std::string& dir, const std::string& init_flags = "") {
  // The scratch index or repository lives in its own temporary directory, so nothing is added to
  // the listing of `dir` that the digest walks afterwards.
  TempDir t;
  std::string idx = testing::ShellQuote(t / "index");
  // This looks for a directory named `.git`; with anything else `dir` counts as plain.
  // `init_flags` matters in the plain case alone, since an existing repository already has its
  // object format.
  if (std::filesystem::is_directory(dir + "/.git")) {
    // Starting from a copy of the index keeps files that are tracked although ignored, and leaves
    // the repository's real index unchanged for the digest to read. Before the first add there is
    // no index to copy; `|| true` lets the command go on, and git starts from an empty one.
    return Trim(Sh(dir, "(cp .git/index " + idx + " 2>/dev/null || true) && GIT_INDEX_FILE=" + idx +
                            " git add -A 2>/dev/null && GIT_INDEX_FILE=" + idx + " git write-tree"));
  }
  // GIT_DIR points to the new repository while GIT_WORK_TREE=. keeps the work tree at `dir`, so
  // git adds the directory's files without a `.git` appearing among them.
  std::string gd = testing::ShellQuote(t / "w/.git");
  return Trim(Sh(dir, "git init -q " + init_flags + " " + testing::ShellQuote(t / "w") + " && GIT_DIR=" + gd +
                          " GIT_WORK_TREE=. git add -A 2>/dev/null && GIT_DIR=" + gd + " git write-tree"));
}

// One directory to build and the reasons its digest must report. The reasons are compared as a
// whole list, so an extra reason fails the case just as a lacking one does.
struct Fixture {
  std::string name;
  std::string script;                // run in an empty directory
  std::vector<std::string> reasons;  // besides windows_checkout_semantics
};

// CRLF helpers for the scripts.
const std::string kSetup = "crlf() { printf '%b' \"$2\" > \"$1\"; }; ";

// Tests refer to the fixtures by position, and the generated test names carry that position too.
// Inserting an entry in the middle therefore renames the cases after it; appending does not.
const std::vector<Fixture>& Fixtures() {
  // Built on the first call and then shared by reference. The scripts copy kSetup, so that first
  // call must come after kSetup has been constructed.
  static const std::vector<Fixture> f = {
      {"plain directory with modes, links and Git's tree order",
       "mkdir -p a a.b a-b a0 e/f/g empty && echo 1 > a/x && echo 2 > a.b/y && echo 3 > a-b/z && echo 4 > a0/w && "
       "echo 5 > a.c && echo 6 > 'sp ace' && printf '\\377\\001' > bin && echo x > e/f/g/deep && "
       "printf '#!/bin/sh\\n' > run.sh && chmod 755 run.sh && chmod 744 a/x && ln -s a/x link && ln -s nowhere "
       "dangling",
       {}},
      {"nested ignores and negations in a repository",
       "git init -q . && printf '*.log\\n!keep.log\\nbuild/\\n/only-root.txt\\n' > .gitignore && "
       "mkdir -p sub/deep build logs && echo a > a.log && echo k > keep.log && echo b > build/out && "
       "echo r > only-root.txt && echo s > sub/only-root.txt && printf '*.tmp\\n!/important.tmp\\n' > sub/.gitignore "
       "&& "
       "echo t > sub/x.tmp && echo i > sub/important.tmp && echo d > sub/deep/important.tmp && echo l > sub/deep/l.log "
       "&& "
       "echo e > excluded-by-info && echo excluded-by-info > .git/info/exclude && echo n > logs/n.txt",
       {"ignored_entries_without_index"}},  // no index file before the first add
      {"everything ignored but negated names stay out under an excluded directory",
       "git init -q . && printf '*\\n!keep.txt\\n!.gitignore\\n' > .gitignore && echo k > keep.txt && mkdir dir && "
       "echo k > dir/keep.txt && echo o > other",
       {"ignored_entries_without_index"}},
      {"attributes with macros, precedence and CRLF",
       kSetup +
           "git init -q . && printf '[attr]crlfy text eol=crlf\\n*.c crlfy\\n*.dat binary\\n*.txt text\\n"
           "*.lf eol=lf\\n*.auto text=auto eol=crlf\\nno.txt -text\\n' > .gitattributes && mkdir sub && "
           "printf '*.txt -text\\n[attr]ignored text\\n*.m ignored\\n' > sub/.gitattributes && "
           "crlf a.c 'int a;\\r\\nint b;\\r\\n' && crlf d.dat 'x\\r\\ny\\r\\n' && crlf t.txt 'one\\r\\ntwo\\r\\n' && "
           "crlf no.txt 'no\\r\\n' && crlf e.lf 'e\\r\\n' && crlf f.auto 'f\\r\\n' && crlf sub/t.txt 's\\r\\n' && "
           "crlf sub/x.m 'm\\r\\n' && crlf sub/x.c 'c\\r\\n' && echo '*.info text' > .git/info/attributes && "
           "crlf r.info 'r\\r\\n' && crlf plain 'p\\r\\n'",
       {}},
      {"text and text=auto on CRLF, lone CR, NUL and chunk boundaries",
       kSetup + "git init -q . && printf '*.t text\\n*.a text=auto\\n' > .gitattributes && "
                "crlf mixed.t 'a\\r\\r\\nb' && crlf mixed.a 'a\\r\\r\\nb' && crlf endcr.t 'x\\r\\ny\\r' && "
                "crlf endcr.a 'x\\r\\ny\\r' && crlf nul.a 'a\\r\\n\\0b\\r\\n' && crlf ok.a 'a\\r\\nb\\r\\n' && "
                "crlf eof.a 'a\\r\\nb\\032' && crlf lf.t 'a\\nb\\n' && "
                "python3 -c \"import sys; sys.stdout.buffer.write(b'x' * (262144 - 1) + b'\\r\\n' + b'y\\r\\n' * "
                "70000)\" > big.t && "
                "python3 -c \"import sys; sys.stdout.buffer.write(b'x' * (262144 - 1) + b'\\r\\n' + b'y\\r\\n' * "
                "70000)\" > big.a && "
                "python3 -c \"import sys; sys.stdout.buffer.write(b'z' * 262143 + b'\\r')\" > cr-at-boundary.t",
       {}},
      {"an index whose blob ids decide text=auto",
       kSetup + "git init -q . && crlf kept.txt 'one\\r\\ntwo\\r\\n' && git add -A && git commit -qm one && "
                "echo '* text=auto' > .gitattributes && crlf new.txt 'n\\r\\n'",
       {}},
      {"ignored but tracked files and tracked files inside ignored directories",
       "git init -q . && mkdir -p gen cache && echo t > tracked.log && echo g > gen/kept.c && echo u > cache/u && "
       "git add -A && git commit -qm one && printf '*.log\\ngen/\\ncache/\\n' > .gitignore && echo n > new.log && "
       "echo changed > tracked.log && echo x > gen/untracked.c && echo u2 > cache/u",
       {}},
      {"submodules: initialised and registered-only",
       "mkdir lib && cd lib && git init -q . && echo l > l.txt && git add -A && git commit -qm lib && cd .. && "
       "mkdir top && cd top && git init -q . && git submodule add -q ../lib lib 2>/dev/null && "
       "git submodule add -q ../lib gone 2>/dev/null && git commit -qm subs && git submodule deinit -q -f gone && "
       "cd lib && echo m > m.txt && git add -A && git commit -qm moved && cd .. && mkdir -p ignored && "
       "echo 'gone' > .gitignore && cd .. && rm -rf lib && mv top/* top/.gitmodules top/.gitignore top/.git . && rmdir "
       "top",
       {}},
      {"a nested repository that is not a submodule",
       "git init -q . && echo r > root.txt && mkdir inner && cd inner && git init -q . && echo i > i.txt && "
       "git add -A && git commit -qm inner && git checkout -q --detach",
       {}},
      {"a plain directory with ignore files and no repository",
       "printf '*.o\\n' > .gitignore && echo o > a.o && echo c > a.c && mkdir d && echo '!b.o' > d/.gitignore && "
       "echo b > d/b.o && echo z > d/z.o",
       {"ignored_entries_without_index"}},
      {"many files in many directories",
       "for d in $(seq 1 30); do mkdir -p d$d/sub; for f in $(seq 1 40); do echo $d-$f > d$d/f$f; done; "
       "echo s > d$d/sub/s; done; for f in $(seq 1 300); do echo $f > top$f; done",
       {}},
  };
  return f;
}

// One case per fixture, so that ctest runs them side by side.
class DigestAgreesWithGit : public ::testing::TestWithParam<size_t> {};

TEST_P(DigestAgreesWithGit, DefaultScopeAgreesWithGitWriteTree) {
  const Fixture& fx = Fixtures()[GetParam()];
  // The generated test name holds just a number; the trace adds the fixture's name to each failure
  // message.
  SCOPED_TRACE(fx.name);
  TempDir t;
  Sh(t.path(), fx.script);
  // Taken once, before the digests, so both worker counts are held to the same id.
  std::string want = GitTree(t.path());
  std::vector<std::string> reasons = fx.reasons;
  reasons.push_back(std::string(kReasonWindowsCheckout));
  // Result::Reasons is sorted by byte value and the comparison respects order, so the appended
  // reason must be moved into place rather than left at the end.
  std::sort(reasons.begin(), reasons.end());
  // One thread and sixteen must give the same id, counts of workers being a matter of speed alone;
  // a difference between the runs would point to results being combined in order of completion.
  for (int workers : {1, 16}) {
    Options o;
    o.Workers = workers;
    Result r = Digest(t.path(), o);
    EXPECT_EQ(r.TreeID, want) << "workers " << workers;
    EXPECT_EQ(r.Status, "partial");
    EXPECT_EQ(r.Reasons, reasons);
    EXPECT_EQ(r.Algorithm, "git-sha1");
    EXPECT_EQ(r.Scope, kScopeFiltered);
  }
}

// The end of the range is exclusive: eleven fixtures give the indexes 0 to 10. Taking the size
// from Fixtures() means a new entry becomes a test case without a change here.
INSTANTIATE_TEST_SUITE_P(Fixtures, DigestAgreesWithGit, ::testing::Range<size_t>(0, Fixtures().size()));

// Without Options::Workers the digest hashes on the processors this process may use (as under `taskset`), at
// most 16, not on the machine's processor count.
TEST(Digest, DefaultWorkersFollowTheProcessorLimit) {
  // The cap matters on large machines: with 64 usable processors the default is 16, with 3 it is
  // 3.
  EXPECT_EQ(DefaultWorkers(), std::min(platform::ProcessorLimit(), kMaxDefaultWorkers));
  for (int n : {1, 2}) {
    platform::testing::PinnedProcessors pinned(n);
    ASSERT_TRUE(pinned.ok());
    // Compared with the count the pin reports, not with n, so the test does not assume that n
    // processors were obtained.
    EXPECT_EQ(DefaultWorkers(), pinned.count());
  }
}

TEST(Digest, RawScopeHashesEverythingButGitEntries) {
  TempDir t;
  Sh(t.path(),
     "printf '*\\n' > .gitignore && printf 'a\\r\\n' > crlf.txt && echo '* text' > .gitattributes && "
     "mkdir -p inner/d && cd inner && git init -q . && echo i > i.txt && echo x > d/x && "
     "git add -A && git commit -qm i");
  Result r = Digest(t.path(), {"", std::string(kScopeRaw), 0, 0, 4});
  EXPECT_EQ(r.Status, "complete");
  EXPECT_TRUE(r.Reasons.empty());
  // .gitignore, crlf.txt, .gitattributes, inner/i.txt and inner/d/x. The `*` ignore rule has no
  // effect in raw scope, and the nested repository is walked as an ordinary directory, which is
  // why no gitlink is counted.
  EXPECT_EQ(r.Files, 5);
  EXPECT_EQ(r.Gitlinks, 0);
  // The oracle: a copy without `.git` entries and without the attributes that git would apply, added by force.
  TempDir c;
  // The exclusion matches entries named exactly `.git` at every depth, so .gitignore and
  // .gitattributes are still copied.
  Sh(t.path(), "tar --exclude=.git -cf - . | tar -C " + testing::ShellQuote(c.path()) + " -xf -");
  // With `* text` in force git would turn the CR LF in crlf.txt into LF and no longer store the
  // raw bytes. The repository is created beside the copy, under the same name plus ".g", so the
  // copy itself stays free of `.git`.
  Sh(c.path(), "rm .gitattributes && git init -q ../$(basename $PWD).g");
  std::string gd = testing::ShellQuote(c.path() + ".g/.git");
  // `-f` is needed because the copied .gitignore says `*` and would otherwise keep every file out.
  // The output of hash-object is discarded, which leaves the tree id as the text that Trim
  // receives.
  std::string no_attr =
      Trim(Sh(c.path(), "GIT_DIR=" + gd + " GIT_WORK_TREE=. git add -A -f && GIT_DIR=" + gd +
                            " git hash-object -w --stdin < /dev/null >/dev/null && GIT_DIR=" + gd + " git write-tree"));
  Sh(c.path(), "rm -rf " + gd);
  // Put the attributes file back as a plain blob: hash it in raw scope of a tree that holds it.
  Result without = Digest(c.path(), {"", std::string(kScopeRaw), 0, 0, 1});
  EXPECT_EQ(without.TreeID, no_attr);
  EXPECT_NE(r.TreeID, without.TreeID);  // the attributes file is hashed too, as it is
}

TEST(Digest, Sha256FormatAgreesWithGit) {
  TempDir t;
  Sh(t.path(),
     "mkdir -p a/b && echo 1 > a/b/c && echo 2 > d && ln -s d l && printf 'x\\r\\n' > crlf && "
     "echo '*.keep' > .gitignore && echo k > x.keep");
  // The directory is plain, so GitTree takes the branch that passes the object format on to `git
  // init`.
  std::string want = GitTree(t.path(), "--object-format=sha256");
  Result r = Digest(t.path(), {"sha256", "", 0, 0, 3});
  EXPECT_EQ(r.Algorithm, "git-sha256");
  EXPECT_EQ(r.TreeID, want);
  EXPECT_EQ(r.TreeID.size(), 64u);
}

TEST(Digest, Sha256FormatLeavesOutSha1NestedRepositoriesButKeepsIndexGitlinks) {
  TempDir t;
  // The entry `registered` exists in the index as a gitlink (mode 160000) to an id with no commit
  // behind it. Its empty directory is needed: without it `git add -A` would record the submodule
  // as deleted, and the comparison with git below would lose that entry.
  Sh(t.path(),
     "git init -q . && echo a > a && mkdir nested && cd nested && git init -q . && echo n > n && "
     "git add -A && git commit -qm n && cd .. && git update-index --add --cacheinfo 160000," +
         std::string(40, 'c') + ",registered && mkdir registered");
  Result r = Digest(t.path(), {"sha256", "", 0, 0, 1});
  // The nested repository's commit id is a SHA-1 id of 20 bytes, which does not fit a SHA-256
  // tree, so `nested` is left out and reported. The one gitlink counted is `registered`, known
  // from the index.
  EXPECT_EQ(r.Gitlinks, 1);
  EXPECT_EQ(r.Reasons, (std::vector<std::string>{"nested_repository_unresolved", "windows_checkout_semantics"}));
  Result s = Digest(t.path(), {"sha1", "", 0, 0, 1});
  // In SHA-1 format the nested commit id can be used, so `nested` joins `registered`.
  EXPECT_EQ(s.Gitlinks, 2);
  EXPECT_EQ(s.TreeID, GitTree(t.path()));
}

TEST(Digest, EmptyDirectory) {
  TempDir t;
  Result raw = Digest(t.path(), {"", std::string(kScopeRaw), 0, 0, 1});
  EXPECT_EQ(raw.TreeID, kEmptyTree);
  EXPECT_EQ(raw.Status, "complete");
  EXPECT_TRUE(raw.Reasons.empty());
  // The root itself counts as a directory.
  EXPECT_EQ(raw.Directories, 1);
  Result def = Digest(t.path());
  EXPECT_EQ(def.TreeID, kEmptyTree);
  EXPECT_EQ(def.Status, "partial");
  EXPECT_EQ(def.Reasons, std::vector<std::string>{"windows_checkout_semantics"});
}

TEST(Digest, CountsAndLimits) {
  TempDir t;
  Sh(t.path(),
     "echo 1 > a && echo 22 > b && echo 333 > c && mkdir -p e/f && echo '*.i' > .gitignore && "
     "echo i > x.i && mkdir ig.i && echo j > ig.i/j && ln -s a l && mkfifo pipe");
  struct Row {
    int64_t max_entries, max_bytes;
    std::string status;
    std::vector<std::string> reasons;
  };
  // Counted: .gitignore (4 bytes), a (2), b (3), c (4), l (1 byte of link target) = 5 entries, 14 bytes.
  const std::vector<Row> rows = {
      {0, 0, "partial", {"ignored_entries_without_index", "special_files_excluded", "windows_checkout_semantics"}},
      {5, 14, "partial", {"ignored_entries_without_index", "special_files_excluded", "windows_checkout_semantics"}},
      {4, 0, "unavailable", {"digest_entry_limit"}},
      {0, 13, "unavailable", {"digest_byte_limit"}},
      {0, 1, "unavailable", {"digest_byte_limit"}},
      {2, 100, "unavailable", {"digest_entry_limit"}},
  };
  // Limits are inclusive: 5 entries and 14 bytes pass exactly, while 4 entries or 13 bytes stop
  // the run. Zero switches a limit off, so {4, 0} can stop on entries alone. With {2, 100} the
  // entry limit must be the one reported, as the whole tree has just 14 bytes.
  for (const auto& row : rows) {
    Result r = Digest(t.path(), {"", "", row.max_entries, row.max_bytes, 2});
    EXPECT_EQ(r.Status, row.status) << row.max_entries << "/" << row.max_bytes;
    EXPECT_EQ(r.Reasons, row.reasons) << row.max_entries << "/" << row.max_bytes;
    if (row.status == "unavailable") {
      EXPECT_TRUE(r.TreeID.empty());
    } else {
      EXPECT_EQ(r.Files, 4);
      EXPECT_EQ(r.Symlinks, 1);
      // x.i and ig.i. An ignored directory counts once and is not entered: ig.i/j adds nothing
      // here, and ig.i is absent from Directories.
      EXPECT_EQ(r.Ignored, 2);
      EXPECT_EQ(r.SpecialFiles, 1);
      EXPECT_EQ(r.Directories, 3);  // root, e, e/f
      // .gitignore supplies rules as well as content, yet its 4 bytes are counted once.
      EXPECT_EQ(r.BytesRead, 14);
    }
  }
  // Three files and MaxEntries 2: the third file is counted before the limit stops the walk.
  TempDir three;
  Sh(three.path(), "echo 1 > a && echo 2 > b && echo 3 > c");
  Result stop = Digest(three.path(), {"", std::string(kScopeRaw), 2, 0, 1});
  EXPECT_EQ(stop.Status, "unavailable");
  EXPECT_EQ(stop.Files, 3);
  // Exactly as many files as MaxEntries allows is still complete.
  EXPECT_EQ(Digest(three.path(), {"", std::string(kScopeRaw), 3, 0, 1}).Status, "complete");
}

TEST(Digest, ReasonsForAttributesItCannotApply) {
  TempDir t;
  Sh(t.path(),
     "git init -q . && printf '*.f filter=lfs\\n*.i ident\\n*.w working-tree-encoding=UTF-16\\n"
     "*.e filter= -ident working-tree-encoding=\\n' > .gitattributes && echo f > a.f && echo i > a.i && "
     "echo w > a.w && echo e > a.e && git add .gitattributes && git commit -qm a");
  Result r = Digest(t.path());
  // One reason each from a.f, a.i and a.w. The encoding reason sorts after the checkout one
  // because "wo" follows "wi".
  EXPECT_EQ(r.Reasons, (std::vector<std::string>{"filter_driver_not_applied", "ident_not_applied",
                                                 "windows_checkout_semantics", "working_tree_encoding_not_applied"}));
}

TEST(Digest, TextAutoAgainstAnIndexWithOtherContent) {
  TempDir t;
  // The indexed blob is "a\n", and the file now matches it neither as it is nor with its line
  // endings normalised. The ids therefore cannot tell whether the indexed copy held a CR, and the
  // digest reports that it assumed none.
  Sh(t.path(),
     "git init -q . && printf 'a\\n' > f.txt && git add -A && git commit -qm a && "
     "echo '* text=auto' > .gitattributes && printf 'a\\r\\nb\\r\\n' > f.txt");
  Result r = Digest(t.path());
  EXPECT_EQ(r.Reasons, (std::vector<std::string>{"text_auto_index_state_assumed_empty", "windows_checkout_semantics"}));
  // Normalised as git normalises a file whose index copy holds no CR.
  EXPECT_EQ(r.TreeID, GitTree(t.path()));
  // 12 bytes for "* text=auto\n", and 6 for "a\r\nb\r\n" on each of two passes, so a file read
  // twice counts twice.
  EXPECT_EQ(r.BytesRead, 12 + 6 + 6);  // .gitattributes, then f.txt in both passes
}

TEST(Digest, NestedRepositoryWithoutCommitAndSparseEntries) {
  TempDir t;
  // `s` stays on disk: its skip-worktree bit in the index is enough for the sparse reason.
  // `unborn` is a repository without a commit, so there is no id a gitlink could hold; it is
  // reported and not counted.
  Sh(t.path(),
     "git init -q . && echo a > a && echo s > s && git add -A && git commit -qm a && "
     "git update-index --skip-worktree s && mkdir unborn && cd unborn && git init -q .");
  Result r = Digest(t.path());
  EXPECT_EQ(r.Reasons, (std::vector<std::string>{"nested_repository_unresolved", "sparse_checkout_entries_not_present",
                                                 "windows_checkout_semantics"}));
  EXPECT_EQ(r.Gitlinks, 0);
}

TEST(Digest, RefusedOptionsAndCancellation) {
  TempDir t;
  auto root = OpenRoot(t.path());
  ASSERT_TRUE(root.ok());
  auto f = Compute(base::Context::Background(), *root, {"md5", "", 0, 0, 1});
  ASSERT_FALSE(f.ok());
  EXPECT_EQ(f.error().message(), "unsupported object format \"md5\"");
  auto s = Compute(base::Context::Background(), *root, {"", "all", 0, 0, 1});
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().message(), "unsupported digest scope \"all\"");
  base::Context ctx = base::Context::WithCancel(base::Context::Background());
  ctx.Cancel();
  // The default options are valid, so the error can come from the cancelled context alone.
  // Cancellation is returned as an error, unlike the stop reasons, which arrive inside a Result.
  auto c = Compute(ctx, *root, {});
  ASSERT_FALSE(c.ok());
  EXPECT_TRUE(base::Is(c.error(), base::kErrCanceled));
  EXPECT_EQ(Algorithm(""), "git-sha1");
  EXPECT_EQ(ScopeFilter(kScopeFiltered), "gitignore_filtered");
  EXPECT_EQ(Normalization(kScopeRaw), "raw");
  EXPECT_EQ(ScopeFilter("x"), "x");
  EXPECT_EQ(Normalization("x"), "");
}

// A file system that lies about one path, to reach the failure paths a live directory rarely shows.
class FaultyFs final : public platform::FileSystem {
 public:
  // Each fault applies to one path, compared as exact text with what the digest passes in:
  // relative to the root, such as "d/b", with "." for the root itself.
  enum Fault { kNone, kGrownFile, kUnlistable, kUnopenable, kBadNames, kCancelOnOpen };
  // The context matters to kCancelOnOpen alone, so other users leave it out. It is kept as a copy,
  // and the cancellation test relies on Cancel() on that copy reaching the context given to
  // Compute.
  FaultyFs(std::shared_ptr<platform::MemFileSystem> inner, Fault fault, std::string path,
           base::Context cancel = base::Context())
      : inner_(std::move(inner)), fault_(fault), path_(std::move(path)), cancel_(std::move(cancel)) {}
  base::Result<platform::FileHandle> Open(std::string_view p) override {
    if (fault_ == kUnopenable && p == path_) return base::Wrap(platform::ErrPermission, "open");
    // Cancels first and then opens the file as usual, so the digest holds a good handle and has to
    // notice the cancellation before its first read.
    if (fault_ == kCancelOnOpen && p == path_) cancel_.Cancel();
    return inner_->Open(p);
  }
  base::Result<platform::FileInfo> Lstat(std::string_view p) override {
    auto info = inner_->Lstat(p);
    // Reports one byte less than the content has: for "b\n" the size is 1 while reading yields 2,
    // as if the file had grown after it was examined.
    if (fault_ == kGrownFile && p == path_ && info.ok()) info->size -= 1;
    return info;
  }
  base::Result<platform::FileInfo> Stat(std::string_view p) override { return inner_->Stat(p); }
  base::Result<std::vector<platform::DirEntry>> ReadDir(std::string_view p) override {
    if (fault_ == kUnlistable && p == path_) return base::Wrap(platform::ErrPermission, "readdir");
    auto list = inner_->ReadDir(p);
    if (fault_ == kBadNames && p == path_ && list.ok()) {
      // An empty name, one with a slash and one with a NUL byte. The explicit length 4 keeps the
      // characters after the NUL, which the constructor without a length would cut off.
      for (std::string bad : {std::string(), std::string("a/b"), std::string("n\0ul", 4)}) {
        list->push_back({bad, platform::FileType::kRegular, std::nullopt});
      }
    }
    return list;
  }

 private:
  std::shared_ptr<platform::MemFileSystem> inner_;
  Fault fault_;
  std::string path_;
  base::Context cancel_;
};

TEST(Digest, CancellationStopsBeforeTheNextReadOfALargeFile) {
  // The run is cancelled once the large file is open: not one of its chunks is read, nor any file after it.
  for (int workers : {1, 4}) {
    auto mem = std::make_shared<platform::MemFileSystem>();
    mem->AddFile("a", "a\n");
    // 8 MiB is 32 reads of 256 KiB, so a digest that looked at the context just between files
    // would show up clearly in the byte count.
    mem->AddFile("big", std::string(size_t{8} << 20, 'x'));
    mem->AddFile("c", "c\n");
    base::Context ctx = base::Context::WithCancel(base::Context::Background());
    Root root{std::make_shared<FaultyFs>(mem, FaultyFs::kCancelOnOpen, "big", ctx), nullptr, nullptr};
    auto r = Compute(ctx, root, {"", std::string(kScopeRaw), 0, 0, workers});
    ASSERT_FALSE(r.ok()) << workers;
    EXPECT_TRUE(base::Is(r.error(), base::kErrCanceled));
    EXPECT_EQ(r.error().message(), "context canceled");
    // Shows that the run had really begun: `a` was read before `big` was opened.
    EXPECT_GT(mem->BytesRequested("a"), 0u);
    EXPECT_EQ(mem->BytesRequested("big"), 0u) << workers;
    EXPECT_EQ(mem->BytesRequested("c"), 0u) << workers;
  }
}

TEST(Digest, StopReasonsFromFailingReads) {
  struct Row {
    FaultyFs::Fault fault;
    std::string path;
    std::string reason;
  };
  const std::vector<Row> rows = {
      {FaultyFs::kGrownFile, "d/b", "content_changed_during_read"},
      {FaultyFs::kUnlistable, "d", "unreadable_entry"},
      {FaultyFs::kUnopenable, "d/b", "unreadable_entry"},
      {FaultyFs::kNone, "", "symlink_target_too_large"},
  };
  for (const auto& row : rows) {
    auto mem = std::make_shared<platform::MemFileSystem>();
    mem->AddFile("a", "a\n");
    mem->AddFile("d/b", "b\n");
    Root root;
    root.fs = std::make_shared<FaultyFs>(mem, row.fault, row.path);
    if (row.fault == FaultyFs::kNone) {
      // The link must appear in the listing for readLink to be called. The replacement then fails
      // whatever the target's length, so ten bytes are enough to reach the limit's stop reason.
      mem->AddSymlink("l", std::string(10, 'x'));
      root.readLink = [](std::string_view, size_t) -> base::Result<std::string> {
        return base::Wrap(ErrLinkTargetTooLong, "readlink l");
      };
    }
    for (int workers : {1, 4}) {
      auto r = Compute(base::Context::Background(), root, {"", std::string(kScopeRaw), 0, 0, workers});
      // A failing read is not an error of Compute: the call succeeds and the Result carries the
      // reason, the same with one worker as with four.
      ASSERT_TRUE(r.ok());
      EXPECT_EQ(r->Status, "unavailable") << row.reason;
      EXPECT_EQ(r->Reasons, std::vector<std::string>{row.reason});
      EXPECT_TRUE(r->TreeID.empty());
    }
  }
}

TEST(Digest, UnsupportedNamesAreLeftOut) {
  auto mem = std::make_shared<platform::MemFileSystem>();
  mem->AddFile("a", "a\n");
  Root root{std::make_shared<FaultyFs>(mem, FaultyFs::kBadNames, "."), nullptr, nullptr};
  auto r = Compute(base::Context::Background(), root, {"", std::string(kScopeRaw), 0, 0, 1});
  ASSERT_TRUE(r.ok());
  // Even raw scope becomes partial once a name is left out. The three bad entries share a single
  // reason, and Files counts `a` alone.
  EXPECT_EQ(r->Status, "partial");
  EXPECT_EQ(r->Reasons, std::vector<std::string>{"unsupported_entry_name"});
  EXPECT_EQ(r->Files, 1);
}

TEST(Digest, InMemoryTreeMatchesGitHashes) {
  // The same tree in memory and on disk gives the same id; the in-memory file system records that nothing but
  // listings, metadata and the files themselves were read.
  TempDir t;
  Sh(t.path(), "mkdir -p x/y && printf 'one\\n' > x/y/f && printf 'two\\n' > g && chmod 755 g");
  auto mem = std::make_shared<platform::MemFileSystem>();
  mem->AddFile("x/y/f", "one\n");
  // The mode is octal; its execute bits make git record 100755, matching the chmod on disk.
  mem->AddFile("g", "two\n", 0755);
  Root root{mem, nullptr, nullptr};
  auto r = Compute(base::Context::Background(), root, {"", std::string(kScopeRaw), 0, 0, 1});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->TreeID, Digest(t.path(), {"", std::string(kScopeRaw), 0, 0, 1}).TreeID);
  // Raw scope can be compared with git here because the tree has no ignore or attributes files and
  // no CR LF for git to act on.
  EXPECT_EQ(r->TreeID, GitTree(t.path()));
  // The counter holds the bytes asked for, not those received: a 4-byte file costs two requests of
  // 256 KiB, 524288 in all.
  EXPECT_EQ(mem->BytesRequested("x/y/f"), 256u * 1024u * 2u);  // one read and the end-of-file read
}

}  // namespace
}  // namespace tovrik::treehash
