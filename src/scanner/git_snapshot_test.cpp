/*
 * Checks the opening of Git repositories and the reading of their objects against what the git
 * command itself reports. Tests build throwaway repositories with shell scripts, open them through
 * the two helpers below, and compare ids, contents, error texts and warnings. One helper opens a
 * bare object storage; the other runs the whole opening and yields either a snapshot or a fallback
 * to a directory scan. Reads of a snapshot go through its lanes, a fixed set of storages that
 * readers lease one at a time, so several tests use threads to show waiting, cancelling and
 * sharing. The last tests flip single bytes in a pack index and require the resulting error to be
 * the same whether the check runs during the load or beside it.
 */
#include "scanner/git_snapshot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "base/context.h"
#include "base/quote.h"
#include "base/strings.h"
#include "gitvault/filesystem/storage.h"
#include "gitvault/plumbing/errors.h"
#include "scanner/bounded_read.h"
#include "scanner/git_storage_objects.h"
#include "scanner/git_test_fixture.h"
#include "scanner/revision.h"
#include "scanner/scan.h"
#include "scanner/tree_walk.h"
#include "vexalang/strategies.h"

namespace tovrik::scanner {
namespace {

using gittest::Sh;
using gittest::TempTree;
using gittest::Trim;

// Opens the object storage alone, with no snapshot or lanes around it. The file system is rooted
// at `git_dir`, so that must be the metadata directory itself ("x/.git", not "x"). Each call makes
// its own cache, so a test does not see objects another test has decoded.
base::Result<std::shared_ptr<GitObjects>> OpenStorage(const std::string& git_dir) {
  TOVRIK_ASSIGN_OR_RETURN(std::shared_ptr<platform::FileSystem> fs, platform::NewOSFileSystem(git_dir));
  auto cache = std::shared_ptr<gitvault::cache::ObjectLRU>(gitvault::cache::NewObjectLRUDefault());
  return openGitStorageObjects(fs, cache, gitLaneSettings{});
}

// Runs the full opening on the real disk with a context that is not cancelled. An ok result does
// not mean there is a snapshot: it can be empty, with or without a fallback warning, so callers
// check `snapshot` before using it.
base::Result<openedGitSnapshot> Open(const std::string& root, const Options& o, int lanes = 1,
                                     bool parent_search = false) {
  return openGitSnapshotWith(base::Context::Background(), root, parent_search, lanes, attributeRoot, o,
                             openGitStorageObjects);
}

class GitSnapshotTest : public ::testing::Test {
 protected:
  // Runs once, before the first test of this suite. The read order test further down is a plain
  // TEST and goes without it.
  static void SetUpTestSuite() { vexalang::Initialize(); }
};

// Every object of a repository with loose and packed objects, read through the storage, agrees with git.
TEST_F(GitSnapshotTest, StorageAgreesWithGit) {
  TempTree t;
  // The three commits and the annotated tag are packed by `git gc`; the last commit is made after
  // it and so stays loose. Its file is executable, which puts a second file mode into a tree, and
  // the directory `d` adds a subtree.
  Sh(t.path(),
     "git init -q -b main . && mkdir d && for i in 1 2 3; do echo $i >> d/f; printf 'x%.0s' $(seq 1 $i) > g$i; "
     "git add -A; git commit -qm c$i; done && git tag -a v1 -m v1 && git gc -q && echo loose > l && "
     "chmod +x l && git add l && git commit -qm loose");
  auto store = OpenStorage(t / ".git");
  ASSERT_TRUE(store.ok()) << store.error().message();
  std::set<std::string> ids;
  // Returning an empty error asks for the next id. The walk's own result is an error too, so
  // ASSERT_FALSE here means that it succeeded.
  ASSERT_FALSE((*store)->ForEachObjectId([&](const plumbing::Hash& h) {
    ids.insert(h.String());
    return base::Error();
  }));
  std::set<std::string> want;
  // Each line reads "<40 hex digits> <type> <size>". The space after the id is at index 40, so the
  // type starts at 41 and runs to the next space, and the size follows the last one: for "<id>
  // blob 6" that gives "blob" and "6".
  for (const std::string& line : gittest::Lines(Sh(t.path(), "git cat-file --batch-all-objects --batch-check"))) {
    want.insert(line.substr(0, 40));
    const std::string id = line.substr(0, 40);
    const std::string type = line.substr(41, line.find(' ', 41) - 41);
    const plumbing::Hash h = plumbing::NewHash(id);
    auto got_type = (*store)->TypeOf(h);
    ASSERT_TRUE(got_type.ok());
    EXPECT_EQ(plumbing::String(*got_type), type);
    auto size = (*store)->EncodedObjectSize(h);
    ASSERT_TRUE(size.ok());
    EXPECT_EQ(std::to_string(*size), line.substr(line.rfind(' ') + 1));
    if (type == "commit") {
      auto c = (*store)->GetCommit(h);
      ASSERT_TRUE(c.ok()) << c.error().message();
      EXPECT_EQ(c->TreeHash.String(), Trim(Sh(t.path(), "git rev-parse " + id + "^{tree}")));
      std::string parents;
      // `rev-list --parents` prints the commit followed by its parents on one line; `tr` puts each
      // on its own line and `tail` drops the commit. For the first commit both sides are empty
      // strings.
      for (const auto& p : c->ParentHashes) parents += p.String() + "\n";
      EXPECT_EQ(parents, Sh(t.path(), "git rev-list --parents -n1 " + id + " | tr ' ' '\\n' | tail -n +2"));
    } else if (type == "tree") {
      auto tree = (*store)->GetTree(h);
      ASSERT_TRUE(tree.ok()) << tree.error().message();
      std::string listing;
      for (const auto& e : tree->Entries) {
        char mode[16];
        // Git lists modes with six octal digits, so a directory's 40000 has to be padded to
        // "040000" to match.
        std::snprintf(mode, sizeof mode, "%06o", e.Mode);
        listing += std::string(mode) + " " + e.Hash.String() + "\t" + e.Name + "\n";
      }
      // In "100644 blob <id>\tname" the first seven characters are the mode and its space, and the
      // next space, at index 11, ends the type. Cutting between them leaves the form built above.
      // Comparing the whole text also checks the order of the entries.
      std::string git_listing;
      for (const std::string& l : gittest::Lines(Sh(t.path(), "git ls-tree " + id))) {
        // mode type id\tname -> mode id\tname
        git_listing += l.substr(0, 7) + l.substr(l.find(' ', 7) + 1) + "\n";
      }
      EXPECT_EQ(listing, git_listing);
    } else if (type == "blob") {
      auto blob = (*store)->GetBlob(h);
      ASSERT_TRUE(blob.ok());
      // The 1 MiB limit is far above these few bytes, so the read is not cut short and can be
      // compared whole.
      auto read = blobRead(*blob, "x", 1 << 20);
      ASSERT_TRUE(read.ok());
      EXPECT_EQ(read->data, Sh(t.path(), "git cat-file blob " + id));
    } else if (type == "tag") {
      auto tag = (*store)->GetTag(h);
      ASSERT_TRUE(tag.ok());
      // `^{}` peels a tag down to the first object that is not a tag. That equals the tag's direct
      // target here because v1 points straight at a commit.
      EXPECT_EQ(tag->Target.String(), Trim(Sh(t.path(), "git rev-parse " + id + "^{}")));
    }
  }
  // Equality in both directions: the storage lists no id that git lacks and misses none, loose or
  // packed.
  EXPECT_EQ(ids, want);
  // Goes through the tag object to the third commit and then to its parent, so both peeling and
  // the parent step are needed to get the second commit.
  auto head = resolveLocalRevision(**store, "v1~1");
  ASSERT_TRUE(head.ok());
  EXPECT_EQ(head->String(), Trim(Sh(t.path(), "git rev-parse v1~1")));
  // HEAD is the loose commit, so HEAD~2 is the second of the packed ones: the short id has to be
  // completed from the pack. Git prints more than five digits if five would be ambiguous.
  auto abbreviated = resolveLocalRevision(**store, Trim(Sh(t.path(), "git rev-parse --short=5 HEAD~2")));
  ASSERT_TRUE(abbreviated.ok()) << abbreviated.error().message();
  EXPECT_EQ(abbreviated->String(), Trim(Sh(t.path(), "git rev-parse HEAD~2")));
  EXPECT_FALSE((*store)->Close());
}

// Trees, commits and tags come through the Git reader's decoders: the modes they normalise and the errors they
// give for malformed objects, on objects that git itself stored (`hash-object --literally`).
TEST_F(GitSnapshotTest, DecodingThroughTheStorage) {
  TempTree t;
  Sh(t.path(), "git init -q -b main r");
  const std::string repo = t.path() + "/r";
  int n = 0;
  // Stores `content` as an object of the given type and returns its id. The content goes through a
  // file because tree entries hold NUL bytes, which a shell argument cannot carry. The stream is a
  // temporary, so it is flushed and closed at the end of its statement, before git reads the file;
  // the counter gives each object its own file.
  auto stored = [&](const std::string& type, const std::string& content) {
    const std::string file = t.path() + "/obj" + std::to_string(n++);
    std::ofstream(file, std::ios::binary) << content;
    return plumbing::NewHash(Trim(Sh(repo, "git hash-object -t " + type + " --literally -w " + file)));
  };
  // One raw tree entry: mode, space, name, a NUL, then twenty bytes of id. The id is binary, so
  // the twenty 'a' characters are twenty bytes of 0x61, not hex digits. The NUL is added as a
  // counted string since a literal would end at it.
  auto entry = [](const std::string& mode, const std::string& name) {
    return mode + " " + name + std::string(1, '\0') + std::string(20, 'a');
  };
  struct Mode {
    std::string text;
    uint32_t mode;
  };
  // Left is the text stored in the tree, right the octal mode expected from the decoder. 100664
  // loses its group write bit, 100744 becomes the ordinary executable mode, a leading zero changes
  // nothing, and the unknown 0 and 170000 both come out as 0160000.
  const Mode modes[] = {{"100664", 0100644}, {"100744", 0100755}, {"40000", 040000},   {"040000", 040000},
                        {"0", 0160000},      {"170000", 0160000}, {"120000", 0120000}, {"160000", 0160000}};
  struct Bad {
    std::string type, content, error;
  };
  // The rows follow the decoder through an entry: no space after the mode, a digit that is not
  // octal ("10064a", "18"), no NUL after the name, an empty name, and five bytes where twenty of
  // id are due. The commits and the tag fail on their headers in the same manner. Messages are
  // compared in full, so a change of wording shows up here.
  const Bad bad[] = {
      {"tree", "100644", "malformed tree: missing mode terminator"},
      {"tree", entry("10064a", "n"), "malformed tree: malformed mode"},
      {"tree", entry("18", "n"), "malformed tree: malformed mode"},
      {"tree", "100644 name", "malformed tree: missing filename terminator"},
      {"tree", entry("100644", ""), "malformed tree: empty filename"},
      {"tree", "100644 n" + std::string(1, '\0') + "short", "malformed tree: truncated object id"},
      {"commit", "", "malformed commit: missing tree header"},
      {"commit", "author x\ntree " + std::string(40, 'a'), "malformed commit: tree header must be first"},
      {"commit", "tree " + std::string(39, 'a') + "\n", "malformed commit: bad tree hash"},
      {"tag", "object " + std::string(40, 'a') + "\n", "malformed tag: missing type header"},
  };
  std::vector<plumbing::Hash> mode_ids, bad_ids;
  for (const Mode& m : modes) mode_ids.push_back(stored("tree", entry(m.text, "n")));
  for (const Bad& b : bad) bad_ids.push_back(stored(b.type, b.content));
  // The smallest commit the reader accepts: a tree header with no newline after it, no author and
  // no message. Its digits are upper case, and the check below expects the id in lower case.
  const plumbing::Hash only_tree = stored("commit", "tree " + std::string(40, 'A'));

  auto store = OpenStorage(repo + "/.git");
  ASSERT_TRUE(store.ok());
  for (size_t i = 0; i < std::size(modes); ++i) {
    auto tree = (*store)->GetTree(mode_ids[i]);
    ASSERT_TRUE(tree.ok()) << modes[i].text << ": " << tree.error().message();
    EXPECT_EQ(tree->Entries.at(0).Mode, modes[i].mode) << modes[i].text;
  }
  for (size_t i = 0; i < std::size(bad); ++i) {
    const Bad& b = bad[i];
    base::Error err = b.type == "tree"     ? (*store)->GetTree(bad_ids[i]).error()
                      : b.type == "commit" ? (*store)->GetCommit(bad_ids[i]).error()
                                           : (*store)->GetTag(bad_ids[i]).error();
    EXPECT_EQ(err.message(), b.error) << b.type << " " << base::Quote(b.content);
  }
  auto commit = (*store)->GetCommit(only_tree);
  ASSERT_TRUE(commit.ok());
  EXPECT_TRUE(commit->ParentHashes.empty());
  EXPECT_EQ(commit->TreeHash.String(), std::string(40, 'a'));
  EXPECT_FALSE((*store)->Close());
}

// Locating a repository: the same table on disk and on the in-memory copy of the same tree, the one on disk
// removed before the copy is read (so the fake's run cannot reach the disk).
TEST_F(GitSnapshotTest, LocatesRepositories) {
  TempTree t;
  // `wt` is a linked worktree of `main`; `pointer` holds a .git file whose relative path leads to
  // another repository; `nested` has its .git two levels above `a/b`. The three bad ones have a
  // .git file without a gitdir line, a .git that is a symbolic link, and a file of 4097 bytes, one
  // over the limit. The rule written to main's info/attributes is the one counted for the worktree
  // below.
  Sh(t.path(),
     "git init -q -b main main && cd main && echo x > x && git add x && git commit -qm one && "
     "git worktree add -q ../wt && cd .. && mkdir -p pointer elsewhere && git init -q -b main elsewhere/repo && "
     "cd elsewhere/repo && echo y > y && git add y && git commit -qm y && cd ../.. && "
     "printf 'gitdir: ../elsewhere/repo/.git\\n' > pointer/.git && git clone -q --bare main bare.git && "
     "mkdir -p nested/a/b && git init -q nested && mkdir -p bad1 bad2 bad3 && "
     "printf 'nothing here\\n' > bad1/.git && ln -s ../main/.git bad2/.git && "
     "head -c 4097 /dev/zero | tr '\\0' 'x' > bad3/.git && ln -s main linked && "
     "printf '*.md linguist-documentation\\n' > main/.git/info/attributes");
  struct Case {
    std::string root;
    bool parent_search;
    std::string work_root, git_dir, error;
  };
  // Paths are relative to the temporary directory, and a non-empty `error` means the other
  // expectations are not looked at. A bare repository is found when named directly, while a parent
  // search looks for ".git" entries and passes it by. The two "repository does not exist" rows
  // differ in their cause; the one with a parent search also needs every directory above the
  // temporary one to be free of a .git.
  const Case cases[] = {
      {"main", false, "main", "main/.git", ""},
      {"pointer", false, "pointer", "elsewhere/repo/.git", ""},
      {"bare.git", false, "bare.git", "bare.git", ""},
      {"bare.git", true, "", "", "repository does not exist"},
      {"nested/a/b", true, "nested", "nested/.git", ""},
      {"nested/a/b", false, "", "", "repository does not exist"},
      {"nested/a/b/../..", false, "nested", "nested/.git", ""},
      {"bad1", false, "", "", "invalid Git metadata pointer"},
      {"bad2", false, "", "", "Git metadata path is not a directory or regular file"},
      {"bad3", false, "", "", "Git metadata pointer exceeds 4096 bytes"},
      {"linked", false, "linked", "linked/.git", ""},  // a root named through a link is where the link leads
      {"absent", false, "", "", "open root " + t / "absent" + ": file does not exist"},
  };
  // Both ids are taken before the loop, because the second round deletes the repositories and git
  // could no longer be asked.
  const std::string head = Trim(Sh(t / "main", "git rev-parse HEAD"));
  const std::string head_tree = Trim(Sh(t / "main", "git rev-parse HEAD^{tree}"));
  // The disk has to come first: the fake's round empties the temporary directory.
  for (const bool fake : {false, true}) {
    std::shared_ptr<platform::MemFileSystem> mem;
    std::shared_ptr<platform::Directories> dirs = platform::OSDirectories();
    if (fake) {
      // The copy is made before the removal. Only the entries inside the directory are deleted,
      // not the directory itself.
      mem = gittest::CopyToMemory(t.path());
      for (const auto& e : std::filesystem::directory_iterator(t.path())) std::filesystem::remove_all(e.path());
      dirs = platform::NewMemDirectories(mem);
    }
    const std::string where = fake ? "fake: " : "disk: ";
    for (const Case& c : cases) {
      auto got = openLocalGitFilesystem(*dirs, t / c.root, c.parent_search);
      if (!c.error.empty()) {
        ASSERT_FALSE(got.ok()) << where << c.root;
        EXPECT_EQ(got.error().message(), c.error) << where << c.root;
        continue;
      }
      ASSERT_TRUE(got.ok()) << where << c.root << ": " << got.error().message();
      EXPECT_EQ(got->workRoot, t / c.work_root) << where << c.root;
      EXPECT_EQ(got->gitDir, t / c.git_dir) << where << c.root;
    }
    // A linked worktree reads objects and references through the common directory, and its attribute root is
    // the common directory.
    Options o;
    // Ties the attribute lookup to the same directories as the opening, so that in the fake's
    // round the info rules come from memory too.
    const AttributeRootOpener attribute_root = [&](const std::string& d) { return attributeRootIn(*dirs, d); };
    auto wt = openGitSnapshotWith(base::Context::Background(), t / "wt", false, 2, attribute_root, o,
                                  openGitStorageObjects, *dirs);
    ASSERT_TRUE(wt.ok()) << where << wt.error().message();
    ASSERT_TRUE(wt->snapshot) << where;
    EXPECT_EQ(wt->snapshot->commit.String(), head) << where;
    EXPECT_EQ(wt->snapshot->root, t / "wt") << where;
    // The single rule was written to main/.git/info/attributes, so finding it from `wt` shows that
    // the lookup went to the common directory.
    EXPECT_EQ(wt->snapshot->infoRules.size(), 1u) << where;
    // Closed twice on purpose: a second close has to be harmless and report no error.
    EXPECT_FALSE(wt->snapshot->close());
    EXPECT_FALSE(wt->snapshot->close());
    auto bare = openGitSnapshotWith(base::Context::Background(), t / "bare.git", false, 1, attribute_root, o,
                                    openGitStorageObjects, *dirs);
    ASSERT_TRUE(bare.ok()) << where << bare.error().message();
    ASSERT_TRUE(bare->snapshot) << where;
    EXPECT_EQ(bare->snapshot->tree.Hash.String(), head_tree) << where;
    EXPECT_FALSE(bare->snapshot->close());
    if (fake) {
      // Everything the fake's run looked at lies in the copied tree or beside a directory on the way to it
      // (the parent search asks each ancestor for ".git").
      const std::vector<platform::FsEvent> events = mem->Events();
      // Guards the loop below, which would pass without checking anything if no events had been
      // recorded.
      EXPECT_GT(events.size(), 20u);
      // Event paths carry no leading slash, so it is dropped here before the prefixes are
      // compared.
      const std::string tree = t.path().substr(1);
      for (const platform::FsEvent& e : events) {
        // With the tree at "tmp/x", an event "tmp/.git" has the parent "tmp", a prefix of the
        // tree, and passes; so does ".git", whose parent is empty. A path such as "etc/f" matches
        // neither way and fails the test.
        const size_t slash = e.path.rfind('/');
        const std::string parent = slash == std::string::npos ? "" : e.path.substr(0, slash);
        EXPECT_TRUE(e.path.rfind(tree, 0) == 0 || tree.rfind(parent, 0) == 0) << e.path;
      }
    }
  }
}

// Runs one table of root, source, revision and tree through the opening. In it a fallback with a
// warning happens only for source "auto" with neither revision nor tree given; asking for Git in
// one of those ways turns the same condition into an error. A directory without a repository falls
// back with no warning at all.
TEST_F(GitSnapshotTest, FallbacksAndFailures) {
  TempTree t;
  // `nohead` has commits but no HEAD file, `unborn` has HEAD but no commits, and `other` has a
  // commit on main while HEAD names a branch that does not exist. `badcfg` is a copy of `ok` whose
  // config ends inside a section header.
  Sh(t.path(),
     "mkdir plain && git init -q -b main --object-format=sha256 sha && cd sha && echo x > x && git add x && "
     "git commit -qm one && cd .. && git init -q -b main nohead && cd nohead && "
     "echo x > x && git add x && git commit -qm one && rm .git/HEAD && cd .. && git init -q -b main unborn && "
     "git init -q -b main other && cd other && echo x > x && git add x && git commit -qm one && "
     "git symbolic-ref HEAD refs/heads/nothing && cd .. && git init -q -b main ok && cd ok && echo x > x && "
     "git add x && git commit -qm one && printf '[core\\n' > ../badconfig && cd .. && cp -r ok badcfg && "
     "cp badconfig badcfg/.git/config");
  struct Case {
    std::string root, source, revision, tree;
    std::string error;         // the opening fails
    std::string warning_code;  // a fallback
    // False with an empty `error` means the opening succeeds but leaves the directory to be
    // scanned without Git.
    bool snapshot;
  };
  const std::string zero_tree(40, '0');
  // `unborn` falls back but `other` fails, though HEAD resolves in neither: in `other` a branch
  // with a commit exists. The tree ids of 39 and 41 digits sit on both sides of the required
  // length, and the one ending in a two-byte character is 40 bytes long, so length alone does not
  // admit an id. The last row shows that a broken config does not stop the opening.
  const Case cases[] = {
      {"plain", "auto", "", "", "", "", false},
      {"plain", "git", "", "", "open Git repository: repository does not exist", "", false},
      {"plain", "auto", "HEAD", "", "open Git repository: repository does not exist", "", false},
      {"plain", "directory", "", "", "", "", false},
      {"sha", "auto", "", "", "", "git_object_format_unsupported", false},
      {"sha", "git", "", "", "unsupported Git object format sha256: use --source directory", "", false},
      {"sha", "auto", "main", "", "unsupported Git object format sha256: use --source directory", "", false},
      {"nohead", "auto", "", "", "", "git_head_not_found", false},
      {"nohead", "auto", "", zero_tree, "open Git repository: reference not found", "", false},
      {"unborn", "auto", "", "", "", "git_no_commits_or_corrupt_gitdir", false},
      {"unborn", "git", "", "", "resolve Git revision \"HEAD\": reference not found", "", false},
      {"other", "auto", "", "", "resolve Git revision \"HEAD\": reference not found", "", false},
      {"ok", "auto", "", std::string(39, 'a'), "tree must be a full 40-character hexadecimal Git object ID", "", false},
      {"ok", "auto", "", std::string(41, 'a'), "tree must be a full 40-character hexadecimal Git object ID", "", false},
      {"ok", "auto", "", std::string(38, 'a') + "\xc3\xa9",
       "tree must be a full 40-character hexadecimal Git object ID", "", false},
      {"ok", "auto", "", zero_tree, "resolve Git tree \"" + zero_tree + "\": object not found", "", false},
      {"ok", "auto", "nosuch", "", "resolve Git revision \"nosuch\": reference not found", "", false},
      {"ok", "auto", "", "", "", "", true},
      {"badcfg", "git", "", "", "", "", true},
  };
  for (const Case& c : cases) {
    Options o;
    o.Source = c.source;
    o.Revision = c.revision;
    o.Tree = c.tree;
    auto got = Open(t / c.root, o);
    const std::string name = c.root + " " + c.source + " " + c.revision + " " + c.tree;
    if (!c.error.empty()) {
      ASSERT_FALSE(got.ok()) << name;
      EXPECT_EQ(got.error().message(), c.error) << name;
      continue;
    }
    ASSERT_TRUE(got.ok()) << name << ": " << got.error().message();
    EXPECT_EQ(static_cast<bool>(got->snapshot), c.snapshot) << name;
    // A missing fallback compares as an empty code, so an unexpected warning fails the case just
    // as a missing one does.
    EXPECT_EQ(got->fallback ? got->fallback->code : "", c.warning_code) << name;
    if (got->snapshot) (void)got->snapshot->close();
  }
  // The fallback texts and paths.
  Options o;
  auto sha = Open(t / "sha", o);
  ASSERT_TRUE(sha.ok() && sha->fallback);
  EXPECT_EQ(*sha->fallback, (profile::Warning{".git/config", "git_object_format_unsupported",
                                              "repository uses sha256 object format; git mode not available, "
                                              "using directory scan"}));
  auto nohead = Open(t / "nohead", o);
  ASSERT_TRUE(nohead.ok() && nohead->fallback);
  EXPECT_EQ(*nohead->fallback, (profile::Warning{".git/HEAD", "git_head_not_found",
                                                 "HEAD reference not found; git mode not available, using directory "
                                                 "scan"}));
  auto unborn = Open(t / "unborn", o);
  ASSERT_TRUE(unborn.ok() && unborn->fallback);
  EXPECT_EQ(*unborn->fallback,
            (profile::Warning{".git", "git_no_commits_or_corrupt_gitdir",
                              "HEAD branch has no commits visible in the reference store (unborn repository or "
                              "corrupt commondir); using directory scan"}));
  // A tree id naming a commit.
  Options commit_tree;
  commit_tree.Tree = Trim(Sh(t / "ok", "git rev-parse HEAD"));
  auto as_tree = Open(t / "ok", commit_tree);
  ASSERT_FALSE(as_tree.ok());
  EXPECT_EQ(as_tree.error().message(), "resolve Git tree \"" + commit_tree.Tree + "\": object is a commit, not a tree");
  // The exact tree id opens without a commit.
  Options exact;
  exact.Tree = Trim(Sh(t / "ok", "git rev-parse HEAD^{tree}"));
  auto by_tree = Open(t / "ok", exact);
  ASSERT_TRUE(by_tree.ok() && by_tree->snapshot);
  EXPECT_TRUE(by_tree->snapshot->commit.IsZero());
  (void)by_tree->snapshot->close();
}

// Replaces .git/info/attributes for each case and opens the repository anew, since the snapshot
// carries the rules and warnings gathered by its opening.
TEST_F(GitSnapshotTest, InfoAttributes) {
  TempTree t;
  Sh(t.path(),
     "git init -q -b main . && printf '*.c linguist-vendored\\n' > .gitattributes && echo x > a.c && "
     "git add -A && git commit -qm one");
  struct Case {
    std::string name, content;
    bool directory;
    size_t rules;
    std::vector<std::string> messages;
  };
  // One rule followed by a single comment line of '#' that fills the file to exactly the allowed
  // size. It still yields its rule; one more '#' puts the file over the limit, and then the whole
  // file is ignored rather than cut.
  std::string exact = "*.c -linguist-vendored\n";
  exact += std::string(kAttributeFileMaxBytes - exact.size(), '#');
  std::string many;
  // 10001 rules, one more than allowed. They come to less than 80 KB, so it is the count that
  // stops them and not the size of the file.
  for (int i = 0; i < 10001; ++i) many += "f" + std::to_string(i) + " x\n";
  const Case cases[] = {
      {"exactly 1 MiB", exact, false, 1, {}},
      {"one byte more", exact + "#", false, 0, {"non-regular or oversized attribute file ignored"}},
      {"a directory", "", true, 0, {"non-regular or oversized attribute file ignored"}},
      {"line warnings", "*.c text\n\"q\" x\n", false, 1, {"line 2: quoted pattern ignored to match Linguist 9.7.0"}},
      {"too many rules",
       "!neg x\n" + many,
       false,
       0,
       {"line 1: negative patterns are not allowed by Git attributes",
        "attribute rules exceed 10000 rule limit; rules ignored"}},
  };
  for (const Case& c : cases) {
    // The case before may have left a directory at this path, where a file could not be written.
    // Removing a path that does not exist is not an error.
    std::filesystem::remove_all(t / ".git/info/attributes");
    if (c.directory) {
      std::filesystem::create_directories(t / ".git/info/attributes");
    } else {
      t.Write(".git/info/attributes", c.content);
    }
    auto got = Open(t.path(), Options{});
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().message();
    ASSERT_TRUE(got->snapshot);
    EXPECT_EQ(got->snapshot->infoRules.size(), c.rules) << c.name;
    std::vector<std::string> messages;
    for (const auto& w : got->snapshot->infoWarnings) {
      EXPECT_EQ(w.path, ".git/info/attributes");
      EXPECT_EQ(w.code, "unsupported_gitattributes");
      messages.push_back(w.message);
    }
    EXPECT_EQ(messages, c.messages) << c.name;
    (void)got->snapshot->close();
  }
  // info/attributes overrides the tree's files, and its warnings come first.
  t.Write(".git/info/attributes", "*.c -linguist-vendored\n!x y\n");
  auto got = Open(t.path(), Options{});
  ASSERT_TRUE(got.ok() && got->snapshot);
  JobQueue jobs(100);
  JobSink sink(jobs);
  std::vector<result> results;
  // The walk hands files to the sink as jobs and other outcomes to the callback, where returning
  // true lets it go on. It has finished before the queue is closed and emptied.
  ASSERT_FALSE(walk(base::Context::Background(), *got->snapshot, sink, [&](result r) {
    results.push_back(std::move(r));
    return true;
  }));
  jobs.Close();
  std::vector<job> js;
  while (auto j = jobs.TryPop()) {
    // Attributes are resolved for each job here, before `attrs` is read below.
    ASSERT_FALSE(resolveJobAttributes(base::Context::Background(), *j));
    js.push_back(std::move(*j));
  }
  // The tree holds .gitattributes and a.c, in that order, so the second job is a.c.
  ASSERT_EQ(js.size(), 2u);
  EXPECT_EQ(js[1].path, "a.c");
  // The value must be an explicit false, not an unset one: the tree's file says vendored and the
  // info file takes it back.
  EXPECT_EQ(js[1].attrs.vendored, std::optional<bool>(false));
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].warnings[0].path, ".git/info/attributes");
  (void)got->snapshot->close();
}

