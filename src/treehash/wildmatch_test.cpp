// Pattern matching and ignore rules, held to `git check-ignore --no-index` on tables of patterns and paths and on
// a seeded random set.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "treehash/ignore.h"
#include "treehash/test_util.h"
#include "treehash/wildmatch.h"

namespace tovrik::treehash {
namespace {

using testing::Sh;
using testing::TempDir;
using testing::WriteFile;

// Whether the rules of one ignore file in directory `base` exclude `path` (relative to `base`), directory by
// directory from the top as a walk meets them: an excluded directory excludes everything below it.
bool OursIgnored(const std::string& file, const std::string& base, const std::string& rel, bool dir) {
  ignoreStack stack = ignoreStack().with(parseIgnore(file, base));
  std::string path = base + "/" + rel;
  // The search starts just past "base/", so the base directory itself is never asked about. With
  // base "g0" and rel "a/b/c" the loop asks for "g0/a" and "g0/a/b" as directories, and the full
  // path is left to the last line.
  for (size_t slash = path.find('/', base.size() + 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    if (stack.excluded(path.substr(0, slash), true)) return true;
  }
  return stack.excluded(path, dir);
}

// One ignore file and the paths to ask about; a path ending in "/" is made as a directory.
struct Group {
  std::string file;
  std::vector<std::string> paths;
};

struct Verdict {
  bool git = false;
  bool ours = false;
};

// Puts each group's file in its own directory g<i> of one work tree, asks git about every path in a single
// `git check-ignore` run and computes our answer for the same path and file type.
std::vector<std::vector<Verdict>> Compare(const std::vector<Group>& groups) {
  // The question list goes to a directory of its own, so it never appears inside the work tree git
  // is asked about.
  TempDir dir, scratch;
  Sh(dir.path(), "git init -q .");
  std::string input;
  std::vector<std::vector<std::string>> full(groups.size());
  for (size_t g = 0; g < groups.size(); ++g) {
    std::string base = "g" + std::to_string(g);
    WriteFile(dir / (base + "/.gitignore"), groups[g].file);
    for (std::string p : groups[g].paths) {
      // The slash only says what to create; the question goes out without it, and git takes the
      // type from the disk. Paths without a slash are not created, so they count as files unless
      // another path of the group makes them directories.
      if (!p.empty() && p.back() == '/') {
        p.pop_back();
        std::filesystem::create_directories(dir / (base + "/" + p));
      }
      full[g].push_back(base + "/" + p);
      // With -z git reads NUL-terminated paths, so no character in a path needs quoting.
      input += base + "/" + p + '\0';
    }
  }
  WriteFile(scratch / "in", input);
  // With -v -n git prints a record for every path, matched or not. It exits with 1 when no path is
  // ignored, which is a valid answer here; the closing test lets 0 and 1 through, so Sh throws
  // only on a real failure.
  std::string out = Sh(dir.path(), "git check-ignore --no-index -v -n -z --stdin < " +
                                       testing::ShellQuote(scratch / "in") + "; test $? -le 1");
  std::vector<std::string> fields;
  size_t pos = 0;
  while (pos < out.size()) {
    size_t z = out.find('\0', pos);
    if (z == std::string::npos) z = out.size();
    fields.push_back(out.substr(pos, z - pos));
    pos = z + 1;
  }
  std::map<std::string, bool> git;
  // Each record is four fields: source file, line number, pattern, path. The first three are empty
  // when no pattern matched. A match by a negated pattern is reported too, so "g3/.gitignore",
  // "1", "!keep", "g3/keep" means not ignored.
  for (size_t i = 0; i + 3 < fields.size(); i += 4) {
    const std::string& pattern = fields[i + 2];
    git[fields[i + 3]] = !fields[i].empty() && !(!pattern.empty() && pattern[0] == '!');
  }
  std::vector<std::vector<Verdict>> result(groups.size());
  for (size_t g = 0; g < groups.size(); ++g) {
    std::string base = "g" + std::to_string(g);
    // Verdicts are pushed in the order of the group's paths, so callers can index both lists
    // alike. A path listed twice shares one map entry and still gets a verdict for each listing.
    for (const auto& p : full[g]) {
      auto it = git.find(p);
      if (it == git.end()) throw std::runtime_error("git gave no answer for " + p);
      // Read from the disk after all groups are set up, not from the trailing slash: if a group
      // holds both "a" and "a/b/", creating the second makes "a" a directory for git, and our side
      // must be told the same.
      bool is_dir = std::filesystem::is_directory(dir / p);
      result[g].push_back({it->second, OursIgnored(groups[g].file, base, p.substr(base.size() + 1), is_dir)});
    }
  }
  return result;
}

struct IgnoreCase {
  std::string file;
  std::string path;
  bool ignored;
};

// Git and our matcher are each held to the written expectation, so a wrong table row fails on the
// git line instead of passing because both sides agree.
TEST(Wildmatch, IgnoreTableAgreesWithGit) {
  // In "x[[:a]" no ":]" comes before the closing "]", so "[", ":" and "a" are plain members and
  // "x:" matches. The byte order mark literal is split in two because the "b" of "bom" would
  // otherwise be read as part of the hex escape.
  const std::vector<IgnoreCase> cases = {
      {"*.log\n", "a.log", true},
      {"*.log\n", "x/b.log", true},
      {"*.log\n", "a.logx", false},
      {"/build\n", "build", true},
      {"/build\n", "sub/build", false},
      {"tmp/\n", "tmp/", true},
      {"tmp/\n", "tmp", false},
      {"tmp/\n", "x/tmp/", true},
      {"a/**/b\n", "a/b", true},
      {"a/**/b\n", "a/x/y/b", true},
      {"a/**/b\n", "a/xb", false},
      {"**/foo\n", "foo", true},
      {"**/foo\n", "x/y/foo", true},
      {"**/foo\n", "x/yfoo", false},
      {"foo/**\n", "foo/a/b", true},
      {"foo/**\n", "foo/", false},
      {"foo/**\n", "foo", false},
      {"a*b/c\n", "axb/c", true},
      {"a*b/c\n", "ax/yb/c", false},
      {"x/a*b\n", "x/a/b", false},
      {"[[:digit:]]*\n", "1abc", true},
      {"[[:digit:]]*\n", "abc", false},
      {"[[:bogus:]]\n", "a", false},
      {"[[:upper:][:digit:]]x\n", "Qx", true},
      {"[!a]\n", "b", true},
      {"[!a]\n", "a", false},
      {"[^a]\n", "a", false},
      {"[a-c]z\n", "bz", true},
      {"[a-c]z\n", "dz", false},
      {"[]a]\n", "]", true},
      {"[-a]\n", "-", true},
      {"[a-]\n", "-", true},
      {"[\\]]\n", "]", true},
      {"[a-\\z]\n", "q", true},
      {"[[:a]\n", "[", true},
      {"x[[:a]\n", "x:", true},
      {"[abc\n", "a", false},
      {"\\#x\n", "#x", true},
      {"#x\n", "#x", false},
      {"\\!x\n", "!x", true},
      {"a\\ \n", "a ", true},
      {"a  \n", "a", true},
      {"a\\\n", "a", false},
      {"?\n", "a", true},
      {"x/?\n", "x/a", true},
      {"a?b/c\n", "a/b/c", false},
      {"***/x\n", "a/x", true},
      {"a/***\n", "a/b/c", true},
      {"a**b\n", "axxb", true},
      {"x/a**b\n", "x/a/b", false},
      {"\xEF\xBB\xBF"
       "bom\n",
       "bom", true},
      {"line\r\n", "line", true},
      {"!keep\n", "keep", false},
      {"/\n", "a", false},
      {"!\n", "a", false},
  };
  std::vector<Group> groups;
  // One group per case keeps each rule in its own directory, so rules cannot affect one another
  // and case i is answered by verdicts[i][0].
  for (const auto& c : cases) groups.push_back({c.file, {c.path}});
  auto verdicts = Compare(groups);
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(verdicts[i][0].ours, cases[i].ignored) << "pattern " << cases[i].file << " path " << cases[i].path;
    EXPECT_EQ(verdicts[i][0].git, cases[i].ignored) << "git: pattern " << cases[i].file << " path " << cases[i].path;
  }
}

TEST(Wildmatch, SeededRandomPatternsAgreeWithGit) {
  // The fixed seed and the plain % on mt19937 output give the same patterns on every run and every
  // standard library, so a failure can be repeated.
  std::mt19937 rnd(20240611);
  // Repeated entries are drawn twice as often. Brackets and class names are separate pieces, so
  // unclosed brackets, unknown classes and class names outside brackets all turn up.
  const std::vector<std::string> pieces = {"a", "b", "/",  "*", "*",         "**",        "?",         "[", "]", "!",
                                           "^", "-", "\\", ".", "[:alpha:]", "[:digit:]", "[:bogus:]", "a", "b"};
  const std::vector<std::string> names = {"a", "b", "ab", "ba", "a.b", "1", "-", "[", "!", "aab", "bb", "x:"};
  std::vector<Group> groups;
  while (groups.size() < 150) {
    std::string pattern;
    int len = 1 + static_cast<int>(rnd() % 7);
    for (int i = 0; i < len; ++i) pattern += pieces[rnd() % pieces.size()];
    if (pattern[0] == '#') continue;
    Group g{pattern + "\n", {}};
    for (int k = 0; k < 24; ++k) {
      int depth = 1 + static_cast<int>(rnd() % 3);
      std::string p;
      for (int d = 0; d < depth; ++d) p += (d ? "/" : "") + names[rnd() % names.size()];
      if (rnd() % 5 == 0) p += "/";
      g.paths.push_back(p);
    }
    groups.push_back(std::move(g));
  }
  auto verdicts = Compare(groups);
  int checked = 0;
  for (size_t g = 0; g < groups.size(); ++g) {
    for (size_t k = 0; k < groups[g].paths.size(); ++k, ++checked) {
      EXPECT_EQ(verdicts[g][k].ours, verdicts[g][k].git)
          << "pattern " << groups[g].file << " path " << groups[g].paths[k];
    }
  }
  // Guards against a pass with nothing compared.
  EXPECT_EQ(checked, 150 * 24);
}

struct WildCase {
  std::string pattern, text;
  bool pathname;
  WildResult want;
};

TEST(Wildmatch, DirectResults) {
  const std::vector<WildCase> cases = {
      {"*", "a/b", false, WildResult::kMatch},
      {"*", "a/b", true, WildResult::kNoMatch},
      {"a*", "", true, WildResult::kAbortAll},
      {"abc", "ab", true, WildResult::kAbortAll},
      {"a*/x", "ab", true, WildResult::kNoMatch},
      {"*c", "ab/c", true, WildResult::kAbortToDoubleStar},
      {"**/c", "ab/c", true, WildResult::kMatch},
      {"a[", "a", true, WildResult::kAbortAll},
      {"[[:nope:]]", "a", true, WildResult::kAbortAll},
      {"[a]", "/", true, WildResult::kNoMatch},
      {"[!a]", "/", true, WildResult::kNoMatch},
      {"[!a]", "/", false, WildResult::kMatch},
      {"\xff*", "\xff\x80", true, WildResult::kMatch},
      {"[\x80-\xff]", "\x90", true, WildResult::kMatch},
      {"[[:alpha:]]", "\xe9", true, WildResult::kNoMatch},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dowild(c.pattern, c.text, c.pathname), c.want) << c.pattern << " / " << c.text;
  }
}

TEST(Wildmatch, CharClasses) {
  struct Row {
    const char* name;
    const char* members;
  };
  // The members are mostly the ends of ranges: "!/", ":@", "[`" and "{~" bound the four runs of
  // ASCII punctuation.
  const std::vector<Row> rows = {
      {"alnum", "09azAZ"}, {"alpha", "azAZ"},    {"blank", " \t"},      {"digit", "0123456789"},  {"lower", "az"},
      {"upper", "AZ"},     {"xdigit", "09afAF"}, {"punct", "!/:@[`{~"}, {"space", " \t\n\v\f\r"},
  };
  for (const auto& r : rows) {
    for (const char* m = r.members; *m; ++m) {
      auto cc = charClass(r.name, static_cast<unsigned char>(*m));
      EXPECT_TRUE(cc.known && cc.member) << r.name << " " << *m;
    }
  }
  EXPECT_TRUE(charClass("cntrl", 0x7F).member);
  EXPECT_TRUE(charClass("cntrl", 0x1F).member);
  EXPECT_FALSE(charClass("print", 0x7F).member);
  EXPECT_TRUE(charClass("print", ' ').member);
  EXPECT_FALSE(charClass("graph", ' ').member);
  // The counter is an int because an unsigned char would wrap from 0xFF to 0 and the loop would
  // never end.
  for (int b = 0x80; b <= 0xFF; ++b) {
    for (const char* n : {"alnum", "alpha", "graph", "print", "punct", "cntrl"}) {
      EXPECT_FALSE(charClass(n, static_cast<unsigned char>(b)).member);
    }
  }
  EXPECT_FALSE(charClass("Alpha", 'a').known);
}

// Each star finds an "a" at once and recurses, so 10000 stars run into kMaxStarDepth. The
// kAbortAll from there is returned by every level above without further tries.
TEST(Wildmatch, DeepStarNestingEndsWithoutMatch) {
  std::string pattern, text(20000, 'a');
  for (int i = 0; i < 10000; ++i) pattern += "a*";
  pattern += "b";
  EXPECT_NE(dowild(pattern, text, true), WildResult::kMatch);
  EXPECT_NE(dowild(pattern, text, false), WildResult::kMatch);
}

TEST(Wildmatch, ManyDoubleStarComponentsEndWithoutMatch) {
  std::string pattern, text;
  for (int i = 0; i < 40; ++i) pattern += "**/";
  pattern += "x";
  for (int i = 0; i < 40; ++i) text += "a/";
  text += "y";
  EXPECT_NE(dowild(pattern, text, true), WildResult::kMatch);
  // A match is still found well within the bound: the first 39 groups match nothing and the last
  // one steps over the 41 slashes to "/x", 82 tries in all.
  EXPECT_EQ(dowild(pattern, text + "/x", true), WildResult::kMatch);
}

TEST(IgnoreRules, NestedFilesAndNegation) {
  // "keep.txt" matches both lines, and the later one decides.
  ignoreStack root = ignoreStack().with(parseIgnore("*\n!keep.txt\n", ""));
  EXPECT_FALSE(root.excluded("keep.txt", false));
  EXPECT_TRUE(root.excluded("other.txt", false));
  EXPECT_TRUE(root.excluded("dir", true));  // so dir/keep.txt is never asked about

  // Paths are given from the root, while "/build" is anchored at the base: "sub/build" matches and
  // "sub/x/build" does not. "subbuild" shows that the base must end at a "/", not merely be a
  // string prefix.
  ignoreStack sub = ignoreStack().with(parseIgnore("*.log\n/build\n", "sub"));
  EXPECT_TRUE(sub.excluded("sub/a.log", false));
  EXPECT_TRUE(sub.excluded("sub/x/b.log", false));
  EXPECT_TRUE(sub.excluded("sub/build", true));
  EXPECT_FALSE(sub.excluded("sub/x/build", true));
  EXPECT_FALSE(sub.excluded("subbuild", true));

  // A deeper file's list extends its parent's without changing it.
  ignoreStack parent = ignoreStack().with(parseIgnore("*.o\n", ""));
  // The deeper list takes precedence, so "!keep.o" overrides the parent's "*.o"; "d/x.o" matches
  // nothing in it and falls back to the parent.
  ignoreStack child = parent.with(parseIgnore("!keep.o\n", "d"));
  EXPECT_TRUE(parent.excluded("d/keep.o", false));
  EXPECT_FALSE(child.excluded("d/keep.o", false));
  EXPECT_TRUE(child.excluded("d/x.o", false));
}

TEST(IgnoreRules, ParsedFields) {
  // Seven lines yield four patterns: the comment, the empty line and the line of spaces give none.
  auto pats = parseIgnore("\xEF\xBB\xBF!a/\n# c\n\n   \nb\\ \r\nc/d  \n\\ \n", "base");
  ASSERT_EQ(pats.size(), 4u);
  EXPECT_EQ(pats[0].pattern, "a");
  // The "!" and the final "/" have become flags, and noDir holds because no slash is left in the
  // pattern.
  EXPECT_TRUE(pats[0].negative && pats[0].mustDir && pats[0].noDir);
  EXPECT_EQ(pats[0].base, "base");
  // The CR is dropped, but the escaped space stays, along with its backslash, which the matcher
  // resolves. The unescaped spaces after "c/d" are stripped.
  EXPECT_EQ(pats[1].pattern, "b\\ ");
  EXPECT_EQ(pats[2].pattern, "c/d");
  EXPECT_FALSE(pats[2].noDir);
  EXPECT_EQ(pats[3].pattern, "\\ ");
}

}  // namespace
}  // namespace tovrik::treehash
