// The `.gitmodules` reader and the configuration value reader, with `git config` as the oracle wherever the two
// read a line alike; the lines where this reader deliberately differs from git 2.39 are marked in the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "availability/readers.h"
#include "availability/test_util.h"
#include "base/unicode.h"
#include "scanner/git_test_fixture.h"

namespace tovrik::availability {
namespace {

using namespace std::string_literals;
using scanner::gittest::Sh;
using scanner::gittest::TempTree;

std::vector<std::string> Codes(const GitmodulesResult& r) {
  std::vector<std::string> out;
  for (const Diagnostic& d : r.Diagnostics) out.push_back(d.Code);
  return out;
}

std::vector<std::string> Paths(const GitmodulesResult& r) {
  std::vector<std::string> out;
  for (const SubmoduleDeclaration& d : r.Declarations) out.push_back(d.path);
  return out;
}

GitmodulesResult Parse(const std::string& text) {
  return ParseGitmodules(".gitmodules", text, static_cast<int64_t>(text.size()), 0);
}

// One `path` value as the reader reads it and as `git config --get` reads it. `git` is the value git 2.39 gives,
// or "<error>" when it refuses the file; `differs` marks the lines where the reader reads otherwise on purpose.
struct ValueCase {
  std::string raw;                  // the right-hand side as written in the file
  std::optional<std::string> want;  // our value; nullopt: not interpretable
  bool differs = false;
};

TEST(AvailabilityConfigValue, AgainstGitConfig) {
  const ValueCase cases[] = {
      {"sub/a", "sub/a"},
      {"  sub/a  ", "sub/a"},
      {"sub/a # comment", "sub/a"},
      {"sub/a ; comment", "sub/a"},
      {"a b", "a b"},
      {"\"sub/a\"", "sub/a"},
      {"\"sub/a\"  # comment", "sub/a"},
      {"\"a\\\\b\"", "a\\b"},
      {"\"a\\\"b\"", "a\"b"},
      {"\"a\\tb\"", "a\tb"},
      {"\"unterminated", std::nullopt},
      // Differences from git 2.39, on purpose: a "#" or ";" glued to the text stays part of the value (git starts
      // a comment there); an empty value is not interpretable (git reads ""); the extra escapes \x, \u, \U, octal
      // and \a \f \r \v decode (git refuses the file); text after the closing quote is refused (git joins it).
      {"a#b", "a#b", true},
      {"a;b", "a;b", true},
      {"", std::nullopt, true},
      {"\"a\\x41\"", "aA", true},
      {"\"a\\u00e9\"", "a\xC3\xA9", true},
      {"\"a\\101\"", "aA", true},
      {"\"a\\q\"", std::nullopt},
      {"\"a\"b", std::nullopt, true},
  };
  TempTree t;
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.raw);
    std::optional<std::string> got = parseConfigValue(base::unicode::TrimSpace(c.raw));
    EXPECT_EQ(got, c.want);
    const std::string file = "[submodule \"a\"]\n\tpath = " + c.raw + "\n";
    t.Write("oracle", file);
    std::string git;
    try {
      git = Sh(t.path(), "git config -f oracle --get submodule.a.path && echo .");
      git = git.substr(0, git.size() - 3);  // the value without its newline and the mark, kept exact
    } catch (const std::runtime_error&) {
      git = "<error>";
    }
    if (c.differs) {
      EXPECT_NE(std::optional<std::string>(git), got) << "marked as a difference from git, but git agrees";
    } else if (got) {
      EXPECT_EQ(git, *got);
    } else {
      EXPECT_EQ(git, "<error>");
    }
  }
}

TEST(AvailabilitySubmoduleSection, Headers) {
  const std::pair<std::string, bool> cases[] = {
      {"[submodule \"a\"]", true},     {"[SubModule \"a\"]", true},   {"[ submodule  \"a b\" ]", true},
      {"[submodule]", false},          {"[submodule a]", false},      {"[submodule \"a\" x]", false},
      {"[submodule \"a]", false},      {"[submodulex \"a\"]", false}, {"[core]", false},
      {"[submodule \"\\x41\"]", true},
  };
  for (const auto& [line, want] : cases) EXPECT_EQ(isSubmoduleSection(line), want) << line;
}