TEST_F(GitSnapshotTest, Lanes) {
  TempTree t;
  // The blob is 12 bytes long with its newline, which is the size expected below.
  Sh(t.path(), "git init -q -b main . && printf 'hello world\\n' > a && git add a && git commit -qm one");
  auto opened = Open(t.path(), Options{}, 1);
  ASSERT_TRUE(opened.ok() && opened->snapshot);
  gitSnapshot& s = *opened->snapshot;
  const plumbing::Hash blob = plumbing::NewHash(Trim(Sh(t.path(), "git rev-parse HEAD:a")));
  // The limit of 5 cuts the data to "hello", while `size` still reports the whole blob.
  auto part = s.lanes->read(base::Context::Background(), "a", 5, blob);
  ASSERT_TRUE(part.ok());
  EXPECT_EQ(part->data, "hello");
  EXPECT_EQ(part->size, 12);
  // An id that names no object. The name passed in serves only for the message, and the error
  // counts as recoverable, unlike the cancelled wait further down.
  auto missing = s.lanes->read(base::Context::Background(), "gone", 5, plumbing::NewHash(std::string(40, 'f')));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message(), "read Git blob gone: object not found");
  EXPECT_TRUE(isRecoverableFileError(missing.error()));
  // With the only lane held, a reader waits until the context ends.
  auto lease = s.lanes->acquire(base::Context::Background());
  ASSERT_TRUE(lease.ok());
  base::Context ctx = base::Context::WithCancel(base::Context::Background());
  // The pause gives the read below time to start waiting for the lane before the context is
  // cancelled.
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ctx.Cancel();
  });
  auto waited = s.lanes->read(ctx, "a", 5, blob);
  // Joined before the assertions, because a failing ASSERT returns from the test and destroying a
  // thread that is still joinable ends the program.
  canceller.join();
  ASSERT_FALSE(waited.ok());
  EXPECT_TRUE(base::Is(waited.error(), base::kErrCanceled));
  EXPECT_FALSE(isRecoverableFileError(waited.error()));
  // The next read uses a context that nothing cancels, so without this release it would wait for
  // the lane forever.
  lease->release();
  EXPECT_TRUE(s.lanes->read(base::Context::Background(), "a", 5, blob).ok());
  // The lane count is checked before the other arguments matter, so null pointers can stand in for
  // them.
  EXPECT_EQ(newGitObjectLanes(nullptr, nullptr, 0, openGitStorageObjects).error().message(),
            "Git object lane count must be positive");
  EXPECT_FALSE(s.close());
  EXPECT_FALSE(s.close());
}

