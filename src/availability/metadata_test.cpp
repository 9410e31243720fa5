// Checkout metadata: the sparse-checkout switches of a local configuration file (git config as the oracle where
// both read a line alike) and the sparse entries of indexes that git writes (git ls-files --sparse -t as the
// oracle), plus hand-made indexes for what git never writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "availability/readers.h"
#include "availability/retention.h"
#include "availability/test_util.h"
#include "scanner/git_test_fixture.h"

namespace tovrik::availability {
namespace {

using scanner::gittest::Lines;
using scanner::gittest::Sh;
using scanner::gittest::TempTree;
using testutil::BuildIndex;
using testutil::IndexEntry;
using testutil::ReadFile;

// Checks the sparse-metadata inspectors against three kinds of input: configuration text in
// literals, indexes written by the installed git, and indexes built byte by byte. Config and Index
// call the inspectors with a declared size that matches the input, and Codes and Kinds flatten the
// result into string lists that compare in one expectation. Git itself serves as the second
// opinion where it can: git config for the switch, git ls-files for the entries. The fixture
// commits one repository for its whole suite, and its tests clone that repository before changing
// it, so no test sees the index of another.
std::vector<std::string> Codes(const SparseMetadata& m) {
  std::vector<std::string> out;
  for (const Diagnostic& d : m.Diagnostics) out.push_back(d.Code);
  return out;
}

// Keeps the order of the indications, so comparing the list also checks how the inspector sorts.
// An indication without a path stays a bare kind, such as "sparse_index_config"; one with a path
// becomes "skip_worktree b/c.txt".
std::vector<std::string> Kinds(const SparseMetadata& m) {
  std::vector<std::string> out;
  for (const SparseIndication& s : m.Indications) out.push_back(s.kind + (s.path.empty() ? "" : " " + s.path));
  return out;
}

// The declared size equals the text, which keeps the incomplete-content check quiet. The final 0
// is not a limit of zero bytes, since non-empty text is read with it; Limits passes 100 there to
// get a real limit.
SparseMetadata Config(const std::string& text) {
  return InspectSparseConfig(".git/config", text, static_cast<int64_t>(text.size()), 0);
}

struct ConfigCase {
  std::string name;
  std::string text;
  std::vector<std::string> kinds;
  std::vector<std::string> codes;
  // The value git 2.39 reads for core.sparseCheckout (--type=bool), "<none>" when unset, "<error>" when git
  // refuses the file; empty: not compared. `differs` marks a deliberate difference from git.
  std::string git;
  bool differs = false;
};

TEST(AvailabilitySparseConfig, Switches) {
  // An expected code does not rule out expected kinds: the include and the unclosed header are
  // both reported, yet the switches that can still be read are listed too. For the unclosed header
  // this means that sparseCheckout under it is dropped and index.sparse after it counts again.
  const ConfigCase cases[] = {
      {"none", "[core]\n\tbare = false\n", {}, {}, "<none>"},
      {"key alone", "[core]\n\tsparseCheckout\n", {"sparse_checkout_enabled"}, {}, "true"},
      {"all four",
       "[core]\nsparsecheckout = true\nsparseCheckoutCone = yes\n[index]\nsparse = 1\n"
       "[extensions]\nworktreeConfig = on\n",
       {"sparse_checkout_enabled", "sparse_checkout_cone", "sparse_index_config", "worktree_config_enabled"},
       {},
       "true"},
      {"mixed case", "[CORE]\n\tSPARSECHECKOUT = TRUE\n", {"sparse_checkout_enabled"}, {}, "true"},
      {"comment after value", "[core]\nsparseCheckout = true # on\n", {"sparse_checkout_enabled"}, {}, "true"},
      {"quoted false", "[core]\nsparseCheckout = \"false\"\n", {}, {}, "false"},
      {"true then false", "[core]\nsparseCheckout = true\nsparseCheckout = false\n", {}, {}, "false"},
      {"space separator", "[core]\nsparseCheckout true\n", {"sparse_checkout_enabled"}, {}, ""},
      {"not a boolean", "[core]\nsparseCheckout = enabled\n", {}, {"invalid-sparse-config-value"}, "<error>"},
      {"key before any section", "sparseCheckout = true\n[core]\n", {}, {}, ""},
      {"include",
       "[include]\npath = other\n[core]\nsparseCheckout = true\n",
       {"sparse_checkout_enabled"},
       {"unsupported-git-config-include"},
       ""},
      {"unclosed header",
       "[core\nsparseCheckout = true\n[index]\nsparse = true\n",
       {"sparse_index_config"},
       {"unsupported-git-config-syntax"},
       ""},
      // Differences from git 2.39, on purpose: "=" with nothing after it reads as true (git: false); a ";" glued
      // to the value is no comment, so the value is refused (git: true); a subsection of core counts as core (git
      // reads core.x.sparseCheckout, another key); a number other than 0 and 1 is refused (git: true).
      {"equals alone", "[core]\n\tsparseCheckout =\n", {"sparse_checkout_enabled"}, {}, "false", true},
      {"glued semicolon", "[core]\nsparseCheckout = yes;x\n", {}, {"invalid-sparse-config-value"}, "true", true},
      {"subsection", "[core \"x\"]\nsparseCheckout = true\n", {"sparse_checkout_enabled"}, {}, "<none>", true},
      {"number two", "[core]\nsparseCheckout = 2\n", {}, {"invalid-sparse-config-value"}, "true", true},
  };
  TempTree t;
  for (const ConfigCase& c : cases) {
    SCOPED_TRACE(c.name);
    const SparseMetadata m = Config(c.text);
    EXPECT_EQ(Kinds(m), c.kinds);
    EXPECT_EQ(Codes(m), c.codes);
    // A result is complete exactly when nothing was diagnosed, even if indications were found, as
    // in the include case.
    EXPECT_EQ(m.Complete, c.codes.empty());
    for (const SparseIndication& s : m.Indications) {
      EXPECT_EQ(s.evidence, ".git/config");
      EXPECT_TRUE(s.supported);
    }
    if (c.git.empty()) continue;
    t.Write("oracle", c.text);
    std::string git;
    try {
      git = scanner::gittest::Trim(Sh(t.path(),
                                      "git config -f oracle --type=bool --get core.sparseCheckout; rc=$?; "
                                      "[ $rc -eq 1 ] && echo '<none>'; [ $rc -le 1 ]"));
    } catch (const std::runtime_error&) {
      git = "<error>";
    }
    const bool ours = std::find(c.kinds.begin(), c.kinds.end(), "sparse_checkout_enabled") != c.kinds.end();
    if (c.differs) {
      // Git's own answer is pinned as well, so a git that starts to read the line otherwise shows
      // up here and not as a puzzling failure of the next expectation.
      EXPECT_EQ(git, c.git) << "git 2.39's reading of the line changed";
      // A case marked as different must really differ: for "number two" git says true and the
      // inspector reports nothing, for "equals alone" it is the other way round.
      EXPECT_NE(git == "true", ours);
    } else if (c.git == "<error>") {
      EXPECT_EQ(git, "<error>");
    } else {
      EXPECT_EQ(git, c.git);
      EXPECT_EQ(git == "true", ours);
    }
  }
}

TEST(AvailabilitySparseConfig, Limits) {
  const std::string text = "[core]\nsparseCheckout = true\n";
  // The text has only 29 bytes; the declared size of 101 alone puts it over the limit of 100.
  // Nothing is read then, so there are no indications.
  SparseMetadata over = InspectSparseConfig(".git/config", text, 101, 100);
  EXPECT_EQ(Codes(over), std::vector<std::string>{"git-config-size-limit"});
  EXPECT_EQ(over.Diagnostics[0].Message, "The local Git configuration exceeds the 100 byte metadata limit.");
  EXPECT_TRUE(over.Indications.empty());
  // A declared size of 3 does not match the 29 bytes handed over, so the content counts as
  // incomplete.
  EXPECT_EQ(Codes(InspectSparseConfig(".git/config", text, 3, 0)), std::vector<std::string>{"incomplete-git-config"});
  // The overlong line of 8193 bytes stops the reading: the switch before it is kept, while "sparse
  // = true" after it is never seen, although its section header was read.
  const std::string long_line = text + "[index]\n" + std::string(8193, 'x') + "\nsparse = true\n";
  const SparseMetadata cut = Config(long_line);
  EXPECT_EQ(Kinds(cut), std::vector<std::string>{"sparse_checkout_enabled"});
  EXPECT_EQ(Codes(cut), std::vector<std::string>{"git-config-line-limit"});
  // Surrounding spaces and letter case do not matter. An unknown word gives no value at all, which
  // must stay distinct from false because it leads to a diagnostic.
  EXPECT_EQ(parseGitBool(" On "), true);
  EXPECT_EQ(parseGitBool("off"), false);
  EXPECT_EQ(parseGitBool("enabled"), std::nullopt);
}

// ---- The index ----

SparseMetadata Index(const std::string& data) {
  return InspectGitIndex(".git/index", data, static_cast<int64_t>(data.size()), 0);
}

// The sparse entries `git ls-files --sparse -t` lists: "S" entries, a directory entry keeping its "/".
std::set<std::string> GitSparseEntries(const std::string& repo) {
  std::set<std::string> out;
  for (const std::string& line : Lines(Sh(repo, "git ls-files --sparse -t"))) {
    // The tag must stand at the start of the line; a search anywhere in it would also match a path
    // containing "S ".
    if (line.rfind("S ", 0) != 0) continue;
    std::string path = line.substr(2);
    // The inspector reports a directory without its slash, so "docs/" must become
    // "sparse_directory docs" for the two sets to be equal.
    if (!path.empty() && path.back() == '/') {
      out.insert("sparse_directory " + path.substr(0, path.size() - 1));
    } else {
      out.insert("skip_worktree " + path);
    }
  }
  return out;
}

// Leaves out indications without a path, such as the sparse index extension, because git's listing
// has no line for them. A set drops order and duplicates, so those need checks of their own.
std::set<std::string> OurEntries(const SparseMetadata& m) {
  std::set<std::string> out;
  for (const SparseIndication& s : m.Indications) {
    if (!s.path.empty()) out.insert(s.kind + " " + s.path);
  }
  return out;
}

// The shared repository is built once because running git is slow compared with the checks. Its
// six files spread over the root and three top-level directories, so that a cone on src leaves
// docs and tools outside.
class AvailabilityGitIndexes : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempTree();
    Sh(dir_->path(),
       "git init -q repo && cd repo && mkdir -p docs/guide src/lib tools && "
       "for f in docs/a.md docs/guide/b.md src/main.c src/lib/x.c tools/t.sh README; do "
       "echo $f > $f; done && git add -A && git commit -q -m init");
  }
  static void TearDownTestSuite() { delete dir_; }
  // A fresh copy of the committed repository.
  std::string Copy(const std::string& name) {
    // Removing the directory first lets a name be used again; git clone refuses a target that
    // exists and is not empty.
    Sh(dir_->path(), "rm -rf " + name + " && git clone -q repo " + name);
    return dir_->path() + "/" + name;
  }
  static TempTree* dir_;
};
TempTree* AvailabilityGitIndexes::dir_ = nullptr;

