// The scan's attribute rules and the digest's are two engines over one file format: the scan's translates
// patterns into regular expressions and applies assignments in line order, the digest's runs Git's wildmatch and
// takes the first decision from the highest precedence down. This test holds both to each other and to
// `git check-attr` over generated attribute files and paths (a fixed seed, so every run sees the same cases),
// within the syntax both engines read as Git does; the documented differences are cases of their own below.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/context.h"
#include "scanner/attributes.h"
#include "scanner/git_test_fixture.h"
#include "treehash/attributes.h"
#include "vexalang/strategies.h"

namespace tovrik::scanner {
namespace {

using gittest::Sh;
using gittest::TempTree;

// An attribute file of the generated repository: where it sits and what it holds.
struct GenFile {
  std::string dir;  // "" for the root; "info" stands for the repository's own file
  std::string content;
};

const std::vector<std::string> kFileDirs = {"", "d", "d/e", "info"};

// `filter` as git check-attr words it: "set", "unset", "unspecified" or the value.
std::string ScanFilter(const std::vector<GenFile>& files, const std::string& path) {
  std::vector<std::vector<attributeRule>> sets;
  for (const GenFile& f : files) {
    const bool info = f.dir == "info";
    const std::string file_path = info || f.dir.empty() ? ".gitattributes" : f.dir + "/.gitattributes";
    const std::string source = info ? std::string(kInfoAttributesSource) : file_path;
    sets.push_back(parseGitAttributesBoundedFrom(file_path, source, f.content, kAttributeScanRuleLimit).rules);
  }
  auto got = resolveAttributeRuleSetsTraceContext(base::Context::Background(), path, sets);
  if (!got.ok()) return "error: " + got.error().message();
  for (const tracedOverride& row : got->trace) {
    if (row.Attribute != "filter") continue;
    if (row.Value == "true") return "set";
    if (row.Value == "false") return "unset";
    if (row.Value == "unset") return "unspecified";
    return row.Value;
  }
  return "unspecified";
}

std::string DigestFilter(const std::vector<GenFile>& files, const std::string& path) {
  std::vector<std::shared_ptr<const treehash::attrFile>> stack;
  for (const GenFile& f : files) {
    const bool info = f.dir == "info";
    // The digest stacks the files of the walked directory's ancestors only, as Git does.
    if (!info && !f.dir.empty() && path.rfind(f.dir + "/", 0) != 0) continue;
    stack.push_back(std::make_shared<const treehash::attrFile>(
        treehash::parseAttributes(f.content, info ? "" : f.dir, info || f.dir.empty())));
  }
  const treehash::attrTable table = treehash::attrStack(std::move(stack)).resolve(path);
  auto it = table.find("filter");
  if (it == table.end()) return "unspecified";
  if (it->second.set) return "set";
  if (it->second.unset) return "unset";
  return it->second.value.empty() ? "unspecified" : it->second.value;
}

// git check-attr's answer for every path, in order.
std::vector<std::string> GitFilter(const TempTree& t, const std::vector<GenFile>& files,
                                   const std::vector<std::string>& paths) {
  for (const GenFile& f : files) {
    const std::string at =
        f.dir == "info" ? ".git/info/attributes" : (f.dir.empty() ? "" : f.dir + "/") + ".gitattributes";
    t.Write(at, f.content);
  }
  std::string input;
  for (const std::string& p : paths) input += p + "\n";
  t.Write("paths.txt", input);
  std::vector<std::string> out;
  for (const std::string& line : gittest::Lines(Sh(t.path(), "git check-attr --stdin filter < paths.txt"))) {
    const std::string marker = ": filter: ";
    const size_t at = line.find(marker);
    out.push_back(at == std::string::npos ? "?" + line : line.substr(at + marker.size()));
  }
  return out;
}

// Git strips a pattern's literal prefix before it runs wildmatch on the rest, so a double star right after that
// prefix ("/d**", "e**/x") starts the rest and matches across "/"; its documentation (and both engines) read
// such stars as single ones. Generated patterns leave that case to the table of differences.
bool GitPrefixQuirk(std::string_view p) {
  if (p.find('/') == std::string_view::npos) return false;  // a basename pattern: wildmatch without pathname
  if (p.front() == '/') p.remove_prefix(1);
  const size_t wild = p.find_first_of("*?[\\");
  if (wild == std::string_view::npos || wild == 0 || p[wild - 1] == '/' || p.substr(wild, 2) != "**") return false;
  size_t end = wild;
  while (end < p.size() && p[end] == '*') ++end;
  return end == p.size() || p[end] == '/';
}

// Patterns from pieces both engines read alike: literals, "?", single and double stars, slashes, simple bracket
// expressions, an escaped letter, sometimes a leading "/".
std::string GenPattern(std::mt19937& rng) {
  static const std::vector<std::string> pieces = {"a",    "b",    "d",     "e",   ".c",  "*",   "**",  "?",  "/",
                                                  "[ab]", "[!a]", "[a-c]", "\\a", "*.c", "**/", "/**", "ab", "x"};
  std::uniform_int_distribution<size_t> count(1, 4), pick(0, pieces.size() - 1);
  for (;;) {
    std::string p = std::uniform_int_distribution<int>(0, 4)(rng) == 0 ? "/" : "";
    for (size_t i = count(rng); i > 0; --i) p += pieces[pick(rng)];
    if (!GitPrefixQuirk(p)) return p;
  }
}

std::string GenAssignments(std::mt19937& rng, bool with_macro) {
  static const std::vector<std::string> tokens = {"filter=lfs", "filter=x", "filter=y", "-filter",
                                                  "!filter",    "filter",   "text",     "-text"};
  std::uniform_int_distribution<size_t> count(1, 3), pick(0, tokens.size() - 1);
  std::string out;
  for (size_t i = count(rng); i > 0; --i) {
    if (!out.empty()) out += " ";
    out += with_macro && std::uniform_int_distribution<int>(0, 3)(rng) == 0 ? "m" : tokens[pick(rng)];
  }
  return out;
}

std::vector<GenFile> GenFiles(std::mt19937& rng) {
  std::vector<GenFile> files;
  const bool macro = std::uniform_int_distribution<int>(0, 2)(rng) == 0;
  for (const std::string& dir : kFileDirs) {
    GenFile f{dir, ""};
    if (macro && (dir.empty() || dir == "info")) f.content += "[attr]m " + GenAssignments(rng, false) + "\n";
    for (int i = std::uniform_int_distribution<int>(0, 4)(rng); i > 0; --i) {
      f.content += GenPattern(rng) + " " + GenAssignments(rng, macro) + "\n";
    }
    files.push_back(std::move(f));
  }
  return files;
}

std::vector<std::string> GenPaths(std::mt19937& rng) {
  static const std::vector<std::string> parts = {"a", "b", "ab", "ba", "a.c", "b.c", "x", "d", "e", "bx"};
  std::uniform_int_distribution<size_t> depth(1, 4), pick(0, parts.size() - 1);
  std::vector<std::string> out;
  for (int i = 0; i < 40; ++i) {
    std::string p;
    for (size_t n = depth(rng); n > 0; --n) p += (p.empty() ? "" : "/") + parts[pick(rng)];
    out.push_back(p);
  }
  return out;
}

std::string Show(const std::vector<GenFile>& files) {
  std::string out;
  for (const GenFile& f : files) out += "[" + (f.dir.empty() ? std::string("root") : f.dir) + "]\n" + f.content;
  return out;
}

TEST(AttributeEnginesTest, AgreeWithEachOtherAndWithGit) {
  vexalang::Initialize();
  TempTree t;
  Sh(t.path(), "git init -q -b main .");
  std::mt19937 rng(20261215);
  int compared = 0, failures = 0;
  for (int round = 0; round < 300 && failures < 10; ++round) {
    const std::vector<GenFile> files = GenFiles(rng);
    const std::vector<std::string> paths = GenPaths(rng);
    const std::vector<std::string> git = GitFilter(t, files, paths);
    ASSERT_EQ(git.size(), paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
      const std::string scan = ScanFilter(files, paths[i]);
      const std::string digest = DigestFilter(files, paths[i]);
      ++compared;
      if (scan == git[i] && digest == git[i]) continue;
      ++failures;
      ADD_FAILURE() << "path " << paths[i] << ": git " << git[i] << ", scan " << scan << ", digest " << digest << "\n"
                    << Show(files);
    }
  }
  EXPECT_EQ(compared, 12000);
}

// Where the engines part from git or from each other on purpose, each for its own reason: the answers of all
// three, git's included, so that a change on any side shows.
TEST(AttributeEnginesTest, DocumentedDifferences) {
  vexalang::Initialize();
  TempTree t;
  Sh(t.path(), "git init -q -b main .");
  struct Case {
    std::string root_file, path, git, scan, digest;
  };
  const Case cases[] = {
      // Git's literal-prefix shortcut makes the stars after "d" a double star; its documentation, and both
      // engines, read them as one star.
      {"/d** filter=lfs\n", "dx/y", "lfs", "unspecified", "unspecified"},
      // The scan applies assignments in line order, macro expansions included, so unsetting a macro later does
      // not take back what it set; git and the digest decide from the last rule down, and an unset macro
      // expands to nothing.
      {"[attr]m filter=lfs\n* m\nx -m\n", "x", "unspecified", "lfs", "unspecified"},
      // An empty value: git keeps it, the digest reads it as unspecified, the scan as set.
      {"e filter=\n", "e", "", "set", "unspecified"},
      // A quoted pattern: the scan's Git form blanks the line, as Linguist 9.7.0 does.
      {"\"q r\" filter=lfs\n", "q r", "lfs", "unspecified", "lfs"},
  };
  for (const Case& c : cases) {
    const std::vector<GenFile> files = {{"", c.root_file}};
    EXPECT_EQ(GitFilter(t, files, {c.path}).at(0), c.git) << c.root_file;
    EXPECT_EQ(ScanFilter(files, c.path), c.scan) << c.root_file;
    EXPECT_EQ(DigestFilter(files, c.path), c.digest) << c.root_file;
  }
}

}  // namespace
}  // namespace tovrik::scanner