// A view of a blob shows in place what a read copies, at every limit, for a blob held whole and for one past the
// large-object threshold (streamed), loose and packed; a failed view fails as the read does.
TEST_F(GitSnapshotTest, ViewsAgreeWithReads) {
  TempTree t;
  // `big` is random data, about 270 KB as base64 text, so compression cannot make it small. It and
  // `small` are packed by the gc; `l` is committed afterwards and stays loose.
  Sh(t.path(),
     "git init -q -b main . && printf 'hello world\\n' > small && head -c 200000 /dev/urandom | base64 > big && "
     "git add -A && git commit -qm one && git gc -q && printf 'loose\\n' > l && git add l && git commit -qm two");
  auto opened = Open(t.path(), Options{}, 2);
  ASSERT_TRUE(opened.ok() && opened->snapshot);
  gitSnapshot& s = *opened->snapshot;
  const base::Context ctx = base::Context::Background();
  for (const char* name : {"small", "big", "l"}) {
    const std::string want = Sh(t.path(), std::string("git cat-file blob HEAD:") + name);
    const plumbing::Hash id = plumbing::NewHash(Trim(Sh(t.path(), std::string("git rev-parse HEAD:") + name)));
    const int64_t size = static_cast<int64_t>(want.size());
    // A negative limit reads nothing, as zero does. The values around the blob's size check that
    // asking for exactly all of it, or for one byte more, gives the whole content and no error.
    for (int64_t limit : {int64_t{-1}, int64_t{0}, int64_t{5}, kGitLargeObjectThreshold, size, size + 1}) {
      SCOPED_TRACE(std::string(name) + " limit " + std::to_string(limit));
      auto read = s.lanes->read(ctx, name, limit, id);
      auto view = s.lanes->readView(ctx, name, limit, id);
      ASSERT_TRUE(read.ok() && view.ok());
      EXPECT_EQ(view->size, size);
      EXPECT_EQ(read->size, size);
      EXPECT_EQ(std::string(view->data), read->data);
      EXPECT_EQ(read->data, want.substr(0, static_cast<size_t>(std::max<int64_t>(limit, 0))));
      // A view that shows bytes must carry what keeps them alive; only an empty view may come
      // without it.
      EXPECT_TRUE(view->keep || view->data.empty());
    }
  }
  auto missing = s.lanes->readView(ctx, "gone", 5, plumbing::NewHash(std::string(40, 'f')));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message(), "read Git blob gone: object not found");
  EXPECT_TRUE(isRecoverableFileError(missing.error()));
  EXPECT_FALSE(s.close());
}