TEST_F(AvailabilityGitIndexes, PlainIndexHasNoIndications) {
  const std::string repo = Copy("plain");
  const SparseMetadata m = Index(ReadFile(repo + "/.git/index"));
  EXPECT_TRUE(m.Complete);
  EXPECT_TRUE(m.Indications.empty());
  EXPECT_TRUE(m.Diagnostics.empty());
}

TEST_F(AvailabilityGitIndexes, SparseIndexAgreesWithLsFiles) {
  const std::string repo = Copy("sparse");
  // The cone keeps src and the files at the root. Directories wholly outside it, such as docs,
  // collapse into one directory entry each, in place of an entry per file.
  Sh(repo, "git sparse-checkout set --cone --sparse-index src");
  const SparseMetadata m = Index(ReadFile(repo + "/.git/index"));
  EXPECT_TRUE(m.Complete) << testing::PrintToString(Codes(m));
  EXPECT_EQ(OurEntries(m), GitSparseEntries(repo));
  EXPECT_TRUE(OurEntries(m).count("sparse_directory docs"));
  ASSERT_FALSE(m.Indications.empty());
  // Indications are ordered by path, then kind, then evidence. The extension has an empty path and
  // therefore precedes each entry.
  EXPECT_EQ(m.Indications.front().kind, "sparse_index_extension");  // no path: first
  EXPECT_EQ(m.Indications.front().path, "");
  EXPECT_TRUE(std::is_sorted(m.Indications.begin(), m.Indications.end(), [](const auto& a, const auto& b) {
    return JoinKey(a.path, a.kind, a.evidence) < JoinKey(b.path, b.kind, b.evidence);
  }));
  // The same cone without a sparse index: skip-worktree file entries only.
  Sh(repo, "git sparse-checkout set --cone --no-sparse-index src");
  const SparseMetadata full = Index(ReadFile(repo + "/.git/index"));
  EXPECT_EQ(OurEntries(full), GitSparseEntries(repo));
  EXPECT_TRUE(OurEntries(full).count("skip_worktree docs/guide/b.md"));
  // Equal sizes show that there is no indication without a path and no duplicate; OurEntries would
  // hide both.
  EXPECT_EQ(Kinds(full).size(), OurEntries(full).size());
}

