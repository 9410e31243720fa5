/*
 * Runs single-file inspection against a repository made with the git command and against plain
 * files. GitMode checks one table twice, first through the disk and then through an in-memory copy
 * after the disk tree is emptied, so the second pass fails if a file is read past the given
 * directories. DirectoryModeAndOptions uses a tree with no repository to check how much content is
 * kept and which option errors come back. Both need vexalang initialised, which the fixture does
 * once.
 */
#include "scanner/detect_inspect.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <memory>

#include "base/context.h"
#include "platform/fs.h"
#include "platform/mem_fs.h"
#include "scanner/git_test_fixture.h"
#include "vexalang/strategies.h"

namespace tovrik::scanner {
namespace {

using gittest::Sh;
using gittest::TempTree;

class InspectTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { vexalang::Initialize(); }
};

// The same table on disk and on an in-memory copy of the same tree (the disk's removed first).
TEST_F(InspectTest, GitMode) {
  TempTree t;
  t.Write(".gitattributes",
          "*.rb linguist-language=Ruby\n*.py linguist-language=Ruby\n*.zz linguist-language=Python\n"
          "gen.go linguist-generated\n");
  // Turns documentation off for Markdown below sub/, so sub/docs/README.md is expected false while
  // docs/README.md stays true.
  t.Write("sub/.gitattributes", "*.md linguist-documentation=false\n");
  t.Write("a.rb", "puts 1\n");
  t.Write("b.py", "print(1)\n");
  t.Write("c.zz", "x\n");
  t.Write("empty.go", "");
  t.Write("gen.go", "package main\n");
  t.Write("sub/docs/README.md", "# hi\n");
  t.Write("docs/README.md", "# hi\n");
  // One byte over the limit of 100 used at the end of the loop.
  t.Write("big.txt", std::string(101, 'x'));
  // The length is given because a plain literal would end at the NUL.
  t.Write("bin.dat", std::string("ab\0cd", 5));
  // The last two commands run after the commit, so untracked.go and the new text of a.rb exist in
  // the working tree alone. The link `here` leads to sub, so here/../a.rb resolves to a.rb.
  Sh(t.path(),
     "git init -q -b main . && ln -s a.rb link && ln -s sub here && git add -A && git commit -qm one && "
     "echo 'package x' > untracked.go && echo 'changed' > a.rb");
  struct Case {
    std::string file, language, strategy, error;
    bool generated = false, documentation = false, binary = false;
    std::string path = "";  // the path in the repository, when it is not `file`
  };
  // c.zz has no detected language, so its strategy starts with "Unknown"; empty.go gets no
  // language despite its extension, as its content is empty.
  const Case cases[] = {
      {"a.rb", "Ruby", "Extension (confirmed by .gitattributes)", ""},
      {"b.py", "Ruby", "Extension (overridden by .gitattributes)", ""},
      {"c.zz", "Python", "Unknown (overridden by .gitattributes)", ""},
      {"empty.go", "", "", ""},
      {"gen.go", "Go", "Extension", "", true},
      {"docs/README.md", "Markdown", "Heuristics", "", false, true},
      {"sub/docs/README.md", "Markdown", "Heuristics", "", false, false},
      // Links and ".." on the way to the file are resolved before the path is looked up.
      {"sub/../a.rb", "Ruby", "Extension (confirmed by .gitattributes)", "", false, false, false, "a.rb"},
      {"here/../a.rb", "Ruby", "Extension (confirmed by .gitattributes)", "", false, false, false, "a.rb"},
      {"bin.dat", "", "", "", false, false, true},
      {"untracked.go", "", "", "file untracked.go is absent from Git revision: entry not found"},
      {"link", "", "", "inspect link: not a regular Git file"},
  };
  // The disk pass must come first, because the second one deletes the files it read.
  for (const bool fake : {false, true}) {
    std::shared_ptr<platform::Directories> dirs = platform::OSDirectories();
    if (fake) {
      // The copy has to be taken before the next line empties the directory.
      auto mem = gittest::CopyToMemory(t.path());
      for (const auto& e : std::filesystem::directory_iterator(t.path())) std::filesystem::remove_all(e.path());
      dirs = platform::NewMemDirectories(mem);
    }
    const std::string where = fake ? "fake: " : "disk: ";
    auto inspect = [&](const std::string& file, const Options& o) {
      return InspectIn(base::Context::Background(), *dirs, t / file, o);
    };
    for (const Case& c : cases) {
      auto got = inspect(c.file, Options{});
      if (!c.error.empty()) {
        ASSERT_FALSE(got.ok()) << where << c.file;
        EXPECT_EQ(got.error().message(), c.error) << where << c.file;
        continue;
      }
      ASSERT_TRUE(got.ok()) << where << c.file << ": " << got.error().message();
      EXPECT_EQ(got->Path, c.path.empty() ? c.file : c.path) << where;
      EXPECT_EQ(got->Language, c.language) << where << c.file;
      EXPECT_EQ(got->Strategy, c.strategy) << where << c.file;
      EXPECT_EQ(got->Generated, c.generated) << where << c.file;
      EXPECT_EQ(got->Documentation, c.documentation) << where << c.file;
      EXPECT_EQ(got->Binary, c.binary) << where << c.file;
    }
    // The committed blob is inspected, not the changed file on disk.
    auto committed = inspect("a.rb", Options{});
    ASSERT_TRUE(committed.ok()) << where;
    EXPECT_EQ(committed->Content, "puts 1\n") << where;
    // The same untracked file read from disk.
    Options directory;
    // Forces a disk read inside a repository, where the default source gave an error for this
    // file.
    directory.Source = "directory";
    auto disk = inspect("untracked.go", directory);
    ASSERT_TRUE(disk.ok()) << where << disk.error().message();
    EXPECT_EQ(disk->Path, "untracked.go") << where;
    EXPECT_EQ(disk->Language, "Go") << where;
    // A size limit in both modes.
    Options limited;
    // In Git the blob's recorded size is refused, on disk the size from Lstat; the messages match
    // because big.txt lies at the root, where its repository path equals its name.
    limited.MaxFileBytes = 100;
    EXPECT_EQ(inspect("big.txt", limited).error().message(), "file big.txt exceeds 100 byte limit") << where;
    limited.Source = "directory";
    EXPECT_EQ(inspect("big.txt", limited).error().message(), "file big.txt exceeds 100 byte limit") << where;
  }
}

TEST_F(InspectTest, DirectoryModeAndOptions) {
  TempTree t;
  // Two sizes around the whole-file rule: 2 MiB is cut to 131072 bytes while Size keeps the full
  // length, and exactly 1 MiB is kept whole.
  t.Write("two.txt", std::string(2 * 1048576, 'a'));
  t.Write("one.txt", std::string(1048576, 'a'));
  t.Write("x.go", "package x\n");
  auto two = Inspect(base::Context::Background(), t / "two.txt", Options{});
  ASSERT_TRUE(two.ok()) << two.error().message();
  EXPECT_EQ(two->Content.size(), 131072u);
  EXPECT_EQ(two->Size, 2 * 1048576);
  auto one = Inspect(base::Context::Background(), t / "one.txt", Options{});
  ASSERT_TRUE(one.ok());
  EXPECT_EQ(one->Content.size(), 1048576u);
  Options git;
  // With the default source the same tree falls back to disk; asking for Git makes the missing
  // repository an error.
  git.Source = "git";
  EXPECT_EQ(Inspect(base::Context::Background(), t / "x.go", git).error().message(),
            "open Git repository: repository does not exist");
  struct Case {
    Options o;
    std::string error;
  };
  // Lets a table row set just the option fields it needs inside an initializer.
  auto with = [](auto fn) {
    Options o;
    fn(o);
    return o;
  };
  // Each row fails on its options alone, before a repository is looked for, so it does not matter
  // that x.go lies outside one.
  const Case cases[] = {
      {with([](Options& o) { o.MaxFileBytes = -1; }), "max file bytes must be between zero and MaxInt64-1"},
      {with([](Options& o) { o.MaxFileBytes = std::numeric_limits<int64_t>::max(); }),
       "max file bytes must be between zero and MaxInt64-1"},
      {with([](Options& o) { o.Source = "svn"; }), "unknown source \"svn\""},
      {with([](Options& o) {
         o.Revision = "HEAD";
         o.Tree = std::string(40, 'a');
       }),
       "revision and tree are mutually exclusive"},
      {with([](Options& o) { o.Revision = "HEAD:x.go"; }), "revision must select a commit, not a rev:path expression"},
      {with([](Options& o) {
         o.Source = "directory";
         o.Revision = "HEAD";
       }),
       "revision and tree require Git source"},
  };
  for (const Case& c : cases) {
    auto got = Inspect(base::Context::Background(), t / "x.go", c.o);
    ASSERT_FALSE(got.ok()) << c.error;
    EXPECT_EQ(got.error().message(), c.error);
  }
}

}  // namespace
}  // namespace tovrik::scanner