// Eight threads compete for two lanes, and the test counts how often two of them hold the same
// lane at once.
TEST_F(GitSnapshotTest, ManyReadersShareFewLanesOneAtATime) {
  TempTree t;
  Sh(t.path(), "git init -q -b main . && printf 'x\\n' > a && git add a && git commit -qm one");
  auto opened = Open(t.path(), Options{}, 2);
  ASSERT_TRUE(opened.ok() && opened->snapshot);
  gitSnapshot& s = *opened->snapshot;
  // One counter for each lane, raised while a reader holds it. The vector gets its final size
  // here, as atomics cannot be moved to a larger one.
  std::vector<std::atomic<int>> holders(s.lanes->size());
  std::atomic<int> overlaps{0};
  std::atomic<int> acquired{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 8; ++r) {
    readers.emplace_back([&] {
      for (int i = 0; i < 300; ++i) {
        auto lease = s.lanes->acquire(base::Context::Background());
        if (!lease.ok()) return;
        // The lease gives only the storage, so the lane's number is found by comparing pointers.
        // The search has no bound: it relies on each lease handing out one of the listed storages.
        size_t lane = 0;
        while (s.lanes->storages()[lane].get() != lease->storage) ++lane;
        // `fetch_add` returns the count before the addition, so anything but 0 means another
        // reader is in the same lane.
        if (holders[lane].fetch_add(1) != 0) ++overlaps;
        // Every third turn keeps the lane for 0 to 300 microseconds, which gives a second holder
        // time to show itself.
        if (i % 3 == 0) std::this_thread::sleep_for(std::chrono::microseconds(50 * (i % 7)));
        // Lowered before the release. In the other order the next reader could get the lane while
        // the count is still 1 and be reported as an overlap.
        holders[lane].fetch_sub(1);
        ++acquired;
        lease->release();
      }
    });
  }
  for (auto& th : readers) th.join();
  // A reader returns early when it cannot get a lane, so the full 2400 also shows that no acquire
  // failed.
  EXPECT_EQ(acquired.load(), 8 * 300);
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_FALSE(s.close());
}