TEST_F(AvailabilityGitIndexes, VersionsExtensionsAndObjectFormats) {
  const std::string v4 = Copy("v4");
  // Version 4 compresses each path against the one before it, so its entries cannot be read with
  // the layout of versions 2 and 3. The version is refused and no indication is guessed.
  Sh(v4, "git update-index --index-version 4");
  const SparseMetadata m4 = Index(ReadFile(v4 + "/.git/index"));
  EXPECT_EQ(Codes(m4), std::vector<std::string>{"unsupported-git-index-version"});
  EXPECT_EQ(m4.Diagnostics[0].Message, "Git index version 4 is not interpreted for sparse metadata.");
  EXPECT_TRUE(m4.Indications.empty());

  const std::string split = Copy("split");
  // Old file times first: entries that are not racily clean all stay in the shared index, so the split index
  // holds no entry of its own (an entry refreshed into it has an empty path, which stops the reading).
  Sh(split,
     "find . -path ./.git -prune -o -type f -exec touch -d 2000-01-01 {} + && git update-index --refresh && "
     "git update-index --split-index");
  const SparseMetadata ms = Index(ReadFile(split + "/.git/index"));
  // A split index carries the "link" extension. Its lower-case first letter marks it as one a
  // reader must understand, so skipping it would give a false picture of the entries.
  EXPECT_EQ(Codes(ms), std::vector<std::string>{"unsupported-git-index-extension"});
  EXPECT_FALSE(ms.Complete);

  const std::string optional = Copy("optional");
  // Makes git write several optional extensions into one index. Their names begin with an
  // upper-case letter, which allows a reader to skip them.
  Sh(optional,
     "git config core.untrackedCache true && git config index.recordEndOfIndexEntries true && "
     "git config index.recordOffsetTable true && git config index.threads 2 && echo x > new && "
     "git update-index --untracked-cache && git status --porcelain >/dev/null && "
     "git update-index --force-write-index");
  const std::string data = ReadFile(optional + "/.git/index");
  // Without these three checks a git that left the extensions out would let the test pass while
  // proving nothing.
  EXPECT_NE(data.find("UNTR"), std::string::npos);
  EXPECT_NE(data.find("EOIE"), std::string::npos);
  EXPECT_NE(data.find("IEOT"), std::string::npos);  // the offset table
  const SparseMetadata mo = Index(data);
  EXPECT_TRUE(mo.Complete) << testing::PrintToString(Codes(mo));
  EXPECT_TRUE(mo.Diagnostics.empty());

  // A SHA-256 repository ends its index with a 32-byte hash, so the last 20 bytes cannot serve as
  // a SHA-1 trailer and the checksum is the first thing to fail.
  Sh(dir_->path(), "git init -q --object-format=sha256 sha && cd sha && echo a > a && git add a");
  const SparseMetadata m256 = Index(ReadFile(dir_->path() + "/sha/.git/index"));
  EXPECT_EQ(Codes(m256), std::vector<std::string>{"invalid-git-index-checksum"});
}

