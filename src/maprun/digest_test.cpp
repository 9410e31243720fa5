#include "maprun/digest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/strings.h"
#include "maprun/settings_testing.h"
#include "testsupport/test_support.h"
#include "testsupport/test_tools.h"

namespace tovrik::maprun {
namespace {

using testing::Sh;
ResolvedMapSettings Settings(std::vector<std::string> sets) { return testing::SettingsOf(std::move(sets)); }

// The git command the tests run in `dir`: no user or system configuration or attributes (HOME and XDG name no
// directory), line ends as written, a fixed author and dates, and local submodules allowed.
std::string Git(const std::string& dir) {
  return "GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null GIT_ATTR_NOSYSTEM=1 HOME=/nonexistent "
         "XDG_CONFIG_HOME=/nonexistent GIT_AUTHOR_DATE=2024-01-01T00:00:00Z "
         "GIT_COMMITTER_DATE=2024-01-01T00:00:00Z git -c user.name=t -c user.email=t@example.com "
         "-c core.autocrlf=false -c protocol.file.allow=always -C " +
         testsupport::ShellQuote(dir);
}

// The tree id `git add -A && git write-tree` gives for a copy of `dir` (as its own fresh repository).
std::string GitWriteTree(const std::string& dir, const std::string& format) {
  testsupport::TempDir scratch("tovrik-digest-oracle");
  const std::string copy = scratch / "copy";
  Sh("cp -a " + testsupport::ShellQuote(dir) + " " + testsupport::ShellQuote(copy));
  Sh(Git(copy) + " init -q --object-format=" + format + " .");
  Sh(Git(copy) + " add -A");
  std::string id = Sh(Git(copy) + " write-tree");
  while (!id.empty() && id.back() == '\n') id.pop_back();
  return id;
}

void WriteFixture(const testsupport::TempDir& d) {
  d.Write("README.md", "# fixture\r\nline two\r\n");
  d.Write("src/main.c", "int main(void) { return 0; }\n");
  d.Write("src/lib/util.h", "#pragma once\n");
  d.Write("build/out.o", std::string("binary\0\1", 8));
  d.Write(".gitignore", "build/\n*.log\n");
  d.Write("debug.log", "ignored\n");
  d.Write(".gitattributes", "*.txt text eol=crlf\n*.md text\n");
  d.Write("notes.txt", "a\r\nb\n");
  d.Symlink("src/main.c", "link-to-main");
  d.Write("bin/run.sh", "#!/bin/sh\necho hi\n");
  Sh("chmod +x " + testsupport::ShellQuote(d / "bin/run.sh"));
}

TEST(DirectorySourceDigest, EqualsGitWriteTreeOfAScratchCopy) {
  TOVRIK_REQUIRE_TOOL("git", "git --version");
  testsupport::TempDir d("tovrik-digest");
  WriteFixture(d);
  for (const std::string format : {"sha1", "sha256"}) {
    DigestOutcome out =
        DirectorySourceDigest(base::Context::Background(), d.path(), Settings({"source.digest_format=" + format}));
    ASSERT_FALSE(out.err) << out.err.message();
    ASSERT_TRUE(out.digest.has_value()) << format;
    EXPECT_EQ(out.digest->value, GitWriteTree(d.path(), format)) << format;
    EXPECT_EQ(out.digest->algorithm, "git-" + format);
    EXPECT_EQ(out.digest->scope, "gitignore_filtered");
    EXPECT_EQ(out.digest->normalization, "git_normalized");
    // This scope never claims more than Git's own rules on this system: always "partial".
    ASSERT_TRUE(out.binding.has_value());
    EXPECT_EQ(out.binding->status, mapdoc::CoverageStatus::kPartial);
    EXPECT_NE(std::find(out.binding->reasons.begin(), out.binding->reasons.end(), "windows_checkout_semantics"),
              out.binding->reasons.end());
  }
}

// A committed repository of varied content below `d`, in the object format `format`; its work tree, "d/top",
// is left as it was committed: names that sort around Git's "/" rule, spaces and non-ASCII bytes in names, deep
// and empty directories, an executable, an empty file, symbolic links to a file, to a directory and to nothing,
// attributes that convert line ends (eol=crlf, eol=lf, text=auto on a new CRLF file, -text, binary), a CRLF file
// no attribute names, a .gitignore whose names are tracked all the same, and a submodule.
std::string MakeRepository(const testsupport::TempDir& d, const std::string& format) {
  const std::string lib = d / "lib", top = d / "top";
  d.Write("lib/l.txt", "l\n");
  Sh(Git(lib) + " init -q --object-format=" + format + " . && " + Git(lib) + " add -A && " + Git(lib) +
     " commit -qm lib");
  for (const char* rel : {"a/x", "a.b/y", "a-b/z", "a0/w", "sp ace/\xc3\xa9/f", "deep/1/2/3/4/5/leaf"})
    d.Write(std::string("top/") + rel, std::string(rel) + "\n");
  d.Mkdir("top/empty-dir/below");
  d.Write("top/bin/run", "#!/bin/sh\necho run\n");
  Sh("chmod 755 " + testsupport::ShellQuote(top + "/bin/run"));
  d.Write("top/empty", "");
  d.Symlink("a/x", "top/link-file");
  d.Symlink("deep", "top/link-dir");
  d.Symlink("nowhere", "top/link-dangling");
  d.Write("top/.gitattributes",
          "*.txt text eol=crlf\n*.sh text eol=lf\n*.dat binary\n*.auto text=auto\nraw.txt -text\n");
  d.Write("top/crlf.txt", "one\r\ntwo\r\n");
  d.Write("top/lf.sh", "a\r\nb\r\n");
  d.Write("top/raw.txt", "raw\r\n");
  d.Write("top/d.dat", "x\r\ny\r\n");
  d.Write("top/f.auto", "a\r\nb\r\n");
  d.Write("top/no-attribute", "kept\r\n");
  d.Write("top/.gitignore", "gen/\n*.log\n");
  d.Write("top/gen/out.c", "g\n");
  d.Write("top/tracked.log", "t\n");
  Sh(Git(top) + " init -q --object-format=" + format + " . && " + Git(top) + " add -A 2>/dev/null && " + Git(top) +
     " add -f gen/out.c tracked.log && " + Git(top) + " submodule add -q ../lib vendor/lib && " + Git(top) +
     " commit -qm top");
  return top;
}

// The HEAD of the repository at `repo` (a work tree or a bare mirror) extracted with `git archive` into a plain
// directory: its digest equals what git makes of a scratch copy of that directory.
void ExpectArchiveDigestEqualsGit(const std::string& repo, const std::string& format) {
  testsupport::TempDir d("tovrik-digest-archive");
  Sh(Git(repo) + " archive HEAD | tar -x -C " + testsupport::ShellQuote(d.path()));
  DigestOutcome out = DirectorySourceDigest(base::Context::Background(), d.path(),
                                            Settings({"inventory.files=10000000", "source.digest_format=" + format}));
  ASSERT_FALSE(out.err) << repo << ": " << out.err.message();
  ASSERT_TRUE(out.digest.has_value()) << repo;
  EXPECT_EQ(out.digest->value, GitWriteTree(d.path(), format)) << repo;
}

// A repository made here, in both object formats: the digest of HEAD extracted by git archive equals git's; in
// SHA-1 the digest of the work tree, read with the repository's index, is the tree HEAD records, with the submodule
// checked out (its own HEAD names the commit) and deinitialised (an empty directory the index names as a gitlink).
// TOVRIK_DIGEST_REPOS may name more repositories, bare Git mirrors separated by ":", whose HEAD is compared the same
// way: a sweep a person runs on real repositories.
TEST(DirectorySourceDigest, EqualsGitOnRepositories) {
  TOVRIK_REQUIRE_TOOL("git", "git --version");
  for (const std::string format : {"sha1", "sha256"}) {
    SCOPED_TRACE(format);
    testsupport::TempDir d("tovrik-digest-repo");
    const std::string top = MakeRepository(d, format);
    ExpectArchiveDigestEqualsGit(top, format);
    if (format == "sha256") continue;  // a SHA-256 repository's index is not read
    std::string head = Sh(Git(top) + " rev-parse HEAD^{tree}");
    head.pop_back();
    for (const char* state : {"submodule checked out", "submodule deinitialised"}) {
      SCOPED_TRACE(state);
      ASSERT_EQ(Sh(Git(top) + " status --porcelain 2>/dev/null"), "");
      DigestOutcome out = DirectorySourceDigest(base::Context::Background(), top, Settings({}));
      ASSERT_FALSE(out.err) << out.err.message();
      ASSERT_TRUE(out.digest.has_value());
      EXPECT_EQ(out.digest->value, head);
      Sh(Git(top) + " submodule deinit -q -f vendor/lib 2>/dev/null");
    }
  }
  const char* repos = std::getenv("TOVRIK_DIGEST_REPOS");
  for (std::string_view repo : base::Split(repos == nullptr ? "" : repos, ":")) {
    if (!repo.empty()) ExpectArchiveDigestEqualsGit(std::string(repo), "sha1");
  }
}

TEST(DirectorySourceDigest, OutcomesBySettingAndLimit) {
  testsupport::TempDir d("tovrik-digest");
  // 1 MiB + 20 bytes of content: a byte budget is at least 1 MiB, so the limit is tried one byte each side.
  d.Write("a.txt", std::string(1048576, '0'));
  d.Write("dir/b.txt", "0123456789");
  d.Write("dir/c.txt", "0123456789");
  struct Case {
    std::vector<std::string> sets;
    bool digest;
    std::string status;
    std::vector<std::string> reasons;
  };
  const Case cases[] = {
      {{"source.digest=off"}, false, "unknown", {"source_digest_disabled"}},
      {{"source.digest=raw"}, true, "complete", {}},
      {{"source.digest=raw", "inventory.files=2"}, false, "unknown", {"digest_entry_limit"}},
      {{"source.digest=raw", "inventory.files=3"}, true, "complete", {}},
      {{"source.digest=raw", "source.digest_bytes=1048595"}, false, "unknown", {"digest_byte_limit"}},
      {{"source.digest=raw", "source.digest_bytes=1048596"}, true, "complete", {}},
      {{"source.digest=raw", "source.digest_bytes=0"}, true, "complete", {}},
  };
  for (const Case& c : cases) {
    DigestOutcome out = DirectorySourceDigest(base::Context::Background(), d.path(), Settings(c.sets));
    ASSERT_FALSE(out.err) << c.sets.back();
    EXPECT_EQ(out.digest.has_value(), c.digest) << c.sets.back();
    ASSERT_TRUE(out.binding.has_value());
    EXPECT_EQ(Spell(out.binding->status), c.status) << c.sets.back();
    EXPECT_EQ(out.binding->reasons, c.reasons) << c.sets.back();
    if (out.digest) {
      EXPECT_EQ(out.digest->scope, "all_entries");
      EXPECT_EQ(out.digest->normalization, "raw");
    }
  }
  DigestOutcome missing =
      DirectorySourceDigest(base::Context::Background(), d / "absent", Settings({"source.digest=raw"}));
  EXPECT_FALSE(missing.err);
  EXPECT_FALSE(missing.digest.has_value());
  EXPECT_EQ(missing.binding->reasons, std::vector<std::string>{"unreadable_entry"});

  base::Context cancelled = base::Context::WithCancel(base::Context::Background());
  cancelled.Cancel();
  DigestOutcome stopped = DirectorySourceDigest(cancelled, d.path(), Settings({}));
  EXPECT_TRUE(stopped.err);
  EXPECT_FALSE(stopped.digest.has_value());
  EXPECT_FALSE(stopped.binding.has_value());
}

TEST(MayBeGitRoot, DotGitOfAnyKindNotFollowedOrABareRepository) {
  testsupport::TempDir d("tovrik-dotgit");
  d.Mkdir("plain");
  d.Mkdir("dir/.git");
  d.Write("file/.git", "gitdir: elsewhere\n");
  d.Mkdir("link");
  d.Symlink("/nonexistent", "link/.git");
  d.Write("nested/sub/.git", "x");
  d.Write("bare/HEAD", "ref: refs/heads/main\n");
  d.Mkdir("bare/objects");
  d.Mkdir("headless/objects");
  d.Mkdir("objectless");
  d.Write("objectless/HEAD", "ref: refs/heads/main\n");
  d.Mkdir("headdir/HEAD");
  d.Mkdir("headdir/objects");
  struct Case {
    const char* dir;
    bool git;
  };
  for (const Case& c : {Case{"plain", false}, Case{"dir", true}, Case{"file", true}, Case{"link", true},
                        Case{"nested", false}, Case{"absent", false}, Case{"bare", true}, Case{"headless", false},
                        Case{"objectless", false}, Case{"headdir", false}}) {
    EXPECT_EQ(MayBeGitRoot(d / c.dir), c.git) << c.dir;
  }
}

}  // namespace
}  // namespace tovrik::maprun