// Files go out family by family: by pack, by the offset their chain ends in, by depth; files with no place last;
// ties keep the order given.
TEST(GitReadOrderTest, FamiliesOneAfterTheOther) {
  using P = std::optional<GitReadPlace>;
  const std::vector<P> places = {
      GitReadPlace{0, 900, 2}, std::nullopt, GitReadPlace{0, 100, 1}, GitReadPlace{1, 50, 0}, GitReadPlace{0, 900, 0},
      GitReadPlace{0, 100, 1}, std::nullopt, GitReadPlace{0, 100, 0},
  };
  // Pack 0 goes first: at offset 100 file 7 (depth 0), then 2 and 5 (both depth 1, in the given
  // order); at offset 900 file 4 before 0. File 3 follows although its offset of 50 is the
  // smallest, because the pack is compared first. Files 1 and 6 have no place and end the list.
  EXPECT_EQ(gitReadOrder(places), (std::vector<size_t>{7, 2, 5, 4, 0, 3, 1, 6}));
  EXPECT_TRUE(gitReadOrder({}).empty());
}

// Every file of a history full of deltas, read on eight lanes at once by sixteen readers in read order (readers
// after the same family at the same time wait for the bases one of them makes), comes out as git cat-file has it.
TEST_F(GitSnapshotTest, ReadersOfOneFamilyShareItsBases) {
  TempTree t;
  // Each commit rewrites 30 files of 400 shared rows that differ only in their last line, and in
  // the file number between f0 and f4, so the repack finds many near copies to store as deltas.
  // Automatic gc is off, which leaves the packing to the one `repack` at the end; it puts all
  // objects into one pack with chains of at most 20.
  Sh(t.path(),
     "git init -q -b main . && git config gc.auto 0 && python3 - <<'PY'\n"
     "import os, subprocess\n"
     "for c in range(12):\n"
     "    for d in range(6):\n"
     "        os.makedirs('d%d' % d, exist_ok=True)\n"
     "        for f in range(5):\n"
     "            body = ''.join('row %d of file %d\\n' % (k, f) for k in range(400))\n"
     "            open('d%d/f%d.txt' % (d, f), 'w').write(body + 'dir %d commit %d\\n' % (d, c))\n"
     "    subprocess.check_call(['git', 'add', '-A'])\n"
     "    subprocess.check_call(['git', 'commit', '-qm', 'c%d' % c])\n"
     "PY\n"
     "git repack -adfq --depth=20 --window=50");
  auto opened = Open(t.path(), Options{}, 8);
  ASSERT_TRUE(opened.ok() && opened->snapshot);
  gitSnapshot& s = *opened->snapshot;
  // Of "mode type id\tname" the first cut keeps what precedes the tab and the second takes the
  // third word, the id. Trim drops the last newline, which would otherwise give an empty id when
  // the text is split.
  const std::string listed = Trim(Sh(t.path(), "git ls-tree -r HEAD | cut -f1 | cut -d' ' -f3"));
  std::vector<std::string> ids;
  for (std::string_view line : base::Split(listed, "\n")) ids.emplace_back(line);
  std::vector<std::optional<GitReadPlace>> places;
  int deltas = 0;
  for (const std::string& id : ids) {
    // After the repack every object is in the pack, so each file must have a place.
    places.push_back(s.storage->ReadPlace(plumbing::NewHash(id)));
    ASSERT_TRUE(places.back().has_value()) << id;
    if (places.back()->depth > 0) ++deltas;
  }
  // Without at least one delta the readers would share no bases and the test would prove nothing.
  EXPECT_GT(deltas, 0);
  // Filled for each id before the readers start: looking up a missing key with [] would insert
  // into the map they all share.
  std::map<std::string, std::string> want;
  for (const std::string& id : ids) want[id] = Sh(t.path(), "git cat-file blob " + id);
  const std::vector<size_t> order = gitReadOrder(places);
  std::atomic<size_t> next{0};
  std::atomic<int> wrong{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 16; ++r) {
    readers.emplace_back([&] {
      // The shared counter gives out each position once and in read order, so readers running side
      // by side tend to work on the same family.
      for (size_t k = next++; k < order.size(); k = next++) {
        const std::string& id = ids[order[k]];
        auto got = s.lanes->read(base::Context::Background(), id, 1 << 20, plumbing::NewHash(id));
        if (!got.ok() || got->data != want[id]) ++wrong;
      }
    });
  }
  for (auto& th : readers) th.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_FALSE(s.close());
}