TEST_F(AvailabilityGitIndexes, EverySingleByteChangeIsCaught) {
  const std::string repo = Copy("bytes");
  const std::string data = ReadFile(repo + "/.git/index");
  // Flips the lowest bit of one byte at a time, the trailer included, since a damaged checksum
  // must be noticed just like damaged content.
  for (size_t i = 0; i < data.size(); ++i) {
    std::string bad = data;
    bad[i] = static_cast<char>(bad[i] ^ 0x01);
    const SparseMetadata m = Index(bad);
    // Exactly one diagnostic is expected, so the reading must end at the first problem. The
    // assertion also guards the access to element 0 below.
    ASSERT_EQ(m.Diagnostics.size(), 1u) << i;
    const std::string& code = m.Diagnostics[0].Code;
    // The first eight bytes are the signature and the version, which may be judged before the
    // checksum. The entry count follows them and must not be: flipping byte 8 turns 6 entries into
    // 16777222, far over the count limit, and still the checksum has to be reported.
    if (i < 8) {
      // Version 2 may become 3, which is read, and the checksum then tells.
      EXPECT_TRUE(code == "invalid-git-index" || code == "unsupported-git-index-version" ||
                  code == "invalid-git-index-checksum")
          << i << code;
    } else {
      EXPECT_EQ(code, "invalid-git-index-checksum") << i;
    }
  }
}