TEST(AvailabilitySubmodulePath, Normalization) {
  const std::pair<std::string, bool> cases[] = {
      {"lib/a", true},   {"a", true},     {"a/.git", true}, {"lib/", false}, {"./lib", false},  {"/lib", false},
      {"a/../b", false}, {"a\\b", false}, {".git", false},  {".GIT", false}, {".Git/x", false}, {"..", false},
      {".", false},      {"../x", false}, {"a//b", false},  {"", false},
  };
  for (const auto& [path, want] : cases) EXPECT_EQ(normalizeSubmodulePath(path), want) << path;
}

struct FileCase {
  std::string name;
  std::string text;
  std::vector<std::string> paths;
  std::vector<std::string> codes;  // sorted as the result holds them
};

TEST(AvailabilityGitmodules, Files) {
  const std::string long_line(8193, 'x');
  const FileCase cases[] = {
      {"empty", "", {}, {}},
      {"blank and comments", "\n\n# c\n; c\n[core]\n\tbare = false\n", {}, {}},
      {"two sections",
       "[submodule \"a\"]\n\tpath = lib/a\n\turl = ../a\n[submodule \"b\"]\n\tPATH = \"lib/b\"\n",
       {"lib/a", "lib/b"},
       {}},
      {"crlf lines", "[submodule \"a\"]\r\n\tpath = lib/a\r\n", {"lib/a"}, {}},
      {"glued hash",
       "[submodule \"a\"]\n\tpath = lib#a\n[submodule \"b\"]\n\tpath = lib/b #c\n",
       {"lib#a", "lib/b"},
       {}},
      {"quoted then text", "[submodule \"a\"]\n\tpath = \"lib/a\" x\n", {}, {"invalid-submodule-path"}},
      {"bad paths",
       "[submodule \"a\"]\npath = lib/\n[submodule \"b\"]\npath = ./b\n[submodule \"c\"]\npath = /c\n"
       "[submodule \"d\"]\npath = a/../d\n[submodule \"e\"]\npath = a\\e\n[submodule \"f\"]\npath = .GIT/f\n"
       "[submodule \"g\"]\npath = x/.git\n",
       {"x/.git"},
       {"invalid-submodule-path", "invalid-submodule-path", "invalid-submodule-path", "invalid-submodule-path",
        "invalid-submodule-path", "invalid-submodule-path"}},
      {"headers",
       "[submodule]\npath = a\n[submodule a]\npath = b\n[SUBMODULE \"c\"]\npath = c\n[submodule \"d\"]\n[core]\n",
       {"c"},
       {"submodule-path-missing", "unsupported-submodule-section", "unsupported-submodule-section"}},
      {"binary first byte", "\x01[submodule \"a\"]\npath = a\n", {}, {"binary-gitmodules"}},
      {"nul later",
       "[submodule \"a\"]\npath = a\n[submodule \"b\"]\npath = b\0c\n"s,
       {"a"},
       {"invalid-submodule-path"}},
      {"continuation",
       "[submodule \"a\"]\npath = a\\\n[core]\nx = y \\\n",
       {},
       {"submodule-path-missing", "unsupported-gitmodules-syntax", "unsupported-gitmodules-syntax"}},
      {"no equals", "[submodule \"a\"]\npath\npath = a\n", {"a"}, {"unsupported-gitmodules-syntax"}},
      {"second path line", "[submodule \"a\"]\npath = a\npath = b\n", {"a"}, {"duplicate-submodule-path"}},
      {"same path twice",
       "[submodule \"a\"]\npath = a\n[submodule \"b\"]\npath = a\n",
       {"a"},
       {"duplicate-submodule-declaration"}},
      {"over-long line",
       "[submodule \"a\"]\npath = a\n[submodule \"b\"]\n" + long_line + "\npath = c\n",
       {"a"},
       {"gitmodules-line-limit", "submodule-path-missing"}},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    const GitmodulesResult r = Parse(c.text);
    EXPECT_EQ(Paths(r), c.paths);
    EXPECT_EQ(Codes(r), c.codes);
    EXPECT_EQ(r.Complete, c.codes.empty());
    for (const SubmoduleDeclaration& d : r.Declarations) EXPECT_EQ(d.evidence, ".gitmodules");
  }
}