// A scan reads on while the trailer of the pack index its open loaded is checked. A sound index gives a report;
// a damaged one (a byte of its ids, of its offsets, its trailer) fails the scan with the error a scan checking
// the index as it loads gives: the open's, when the open needed the packs (a packed commit), else the walk's (a
// loose commit and root tree), on one worker and many, failing or continuing past file errors. The scan also
// leaves the damaged repository as it was: a second scan fails alike.
// Readers whose availability collector refuses its setup: a run that ends before it walks.
class RefusingReaders final : public SectionReaders {
 public:
  // Refuses the availability section alone and passes the others to the default readers, so the
  // refusal is the only thing that ends such a run early.
  base::Result<std::unique_ptr<Accumulator>> NewCollector(profile::SectionId id,
                                                          const CollectorSetup& setup) const override {
    if (id == profile::SectionId::kAvailability) return base::NewError("availability refused");
    return DefaultSectionReaders().NewCollector(id, setup);
  }
};

// A damage to a repository's one pack index: the byte flipped, from the end when negative; 0: none.
struct IndexDamage {
  const char* name;
  int64_t at;
};
// A version 2 pack index starts with an 8-byte header and 256 four-byte counts, so the ids begin
// at 8 + 1024 = 1032, and 1032 + 40 + 7 lies in the third id. It ends with two 20-byte checksums,
// so 48 bytes from the end is 8 bytes into the offsets before them, and -1 is the last byte of the
// index's own checksum.
const IndexDamage kIndexDamages[] = {{"sound", 0},
                                     {"an id", 1032 + 20 * 2 + 7},
                                     {"an offset", -48},
                                     {"the trailer", -1}};