TEST(AvailabilityGitIndex, HandMade) {
  struct Case {
    std::string name;
    std::string data;
    std::vector<std::string> kinds;
    std::vector<std::string> messages;
  };
  // The third field marks an entry as skip-worktree. Entry a lacks it and so never yields an
  // indication, only bytes to step over.
  const IndexEntry a{"a.txt"}, b{"b/c.txt", 0100644, true};
  // A directory entry needs both the directory mode and the trailing slash; with only one of them
  // it is reported as skip_worktree, still without the slash. A path that cannot be represented
  // ends the reading but keeps what came before: in "backslash stops" b/c.txt remains and z is not
  // reached. The 31 bytes of the last case are one short of the 12-byte header plus the 20-byte
  // trailer.
  const Case cases[] = {
      {"skip-worktree file", BuildIndex({a, b}), {"skip_worktree b/c.txt"}, {}},
      {"directory entry",
       BuildIndex({{"docs/", 040000, true}}, {{"sdir", ""}}),
       {"sparse_index_extension", "sparse_directory docs"},
       {}},
      {"directory mode without slash", BuildIndex({{"docs", 040000, true}}), {"skip_worktree docs"}, {}},
      {"slash without directory mode", BuildIndex({{"docs/", 0100644, true}}), {"skip_worktree docs"}, {}},
      {"lone dot", BuildIndex({{".", 0100644, true}}), {"skip_worktree ."}, {}},
      {"backslash stops",
       BuildIndex({b, {"x\\y", 0100644, true}, {"z", 0100644, true}}),
       {"skip_worktree b/c.txt"},
       {"A Git index path cannot be represented as bounded normalized UTF-8 evidence."}},
      {"colon",
       BuildIndex({{"c:d", 0100644, true}}),
       {},
       {"A Git index path cannot be represented as bounded normalized UTF-8 evidence."}},
      {"control",
       BuildIndex({{"t\tx", 0100644, true}}),
       {},
       {"A Git index path cannot be represented as bounded normalized UTF-8 evidence."}},
      // A split index refers to entries of its shared index by position, with an empty path.
      {"empty path",
       BuildIndex({b, {""}}),
       {"skip_worktree b/c.txt"},
       {"A Git index path cannot be represented as bounded normalized UTF-8 evidence."}},
      {"dot-dot",
       BuildIndex({{"a/../b", 0100644, true}}),
       {},
       {"A Git index path cannot be represented as bounded normalized UTF-8 evidence."}},
      {"mandatory extension",
       BuildIndex({b}, {{"link", std::string(20, 'x')}, {"TREE", "t"}}),
       {"skip_worktree b/c.txt"},
       {"The Git index contains an unsupported mandatory extension."}},
      {"entry count too large",
       BuildIndex({a}, {}, 1000001),
       {},
       {"The Git index entry count exceeds the supported metadata limit."}},
      {"more entries than bytes", BuildIndex({a}, {}, 3), {}, {"A Git index entry is truncated."}},
      {"31 bytes", std::string("DIRC") + std::string(27, '\0'), {}, {"The Git index header is invalid."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SparseMetadata m = Index(c.data);
    EXPECT_EQ(Kinds(m), c.kinds);
    std::vector<std::string> messages;
    for (const Diagnostic& d : m.Diagnostics) messages.push_back(d.Message);
    EXPECT_EQ(messages, c.messages);
    EXPECT_EQ(m.Complete, c.messages.empty());
  }
  // A truncated extension header and body, with a correct trailer.
  const std::string base = BuildIndex({a});
  // Cuts off the 20-byte trailer so that bytes can be added after the entries. Reseal then has to
  // make the checksum right again, or the checksum error would hide the one under test.
  const std::string body = base.substr(0, base.size() - 20);
  // Six bytes are too few for an extension header, which takes four for the name and four for the
  // length. The 20 zero bytes hold the place of the trailer.
  const std::string header_cut = testutil::Reseal(body + "ABCDEF" + std::string(20, '\0'));
  EXPECT_EQ(Index(header_cut).Diagnostics.at(0).Message, "A Git index extension header is truncated.");
  std::string body_cut = body + "ABCD";
  // Declares a body of 100 bytes where none follows.
  testutil::Put32(body_cut, 100);
  body_cut = testutil::Reseal(body_cut + std::string(20, '\0'));
  EXPECT_EQ(Index(body_cut).Diagnostics.at(0).Message, "A Git index extension body is truncated.");
  // An entry cut inside its fixed part, and one whose padding runs into the trailer.
  const std::string two = BuildIndex({a, b});
  // Keeps the 12-byte header and 40 bytes of the first entry, whose fixed part alone takes 62.
  EXPECT_EQ(Index(testutil::Reseal(two.substr(0, 12 + 40) + std::string(20, '\0'))).Diagnostics.at(0).Message,
            "A Git index entry is truncated.");
  const std::string one = BuildIndex({{"abcdefg"}});  // 62 + 7 bytes of path: the entry is 72 bytes long
  // 70 bytes hold the fixed part, the seven path bytes and one terminating zero, but not the two
  // further bytes of padding that bring the entry to 72.
  EXPECT_EQ(Index(testutil::Reseal(one.substr(0, 12 + 70) + std::string(20, '\0'))).Diagnostics.at(0).Message,
            "Git index entry padding is truncated.");
  // 68 bytes end after the sixth path byte, so no terminator comes before the trailer. The search
  // for it must not go on into the checksum.
  EXPECT_EQ(Index(testutil::Reseal(one.substr(0, 12 + 68) + std::string(20, '\0'))).Diagnostics.at(0).Message,
            "A Git index path is unterminated.");

  const SparseMetadata over = InspectGitIndex(".git/index", base, 100, 50);
  EXPECT_EQ(over.Diagnostics.at(0).Message, "The Git index exceeds the 50 byte metadata limit.");
  EXPECT_EQ(InspectGitIndex(".git/index", base, 5, 0).Diagnostics.at(0).Code, "incomplete-git-index");
}

TEST(AvailabilityGitIndex, RetainsTheSmallestIndications) {
  std::vector<IndexEntry> entries;
  // Starting at 10000 gives each number five digits, so the order of the strings is the order of
  // the numbers. The paths run from d/f10000 to d/f14096, one more than the 4096 that are
  // retained.
  for (int i = 0; i < 4097; ++i) entries.push_back({"d/f" + std::to_string(10000 + i), 0100644, true});
  const SparseMetadata m = Index(BuildIndex(entries));
  EXPECT_EQ(m.Indications.size(), 4096u);
  EXPECT_EQ(m.OmittedIndications, 1);
  // An omission alone makes the result incomplete, without a diagnostic.
  EXPECT_FALSE(m.Complete);
  EXPECT_TRUE(m.Diagnostics.empty());
  // The largest path, d/f14096, is the one dropped.
  EXPECT_EQ(m.Indications.back().path, "d/f14095");
}

}  // namespace
}  // namespace tovrik::availability
