#include "maprun/digest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "maprun/settings_testing.h"
#include "testsupport/test_support.h"
#include "testsupport/test_tools.h"

namespace tovrik::maprun {
namespace {

using testing::Sh;
ResolvedMapSettings Settings(std::vector<std::string> sets) { return testing::SettingsOf(std::move(sets)); }

// The tree id `git add -A && git write-tree` gives for a copy of `dir` (as its own fresh repository).
std::string GitWriteTree(const std::string& dir, const std::string& format) {
  testsupport::TempDir scratch("tovrik-digest-oracle");
  const std::string copy = scratch / "copy";
  Sh("cp -a " + testsupport::ShellQuote(dir) + " " + testsupport::ShellQuote(copy));
  const std::string git = "GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null git -c core.autocrlf=false -C " +
                          testsupport::ShellQuote(copy);
  Sh(git + " init -q --object-format=" + format + " .");
  Sh(git + " add -A");
  std::string id = Sh(git + " write-tree");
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

// Real repositories, when TOVRIK_DIGEST_REPOS names bare Git mirrors (separated by ":"): HEAD's files are
// extracted and the digest of the plain directory is compared with what git makes of a scratch copy.
TEST(DirectorySourceDigest, EqualsGitWriteTreeOnRealRepositories) {
  const char* repos = std::getenv("TOVRIK_DIGEST_REPOS");
  if (repos == nullptr || *repos == '\0') GTEST_SKIP() << "TOVRIK_DIGEST_REPOS names no repository";
  TOVRIK_REQUIRE_TOOL("git", "git --version");
  std::string list = repos;
  for (size_t at = 0; at <= list.size();) {
    const size_t end = std::min(list.find(':', at), list.size());
    const std::string repo = list.substr(at, end - at);
    at = end + 1;
    if (repo.empty()) continue;
    testsupport::TempDir d("tovrik-digest-real");
    Sh("git --git-dir=" + testsupport::ShellQuote(repo) + " archive HEAD | tar -x -C " +
       testsupport::ShellQuote(d.path()));
    DigestOutcome out =
        DirectorySourceDigest(base::Context::Background(), d.path(), Settings({"inventory.files=10000000"}));
    ASSERT_FALSE(out.err) << repo;
    ASSERT_TRUE(out.digest.has_value()) << repo;
    EXPECT_EQ(out.digest->value, GitWriteTree(d.path(), "sha1")) << repo;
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

TEST(HasRootDotGit, AnyEntryKindNotFollowed) {
  testsupport::TempDir d("tovrik-dotgit");
  d.Mkdir("plain");
  d.Mkdir("dir/.git");
  d.Write("file/.git", "gitdir: elsewhere\n");
  d.Mkdir("link");
  d.Symlink("/nonexistent", "link/.git");
  d.Write("nested/sub/.git", "x");
  EXPECT_FALSE(HasRootDotGit(d / "plain"));
  EXPECT_TRUE(HasRootDotGit(d / "dir"));
  EXPECT_TRUE(HasRootDotGit(d / "file"));
  EXPECT_TRUE(HasRootDotGit(d / "link"));
  EXPECT_FALSE(HasRootDotGit(d / "nested"));
  EXPECT_FALSE(HasRootDotGit(d / "absent"));
}

}  // namespace
}  // namespace tovrik::maprun