// Copies the work tree `from` (in `t`) to `root` and damages the index of its one pack.
void CopyWithDamagedIndex(TempTree& t, const std::string& from, const std::string& root, const IndexDamage& d) {
  // Starts from a fresh copy each time. The target is quoted because the names of the damages
  // contain spaces.
  Sh(t.path(), "rm -rf " + gittest::ShellQuote(root) + " && cp -r " + from + " " + gittest::ShellQuote(root));
  if (d.at == 0) return;
  // Expects exactly one index; with two, the listing would give two lines and no usable path.
  const std::string idx_path = root + "/.git/objects/pack/" + Trim(Sh(root, "ls .git/objects/pack | grep '[.]idx$'"));
  // The file system is rooted at "/", so the path is passed without its leading slash.
  std::string idx =
      platform::ReadFileBounded(*platform::NewOSFileSystem("/").value(), idx_path.substr(1), int64_t{1} << 20).value();
  const size_t at = d.at > 0 ? static_cast<size_t>(d.at) : idx.size() - static_cast<size_t>(-d.at);
  // XOR with a value other than zero changes the byte whatever it held, so the damage is certain.
  idx[at] = static_cast<char>(idx[at] ^ 0x41);
  // Git writes its pack files read-only, and opening the index for writing would fail without
  // this.
  std::filesystem::permissions(idx_path, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
  std::ofstream(idx_path, std::ios::binary | std::ios::trunc) << idx;
}

TEST_F(GitSnapshotTest, DamagedPackIndexFailsTheScanAsItAlwaysHas) {
  TempTree t;
  // In `packed` the gc has put every object into the pack, so resolving HEAD already needs the
  // index. `loose` adds one commit after the gc: its commit and root tree are loose, but the trees
  // a, b and c are still packed, so the index is first needed inside the walk.
  Sh(t.path(),
     "git init -q -b main packed && cd packed && for d in a b c; do mkdir $d; for i in 1 2 3 4 5 6; do "
     "seq 1 $i$i > $d/f$i.txt; done; done && git add -A && git commit -qm one && "
     "for d in a b c; do echo more >> $d/f1.txt; done && git add -A && git commit -qm two && git gc -q && "
     "cd .. && cp -r packed loose && cd loose && echo x > top.txt && git add top.txt && git commit -qm three");
  for (const char* repo : {"packed", "loose"}) {
    for (const IndexDamage& d : kIndexDamages) {
      SCOPED_TRACE(std::string(repo) + ", " + d.name);
      const std::string root = t / (std::string(repo) + "-" + d.name);
      CopyWithDamagedIndex(t, repo, root, d);
      Options strict_options;
      // With source "git" a repository that cannot be opened gives an error rather than a fallback
      // to a directory scan.
      strict_options.Source = kSourceGit;
      auto strict = Open(root, strict_options);
      std::string want;  // empty: the scan succeeds
      if (!strict.ok()) {
        want = strict.error().message();
      } else if (d.at != 0) {
        ASSERT_TRUE(strict->snapshot);
        // The open succeeded on loose objects alone. The first entry of the root tree is the
        // packed directory `a`, so reading it loads the damaged index and gives the error the walk
        // should meet, here with the walk's own prefix put before it.
        auto sub = strict->snapshot->storage->GetTree(strict->snapshot->tree.Entries.front().Hash);
        ASSERT_FALSE(sub.ok());
        want = "walk Git tree: " + sub.error().message();
      }
      if (strict.ok() && strict->snapshot) (void)strict->snapshot->close();
      if (d.at != 0) {
        // Checks the expected text itself, so that the two ways of opening cannot agree on some
        // unrelated error. `rfind` with position 0 finds only a prefix.
        EXPECT_NE(want.find("malformed IDX file: checksum mismatch: "), std::string::npos) << want;
        EXPECT_EQ(want.rfind(std::string(repo) == "packed" ? "resolve Git revision \"HEAD\": " : "walk Git tree: ", 0),
                  0u)
            << want;
      }
      for (int workers : {1, 8}) {
        for (const auto policy : {kPolicyFail, kPolicyContinue}) {
          // The second round scans the same damaged copy, so a scan that altered the index would
          // show up as a different result.
          for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(std::to_string(workers) + " workers, round " + std::to_string(round) +
                         (policy == kPolicyFail ? ", failing" : ", continuing"));
            Options o;
            o.Source = kSourceGit;
            o.Workers = workers;
            o.ErrorPolicy = policy;
            auto report = Scan(base::Context(), root, o);
            if (want.empty()) {
              ASSERT_TRUE(report.ok()) << report.error().message();
              EXPECT_GT(report->summary.scanned_files, 0);
              continue;
            }
            ASSERT_FALSE(report.ok());
            EXPECT_EQ(report.error().message(), want);
          }
          // A run refused before its walk: an index the open loaded still fails it first, as when its check failed
          // the open; one only the walk would load is never read.
          Options refused;
          refused.Source = kSourceGit;
          refused.Workers = workers;
          refused.ErrorPolicy = policy;
          refused.Sections.Add(profile::SectionId::kAvailability);
          auto early = Scan(base::Context(), root, refused, RefusingReaders());
          ASSERT_FALSE(early.ok());
          // Only in `packed` does the open load the index. In `loose`, and with a sound index, the
          // refusal is what the caller sees.
          const bool opened_index = !want.empty() && std::string(repo) == "packed";
          EXPECT_EQ(early.error().message(), opened_index ? want : "availability refused");
        }
      }
    }
  }
}