TEST(AvailabilityGitmodules, SizesAndLimits) {
  const std::string text = "[submodule \"a\"]\npath = a\n";
  GitmodulesResult over = ParseGitmodules(".gitmodules", text, 5000, 4096);
  ASSERT_EQ(over.Diagnostics.size(), 1u);
  EXPECT_EQ(over.Diagnostics[0].Code, "gitmodules-size-limit");
  EXPECT_EQ(over.Diagnostics[0].Message, "The selected .gitmodules file exceeds the 4096 byte parser limit.");
  EXPECT_EQ(Codes(ParseGitmodules(".gitmodules", text, 99, 0)), std::vector<std::string>{"incomplete-gitmodules"});
  EXPECT_EQ(Codes(ParseGitmodules(".gitmodules", text, -1, 0)), std::vector<std::string>{"incomplete-gitmodules"});

  // 4097 distinct paths keep the 4096 smallest, whatever their order.
  std::string many;
  for (int i = 4096; i >= 0; --i)
    many += "[submodule \"s" + std::to_string(i) + "\"]\npath = p" + std::to_string(100000 + i) + "\n";
  GitmodulesResult r = Parse(many);
  EXPECT_EQ(r.Declarations.size(), 4096u);
  EXPECT_EQ(r.OmittedDeclarations, 1);
  EXPECT_FALSE(r.Complete);
  EXPECT_EQ(r.Declarations.front().path, "p100000");
  EXPECT_EQ(r.Declarations.back().path, "p104095");
  // A path evicted by a smaller one may be declared again without a duplicate report.
  GitmodulesResult again = Parse(many + "[submodule \"z\"]\npath = p104096\n");
  EXPECT_TRUE(again.Diagnostics.empty());
  EXPECT_EQ(again.OmittedDeclarations, 2);

  std::string noisy;
  for (int i = 0; i < 1100; ++i) noisy += "[submodule \"s" + std::to_string(i) + "\"]\npath\n";
  GitmodulesResult n = Parse(noisy);
  EXPECT_EQ(n.Diagnostics.size(), 1024u);
  EXPECT_GT(n.OmittedDiagnostics, 0);
}

// Real files: `git submodule add` writes the file this reader must understand; git lists the same paths.
TEST(AvailabilityGitmodules, WrittenByGit) {
  TempTree t;
  Sh(t.path(),
     "git init -q sub && cd sub && git commit -q --allow-empty -m s && cd .. && git init -q top && cd top && "
     "git -c protocol.file.allow=always submodule add -q ../sub libs/one && "
     "git -c protocol.file.allow=always submodule add -q --name 'two words' ../sub 'libs/two words' && "
     "git config -f .gitmodules submodule.libs/one.branch main");
  const std::string text = testutil::ReadFile(t / "top/.gitmodules");
  const GitmodulesResult r = Parse(text);
  EXPECT_TRUE(r.Complete) << text;
  std::vector<std::string> git;
  for (const std::string& line : scanner::gittest::Lines(
           Sh(t.path() + "/top", "git config -f .gitmodules --get-regexp '^submodule\\..*\\.path$'"))) {
    git.push_back(line.substr(line.find(".path ") + 6));
  }
  std::sort(git.begin(), git.end());
  EXPECT_EQ(Paths(r), git);
  EXPECT_EQ(git.size(), 2u);
}

}  // namespace
}  // namespace tovrik::availability