// An open whose index checks run aside gives, once they are joined, the failure of the step that loaded the
// damaged index, as the open that checks each index as it loads gives it, whichever way the tree is selected; and
// a blob read outside the walk after the check failed returns at once, with no wait for the run to end.
TEST_F(GitSnapshotTest, AFailedIndexCheckIsTheFailureOfTheStepThatLoadedIt) {
  TempTree t;
  Sh(t.path(),
     "git init -q -b main repo && cd repo && mkdir a && for i in 1 2 3 4; do seq 1 $i$i > a/f$i.txt; done && "
     "git add -A && git commit -qm one && echo more >> a/f1.txt && git add -A && git commit -qm two && git gc -q");
  // The ids and the content come from the sound repository, as git may refuse to read the damaged
  // copies.
  const std::string repo = t / "repo";
  const std::string tree = Trim(Sh(repo, "git rev-parse HEAD^{tree}"));
  const std::string blob = Trim(Sh(repo, "git rev-parse HEAD:a/f2.txt"));
  const std::string content = Sh(repo, "git cat-file blob " + blob);
  struct Selection {
    const char* name;
    std::string revision;
    std::string tree;
  };
  // By default, by revision and by tree id, the last of which skips the commit. All objects are
  // packed, so each of the three has to load the index.
  const Selection selections[] = {{"HEAD", "", ""}, {"HEAD~1", "HEAD~1", ""}, {"a tree", "", tree}};
  for (const IndexDamage& d : kIndexDamages) {
    const std::string root = t / (std::string("r-") + d.name);
    CopyWithDamagedIndex(t, "repo", root, d);
    for (const Selection& sel : selections) {
      SCOPED_TRACE(std::string(d.name) + ", " + sel.name);
      Options o;
      o.Source = kSourceGit;
      o.Revision = sel.revision;
      o.Tree = sel.tree;
      auto strict = Open(root, o);
      if (strict.ok() && strict->snapshot) (void)strict->snapshot->close();
      // The open that checks while loading must fail for every damage and for none of the sound
      // copies; its message is then the one to match.
      ASSERT_EQ(strict.ok(), d.at == 0);

      auto packs = std::make_shared<gitvault::filesystem::SharedPacks>();
      // The order counts: the steps watch the same packs the open uses, deferral is on before the
      // open loads an index, and it is off again before the failure is asked for.
      gitOpenSteps steps(packs);
      packs->DeferIndexChecks(true);
      auto opened = openGitSnapshotOverPacks(base::Context::Background(), root, false, 4, attributeRoot, o,
                                             openGitStorageObjects, &steps, *platform::OSDirectories());
      packs->DeferIndexChecks(false);
      const base::Error failed = steps.failure();
      if (d.at == 0) {
        EXPECT_FALSE(failed) << failed.message();
      } else {
        ASSERT_TRUE(failed);
        EXPECT_EQ(failed.message(), strict.error().message());
        EXPECT_NE(failed.message().find("malformed IDX file: checksum mismatch: "), std::string::npos);
      }
      // With the check running aside, an open over a damaged index may fail or may still hand out
      // a snapshot. Both are accepted, as the failure was compared above; for a sound index only a
      // snapshot will do.
      if (!opened.ok() || !opened->snapshot) {
        EXPECT_NE(d.at, 0);
        continue;
      }
      // Begins as an error, so a result the thread did not replace cannot pass for a successful
      // read.
      base::Result<ReadResult> read = base::NewError("not read");
      std::thread reader([&] {
        read = opened->snapshot->lanes->read(base::Context::Background(), "a/f2.txt", 1 << 20, plumbing::NewHash(blob));
      });
      // For a damaged index nothing is required of the result, only that the read comes back: if
      // it waited for the run to end, this join would hang.
      reader.join();
      if (d.at == 0) {
        ASSERT_TRUE(read.ok()) << read.error().message();
        EXPECT_EQ(read->data, content);
      }
      EXPECT_FALSE(opened->snapshot->close());
    }
  }
}

}  // namespace
}  // namespace tovrik::scanner
